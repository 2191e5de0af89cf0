// The record's written forms for tables and clocks: the CSV writer's
// quoting, the record's CSV columns, and the time of day in several zones.
#include "decode/CsvWriter.h"
#include "decode/Record.h"
#include "decode/TimeOfDay.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace zant::decode::test {
namespace {

// One row to write and the exact bytes expected, CR LF included; what names the case in a failure.
struct CsvCase {
  const char* what;
  std::vector<std::string> fields;
  std::string line;
};

TEST(CsvWriter, QuotesOnlyWhatNeedsItDoublesQuotesEndsLinesWithCrLf) {
  // A lone empty field is written as a quoted pair, so that it differs from a row with no fields,
  // which is only the line end.
  const CsvCase table[] = {
      {"plain", {"channel", "12", "1241.00"}, "channel,12,1241.00\r\n"},
      {"empty fields", {"", "x", ""}, ",x,\r\n"},
      {"one empty field", {""}, "\"\"\r\n"},
      {"no fields", {}, "\r\n"},
      {"comma", {"0, 1", "a"}, "\"0, 1\",a\r\n"},
      {"quotes doubled", {"say \"hi\""}, "\"say \"\"hi\"\"\"\r\n"},
      {"line feed", {"a\nb", "c"}, "\"a\nb\",c\r\n"},
      {"carriage return", {"a\rb"}, "\"a\rb\"\r\n"},
      {"spaces kept, unquoted", {" a ", "b "}, " a ,b \r\n"},
      {"Cyrillic as UTF-8", {"канал", "приём, отбой"}, "канал,\"приём, отбой\"\r\n"},
  };
  for (const CsvCase& c : table) {
    SCOPED_TRACE(c.what);
    // A new writer for each case, because text() holds every row added so far; the two-row check
    // below relies on that.
    CsvWriter csv;
    csv.addRow(c.fields);
    EXPECT_EQ(csv.text(), c.line);
  }
  CsvWriter two;
  two.addRow({"a"});
  two.addRow({"b,c"});
  EXPECT_EQ(two.text(), "a\r\n\"b,c\"\r\n");
}

// Values picked so that rounding shows in the columns: 1241.004 Hz gives 1241.00, and 250.06 ms
// against a planned 250.0 gives 250.1 with an error of 0.1. An SNR of 61.25 is an exact tie and
// goes to the even digit, 61.2.
Record twoToneCall() {
  Record r;
  r.kind = Kind::Channel;
  // Bit m stands for mode m, so 0b011 is written as "0, 1".
  r.modes = 0b011;
  r.channel = 7;
  r.start = 1.5;
  r.toneCount = 2;
  r.tones[0] = {1241.004, 250.06, -1.414, 0.12, 1241.0, 250.0};
  // The last two values are the planned pitch and length. 1556.5 against 1557.0 gives -0.50 Hz, or
  // -0.032 %; the planned length of 0 leaves its columns empty.
  r.tones[1] = {1556.5, 80.0, -2.0, 0.3, 1557.0, 0.0};
  r.snrDb = 61.25;
  r.gapMs = 3.04;
  return r;
}

// A record's fields under their column names.
std::string at(const Record& r, const std::string& column) {
  // Names and fields are matched by index alone; at() throws if a row is shorter than the header.
  const std::vector<std::string> names = csvColumns(), fields = csvFields(r);
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == column) return fields.at(i);
  // Records a failure without stopping, so a misspelt column fails even where the wanted text is
  // empty.
  ADD_FAILURE() << "no column " << column;
  return {};
}

