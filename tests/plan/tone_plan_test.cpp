// The tone plan: the rows the console relies on.
#include "plan/TonePlan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace zant {
namespace {

TEST(TonePlan, ToneTable) {
  // Tones are numbered from 1; the leading 0 only lines up the indexes and is not compared.
  const int hz[] = {0, 1071, 1207, 1241, 1309, 1411, 1479, 1547, 1581, 1649, 1683};
  for (int k = 1; k <= 10; ++k) EXPECT_EQ(ToneTable[k], hz[k]) << k;
}

TEST(TonePlan, RowsOfEveryMode) {
  struct Case {
    int mode, n;
    const char* caption;
    int f1, f2;
  };
  // Modes 0 and 1 can show different captions for the same tones, as channel 1 does. A caption of
  // " - " does not mean an empty row: channels 27 and 28 in mode 0 still carry 1071 and 1479 Hz,
  // in opposite orders.
  const Case cases[] = {
      {0, 1, "3 - 8", 1071, 1241},    {1, 1, "2 - 7", 1071, 1241},    {0, 12, "8 - 21", 1241, 1683},
      {0, 5, "7 - 15", 1207, 1479},   {1, 27, "2 - 14", 1071, 1479},  {1, 28, "14 - 2", 1479, 1071},
      {0, 27, " - ", 1071, 1479},     {0, 28, " - ", 1479, 1071},     {0, 29, "3 - 7", 1071, 1207},
      {0, 30, "7 - 3", 1207, 1071},   {1, 29, " - ", 1071, 1207},     {1, 30, " - ", 1207, 1071},
      {2, 1, "16 - 2", 1547, 1071},   {2, 10, "17 - 2", 1581, 1071},  {2, 14, "17 - 12", 1581, 1411},
      {2, 16, "17 - 16", 1581, 1547}, {2, 25, "9 - 6", 1309, 1207},   {2, 28, "9 - 20", 1309, 1683},
      {0, 26, "21 - 20", 1683, 1649}, {1, 26, "20 - 19", 1683, 1649},
  };
  for (const Case& c : cases) {
    // The plan is indexed by mode from 0 and by channel from 1.
    const ChannelRow& row = ChannelPlan[c.mode][c.n];
    EXPECT_STREQ(row.Caption, c.caption) << "mode " << c.mode << " channel " << c.n;
    EXPECT_EQ(toneHz(row.FirstTone), c.f1) << "mode " << c.mode << " channel " << c.n;
    EXPECT_EQ(toneHz(row.SecondTone), c.f2) << "mode " << c.mode << " channel " << c.n;
  }
}

TEST(TonePlan, ModesZeroAndOneShareTonesAndOnlyModeTwoHasEmptyRows) {
  for (int n = 1; n <= kChannelCount; ++n) {
    EXPECT_EQ(ChannelPlan[0][n].FirstTone, ChannelPlan[1][n].FirstTone) << n;
    EXPECT_EQ(ChannelPlan[0][n].SecondTone, ChannelPlan[1][n].SecondTone) << n;
    for (int m = 0; m < kModeCount; ++m) {
      EXPECT_LE(std::strlen(ChannelPlan[m][n].Caption), 7u);
      const bool emptyRow = ChannelPlan[m][n].FirstTone == 0;
      // Compares two conditions for equality, so it fails both when a row from 29 up in mode 2 has
      // a first tone and when a row elsewhere lacks one.
      EXPECT_EQ(emptyRow, m == 2 && n >= 29) << m << "/" << n;
    }
  }
}

TEST(TonePlan, FixedTones) {
  // Service tones count from 1, while the transmit and receive pairs count from 0.
  EXPECT_EQ(ServiceTones[1], 1400);
  EXPECT_EQ(ServiceTones[2], 700);
  EXPECT_EQ(ServiceTones[3], 1000);
  EXPECT_EQ(ServiceTones[4], 2100);
  EXPECT_EQ(ClearTone, 1139);
  EXPECT_EQ(TransmitTones[0], 2227);
  EXPECT_EQ(TransmitTones[1], 2295);
  // The receive pair holds the transmit frequencies in swapped order, so index 0 sends 2227 Hz and
  // receives 2295 Hz.
  EXPECT_EQ(ReceiveTones[0], 2295);
  EXPECT_EQ(ReceiveTones[1], 2227);
  EXPECT_EQ(PilotTone, 3300);
}

}  // namespace
}  // namespace zant
