#pragma once
// The remote-control server's fixed figures: where it listens unless told
// otherwise, how many clients it serves, how much one client may send or
// leave unread and how long it is served at a time, and the sizes of the
// status model.
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace zant::scpi {

// Only this machine may connect unless another address is named.
inline constexpr const char* kDefaultAddress = "127.0.0.1";
inline constexpr std::uint16_t kDefaultPort = 5025;

// Clients served at once unless told otherwise (--scpi-clients), and the
// most that may be asked for; one more is closed as soon as it connects.
inline constexpr int kDefaultMaxClients = 8;
inline constexpr int kMostClients = 100;
// The longest program message, without its terminator; a longer one is
// dropped up to its line feed.
inline constexpr std::size_t kMaxMessageBytes = 64 * 1024;
// Replies waiting for a client that does not read them; past this the
// client is closed.
inline constexpr std::size_t kMaxUnreadReplyBytes = 1024 * 1024;
// Bytes taken from a client's socket at a time.
inline constexpr std::size_t kReadChunkBytes = 64 * 1024;
// How long one client's commands run before the event loop turns again
// (between two of its units, mid-message if need be): other clients and
// the window wait for a client that sends without pause at most this long
// a turn, a few milliseconds more for the unit that was running.
inline constexpr std::chrono::milliseconds kTurnSlice{5};
// The longest wait DECode:NEXT? may ask for, in seconds.
inline constexpr double kMostRecordWaitSeconds = 3600;

// Entries of the error queue; a full queue's newest entry becomes -350.
inline constexpr std::size_t kErrorQueueLength = 32;

// The SCPI standard version the command set follows (SYSTem:VERSion?).
inline constexpr const char* kScpiVersion = "1999.0";
// What *IDN? answers before the program version.
inline constexpr const char* kIdentityPrefix = "ZANT,Console,0,";

}  // namespace zant::scpi
