// The stream format the output gives the device, and the merger's format
// derivation and block copy for one or more output channels.
#include "pilot/ALChannelMerger.h"
#include "pilot/ExtensibleFormat.h"
#include "pilot_test_support.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

namespace zant {
namespace {

// Starts from one known format and checks each derived field: 16 bits make 2 bytes per sample, so
// one channel gives a block of 2 and 22050 * 2 = 44100 bytes per second. The extra size of 22 is
// the part after the size field: 2 bytes of valid bits, 4 of channel mask and 16 of sub-format.
TEST(ExtensibleFormat, PilotRecordHoldsTheDerivedFields) {
  const auto f = pilot::ExtensibleFormat::pcm(StreamFormat{22050, 1, 16, false});
  EXPECT_EQ(f.formatTag, 0xFFFE);
  EXPECT_EQ(f.channels, 1);
  EXPECT_EQ(f.samplesPerSec, 22050u);
  EXPECT_EQ(f.avgBytesPerSec, 44100u);
  EXPECT_EQ(f.blockAlign, 2);
  EXPECT_EQ(f.bitsPerSample, 16);
  EXPECT_EQ(f.extraSize, 22);
  EXPECT_EQ(f.validBitsPerSample, 16);
  // The mask has two bits set although this format has one channel, so it cannot be used to count
  // channels.
  EXPECT_EQ(f.channelMask, 3u);
  EXPECT_EQ(f.subFormat[0], 0x01);
  EXPECT_EQ(f.subFormat[15], 0x71);
}

struct FormatCase {
  int rate, channels, bits;
  unsigned blockAlign, byteRate;
};

class ExtensibleFormatDerived : public ::testing::TestWithParam<FormatCase> {};

TEST_P(ExtensibleFormatDerived, BlockAlignIsWholeBytesTimesChannels) {
  // Bits are rounded up to whole bytes before the multiplication: 12 bits take 2 bytes, so mono at
  // 22050 Hz gives 2 and 44100, while 24 bits in stereo give 3 * 2 = 6 and 48000 * 6 = 288000.
  const FormatCase c = GetParam();
  const auto f = pilot::ExtensibleFormat::pcm(StreamFormat{c.rate, c.channels, c.bits, false});
  EXPECT_EQ(f.blockAlign, c.blockAlign);
  EXPECT_EQ(f.avgBytesPerSec, c.byteRate);
  // The way back must return the bit depth as given: the 12-bit case expects 12 here, not the 16
  // that its block size would suggest.
  const StreamFormat back = f.streamFormat();
  EXPECT_EQ(back.sampleRate, c.rate);
  EXPECT_EQ(back.channels, c.channels);
  EXPECT_EQ(back.bitsPerSample, c.bits);
}

INSTANTIATE_TEST_SUITE_P(Cases, ExtensibleFormatDerived,
                         ::testing::Values(FormatCase{44100, 2, 16, 4, 176400}, FormatCase{8000, 1, 8, 1, 8000},
                                           FormatCase{48000, 2, 24, 6, 288000}, FormatCase{22050, 1, 12, 2, 44100}),
                         [](const auto& i) {
                           return test::caseName(i.param.rate, "Hz", i.param.channels, "ch", i.param.bits, "bit");
                         });

struct MergerCase {
  int channels;
  StreamFormat input;
};

class Merger : public ::testing::TestWithParam<MergerCase> {};

TEST_P(Merger, OutputsItsChannelsAt16BitsAndTheInputRateWithInputZeroInChannelZero) {
  const MergerCase c = GetParam();
  pilot::test::RecordingReceiver rec;
  TALChannelMerger merger;
  // The channel count and the receiver are in place before streamStart, the call whose resulting
  // format the recorder keeps.
  merger.Channels = c.channels;
  merger.setOutput(&rec);
  merger.streamStart(c.input);
  // Both ends of the 16-bit range are included, so any scaling or offset in the copy would change
  // a value.
  const std::vector<std::int16_t> in{5, -7, 32767, -32768};
  merger.streamData(in);
  merger.streamData(in);
  merger.streamEnd();
  ASSERT_EQ(rec.formats().size(), 1u);
  EXPECT_EQ(rec.formats()[0].sampleRate, c.input.sampleRate);
  EXPECT_EQ(rec.formats()[0].channels, c.channels);
  EXPECT_EQ(rec.formats()[0].bitsPerSample, 16);
  // One letter per call: a single start, both blocks in order, then the end.
  EXPECT_EQ(rec.events(), "SDDE");
  for (const auto& block : rec.blocks()) {
    // Each input sample becomes one output frame, whatever channel count the input format names.
    // For two channels 5, -7 becomes 5, 0, -7, 0. The size is asserted first because the loop
    // below indexes up to it.
    ASSERT_EQ(block.size(), in.size() * std::size_t(c.channels));
    for (std::size_t i = 0; i < in.size(); ++i)
      for (int ch = 0; ch < c.channels; ++ch)
        EXPECT_EQ(block[i * std::size_t(c.channels) + std::size_t(ch)], ch == 0 ? in[i] : 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Merger,
                         ::testing::Values(MergerCase{1, {22050, 1, 16, false}}, MergerCase{1, {44100, 2, 8, false}},
                                           MergerCase{2, {22050, 1, 16, false}}),
                         [](const auto& i) {
                           return test::caseName(i.param.channels, "out", i.param.input.sampleRate, "Hz",
                                                 i.param.input.channels, "ch", i.param.input.bitsPerSample, "bit");
                         });

}  // namespace
}  // namespace zant
