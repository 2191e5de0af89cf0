// A record's JSON line names its file as the file system gives the name:
// any bytes. What is UTF-8 stays as it is; what is not becomes U+FFFD, so
// that the line is always valid JSON.
#include "decode/Record.h"

#include <gtest/gtest.h>

#include <string>

namespace zant::decode::test {
namespace {

struct NameCase {
  const char* what;
  std::string name;
  std::string json;  // the "file" member's value as written
};

TEST(RecordJson, FileNamesBecomeValidJsonStrings) {
  const NameCase table[] = {
      {"plain", "call.wav", R"("call.wav")"},
      {"Cyrillic, kept", "вызов.wav", R"("вызов.wav")"},
      {"four-byte sequence, kept", "\xF0\x9F\x93\xBB.wav", "\"\xF0\x9F\x93\xBB.wav\""},
      {"quote, backslash, control", "a\"b\\c\nd", R"("a\"b\\c\u000ad")"},
      {"Latin-1 byte", "caf\xE9.wav", R"("caf\ufffd.wav")"},
      {"lone continuation byte", "\x80x", R"("\ufffdx")"},
      {"sequence cut short", "\xD0", R"("\ufffd")"},
      {"three-byte lead, one continuation", "\xE2\x82.wav", R"("\ufffd\ufffd.wav")"},
      {"overlong slash", "\xC0\xAF", R"("\ufffd\ufffd")"},
      {"overlong three-byte", "\xE0\x80\xAF", R"("\ufffd\ufffd\ufffd")"},
      {"surrogate", "\xED\xA0\x80", R"("\ufffd\ufffd\ufffd")"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")"},
      {"invalid lead bytes", "\xFE\xFF", R"("\ufffd\ufffd")"},
  };
  Record r;
  r.kind = Kind::Channel;
  r.modes = 1;
  r.channel = 12;
  for (const NameCase& c : table) {
    SCOPED_TRACE(c.what);
    const std::string line = toJson(r, &c.name);
    const std::string prefix = "{\"file\":" + c.json + ",\"kind\":\"channel\"";
    EXPECT_EQ(line.substr(0, prefix.size()), prefix) << line;
  }
}

// The position in a running recording: last, only when there is one, in
// both written forms.
TEST(RecordJson, RecordingPositionOnlyWhileARecordingRuns) {
  Record r;
  r.kind = Kind::Clear;
  r.start = 7.25;
  EXPECT_EQ(toJson(r).find("recording_s"), std::string::npos);
  EXPECT_EQ(toText(r).find("recording"), std::string::npos);
  r.recordingAt = 1.5;
  const std::string line = toJson(r);
  EXPECT_EQ(line.substr(line.size() - 22), ",\"recording_s\":1.5000}") << line;
  EXPECT_NE(toText(r).find("recording 1.5000 s"), std::string::npos) << toText(r);
}

}  // namespace
}  // namespace zant::decode::test
