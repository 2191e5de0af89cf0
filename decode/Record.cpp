/*
 * Turns a finished record into one JSON object, a table row or a line of plain text, and supplies
 * the column names that go with the row. Measured values pass a check for NaN and infinity and are
 * printed through a short buffer, while file names and times are added to the growing string
 * directly. The measures the three forms share have the same decimals in each. They differ over a
 * missing value: JSON leaves out the key, the row keeps an empty field so that the columns stay
 * aligned, and the text drops the phrase. No state is kept between calls.
 */
#include "decode/Record.h"

#include <cmath>
#include <cstdio>
#include <iterator>
#include <tuple>

namespace zant::decode {

namespace {

// printf into a std::string; the texts here are short.
template <typename... Args>
void append(std::string& out, const char* format, Args... args) {
  char buffer[128];
  const int n = std::snprintf(buffer, sizeof buffer, format, args...);
  // snprintf returns the length the whole text would need: at 200, the buffer holds 127 characters
  // and the terminator, and those 127 are appended. A negative result, which is a formatting
  // error, adds nothing.
  if (n > 0) out.append(buffer, std::size_t(n) < sizeof buffer ? std::size_t(n) : sizeof buffer - 1);
}

// JSON has no NaN or infinity; a measurement never gives them, but a
// record is never written as invalid JSON either.
double finite(double v) { return std::isfinite(v) ? v : 0.0; }

// The length of the well-formed UTF-8 sequence at s[i] (1 to 4 bytes), or 0
// when the bytes there are none: a stray continuation byte, a sequence cut
// short, an overlong form, a surrogate or a code point past U+10FFFF.
std::size_t utf8Length(const std::string& s, std::size_t i) {
  // Past the end this reads 0, which lies below the range of any continuation byte, so a sequence
  // cut short fails the checks below without a length test of its own.
  const auto at = [&](std::size_t k) { return k < s.size() ? static_cast<unsigned char>(s[k]) : 0u; };
  const unsigned lead = at(i);
  if (lead < 0x80) return 1;
  std::size_t n = 0;
  unsigned low = 0x80, high = 0xBF;  // the range of the second byte
  // 0xC0 and 0xC1 could only begin overlong forms of ASCII, so the two-byte leads start at 0xC2.
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4;
    if (lead == 0xF0) low = 0x90;   // no overlong forms
    if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
  } else {
    return 0;
  }
  // The narrowed range applies to the second byte alone: E0 80 80 fails because 0x80 is below
  // 0xA0, and ED A0 80 because 0xA0 is above 0x9F.
  if (at(i + 1) < low || at(i + 1) > high) return 0;
  for (std::size_t k = 2; k < n; ++k)
    if (at(i + k) < 0x80 || at(i + k) > 0xBF) return 0;
  return n;
}

}  // namespace

// A JSON string of `s`. A file name is whatever bytes the file system
// holds; what is not UTF-8 becomes U+FFFD, so that every line parses.
void appendJsonString(std::string& out, const std::string& s) {
  out += '"';
  for (std::size_t i = 0; i < s.size();) {
    const char c = s[i];
    const auto u = static_cast<unsigned char>(c);
    const std::size_t n = utf8Length(s, i);
    if (n == 0) {
      out += "\\ufffd";
      // Only one byte is skipped, so a good character right after a bad byte survives. E2 82 at
      // the end of the string therefore gives two replacement characters.
      ++i;
      continue;
    }
    // Quotes, backslashes and control characters are all ASCII, so n is 1 for them and the shared
    // step at the end of the loop suits each branch.
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      append(out, "\\u%04x", unsigned(u));
    } else {
      out.append(s, i, n);
    }
    i += n;
  }
  out += '"';
}

std::string jsonString(const std::string& s) {
  std::string out;
  appendJsonString(out, s);
  return out;
}

// At a unit of 0.01, -0.004 becomes 0.0 where printf would write "-0.00", while -0.006 is kept and
// prints as "-0.01". NaN fails the comparison and becomes 0 in finite(). The unit has to match the
// decimals of the format it is printed with.
double shownError(double v, double unit) { return std::fabs(v) < 0.5 * unit ? 0.0 : finite(v); }

// toJson puts these names between quotes without escaping, so they must stay free of quotes,
// backslashes and control characters.
const char* kindName(Kind kind) {
  switch (kind) {
    case Kind::Channel:
      return "channel";
    case Kind::Service:
      return "service";
    case Kind::Clear:
      return "clear";
    case Kind::Transmit:
      return "transmit";
    case Kind::Receive:
      return "receive";
    case Kind::Pilot:
      return "pilot";
    // Shares the return below with a value outside the enum. Without a default label, a compiler
    // can warn when a new kind has no case.
    case Kind::Unknown:
      break;
  }
  return "unknown";
}

