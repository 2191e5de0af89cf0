#pragma once
// A console window (offscreen) with its tone output open on the private
// sound server, and helpers to read back and check what a handler sent.
#include "console/ToneSynth.h"
#include "console/Unit4.h"
#include "controls/FreeButton.h"
#include "controls/ILSegmentText.h"
#include "support/MonitorTap.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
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

  // Waits for `ms` while keeping the event loop alive.
  static void pump(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      QCoreApplication::processEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  // Runs an action, waits until its sound has played and checks that the
  // recording holds exactly the expected sequence followed by silence.
  void expectSends(const std::function<void()>& action, const std::vector<std::int16_t>& want) {
    MonitorTap tap;
    ASSERT_TRUE(tap.ok());
    pump(50);
    action();
    const int ms = int(want.size() * 1000 / 22050) + 700;
    pump(ms);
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
