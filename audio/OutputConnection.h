#pragma once
// OutputConnection: one playback stream to the output chosen for the run
// (PulseContext::chooseDevices), else the server's default.
// Blocks written to it play back to back, without gaps, in write order; a
// write returns at once (the data is copied to the server's buffer). Each
// block gets one done notice, in write order, when it has been played or
// handed back by reset. A mostly idle stream may keep a long server buffer
// while nothing plays (OutputBuffering::idleLatencyUsec).
#include "audio/BlockRing.h"
#include "audio/StreamReceiver.h"

#include <pulse/pulseaudio.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zant::sound {

// The server buffer of a stream whose sound must go out promptly (the
// tones' calls): PulseAudio's sinks then run in 20 ms cycles, PipeWire's
// graph in 256-frame (11.6 ms) ones at 22050 Hz. On PipeWire the streams of
// a sink share one graph cycle, and a stream that joins with a shorter one
// than those playing shortens it under their feet, which breaks what they
// play: a stream that plays on while calls come and go (the pilot) asks
// there for no longer a buffer than this, and no stream asks for a shorter
// one.
inline constexpr std::uint32_t kPromptLatencyUsec = 80000;

// How much the server buffers and how soon done notices follow the sound.
struct OutputBuffering {
  std::uint32_t latencyUsec = kPromptLatencyUsec;  // from a write to its sound, about
  std::uint32_t noticeUsec = 2000;                 // least time between two looks at the clock
  // For a steady stream with a long buffer: writes wait in a buffer of our
  // own and go to the server together when it asks for data (at least
  // requestUsec of it at a time) or the clock is looked at, instead of
  // waking the sound thread once each.
  bool sendOnRequest = false;
  std::uint32_t requestUsec = 0;  // 0: the server's choice
  std::uint32_t holdUsec = 0;     // the most that hold() keeps back
  // For a stream that is mostly idle: once no block has been outstanding
  // for idleAfterUsec, the stream asks the server for a buffer of
  // idleLatencyUsec instead, so that the sink, and everything recording its
  // monitor, need not wake as often as latencyUsec would make them for a
  // stream that plays nothing. The next hold or write asks for latencyUsec
  // again before its sound goes out. 0: the buffer never changes.
  std::uint32_t idleLatencyUsec = 0;
  std::uint32_t idleAfterUsec = 0;
};

class OutputConnection {
 public:
  // Runs on the sound thread (or inside reset, on the caller's thread) with
  // the sound layer's lock held: it must only record or queue the notice.
  using BlockDone = std::function<void(std::uint64_t tag)>;

  OutputConnection(std::string name, BlockDone done);
  ~OutputConnection();
  OutputConnection(const OutputConnection&) = delete;
  OutputConnection& operator=(const OutputConnection&) = delete;

  // Opens the output for 16-bit PCM of the given rate and channels;
  // started held (paused) when asked. Undoes its partial work on failure.
  [[nodiscard]] int open(const StreamFormat& format, bool startPaused = false, OutputBuffering buffering = {});
  [[nodiscard]] int write(const void* data, std::size_t bytes, std::uint64_t tag);
  // No block follows for now: silence behind the last one, so a server that
  // plays only whole graph cycles plays the end at once instead of holding
  // the last part of a cycle back until more sound comes.
  [[nodiscard]] int padEnd();
  [[nodiscard]] int pause();
  [[nodiscard]] int restart();
  // From now on writes wait in the connection, until release() sends them
  // to the server together: what the server holds never ends inside them,
  // however long the writes take. Up to holdUsec of sound; more is sent.
  // A stream on its idle buffer first asks for the sending one and waits
  // for the answer (as a write or padEnd does), at most kAnswerTimeoutMs.
  void hold();
  [[nodiscard]] int release();
  // Sound is likely to follow soon: a stream on its idle buffer asks for
  // the sending one now, without waiting for the answer, so that the sink
  // has left its long cycles when the sound comes. The idle spell starts
  // again from now. Never waits.
  void prepare();
  // While on, the stream keeps (or at once asks again for, without
  // waiting) its sending buffer, and never goes idle. Kept across reopens.
  void keepPrompt(bool on);
  // Whether the stream has the idle buffer now (asked for it last).
  bool idleBuffered() const;
  // The buffer as the server granted it last (its answer to the open or to
  // the last change), for tests and measurements.
  [[nodiscard]] int serverBuffer(pa_buffer_attr* attr) const;
  // Stops playback at once and hands every outstanding block back.
  [[nodiscard]] int reset();
  // Releases the stream; outstanding blocks get no notice.
  void close();

