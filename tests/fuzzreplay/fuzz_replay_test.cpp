// Replays the fuzz targets' seed inputs and every crash input kept from
// fuzzing through the same checks the fuzz targets run; and shows that those
// checks catch analysers and layouts that are wrong in typical ways.
#include "fuzz/DecodeCheck.h"
#include "fuzz/ScpiCheck.h"
#include "fuzz/SegmentLayoutCheck.h"
#include "fuzz/SegmentPaintCheck.h"
#include "fuzz/SpectrumCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zant {
namespace {

namespace fs = std::filesystem;

// Finds fuzz input files on disk and turns each one into a parameterised test, whose target name
// picks the check to run on the file's bytes. A check answers with a string: empty means the input
// passed, and other text describes the fault. The second half turns this round: deliberately wrong
// analysers and layouts go into the same checks, and those tests pass only if at least one input
// gets a non-empty answer. Both halves get their files from inputsOf and read them afresh.
struct FuzzInput {
  std::string target;  // fuzz_spectrum, fuzz_segment_layout, fuzz_segment_paint, fuzz_decode or fuzz_scpi
  fs::path path;
};

// googletest finds this overload by argument lookup and shows the path in failure output instead
// of a dump of the struct.
void PrintTo(const FuzzInput& in, std::ostream* os) { *os << in.path.string(); }

std::vector<std::uint8_t> readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // The iterators cannot convert to bytes, so the braces pick the vector's range constructor. A
  // file that cannot be opened yields an empty vector, just as an empty file does.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Seed inputs and kept crash inputs of one target, dot files left out.
std::vector<FuzzInput> inputsOf(const std::string& target) {
  std::vector<FuzzInput> out;
  for (const char* kind : {"corpus", "regressions"}) {
    const fs::path dir = fs::path(ZANT_FUZZ_DIR) / kind / target;
    // directory_iterator throws on a missing folder, so a target with no regressions folder has to
    // be skipped here.
    if (!fs::is_directory(dir)) continue;
    for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
      if (e.is_regular_file() && e.path().filename().string().front() != '.') out.push_back({target, e.path()});
    }
  }
  // Directory order is unspecified; sorting by path keeps the order of the tests the same from run
  // to run.
  std::sort(out.begin(), out.end(), [](const FuzzInput& a, const FuzzInput& b) { return a.path < b.path; });
  return out;
}

// A target is replayed only if it is named here, and checkOf must know the same name.
std::vector<FuzzInput> allInputs() {
  std::vector<FuzzInput> all = inputsOf("fuzz_spectrum");
  for (const char* target : {"fuzz_segment_layout", "fuzz_segment_paint", "fuzz_decode", "fuzz_scpi"}) {
    const std::vector<FuzzInput> more = inputsOf(target);
    all.insert(all.end(), more.begin(), more.end());
  }
  return all;
}

std::string checkOf(const FuzzInput& in) {
  const std::vector<std::uint8_t> bytes = readBytes(in.path);
  if (in.target == "fuzz_spectrum") return fuzz::checkSpectrum(bytes);
  if (in.target == "fuzz_segment_layout") return fuzz::checkSegmentLayout(bytes);
  if (in.target == "fuzz_decode") return fuzz::checkDecode(bytes);
  if (in.target == "fuzz_scpi") return fuzz::checkScpi(bytes);
  // Whatever matched no name above lands here, so a new target needs its own line before this one.
  return fuzz::checkSegmentPaint(bytes);
}

class FuzzReplay : public testing::TestWithParam<FuzzInput> {};

TEST_P(FuzzReplay, PassesTheCheck) { EXPECT_EQ(checkOf(GetParam()), "") << GetParam().path; }