TEST(RecordCsv, OneColumnPerFieldTonesFlattenedMissingOnesEmpty) {
  const std::vector<std::string> names = csvColumns();
  // Six leading columns, ten for each of two tones and three at the end make 29; tone 1 thus
  // starts at index 6 and tone 2 at 16. ASSERT stops here, before the indexing below could run
  // past the end.
  ASSERT_EQ(names.size(), 6u + 2 * 10 + 3);
  EXPECT_EQ(names.back(), "recording_s");
  EXPECT_EQ(names[6], "tone1_hz");
  EXPECT_EQ(names[16], "tone2_hz");
  Record unknown;
  unknown.toneCount = 1;
  // No planned values are given here, and tone1_plan_hz must then come out empty.
  unknown.tones[0] = {987.65, 400.0, -12.5, 1.5};
  unknown.snrDb = 20.0;
  Record none;  // a record without tones still fills every column
  const Record call = twoToneCall();
  for (const Record& r : {unknown, none, call}) EXPECT_EQ(csvFields(r).size(), names.size());

  const std::pair<const char*, const char*> callWants[] = {
      {"kind", "channel"},
      {"modes", "0, 1"},
      {"channel", "7"},
      {"service", ""},
      {"start", "1.5000"},
      {"time", ""},
      {"tone1_hz", "1241.00"},
      {"tone1_ms", "250.1"},
      {"tone1_dbfs", "-1.41"},
      {"tone1_wander_db", "0.12"},
      {"tone1_plan_hz", "1241.00"},
      {"tone1_hz_error", "0.00"},
      {"tone1_plan_ms", "250.0"},
      {"tone1_ms_error", "0.1"},
      {"tone2_hz", "1556.50"},
      {"tone2_plan_hz", "1557.00"},
      {"tone2_hz_error", "-0.50"},
      {"tone2_hz_error_pct", "-0.032"},
      // The plan gives the second tone no length.
      {"tone2_plan_ms", ""},
      {"tone2_ms_error", ""},
      {"snr_db", "61.2"},
      {"gap_ms", "3.0"},
      // Only while the console records its input.
      {"recording_s", ""},
  };
  for (const auto& [column, want] : callWants) EXPECT_EQ(at(call, column), want) << column;
  Record recorded = call;
  recorded.recordingAt = 12.25;
  EXPECT_EQ(at(recorded, "recording_s"), "12.2500");
  const std::pair<const char*, const char*> unknownWants[] = {
      {"kind", "unknown"},   {"modes", ""},    {"channel", ""},    {"tone1_hz", "987.65"},
      {"tone1_plan_hz", ""}, {"tone2_hz", ""}, {"tone2_dbfs", ""}, {"gap_ms", ""},
  };
  for (const auto& [column, want] : unknownWants) EXPECT_EQ(at(unknown, column), want) << column;
}

// The zone for the length of one test, as TZ gives it.
class Zone {
 public:
  explicit Zone(const char* tz) {
    // Copied into a string before setenv, which may invalidate the pointer getenv returned.
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", tz, 1);
    // Makes the C library read TZ again; the setting is process-wide, so it affects every thread.
    tzset();
  }
  ~Zone() {
    if (old_)
      setenv("TZ", old_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  // Empty when TZ was not set, in which case the destructor removes it again.
  std::optional<std::string> old_;
};

// POSIX offsets count what is added to local time to reach UTC, so their sign is reversed: MSK-3
// is +03:00. The time is in microseconds since 1970 UTC.
struct ZoneCase {
  const char* tz;  // POSIX zone strings: no time zone database needed
  WallMicros at;
  const char* want;
};

TEST(TimeOfDay, IsoWithMillisecondsAndTheZonesOffset) {
  // 2026-12-18 04:12:03.250 UTC.
  constexpr WallMicros kAt = 1797567123250000;
  // 749 µs past .250 stays .250. At -1 µs, rounding down gives the last millisecond of 1969, where
  // cutting toward zero would give 1970.
  const ZoneCase table[] = {
      {"UTC0", kAt, "2026-12-18T04:12:03.250+00:00"},
      {"MSK-3", kAt, "2026-12-18T07:12:03.250+03:00"},
      {"EST5", kAt, "2026-12-17T23:12:03.250-05:00"},
      {"IST-5:30", kAt, "2026-12-18T09:42:03.250+05:30"},
      {"NST3:30", kAt, "2026-12-18T00:42:03.250-03:30"},
      {"NPT-5:45", kAt, "2026-12-18T09:57:03.250+05:45"},
      // Summer time counts in the offset (central Europe, in July).
      {"CET-1CEST,M3.5.0,M10.5.0/3", 1784002323000000, "2026-07-14T06:12:03.000+02:00"},
      // Milliseconds rounded down, never up into the next second.
      {"UTC0", kAt + 749, "2026-12-18T04:12:03.250+00:00"},
      {"UTC0", 1797567123999999, "2026-12-18T04:12:03.999+00:00"},
      {"UTC0", -1, "1969-12-31T23:59:59.999+00:00"},
  };
  for (const ZoneCase& c : table) {
    SCOPED_TRACE(c.tz);
    // Named so that it lasts to the end of the pass; TZ is put back before the next case.
    const Zone zone(c.tz);
    EXPECT_EQ(isoLocalTime(c.at), c.want);
  }
}

TEST(TimeOfDay, RecordJsonHasTheTimeAfterTheStartOnlyWhenKnown) {
  const Zone zone("MSK-3");
  Record r = twoToneCall();
  // With no time known the key is left out altogether.
  EXPECT_EQ(toJson(r).find("\"time\""), std::string::npos);
  r.time = 1797567123250000;
  const std::string json = toJson(r);
  // The fragment fixes the order too: time stands directly between start and tones.
  EXPECT_NE(json.find(R"("start":1.5000,"time":"2026-12-18T07:12:03.250+03:00","tones":[)"), std::string::npos) << json;
  EXPECT_EQ(at(r, "time"), "2026-12-18T07:12:03.250+03:00");
}

}  // namespace
}  // namespace zant::decode::test
