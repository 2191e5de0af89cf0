// Major tick steps and positions, and the unit of the frequency labels.
#include "monitor/AxisTicks.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <vector>

namespace zant {
namespace {

// An axis of `span` units over `pixels` pixels, and the step expected when ticks must lie at least
// `minSpacing` pixels apart.
struct StepCase {
  double span;
  int pixels;
  int minSpacing;
  double step;
};

class AxisTicksStep : public testing::TestWithParam<StepCase> {};

TEST_P(AxisTicksStep, SmallestRoundStepWideEnough) {
  const StepCase& c = GetParam();
  EXPECT_DOUBLE_EQ(AxisTicks::roundStep(c.span, c.pixels, c.minSpacing), c.step);
}

// The least step allowed is span × spacing / pixels, rounded up to 1, 2 or 5 times a power of ten:
// 11.025 × 40 / 286 is 1.54, so 2; 1023 × 40 / 287 is 142.6, so 200.
INSTANTIATE_TEST_SUITE_P(Cases, AxisTicksStep,
                         testing::Values(StepCase{11.025, 286, 40, 2},  // spectrum axis: every 2 kHz
                                         StepCase{1023, 287, 40, 200},  // one block across the waveform view
                                         StepCase{2000, 154, 25, 500},  // the range before any data
                                         StepCase{1.2, 154, 25, 0.2},   // silence
                                         StepCase{100, 100, 10, 10},    // exactly wide enough: 1 × 10
                                         StepCase{100, 100, 11, 20},    // just too narrow: 2 × 10
                                         StepCase{100, 100, 21, 50},    // 5 × 10
                                         StepCase{100, 100, 51, 100},   // next decade
                                         StepCase{0, 100, 10, 1}),      // empty range
                         [](const auto& i) {
                           // Several rows share span and pixels, so the spacing has to be in the
                           // name: test names within a suite must be unique.
                           return test::caseName("span", i.param.span, i.param.pixels, "px", "spacing",
                                                 i.param.minSpacing);
                         });

struct ExponentCase {
  double rate;
  int exponent;
};

class AxisTicksUnit : public testing::TestWithParam<ExponentCase> {};

TEST_P(AxisTicksUnit, ThreeTimesTruncatedThousands) {
  EXPECT_EQ(AxisTicks::unitExponent(GetParam().rate), GetParam().exponent);
}

// A third of log10 of the rate, cut to a whole number, times three: 22050 gives 1.45, so 3; 999
// stays just under 1, so 0. 1000 and 1e6 lie exactly on a boundary.
INSTANTIATE_TEST_SUITE_P(Cases, AxisTicksUnit,
                         testing::Values(ExponentCase{22050, 3}, ExponentCase{8000, 3}, ExponentCase{44100, 3},
                                         ExponentCase{1000, 3}, ExponentCase{999, 0}, ExponentCase{500, 0},
                                         ExponentCase{1e6, 6}),
                         [](const auto& i) { return test::caseName(i.param.rate, "Hz"); });

std::vector<double> ticks(double lo, double hi, double step) {
  std::vector<double> out;
  AxisTicks::forEach(lo, hi, step, [&](double t) { out.push_back(t); });
  return out;
}

TEST(AxisTicks, MultiplesInsideRangeEndsIncluded) {
  EXPECT_EQ(ticks(0, 11.025, 2), (std::vector<double>{0, 2, 4, 6, 8, 10}));
  EXPECT_EQ(ticks(-1200, 1200, 500), (std::vector<double>{-1000, -500, 0, 500, 1000}));
  EXPECT_EQ(ticks(-1000, 1000, 500).size(), 5u);
  // Ends that are multiples only within rounding still get their tick.
  const auto silence = ticks(-0.6, 0.6, 0.2);
  // In doubles 0.6 / 0.2 comes out just under 3, so plain truncation would lose both ends and
  // leave five ticks.
  ASSERT_EQ(silence.size(), 7u);
  EXPECT_NEAR(silence.front(), -0.6, 1e-12);
  EXPECT_NEAR(silence.back(), 0.6, 1e-12);
  // Swapped ends give no ticks, and neither does a zero step, which could never advance through
  // the range.
  EXPECT_TRUE(ticks(1, 0, 1).empty());
  EXPECT_TRUE(ticks(0, 1, 0).empty());
}

}  // namespace
}  // namespace zant
