// zant-decode [--json] FILE...: the calls recognised in recordings, one
// record a line.
#include "audiofile/AudioFile.h"
#include "decode/Recogniser.h"
#include "decode/Record.h"
#include "plan/Sequences.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Parses the whole command line before opening any file, then runs one recogniser over the files
// in turn, reset before each and finished after it. Samples go from the reader's callback into the
// recogniser, whose own callback prints the records to standard output. The file loop and that
// callback share a pointer to the current file's name.
constexpr const char* kUsage =
    "usage: zant-decode [--json] FILE...\n"
    "Recognises the console's calls in recordings (WAV, FLAC and whatever else\n"
    "libsndfile reads; any channel count, at least 8000 samples a second) and\n"
    "prints one record a line. FILE - reads standard input.\n"
    "  --json         one JSON object a line (no \"time\": a file has no clock;\n"
    "                 \"start\" is seconds from the file's start)\n"
    "  -h, --help     this text\n"
    "  -v, --version  the program's name and version\n"
    "Exit status: 0 every file read, 1 a file could not be read whole (one line\n"
    "on standard error each), 2 no file or an unknown option.\n";

// A fault in one line, whatever the library's text holds.
std::string oneLine(std::string s) {
  // Line feeds become spaces first, so the trimming below removes trailing ones too: "a\nb\n"
  // turns into "a b ", then "a b".
  std::replace(s.begin(), s.end(), '\n', ' ');
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  bool json = false;
  std::vector<std::string> files;
  // Cleared by "--", after which even "--json" is taken as a file name.
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (options && std::strcmp(a, "--") == 0) {
      options = false;
    } else if (options && std::strcmp(a, "--json") == 0) {
      json = true;
    } else if (options && (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0)) {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (options && (std::strcmp(a, "--version") == 0 || std::strcmp(a, "-v") == 0)) {
      std::fputs("zant-decode " ZANT_VERSION "\n", stdout);
      return 0;
    } else if (options && a[0] == '-' && a[1] != '\0') {
      // A lone "-" does not reach this branch, since its second character is the terminator; it is
      // kept as a file name.
      std::fprintf(stderr, "zant-decode: unknown option %s\n%s", a, kUsage);
      return 2;
    } else {
      files.emplace_back(a);
    }
  }
  if (files.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const bool named = files.size() > 1;
  // Captured by reference, so each record sees the file the loop has set by then.
  const std::string* current = nullptr;
  zant::decode::Recogniser recogniser([&](const zant::decode::Record& r) {
    const std::string line =
        json ? zant::decode::toJson(r, named ? current : nullptr) : zant::decode::toText(r, named ? current : nullptr);
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    // Each record as soon as it is known, also into a pipe (a recording
    // read from standard input as it is made).
    std::fflush(stdout);
  });
  if (!recogniser.valid()) {
    std::fputs("zant-decode: cannot plan the transform\n", stderr);
    return 1;
  }
  int rc = 0;
  for (const std::string& f : files) {
    current = &f;
    recogniser.reset();
    const std::string fault =
        zant::readAudioFile(f, zant::kSampleRate, [&](std::span<const std::int16_t> s) { recogniser.feed(s); });
    // Runs after a failed read too, so the samples fed before the fault are still concluded.
    recogniser.finish();
    std::fflush(stdout);
    if (!fault.empty()) {
      const std::string name = f == zant::kStandardInput ? "standard input" : f;
      std::fprintf(stderr, "zant-decode: %s: %s\n", name.c_str(), oneLine(fault).c_str());
      // Later files are still read, and their success does not reset the status.
      rc = 1;
    }
  }
  return rc;
}