// Reads bits 0 to 2, lowest first, and ignores higher ones: 6 (binary 110) gives "1, 2".
std::string modesText(unsigned modes) {
  std::string out;
  for (int m = 0; m < 3; ++m) {
    if (!(modes & (1u << m))) continue;
    if (!out.empty()) out += ", ";
    out += char('0' + m);
  }
  return out;
}

// toneCount must not exceed the size of tones, since the loops here index by it unchecked.
std::string toJson(const Record& r, const std::string* file) {
  std::string out = "{";
  if (file) {
    out += "\"file\":";
    // Not sent through append(), whose buffer would cut a long path.
    appendJsonString(out, *file);
    out += ',';
  }
  append(out, "\"kind\":\"%s\"", kindName(r.kind));
  if (r.modes) {
    out += ",\"modes\":[";
    bool first = true;
    for (int m = 0; m < 3; ++m) {
      if (!(r.modes & (1u << m))) continue;
      if (!first) out += ',';
      out += char('0' + m);
      first = false;
    }
    out += ']';
  }
  if (r.kind == Kind::Channel) append(out, ",\"channel\":%d", r.channel);
  if (r.kind == Kind::Service) append(out, ",\"service\":%d", r.service);
  append(out, ",\"start\":%.4f", finite(r.start));
  if (r.time) {
    out += ",\"time\":";
    appendJsonString(out, isoLocalTime(*r.time));
  }
  out += ",\"tones\":[";
  for (int i = 0; i < r.toneCount; ++i) {
    const ToneMeasure& t = r.tones[std::size_t(i)];
    append(out, "%s{\"hz\":%.2f,\"ms\":%.1f,\"dbfs\":%.2f}", i ? "," : "", finite(t.hz), finite(t.ms), finite(t.dbfs));
  }
  append(out, "],\"snr_db\":%.1f,\"wander_db\":[", finite(r.snrDb));
  for (int i = 0; i < r.toneCount; ++i) append(out, "%s%.2f", i ? "," : "", finite(r.tones[std::size_t(i)].wanderDb));
  out += ']';
  if (r.toneCount == 2) append(out, ",\"gap_ms\":%.1f", finite(r.gapMs));
  // The first tone's planned frequency decides for the whole array. Entry i belongs to tones[i],
  // as it does in "wander_db".
  if (r.toneCount > 0 && r.tones[0].planHz > 0) {
    out += ",\"plan\":[";
    for (int i = 0; i < r.toneCount; ++i) {
      const ToneMeasure& t = r.tones[std::size_t(i)];
      // A tone measured at 1000.5 Hz against a planned 1000 Hz gives an error of 0.50 and a
      // percentage of 0.050.
      append(out, "%s{\"hz\":%.2f,\"hz_error\":%.2f,\"hz_error_pct\":%.3f", i ? "," : "", finite(t.planHz),
             shownError(t.hzError(), 0.01), shownError(t.hzErrorPct(), 0.001));
      if (t.planMs > 0)
        append(out, ",\"ms\":%.1f,\"ms_error\":%.1f,\"ms_error_pct\":%.2f", finite(t.planMs),
               shownError(t.msError(), 0.1), shownError(t.msErrorPct(), 0.01));
      out += '}';
    }
    out += ']';
  }
  if (r.recordingAt) append(out, ",\"recording_s\":%.4f", finite(*r.recordingAt));
  out += '}';
  return out;
}

namespace {

// One figure as the JSON line writes it.
std::string figure(const char* format, double v) {
  std::string out;
  append(out, format, v);
  return out;
}

// appendToneFields pushes its values in this order, so a name added, removed or moved here needs
// the same change there.
constexpr const char* kToneColumns[] = {"hz",       "ms",           "dbfs",    "wander_db", "plan_hz",
                                        "hz_error", "hz_error_pct", "plan_ms", "ms_error",  "ms_error_pct"};
constexpr std::size_t kToneColumnCount = std::size(kToneColumns);

// A tone's fields in kToneColumns' order; the plan's where the plan has them.
void appendToneFields(std::vector<std::string>& out, const ToneMeasure& t) {
  out.push_back(figure("%.2f", finite(t.hz)));
  out.push_back(figure("%.1f", finite(t.ms)));
  out.push_back(figure("%.2f", finite(t.dbfs)));
  out.push_back(figure("%.2f", finite(t.wanderDb)));
  // Tested for each tone separately; the empty strings keep the field count at ten whatever the
  // plan holds.
  const bool planned = t.planHz > 0;
  out.push_back(planned ? figure("%.2f", finite(t.planHz)) : "");
  out.push_back(planned ? figure("%.2f", shownError(t.hzError(), 0.01)) : "");
  out.push_back(planned ? figure("%.3f", shownError(t.hzErrorPct(), 0.001)) : "");
  const bool timed = planned && t.planMs > 0;
  out.push_back(timed ? figure("%.1f", finite(t.planMs)) : "");
  out.push_back(timed ? figure("%.1f", shownError(t.msError(), 0.1)) : "");
  out.push_back(timed ? figure("%.2f", shownError(t.msErrorPct(), 0.01)) : "");
}

}  // namespace

