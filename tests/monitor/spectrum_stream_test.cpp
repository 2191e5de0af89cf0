// The analyser as a stream receiver: framing across blocks, stream start and
// end, no plan, errors thrown downstream and the thread of the event.
#include "spectrum_support.h"

#include <gtest/gtest.h>

#include <numeric>
#include <stdexcept>
#include <thread>

namespace zant::test {
namespace {

using Samples = std::vector<std::int16_t>;

// Frame j of this stream is a tone exactly on bin 1 + (7 j mod 120) over some
// noise, so every frame has its own strongest bin.
int streamBin(int frame) { return 1 + (7 * frame) % 120; }

Samples distinctFrames(int frames) {
  Samples stream;
  for (int j = 0; j < frames; ++j) {
    Samples frame = tone(streamBin(j) * kBinWidth, TALSpectrum::FrameLength);
    for (int n = 0; n < TALSpectrum::FrameLength; ++n)
      frame[n] = static_cast<std::int16_t>(frame[n] / 2 + (n * 37 + j) % 101);
    stream.insert(stream.end(), frame.begin(), frame.end());
  }
  return stream;
}

Samples slice(const Samples& s, std::size_t from, std::size_t count) {
  return Samples(s.begin() + static_cast<long>(from), s.begin() + static_cast<long>(from + count));
}

// Checks that spectrum i of the view and result i belong to frame
// `firstFrame + i` of `stream`, for every spectrum the view has.
void expectFramesOf(const AnalyserRig& rig, const Samples& stream, std::size_t firstFrame = 0) {
  ASSERT_EQ(rig.results.size(), rig.view.spectra.size());
  for (std::size_t i = 0; i < rig.view.spectra.size(); ++i) {
    const std::size_t j = firstFrame + i;
    const Samples frame = slice(stream, j * 256, 256);
    const std::vector<double> want = referenceMagnitudes(frame);
    const double tolerance = magnitudeTolerance(frame);
    for (int k = 0; k < 128; ++k)
      ASSERT_NEAR(rig.view.spectra[i][k], want[k], tolerance) << "frame " << j << " bin " << k;
    EXPECT_EQ(rig.results[i].frequency, streamBin(static_cast<int>(j)) * kBinWidth) << "frame " << j;
  }
}

TEST(SpectrumStream, StartTellsTheViewTheRateOfASpectrum) {
  AnalyserRig rig;
  rig.start();
  ASSERT_EQ(rig.view.starts.size(), 1u);
  EXPECT_TRUE(rig.view.starts[0].spectrum);
  EXPECT_EQ(rig.view.starts[0].sampleRate, 22050);
  EXPECT_EQ(rig.view.starts[0].channels, 1);
  EXPECT_EQ(rig.view.ends, 0);
}

TEST(SpectrumStream, BlockOf1024GivesFourFramesAndLeavesNothingWaiting) {
  const Samples stream = distinctFrames(5);
  AnalyserRig rig;
  rig.start();
  rig.feed(slice(stream, 0, 1024));
  EXPECT_EQ(rig.view.spectra.size(), 4u);
  EXPECT_EQ(rig.results.size(), 4u);
  EXPECT_EQ(rig.log, "SESESESE");  // each spectrum goes to the view before its event

  // A waiting sample would make these 255 complete a frame, or shift the next one.
  rig.feed(slice(stream, 1024, 255));
  EXPECT_EQ(rig.view.spectra.size(), 4u);
  rig.feed(slice(stream, 1279, 1));
  ASSERT_EQ(rig.view.spectra.size(), 5u);
  expectFramesOf(rig, stream);
}

TEST(SpectrumStream, EveryResultNamesChannelZeroAndHalfTheRate) {
  const Samples stream = distinctFrames(12);
  AnalyserRig rig;
  rig.start();
  for (std::size_t at = 0; at < stream.size(); at += 1024) rig.feed(slice(stream, at, 1024));
  ASSERT_EQ(rig.results.size(), 12u);
  for (const FrequencyResult& r : rig.results) {
    EXPECT_EQ(r.sender, &rig.analyser);
    EXPECT_EQ(r.channel, 0);
    EXPECT_EQ(r.maxFrequency, 11025.0);
  }
  EXPECT_EQ(rig.analyser.lastFrequency(), rig.results.back().frequency);
}

// Blocks of other lengths: the samples that do not complete a frame wait for
// the next block, so the frames are the same as with 1024-sample blocks.
class SpectrumBlockLengths : public testing::TestWithParam<std::vector<std::size_t>> {};

TEST_P(SpectrumBlockLengths, FramesFollowTheStreamAcrossBlocks) {
  const std::vector<std::size_t>& lengths = GetParam();
  const std::size_t total = std::accumulate(lengths.begin(), lengths.end(), std::size_t{0});
  const Samples stream = distinctFrames(static_cast<int>(total / 256 + 1));
  AnalyserRig rig;
  rig.start();
  std::size_t at = 0;
  for (std::size_t length : lengths) {
    rig.feed(slice(stream, at, length));
    at += length;
    EXPECT_EQ(rig.view.spectra.size(), at / 256) << "after " << at << " samples";
  }
  expectFramesOf(rig, stream);
}

INSTANTIATE_TEST_SUITE_P(Lengths, SpectrumBlockLengths,
                         testing::Values(std::vector<std::size_t>{1024, 1024, 1024},
                                         std::vector<std::size_t>{1, 255, 256, 257, 511, 2},
                                         std::vector<std::size_t>{0, 100, 0, 100, 100, 100, 100, 100, 100},
                                         std::vector<std::size_t>{3000, 7, 1000, 1},
                                         std::vector<std::size_t>{255, 255, 255, 255, 4},
                                         std::vector<std::size_t>{1103, 1103, 1103}),
                         [](const auto& i) {
                           std::string name = "blocks";
                           for (const std::size_t n : i.param) name += "_" + std::to_string(n);
                           return name;
                         });

// A plan that cannot be made.
class FailingPlanSpectrum : public TALSpectrum {
 protected:
  std::unique_ptr<FftwRealPlan> makePlan(int) override { return nullptr; }
};

TEST(SpectrumStream, WithoutPlanNoBlockIsAnalysed) {
  FailingPlanSpectrum failing;
  AnalyserRig rig(failing);
  rig.start();
  EXPECT_EQ(rig.view.starts.size(), 1u);
  for (int i = 0; i < 4; ++i) rig.feed(tone(1000.0, 1024));
  EXPECT_TRUE(rig.view.spectra.empty());
  EXPECT_TRUE(rig.results.empty());
  EXPECT_EQ(rig.analyser.lastFrequency(), 0.0);
  rig.analyser.streamEnd();
  EXPECT_EQ(rig.view.ends, 1);
}

TEST(SpectrumStream, BlocksOutsideAStreamAreIgnored) {
  AnalyserRig rig;
  rig.feed(tone(1000.0, 1024));  // before the first start
  rig.start();
  rig.feed(tone(1000.0, 1000));
  rig.analyser.streamEnd();
  EXPECT_EQ(rig.view.ends, 1);
  rig.feed(tone(1000.0, 1024));  // after the end
  EXPECT_EQ(rig.view.spectra.size(), 3u);
  EXPECT_EQ(rig.results.size(), 3u);
}

// A new stream starts with an empty frame buffer, also without an end first.
class SpectrumRestart : public testing::TestWithParam<bool> {};

TEST_P(SpectrumRestart, StartEmptiesTheFrameBuffer) {
  const bool endFirst = GetParam();
  const Samples stream = distinctFrames(1);
  AnalyserRig rig;
  rig.start();
  rig.feed(tone(5000.0, 100));
  if (endFirst) rig.analyser.streamEnd();
  rig.start();
  EXPECT_EQ(rig.analyser.lastFrequency(), 0.0);
  rig.feed(slice(stream, 0, 256));
  ASSERT_EQ(rig.view.spectra.size(), 1u);
  expectFramesOf(rig, stream);
}

INSTANTIATE_TEST_SUITE_P(Starts, SpectrumRestart, testing::Bool(),
                         [](const auto& i) { return std::string(i.param ? "afterEnd" : "withoutEnd"); });

// An exception from the view or the handler ends that block only.
struct ThrowCase {
  const char* name;
  bool fromHandler;     // else from the view
  std::size_t waiting;  // samples in the frame buffer before the block
  std::size_t throwAt;  // frame of the block (from 0) whose hand-off throws
};

class SpectrumThrow : public testing::TestWithParam<ThrowCase> {};

TEST_P(SpectrumThrow, EndsOnlyThatBlock) {
  const ThrowCase& c = GetParam();
  const Samples stream = distinctFrames(12);
  AnalyserRig rig;
  rig.start();
  rig.feed(slice(stream, 0, c.waiting));
  bool armed = true;
  const auto throwOnce = [&] {
    if (armed && rig.view.spectra.size() == c.throwAt + 1) {
      armed = false;
      throw std::runtime_error("downstream failure");
    }
  };
  (c.fromHandler ? rig.onResult : rig.view.onData) = throwOnce;

  // 1. The block holds more frames than the one that throws; the rest is dropped.
  EXPECT_THROW(rig.feed(slice(stream, c.waiting, 1000 - c.waiting)), std::runtime_error);
  EXPECT_EQ(rig.view.spectra.size(), c.throwAt + 1);
  EXPECT_EQ(rig.results.size(), c.fromHandler ? c.throwAt + 1 : c.throwAt);
  rig.view.spectra.resize(rig.results.size());
  expectFramesOf(rig, stream);

  // 2. Nothing of the failed block waits: the next 256 samples are one frame.
  const std::size_t before = rig.results.size();
  rig.feed(slice(stream, 1024, 256));
  EXPECT_EQ(rig.view.spectra.size(), before + 1);
  EXPECT_EQ(rig.results.size(), before + 1);
  EXPECT_EQ(rig.results.back().frequency, streamBin(4) * kBinWidth);

  // 3. The block after is analysed normally.
  rig.feed(slice(stream, 1280, 1024));
  EXPECT_EQ(rig.results.size(), before + 5);
  EXPECT_EQ(rig.results.back().frequency, streamBin(8) * kBinWidth);
}

INSTANTIATE_TEST_SUITE_P(Throws, SpectrumThrow,
                         testing::Values(ThrowCase{"handler_first_frame", true, 0, 0},
                                         ThrowCase{"handler_second_frame", true, 0, 1},
                                         ThrowCase{"handler_after_waiting_samples", true, 100, 0},
                                         ThrowCase{"view_first_frame", false, 0, 0},
                                         ThrowCase{"view_third_frame", false, 0, 2},
                                         ThrowCase{"view_after_waiting_samples", false, 200, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SpectrumStream, EventIsRaisedOnTheThreadThatDeliversTheBlock) {
  AnalyserRig rig;
  rig.start();
  std::vector<std::thread::id> threads;
  std::vector<double> seenInside;
  rig.onResult = [&] {
    threads.push_back(std::this_thread::get_id());
    seenInside.push_back(rig.analyser.lastFrequency());  // must not deadlock
  };
  std::thread capture([&] { rig.feed(tone(12 * kBinWidth, 1024)); });
  const std::thread::id captureId = capture.get_id();
  capture.join();

  ASSERT_EQ(threads.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(threads[i], captureId);
    EXPECT_EQ(seenInside[i], rig.results[i].frequency);
  }
  EXPECT_EQ(rig.analyser.lastFrequency(), 12 * kBinWidth);
}

}  // namespace
}  // namespace zant::test
