// The console's sound log against what it really played: with the log on,
// calls (one cut by the next) and the pilot switched on and off are recorded
// from the sink's monitor, and the soak's check explains every sample of the
// recording by the log alone.
#include "audio/SoundLog.h"
#include "console_fixture.h"
#include "pilot/ALAudioOut.h"
#include "support/WaitUntil.h"
#include "tools/SoakCheck.h"

#include <unistd.h>

#include <fstream>
#include <string>

namespace zant::test {
namespace {

// Waits until the tap has recorded `ms` more of sound.
void recordMore(const MonitorTap& tap, int ms) {
  ASSERT_TRUE(tap.waitFor(tap.size() + std::size_t(ms) * 22050 / 1000, std::chrono::milliseconds(ms + 3000)));
}

TEST_F(ConsoleTest, SoundLogExplainsEverySampleThatWasPlayed) {
  const std::string path = testing::TempDir() + "console-sound-" + std::to_string(getpid()) + ".log";
  auto session = sound::SoundLog::start(path.c_str());
  ASSERT_TRUE(session);
  MonitorTap tap;
  ASSERT_TRUE(tap.ok());
  recordMore(tap, 50);
  form->SelectMode(1);
  form->SendChannel(5);  // 500 ms, cut by the next call
  recordMore(tap, 150);
  form->SendTransmitTones();
  recordMore(tap, 300);
  form->SelectMode(0);
  form->FreeButton32MouseDown(form->FreeButton(32), Qt::LeftButton, {}, {});  // the pilot
  ASSERT_TRUE(
      waitUntil([&] { return form->ALAudioOut1->state() == TALAudioOut::State::Playing; }, std::chrono::seconds(3)));
  recordMore(tap, 200);
  form->FreeButton32MouseUp(form->FreeButton(32), Qt::LeftButton, {}, {});
  recordMore(tap, 700);  // what the pilot still had queued
  form->FormDestroy();
  session.reset();

  std::vector<sound::SoundEvent> events;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    const auto e = sound::parseSoundEvent(line);
    ASSERT_TRUE(e.has_value()) << line;
    events.push_back(*e);
  }
  std::remove(path.c_str());
  const std::vector<std::int16_t> rec = tap.samples();
  const soak::Result r = soak::Checker(rec, events, true).run();
  std::string messages;
  for (const std::string& m : r.messages) messages += m + "\n";
  EXPECT_EQ(r.counts.errors, 0) << messages;
  EXPECT_EQ(r.toneSent, 2);
  EXPECT_EQ(r.counts.streams[soak::kTone].heard, 2) << messages;
  EXPECT_EQ(r.counts.streams[soak::kTone].cut, 1) << messages;
  EXPECT_EQ(r.counts.streams[soak::kPilot].heard, 1) << messages;
}

}  // namespace
}  // namespace zant::test