std::vector<std::string> csvColumns() {
  std::vector<std::string> out = {"kind", "modes", "channel", "service", "start", "time"};
  // The count comes from the array's type, so a larger array widens the table by itself. With two
  // tones there are 6 + 2 × 10 + 3 = 29 columns.
  for (std::size_t i = 1; i <= std::tuple_size_v<decltype(Record::tones)>; ++i)
    for (const char* c : kToneColumns) out.push_back("tone" + std::to_string(i) + "_" + c);
  out.push_back("snr_db");
  out.push_back("gap_ms");
  out.push_back("recording_s");
  return out;
}

// Must give as many fields as csvColumns gives names, in the same order. The fields are bare:
// modes can hold a comma, as in "1, 2", and no quoting is done here.
std::vector<std::string> csvFields(const Record& r) {
  std::vector<std::string> out = {kindName(r.kind),
                                  modesText(r.modes),
                                  r.kind == Kind::Channel ? std::to_string(r.channel) : "",
                                  r.kind == Kind::Service ? std::to_string(r.service) : "",
                                  figure("%.4f", finite(r.start)),
                                  r.time ? isoLocalTime(*r.time) : ""};
  for (std::size_t i = 0; i < r.tones.size(); ++i) {
    // A tone the record lacks still fills its ten columns, or the fields after it would slide to
    // the left.
    if (int(i) < r.toneCount)
      appendToneFields(out, r.tones[i]);
    else
      out.insert(out.end(), kToneColumnCount, std::string());
  }
  out.push_back(figure("%.1f", finite(r.snrDb)));
  out.push_back(r.toneCount == 2 ? figure("%.1f", finite(r.gapMs)) : "");
  out.push_back(r.recordingAt ? figure("%.4f", finite(*r.recordingAt)) : "");
  return out;
}

std::string toText(const Record& r, const std::string* file) {
  std::string out;
  if (file) out += *file + ": ";
  // The width of 9 lines up the starts of successive records: 12.5 is written as "12.5000" with
  // two spaces before it.
  append(out, "%9.4f s  %s", finite(r.start), kindName(r.kind));
  if (r.kind == Kind::Channel) append(out, " %d", r.channel);
  if (r.kind == Kind::Service) append(out, " %d", r.service);
  // Clearing the lowest set bit leaves something only when several are set: 6 & 5 is 4, so
  // "modes"; 4 & 3 is 0, so "mode".
  if (r.modes) out += (r.modes & (r.modes - 1) ? "  modes " : "  mode ") + modesText(r.modes);
  for (int i = 0; i < r.toneCount; ++i) {
    const ToneMeasure& t = r.tones[std::size_t(i)];
    append(out, "%s%.2f Hz %.1f ms %.2f dBFS", i ? ", " : "  ", finite(t.hz), finite(t.ms), finite(t.dbfs));
  }
  append(out, "  SNR %.1f dB", finite(r.snrDb));
  // Gaps under 1 ms either way are left out here, though the JSON and the row still carry them. A
  // negative gap of -3.2 ms is shown.
  if (r.toneCount == 2 && std::fabs(r.gapMs) >= 1.0) append(out, "  gap %.1f ms", finite(r.gapMs));
  if (r.toneCount > 0 && r.tones[0].planHz > 0) {
    out += "  off plan";
    for (int i = 0; i < r.toneCount; ++i) {
      const ToneMeasure& t = r.tones[std::size_t(i)];
      // The plus flag puts a sign on zero too, so an error of -0.004 Hz reads "+0.00" after
      // shownError.
      append(out, "%s%+.2f Hz (%+.3f %%)", i ? ", " : " ", shownError(t.hzError(), 0.01),
             shownError(t.hzErrorPct(), 0.001));
      if (t.planMs > 0)
        append(out, " %+.1f ms (%+.2f %%)", shownError(t.msError(), 0.1), shownError(t.msErrorPct(), 0.01));
    }
  }
  if (r.recordingAt) append(out, "  recording %.4f s", finite(*r.recordingAt));
  return out;
}

}  // namespace zant::decode
