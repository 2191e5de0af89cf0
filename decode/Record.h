#pragma once
// Record: one recognised sequence, as the recogniser reports it once the
// sequence has ended, and its two written forms (one JSON object a line,
// or a short line for people).
#include <array>
#include <cstdint>
#include <string>

namespace zant::decode {

enum class Kind { Channel, Service, Clear, Transmit, Receive, Pilot, Unknown };

struct ToneMeasure {
  double hz = 0.0;    // measured frequency
  double ms = 0.0;    // length
  double dbfs = 0.0;  // level: amplitude against full scale (a full-scale sine is 0 dBFS)
};

struct Record {
  Kind kind = Kind::Unknown;
  unsigned modes = 0;  // bit m: console mode m sends exactly this; 0 for unknown
  int channel = 0;     // channel calls: 1..30
  int service = 0;     // service calls: tag 1..4
  double start = 0.0;  // seconds from the start of the input to the first tone's first sample
  std::array<ToneMeasure, 2> tones{};
  int toneCount = 0;
  double snrDb = 0.0;
  // Sample index (from the start of the input) one past the last tone's
  // last sample; for measuring how soon a record follows its sequence.
  std::int64_t endSample = 0;
};

const char* kindName(Kind kind);
// {"kind":...,"modes":[...],"channel"|"service":...,"start":...,"tones":[...],"snr_db":...};
// with a file name, "file" comes first.
std::string toJson(const Record& record, const std::string* file = nullptr);
std::string toText(const Record& record, const std::string* file = nullptr);
// "0", "1, 2", "" for the journal and the text line.
std::string modesText(unsigned modes);

}  // namespace zant::decode
