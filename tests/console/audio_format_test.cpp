// The tone output's format as its fields derive from the sample rate.
#include "console/Audio.h"

#include <gtest/gtest.h>

namespace zant {
namespace {

TEST(AudioFormat, WaveFormatDerivesAlignAndRate) {
  Audio audio;
  audio.SetWaveFormat();
  EXPECT_EQ(audio.SampleRate, 22050);
  EXPECT_EQ(audio.WaveFormat.formatTag, 1);
  EXPECT_EQ(audio.WaveFormat.channels, 1);
  EXPECT_EQ(audio.WaveFormat.blockAlign, 2);
  EXPECT_EQ(audio.WaveFormat.avgBytesPerSec, 44100u);
  EXPECT_EQ(audio.WaveFormat.extraSize, 0);
}

}  // namespace
}  // namespace zant
