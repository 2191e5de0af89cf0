// The automatic vertical range of the scope views, against a table of
// refresh sequences with the bounds worked out by hand.
#include "monitor/ScopeRange.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zant {
namespace {

// One step of a sequence: `times` refreshes with extent [min, max], or a
// cleared history (stream start).
struct Step {
  double min = 0;
  double max = 0;
  int times = 1;
  bool clear = false;
};
Step block(double min, double max, int times = 1) { return {min, max, times, false}; }
const Step kClear{0, 0, 0, true};

struct RangeCase {
  std::string name;
  std::vector<Step> steps;
  double lower;
  double upper;
};

void run(ScopeRange& range, const std::vector<Step>& steps) {
  for (const Step& s : steps) {
    if (s.clear) range.clearHistory();
    for (int i = 0; i < s.times; ++i) range.add(s.min, s.max);
  }
}

class ScopeRangeTable : public testing::TestWithParam<RangeCase> {};

TEST_P(ScopeRangeTable, BoundsAfterSequence) {
  ScopeRange range;
  run(range, GetParam().steps);
  EXPECT_NEAR(range.lower(), GetParam().lower, 1e-9);
  EXPECT_NEAR(range.upper(), GetParam().upper, 1e-9);
}

const double kLoud = 1000;  // a block of ±1000

INSTANTIATE_TEST_SUITE_P(
    Cases, ScopeRangeTable,
    testing::Values(
        // Flat data get ±0.5, then 10 % of that span on either side.
        RangeCase{"Silence", {block(0, 0)}, -0.6, 0.6}, RangeCase{"LongSilence", {block(0, 0, 45)}, -0.6, 0.6},
        RangeCase{"FlatNonZero", {block(5, 5)}, 4.4, 5.6},
        // The spectrum: bin 0 is zero, so the zero line sits 10 % above the bottom.
        RangeCase{"Spectrum", {block(0, 500)}, -50, 550},
        // Louder input widens at the very next refresh.
        RangeCase{"LouderWidensAtOnce", {block(0, 0, 5), block(-kLoud, kLoud)}, -1200, 1200},
        // While the loud block is in the 20-refresh history its values stay
        // inside the range; the margin is taken against the block now shown.
        RangeCase{"LoudStillInHistory", {block(-kLoud, kLoud), block(0, 0, 19)}, -1100.05, 1100.05},
        // The 20th silent refresh pushes it out: back to the silence range.
        RangeCase{"LoudLeftHistory", {block(-kLoud, kLoud), block(0, 0, 20)}, -0.6, 0.6},
        // Bounds move outwards at once, even by a little.
        RangeCase{"SlightlyLouderWidens", {block(-100, 100), block(-101, 100)}, -121.1, 120.1},
        // Inward moves under 5 % of the span are ignored, both bounds.
        RangeCase{"HysteresisKeepsBoth", {block(-100, 100), kClear, block(-98, 100)}, -120, 120},
        // An inward move over 5 % is taken, while the other bound is kept.
        RangeCase{"LowerRisesUpperKept", {block(-100, 100), kClear, block(-50, 100)}, -65, 120},
        RangeCase{"UpperFallsLowerKept", {block(-100, 100), kClear, block(-100, 50)}, -120, 65},
        // Flushing the history by 20 refreshes behaves like a cleared one.
        RangeCase{"HysteresisAfterFlush", {block(-100, 100), block(-98, 100, 20)}, -120, 120}),
    [](const testing::TestParamInfo<RangeCase>& info) { return info.param.name; });

TEST(ScopeRange, StartsAtThousandBothWays) {
  ScopeRange range;
  EXPECT_EQ(range.lower(), -1000);
  EXPECT_EQ(range.upper(), 1000);
  EXPECT_EQ(range.historySize(), 0);
}

TEST(ScopeRange, HistoryHoldsTwentyAndClearingKeepsBounds) {
  ScopeRange range;
  run(range, {block(-100, 100, 25)});
  EXPECT_EQ(range.historySize(), ScopeRange::kHistory);
  range.clearHistory();
  EXPECT_EQ(range.historySize(), 0);
  EXPECT_NEAR(range.lower(), -120, 1e-9);
  EXPECT_NEAR(range.upper(), 120, 1e-9);
}

TEST(ScopeRange, ExtentOfBlock) {
  const std::vector<double> values{3, -7, 12, 0, 5};
  const auto e = ScopeRange::extentOf(values);
  EXPECT_EQ(e.min, -7);
  EXPECT_EQ(e.max, 12);
}

}  // namespace
}  // namespace zant
