#pragma once
// A console window (offscreen) with its tone output open on the private
// sound server, and helpers to read back and check what a handler sent.
#include "console/Unit4.h"
#include "controls/FreeButton.h"
#include "controls/ILSegmentText.h"
#include "plan/ToneSynth.h"
#include "support/MonitorTap.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace zant::test {

// The samples a tone sequence must put on the output, by the formulas.
inline std::vector<std::int16_t> expectedSequence(int f1, int f2, int blocks, int switchBlock, bool pilot) {
  std::vector<std::int16_t> out;
  out.reserve(std::size_t(blocks) * Audio::kBlockSamples);
  for (int b = 0; b < blocks; ++b) {
    const int f = (switchBlock >= 0 && b >= switchBlock) ? f2 : f1;
    for (int i = 0; i < Audio::kBlockSamples; ++i) {
      const int n = b * Audio::kBlockSamples + i;
      out.push_back(pilot ? toneWithPilotSample(f, n, 22050) : toneSample(f, n, 22050));
    }
  }
  return out;
}

// Silence checked after a sequence: a block played twice, a cut sequence
// going on or a pilot left on would be heard within half a second.
constexpr std::size_t kSilenceAfter = 22050 / 2;

// Index of the first place where `needle` starts in `hay` (its first 64
// samples match), or -1.
inline long findSequence(const std::vector<std::int16_t>& hay, const std::vector<std::int16_t>& needle,
                         std::size_t from = 0) {
  const std::size_t probe = std::min<std::size_t>(64, needle.size());
  for (std::size_t p = from; p + probe <= hay.size(); ++p) {
    if (std::equal(needle.begin(), needle.begin() + long(probe), hay.begin() + long(p))) return long(p);
  }
  return -1;
}

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(serverAvailable()) << "private sound server not reachable";
    form = std::make_unique<TForm1>();
    form->FormCreate();
    ASSERT_TRUE(form->audio.blocksReady());
  }
  void TearDown() override {
    if (form) form->FormDestroy();
  }

  // Waits, running the event loop, until the tap has begun to record: what
  // is played after this is found behind silence.
  [[nodiscard]] static bool tapRecording(const MonitorTap& tap) {
    return tap.ok() && waitUntil([&] { return tap.size() > 0; }, std::chrono::seconds(3), Events::Run);
  }

  // Waits, running the event loop, until the recording holds the sequence
  // found at `start(rec)` (-1: not yet) and kSilenceAfter samples behind it.
  [[nodiscard]] static bool waitHeardThenSilence(const MonitorTap& tap, std::size_t samples,
                                                 const std::function<long(const std::vector<std::int16_t>&)>& start) {
    const auto deadline = std::chrono::milliseconds(samples * 1000 / 22050) + std::chrono::seconds(5);
    return waitUntil(
        [&] {
          const auto rec = tap.samples();
          const long at = start(rec);
          return at >= 0 && rec.size() >= std::size_t(at) + samples + kSilenceAfter;
        },
        deadline, Events::Run);
  }

  // Runs an action, waits until its sound has played and checks that the
  // recording holds exactly the expected sequence followed by silence.
  void expectSends(const std::function<void()>& action, const std::vector<std::int16_t>& want) {
    MonitorTap tap;
    ASSERT_TRUE(tapRecording(tap));
    action();
    EXPECT_TRUE(waitHeardThenSilence(tap, want.size(), [&](const auto& rec) { return findSequence(rec, want); }))
        << "the sequence and the silence after it were not heard";
    const auto rec = tap.samples();
    const long start = findSequence(rec, want);
    ASSERT_GE(start, 1) << "sequence not found in " << rec.size() << " recorded samples";
    EXPECT_EQ(firstNonZero(rec), start + 1) << "something else was heard before the sequence";
    ASSERT_GE(rec.size(), std::size_t(start) + want.size());
    for (std::size_t i = 0; i < want.size(); ++i)
      ASSERT_EQ(rec[start + i], want[i]) << "sample " << i << " (block " << i / Audio::kBlockSamples << ")";
    EXPECT_EQ(firstNonZero(rec, start + want.size()), -1) << "more was heard after the sequence";
  }

  QString status() const { return form->ILSegmentText1->Text(); }

  std::unique_ptr<TForm1> form;
};

}  // namespace zant::test
