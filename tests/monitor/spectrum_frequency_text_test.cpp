// The readout text of a result frequency: whole hertz, halves to even.
#include "monitor/FrequencyText.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <limits>
#include <string>

namespace zant {
namespace {

struct TextCase {
  double frequency;
  const char* text;
};

// Neighbours just off a half, such as 1071.4999999999, catch rounding done in two steps. -0.5 must
// give "0" without a minus sign. 4503599627370495.5 is the largest double with a fraction of one
// half. Values beyond the 64-bit integer range stop at its limits, and NaN gives "0".
const TextCase kTexts[] = {
    {1071.5, "1072"},
    {1070.5, "1070"},
    {0.4, "0"},
    {2.5, "2"},
    {3.5, "4"},
    {0.5, "0"},
    {1.5, "2"},
    {0.0, "0"},
    {86.1328125, "86"},
    {344.53125, "345"},
    {1033.59375, "1034"},
    {5512.5, "5512"},
    {10938.8671875, "10939"},
    {1071.4999999999, "1071"},
    {1070.5000000001, "1071"},
    {-2.5, "-2"},
    {-0.5, "0"},
    {-0.6, "-1"},
    {-3.5, "-4"},
    {4503599627370495.5, "4503599627370496"},
    {1e300, "9223372036854775807"},
    {-1e300, "-9223372036854775808"},
    {std::numeric_limits<double>::infinity(), "9223372036854775807"},
    {std::numeric_limits<double>::quiet_NaN(), "0"},
};

class FrequencyTextTable : public testing::TestWithParam<int> {};

// The text must not depend on the floating-point rounding mode of the thread.
TEST_P(FrequencyTextTable, RoundsHalfToEvenInEveryRoundingMode) {
  // The mode belongs to the thread and would carry over into later tests, so it is saved here and
  // put back after the loop. A failed EXPECT does not leave the function, so the restore is still
  // reached.
  const int previous = std::fegetround();
  ASSERT_EQ(std::fesetround(GetParam()), 0);
  for (const TextCase& c : kTexts) EXPECT_EQ(frequencyText(c.frequency).toStdString(), c.text) << c.frequency;
  std::fesetround(previous);
}

INSTANTIATE_TEST_SUITE_P(Modes, FrequencyTextTable,
                         testing::Values(FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO), [](const auto& i) {
                           // The last branch takes whatever is left, so a mode added to the list
                           // needs its own branch; otherwise two cases would share the name
                           // "towardZero".
                           return std::string(i.param == FE_TONEAREST  ? "nearest"
                                              : i.param == FE_UPWARD   ? "upward"
                                              : i.param == FE_DOWNWARD ? "downward"
                                                                       : "towardZero");
                         });

}  // namespace
}  // namespace zant