  bool isOpen() const;
  std::size_t outstanding() const;
  // Total latency of the stream now (buffered + device), for measurements.
  [[nodiscard]] int latencyUsec(std::uint64_t* usec) const;
  // How far the server has taken the stream, asked now (waits for the
  // answer): the position, as position() counts, of the next byte it
  // takes. For measurements.
  [[nodiscard]] int serverTaken(std::uint64_t* position);
  // The server's error of the last failure on this connection.
  int lastError() const { return lastError_.load(std::memory_order_relaxed); }
  // Where the next write goes in the stream: the bytes written since the
  // open, less what a reset cut before it reached the server. For the sound
  // log: it places blocks in the stream, not in the sink's time.
  std::uint64_t position() const;

 private:
  struct Pending {
    std::uint64_t endByte = 0;  // write position just after the block
    std::uint64_t tag = 0;
  };

  static void onStreamState(pa_stream* s, void* self);
  static void onTimingUpdate(pa_stream* s, int success, void* self);
  static void onUnderflow(pa_stream* s, void* self);
  static void onUnderflowTiming(pa_stream* s, int success, void* self);
  static void onWritable(pa_stream* s, std::size_t bytes, void* self);
  static void onBufferSet(pa_stream* s, int success, void* self);
  static void onTakenAnswer(pa_stream* s, int success, void* self);
  static void onIdleTimer(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self);
  pa_buffer_attr bufferAttr(std::uint32_t latencyUsec) const;
  [[nodiscard]] int wake();
  [[nodiscard]] int askSending();
  void leaveIdle();
  void armIdleTimer();
  [[nodiscard]] int send(const void* data, std::size_t bytes);
  [[nodiscard]] int sendStaged();
  void sendStagedUnlessHeld();
  void padHeldTail();
  static void onPoll(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self);
  void pollPlayed();
  void noteServerCount(const pa_timing_info* ti);
  void armPoll(pa_usec_t delay);
  void askTiming(pa_stream* s, pa_stream_success_cb_t answer);
  void keep(pa_operation* op);
  void dropStream();
  bool streamReady() const;

  // Set at construction, read only.
  std::string name_;
  BlockDone done_;

  // Everything from here to lastError_ is guarded by the main-loop lock:
  // the public calls take it on the caller's thread (the user-interface
  // thread for the tones, the pilot's producer and notification threads for
  // the pilot), the callbacks run on the sound thread, which holds it.
  pa_sample_spec spec_{};
  pa_stream* stream_ = nullptr;
  OutputBuffering buffering_;
  pa_time_event* poll_ = nullptr;
  bool pollArmed_ = false;  // poll_ is due to fire (a fired timer stays idle)
  bool timingKnown_ = false;
  bool idleBuffer_ = false;             // the idle buffer was asked for last
  bool bufferAnswered_ = true;          // the server answered the last change of buffer
  bool takenAnswered_ = false;          // the server answered serverTaken's question
  bool keepPrompt_ = false;             // keepPrompt: the idle buffer is not asked for
  pa_time_event* idleTimer_ = nullptr;  // asks for the idle buffer when it fires
  std::vector<char> silence_;           // one pad of zeros, made at open
  // Written by write and padEnd (caller thread), sent on the sound thread
  // when the server asks, or on the caller's at a restart or release. One
  // element: a byte of the stream, in write order, not yet sent. Counted in
  // written_ already. Made at open.
  std::vector<char> staged_;
  std::size_t stagedBytes_ = 0;
  bool holding_ = false;                  // hold() until release()
  std::uint64_t written_ = 0;             // bytes written since open
  std::int64_t serverBehind_ = 0;         // written_ less the server's count: what flushes cut
  std::uint64_t writtenAtUnderflow_ = 0;  // written_ when the server last ran dry
  // Written by write (caller thread), read by the sound thread. One
  // element: a block not yet played.
  BlockRing<Pending> pending_{1024};
  // Asked on the sound thread, cancelled by dropStream on any thread. One
  // element: a timing question whose answer is still to come (a few at most).
  std::vector<pa_operation*> questions_;

  // Any thread, no lock: the server's error of the last failure.
  std::atomic<int> lastError_{0};
};

}  // namespace zant::sound
