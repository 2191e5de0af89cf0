// The pixels of the red line: every sample on it, no gaps between columns,
// no more rows than the joins need.
#include "monitor/ScopeTrace.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace zant {
namespace {

TEST(ScopeTrace, ColumnOfSample) {
  struct Case {
    long long i, n;
    int w, column;
  };
  for (const Case& c : {Case{0, 1024, 288, 0}, Case{1023, 1024, 288, 287}, Case{512, 1024, 288, 144},  // 143.64
                        Case{1, 3, 4, 2},                                                              // 1.5 rounds up
                        Case{64, 128, 287, 144},                                                       // 144.13
                        Case{127, 128, 287, 286}, Case{5, 1, 100, 0}}) {
    EXPECT_EQ(ScopeTrace::columnOf(c.i, c.n, c.w), c.column) << c.i << "/" << c.n << " on " << c.w;
  }
}

TEST(ScopeTrace, RowOfValue) {
  const QRect plot(6, 6, 288, 155);  // rows 6 … 160
  EXPECT_EQ(ScopeTrace::rowOf(1000, plot, -1000, 1000), 6);
  EXPECT_EQ(ScopeTrace::rowOf(-1000, plot, -1000, 1000), 160);
  EXPECT_EQ(ScopeTrace::rowOf(0, plot, -1000, 1000), 83);
  EXPECT_EQ(ScopeTrace::rowOf(500, plot, -1000, 1000), 45);  // 44.5 rounds down the screen
  EXPECT_EQ(ScopeTrace::rowOf(5000, plot, -1000, 1000), 6);  // clamped into the plot
}

std::vector<double> wave(int n) {
  std::vector<double> v(n);
  for (int i = 0; i < n; ++i) v[i] = 900 * std::sin(i * 0.37) + 50 * std::cos(i * 2.9);
  return v;
}

// For many samples per column and many columns per sample alike.
class ScopeTraceCover : public testing::TestWithParam<std::pair<int, int>> {};

TEST_P(ScopeTraceCover, EverySampleOnAConnectedLine) {
  const auto [n, w] = GetParam();
  const QRect plot(10, 20, w, 150);
  const auto values = wave(n);
  ScopeTrace trace;
  trace.build(values, plot, -1000, 1000);
  ASSERT_EQ(trace.columns(), w);
  for (int i = 0; i < n; ++i) {
    const int c = ScopeTrace::columnOf(i, n, w);
    const int row = ScopeTrace::rowOf(values[i], plot, -1000, 1000);
    ASSERT_TRUE(trace.hasColumn(c));
    EXPECT_LE(trace.lo(c), row) << "sample " << i;
    EXPECT_GE(trace.hi(c), row) << "sample " << i;
  }
  for (int c = 0; c < w; ++c) {
    ASSERT_TRUE(trace.hasColumn(c)) << "gap at column " << c;
    EXPECT_GE(trace.lo(c), plot.top());
    EXPECT_LE(trace.hi(c), plot.bottom());
    if (c + 1 < w) {
      // Neighbouring runs share a row or touch diagonally.
      EXPECT_LE(trace.lo(c + 1), trace.hi(c) + 1) << c;
      EXPECT_GE(trace.hi(c + 1), trace.lo(c) - 1) << c;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScopeTraceCover,
                         testing::Values(std::pair{1024, 288}, std::pair{1024, 120}, std::pair{1024, 1024},
                                         std::pair{1024, 1500}, std::pair{128, 287}, std::pair{128, 60},
                                         std::pair{2, 40}),
                         [](const auto& i) { return test::caseName(i.param.first, "samples", i.param.second, "px"); });

TEST(ScopeTrace, FlatDataIsOneRow) {
  const QRect plot(0, 0, 200, 100);
  ScopeTrace trace;
  trace.build(std::vector<double>(1024, 0.0), plot, -0.6, 0.6);
  for (int c = 0; c < 200; ++c) {
    EXPECT_EQ(trace.lo(c), 50);
    EXPECT_EQ(trace.hi(c), 50);
  }
}

TEST(ScopeTrace, SteepLineSharesOnlyTheJoinRows) {
  // Bottom to top across 10 columns: the 100 rows are split between the
  // columns, each join row drawn by both neighbours.
  const QRect plot(0, 0, 10, 100);
  ScopeTrace trace;
  trace.build(std::vector<double>{0, 99}, plot, 0, 99);
  int rows = 0;
  for (int c = 0; c < 10; ++c) rows += trace.hi(c) - trace.lo(c) + 1;
  EXPECT_EQ(rows, 100 + 9);
  EXPECT_EQ(trace.hi(0), 99);
  EXPECT_EQ(trace.lo(9), 0);
}

TEST(ScopeTrace, NothingWithoutData) {
  ScopeTrace trace;
  trace.build({}, QRect(0, 0, 50, 50), -1, 1);
  for (int c = 0; c < trace.columns(); ++c) EXPECT_FALSE(trace.hasColumn(c));
}

}  // namespace
}  // namespace zant