// target_corpus_name or target_regressions_name, letters and digits only.
std::string testName(const testing::TestParamInfo<FuzzInput>& info) {
  // The folder above the target's gives the kind: corpus/fuzz_scpi/a-b.bin becomes
  // fuzz_scpi_corpus_a_b_bin.
  const fs::path& path = info.param.path;
  std::string name =
      info.param.target + "_" + path.parent_path().parent_path().filename().string() + "_" + path.filename().string();
  for (char& c : name) {
    // googletest accepts only letters, digits and underscores, and wants unique names: a-b and a_b
    // in one folder would collide. The cast matters because isalnum is undefined for negative char
    // values.
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

// allInputs runs while googletest registers its tests, before the first one starts, so a file
// added later needs a new run but no rebuild.
INSTANTIATE_TEST_SUITE_P(Inputs, FuzzReplay, testing::ValuesIn(allInputs()), testName);

// inputsOf returns an empty list for a missing folder, and the replay would then have nothing to
// fail on. These minimums catch that; they count corpus and regressions together.
TEST(FuzzReplayInputs, SeedsOfEveryTargetAreThere) {
  EXPECT_GE(inputsOf("fuzz_spectrum").size(), 5u);
  EXPECT_GE(inputsOf("fuzz_segment_layout").size(), 5u);
  EXPECT_GE(inputsOf("fuzz_segment_paint").size(), 5u);
  EXPECT_GE(inputsOf("fuzz_decode").size(), 3u);
  EXPECT_GE(inputsOf("fuzz_scpi").size(), 5u);
}

// True when the check finds a fault on at least one seed input of the target.
template <typename Check>
bool caughtOnSeeds(const std::string& target, Check check) {
  for (const FuzzInput& in : inputsOf(target)) {
    if (!check(readBytes(in.path)).empty()) return true;
  }
  // Also the answer when the target has no inputs at all.
  return false;
}

// Analysers wrong in one way each, built on the real one.
struct NoPlan : TALSpectrum {
  std::unique_ptr<FftwRealPlan> makePlan(int) override { return nullptr; }
};
struct HalvesSamples : TALSpectrum {
  void streamData(std::span<const std::int16_t> block) override {
    std::vector<std::int16_t> half(block.begin(), block.end());
    // The division is done in int and rounds toward zero, so -3 becomes -1.
    for (auto& v : half) v = static_cast<std::int16_t>(v / 2);
    TALSpectrum::streamData(half);
  }
};
struct DropsPartialFrames : TALSpectrum {
  void streamData(std::span<const std::int16_t> block) override {
    // Cuts each block to whole frames: 2 * FrameLength + 5 samples lose the last 5, and a block
    // shorter than a frame goes on empty.
    TALSpectrum::streamData(block.first(block.size() - block.size() % FrameLength));
  }
};
struct StartsOneSampleLate : TALSpectrum {
  void streamStart(const StreamFormat& f) override {
    // The real start must come first, so that the extra zero belongs to the new stream and moves
    // each later sample one place on.
    TALSpectrum::streamStart(f);
    const std::int16_t zero = 0;
    TALSpectrum::streamData({&zero, 1});
  }
};
struct AssumesDoubleRate : TALSpectrum {
  void streamStart(const StreamFormat& f) override {
    StreamFormat doubled = f;
    // The samples stay as they are and only the stated rate changes, for example 22050 to 44100.
    doubled.sampleRate = 2 * f.sampleRate;
    TALSpectrum::streamStart(doubled);
  }
};
struct KeepsFillAcrossRestart : TALSpectrum {
  // The frame waiting at the end of a stream would open the next one.
  void streamEnd() override {
    TALSpectrum::streamEnd();
    ended = true;
  }
  void streamStart(const StreamFormat& f) override {
    TALSpectrum::streamStart(f);
    // The first stream is handled correctly, so only an input that starts a stream again after an
    // end can expose this one.
    if (ended) {
      const std::vector<std::int16_t> leftover(100, 1000);
      TALSpectrum::streamData(leftover);
    }
  }
  bool ended = false;
};

// Exceptions thrown in streamData stop here and never reach the caller; start and end still pass
// theirs on.
struct SwallowsFaults : TALSpectrum {
  void streamData(std::span<const std::int16_t> block) override {
    try {
      TALSpectrum::streamData(block);
    } catch (...) {
    }
  }
};

struct AnalyserMutant {
  const char* name;
  fuzz::AnalyserFactory make;
};

void PrintTo(const AnalyserMutant& m, std::ostream* os) { *os << m.name; }

class SpectrumCheckCatches : public testing::TestWithParam<AnalyserMutant> {};

TEST_P(SpectrumCheckCatches, AWrongAnalyserOnSomeSeed) {
  EXPECT_TRUE(caughtOnSeeds(
      "fuzz_spectrum", [&](const std::vector<std::uint8_t>& b) { return fuzz::checkSpectrum(b, GetParam().make); }));
}

template <typename T>
fuzz::AnalyserFactory factory() {
  // Each call builds a new analyser, so state such as ended starts out false again.
  return [] { return std::make_unique<T>(); };
}

INSTANTIATE_TEST_SUITE_P(Mutants, SpectrumCheckCatches,
                         testing::Values(AnalyserMutant{"NoPlan", factory<NoPlan>()},
                                         AnalyserMutant{"HalvesSamples", factory<HalvesSamples>()},
                                         AnalyserMutant{"DropsPartialFrames", factory<DropsPartialFrames>()},
                                         AnalyserMutant{"StartsOneSampleLate", factory<StartsOneSampleLate>()},
                                         AnalyserMutant{"AssumesDoubleRate", factory<AssumesDoubleRate>()},
                                         AnalyserMutant{"KeepsFillAcrossRestart", factory<KeepsFillAcrossRestart>()},
                                         AnalyserMutant{"SwallowsFaults", factory<SwallowsFaults>()}),
                         [](const testing::TestParamInfo<AnalyserMutant>& info) {
                           // The name is used unchanged as the test name, so it must be unique and
                           // free of spaces and punctuation.
                           return std::string(info.param.name);
                         });

// The counterpart to the mutants: a check that reported a fault on everything would satisfy all of
// them but fail here.
TEST(SpectrumCheck, PassesTheRealAnalyserOnSeeds) {
  EXPECT_FALSE(
      caughtOnSeeds("fuzz_spectrum", [](const std::vector<std::uint8_t>& b) { return fuzz::checkSpectrum(b); }));
}

// Layouts wrong in one way each, built on the real one.
QString without(const QString& text, QChar c) {
  QString out = text;
  out.remove(c);
  return out;
}

std::vector<std::uint32_t> lineFeedTakesACell(const QString& t, int c, int r, SegmentKind k) {
  QString s = t;
  // "A\nB" is laid out as "A B", so B follows on after a blank instead of starting a new row.
  s.replace(u'\n', u' ');
  return layoutSegmentText(s, c, r, k);
}
std::vector<std::uint32_t> returnIgnored(const QString& t, int c, int r, SegmentKind k) {
  // "AB\rC" is laid out as "ABC".
  return layoutSegmentText(without(t, u'\r'), c, r, k);
}
std::vector<std::uint32_t> returnIsAGlyph(const QString& t, int c, int r, SegmentKind k) {
  QString s = t;
  s.replace(u'\r', u'-');
  return layoutSegmentText(s, c, r, k);
}
std::vector<std::uint32_t> pointJoinsTheCellBefore(const QString& t, int c, int r, SegmentKind k) {
  // The point is taken out before the layout sees it: "1.5" is laid out as "15".
  return layoutSegmentText(without(t, u'.'), c, r, k);
}
std::vector<std::uint32_t> oneRowOnly(const QString& t, int c, int r, SegmentKind k) {
  std::vector<std::uint32_t> cells = layoutSegmentText(t, c, 1, k);
  // Pads with blank cells to the full size, so that the content is wrong but not the count: 8
  // columns and 2 rows give 16. Negative sizes are raised to 0 first, as the cast would make them
  // huge.
  cells.resize(static_cast<std::size_t>(std::max(c, 0)) * std::max(r, 0), 0);
  return cells;
}
std::vector<std::uint32_t> rightAligned(const QString& t, int c, int r, SegmentKind k) {
  std::vector<std::uint32_t> cells = layoutSegmentText(t, c, r, k);
  // Moves blanks to the front of the whole grid, not row by row, and keeps the order of the rest:
  // A, 0, B, 0 becomes 0, 0, A, B.
  std::stable_partition(cells.begin(), cells.end(), [](std::uint32_t m) { return m == 0; });
  return cells;
}
std::vector<std::uint32_t> lightsThePoint(const QString& t, int c, int r, SegmentKind k) {
  std::vector<std::uint32_t> cells = layoutSegmentText(t, c, r, k);
  // Sets the bit in blank cells too.
  for (std::uint32_t& m : cells) m |= decimalPointBit(k);
  return cells;
}
std::vector<std::uint32_t> lastCellMissing(const QString& t, int c, int r, SegmentKind k) {
  std::vector<std::uint32_t> cells = layoutSegmentText(t, c, r, k);
  // pop_back on an empty vector is undefined, so an empty layout is returned unchanged.
  if (!cells.empty()) cells.pop_back();
  return cells;
}

struct LayoutMutant {
  const char* name;
  fuzz::LayoutFunction layout;
};

void PrintTo(const LayoutMutant& m, std::ostream* os) { *os << m.name; }

class SegmentLayoutCheckCatches : public testing::TestWithParam<LayoutMutant> {};

// The real layout has to pass these same files in FuzzReplay, so a fault reported here comes from
// the mutant.
TEST_P(SegmentLayoutCheckCatches, AWrongLayoutOnSomeSeed) {
  EXPECT_TRUE(caughtOnSeeds("fuzz_segment_layout", [&](const std::vector<std::uint8_t>& b) {
    return fuzz::checkSegmentLayout(b, GetParam().layout);
  }));
}

INSTANTIATE_TEST_SUITE_P(
    Mutants, SegmentLayoutCheckCatches,
    testing::Values(LayoutMutant{"LineFeedTakesACell", &lineFeedTakesACell},
                    LayoutMutant{"ReturnIgnored", &returnIgnored}, LayoutMutant{"ReturnIsAGlyph", &returnIsAGlyph},
                    LayoutMutant{"PointJoinsTheCellBefore", &pointJoinsTheCellBefore},
                    LayoutMutant{"OneRowOnly", &oneRowOnly}, LayoutMutant{"RightAligned", &rightAligned},
                    LayoutMutant{"LightsThePoint", &lightsThePoint}, LayoutMutant{"LastCellMissing", &lastCellMissing}),
    [](const testing::TestParamInfo<LayoutMutant>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zant
