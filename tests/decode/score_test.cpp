// The scorer that every recognition figure rests on: a sequence counts once,
// so a duplicate cannot stand in for a miss.
#include "decode_support.h"

#include <gtest/gtest.h>

namespace zant::decode::test {
namespace {

// Builds the record a perfect recognition of this sequence would give; the tests then spoil one
// field of it. The start goes from samples to seconds.
Record recordOf(const Sent& s) {
  Record r;
  r.kind = s.kind;
  r.modes = s.modes;
  r.channel = s.kind == Kind::Channel ? s.number : 0;
  r.service = s.kind == Kind::Service ? s.number : 0;
  r.start = double(s.start) / kSampleRate;
  return r;
}

std::vector<Sent> twoChannels() {
  // Starts are in samples, 66150 apart.
  std::vector<Sent> sent = {{Kind::Channel, 12, 1u, channelSequence(0, 12), 22050},
                            {Kind::Channel, 13, 1u, channelSequence(0, 13), 88200}};
  return sent;
}

TEST(Score, DuplicateOfOneCallDoesNotHideAMissOfAnother) {
  const std::vector<Sent> sent = twoChannels();
  const Record first = recordOf(sent[0]);
  // The first copy claims channel 12, the second finds it taken, and channel 13 stays missed.
  const Score s = score({first, first}, sent);
  EXPECT_EQ(s.right, 1);
  EXPECT_EQ(s.duplicated, 1);
  EXPECT_EQ(s.missed, 1);
  EXPECT_EQ(s.wrong + s.extra + s.unknown, 0);
}

TEST(Score, EachKindOfRecordIsCountedApart) {
  const std::vector<Sent> sent = twoChannels();
  Record wrong = recordOf(sent[1]);
  // Channel 14 at the start of channel 13: one wrong, and channel 13 is still missed.
  wrong.channel = 14;
  Record extra = recordOf(sent[0]);
  // The right channel a second late counts as extra, not as a duplicate.
  extra.start += 1.0;
  Record unknown = recordOf(sent[0]);
  unknown.kind = Kind::Unknown;
  const Score s = score({recordOf(sent[0]), wrong, extra, unknown}, sent);
  EXPECT_EQ(s.right, 1);
  EXPECT_EQ(s.missed, 1);
  EXPECT_EQ(s.wrong, 1);
  EXPECT_EQ(s.extra, 1);
  EXPECT_EQ(s.unknown, 1);
  EXPECT_EQ(s.duplicated, 0);
}

}  // namespace
}  // namespace zant::decode::test
