#pragma once
// Record: one recognised sequence, as the recogniser reports it once the
// sequence has ended, and its two written forms (one JSON object a line,
// or a short line for people).
#include "decode/TimeOfDay.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zant::decode {

enum class Kind { Channel, Service, Clear, Transmit, Receive, Pilot, Unknown };

struct ToneMeasure {
  double hz = 0.0;        // measured frequency
  double ms = 0.0;        // length (between the half levels of shaped edges; dropouts inside counted in)
  double dbfs = 0.0;      // level: amplitude against full scale (a full-scale sine is 0 dBFS)
  double wanderDb = 0.0;  // the level's wander over the tone: strongest against weakest 23 ms piece, dB
  // What the plan says for this tone of the recognised call: 0 where it
  // says nothing (an unknown sound; the pilot stream's length).
  double planHz = 0.0, planMs = 0.0;
  double hzError() const { return hz - planHz; }
  double hzErrorPct() const { return planHz > 0 ? 100.0 * (hz / planHz - 1.0) : 0.0; }
  double msError() const { return ms - planMs; }
  double msErrorPct() const { return planMs > 0 ? 100.0 * (ms / planMs - 1.0) : 0.0; }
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
  double gapMs = 0.0;  // two tones: from the first one's end to the second one's start
  // Sample index (from the start of the input) one past the last tone's
  // last sample; for measuring how soon a record follows its sequence.
  std::int64_t endSample = 0;
  // The wall-clock instant of the first tone's first sample, where the
  // input has a clock (the console's capture; a file has none).
  std::optional<WallMicros> time;
  // While the console records its input: where the first tone's first
  // sample is in the recording, seconds from the file's start (the start
  // the recogniser gives when it reads that file).
  std::optional<double> recordingAt;
};

const char* kindName(Kind kind);
// {"kind":...,"modes":[...],"channel"|"service":...,"start":...,"time":...,"tones":[...],"snr_db":...,
//  "wander_db":[...],"gap_ms":...,"plan":[...],"recording_s":...}; "gap_ms" with two tones,
// "plan" for a call of the plan; "time" where the record has one, "recording_s" with a
// position in a recording; with a file name, "file" comes first.
std::string toJson(const Record& record, const std::string* file = nullptr);
std::string toText(const Record& record, const std::string* file = nullptr);
// The record as a table row: the column names, and one record's fields
// (empty where the record has no such value). Each of the two tones a
// record may have gets its own columns, tone1_hz ... tone2_ms_error_pct.
std::vector<std::string> csvColumns();
std::vector<std::string> csvFields(const Record& record);
// An error as written at a precision of `unit`: one that rounds to zero is
// written as zero, without a sign.
double shownError(double value, double unit);
// `s` as a JSON string, quoted and escaped; bytes that are not UTF-8 become
// U+FFFD, so that the line parses whatever the text held.
void appendJsonString(std::string& out, const std::string& s);
std::string jsonString(const std::string& s);
// "0", "1, 2", "" for the journal and the text line.
std::string modesText(unsigned modes);

}  // namespace zant::decode
