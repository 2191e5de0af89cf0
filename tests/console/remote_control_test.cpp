// The console driven over its SCPI server: a command is a click on the
// window's own button (down look while the handler runs, the lamp toggled),
// a refusal touches nothing, *OPC? answers once the output's last block is
// back, *RST returns to the state after start-up, and while a client is
// connected the tone output stays ready to send.
#include "console/RemoteControl.h"
#include "console_fixture.h"
#include "pilot/ALAudioOut.h"
#include "pilot/ALSignalGen.h"

#include <QTcpSocket>

namespace zant::test {
namespace {

using Clock = std::chrono::steady_clock;

class RemoteControlTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    remote = RemoteControl::start(*form, records, {QHostAddress(QHostAddress::LocalHost), 0});
    ASSERT_TRUE(remote);
    client.connectToHost(QHostAddress::LocalHost, remote->port());
    ASSERT_TRUE(waitUntil([&] { return client.state() == QAbstractSocket::ConnectedState; }));
  }
  void TearDown() override {
    client.abort();
    remote.reset();
    ConsoleTest::TearDown();
  }

  // Runs the event loop until the condition holds or the time is up.
  static bool waitUntil(const std::function<bool()>& done, int ms = 10000) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
      if (Clock::now() > end) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
  }
  void send(const char* message) {
    client.write(message);
    client.write("\n");
  }
  std::string ask(const char* query) {
    send(query);
    if (!waitUntil([&] { return client.canReadLine(); })) return "(no reply)";
    return client.readLine().trimmed().toStdString();
  }

  scpi::RecordQueue records;
  std::unique_ptr<RemoteControl> remote;
  QTcpSocket client;
};

TEST_F(RemoteControlTest, ChannelCommandIsAClickOnItsButton) {
  TFreeButton* button = form->FreeButton(12);
  const bool lamp = button->isLampOn();
  // A timer that fires in the pending events the handler runs between its
  // blocks sees the button down.
  bool sawDown = false;
  QTimer look;
  look.setInterval(0);
  QObject::connect(&look, &QTimer::timeout, [&] { sawDown = sawDown || button->isPressed(); });
  look.start();
  EXPECT_EQ(ask("CHAN 12;DISP:STAT?"), "\" 12 1241/1683\"");
  look.stop();
  EXPECT_TRUE(sawDown);
  EXPECT_TRUE(waitUntil([&] { return !button->isPressed(); }));
  EXPECT_NE(button->isLampOn(), lamp);
  EXPECT_FALSE(form->audio.outputIdle());
  EXPECT_EQ(ask("SYST:ERR?"), "0,\"No error\"");
}

TEST_F(RemoteControlTest, RefusedChannelTouchesNothing) {
  TFreeButton* button = form->FreeButton(27);
  const bool lamp = button->isLampOn();
  const std::uint64_t idles = form->audio.idleCount();
  EXPECT_EQ(ask("CHAN 27;SYST:ERR?"), "-221,\"Settings conflict\"");
  EXPECT_EQ(button->isLampOn(), lamp);
  EXPECT_TRUE(form->audio.outputIdle());
  EXPECT_EQ(form->audio.idleCount(), idles);
  EXPECT_EQ(status(), "Mode ZANT");
}

TEST_F(RemoteControlTest, OperationCompleteAnswersWhenTheLastBlockIsBack) {
  const auto start = Clock::now();
  const std::uint64_t idles = form->audio.idleCount();
  EXPECT_EQ(ask("MODE 1;CHAN 5;*OPC?"), "1");
  // Ten blocks of 1103 samples at 22050 Hz have played by then.
  EXPECT_GE(Clock::now() - start, std::chrono::microseconds(10 * 1103 * 1000000LL / 22050));
  EXPECT_TRUE(form->audio.outputIdle());
  EXPECT_GT(form->audio.idleCount(), idles);
  EXPECT_EQ(ask("*OPC?"), "1");
}

TEST_F(RemoteControlTest, ResetReturnsToTheStateAfterStartUp) {
  send("MODE 0;TRAN;MODE 1;TALK ON;SERV 2");
  EXPECT_EQ(ask("TALK?"), "1");
  EXPECT_FALSE(form->FreeButton(40)->Enabled());
  EXPECT_FALSE(form->audio.outputIdle());
  EXPECT_EQ(ask("*RST;*OPC?"), "1");
  EXPECT_EQ(form->CurrentMode, 0);
  EXPECT_EQ(status(), "Mode ZANT");
  EXPECT_FALSE(form->FreeButton(32)->isPressed());
  EXPECT_FALSE(form->ALSignalGen1->Enabled());
  EXPECT_FALSE(form->ALAudioOut1->Enabled());
  EXPECT_TRUE(form->FreeButton(40)->Enabled());
  EXPECT_TRUE(form->FreeButton(41)->Enabled());
  EXPECT_TRUE(form->audio.outputIdle());
  EXPECT_EQ(ask("SYST:ERR?"), "0,\"No error\"");
}

// A command has no pointer coming to a button before it: with a client
// connected the tone output keeps its sending buffer, and goes back to the
// idle one (after a short spell here) once the last client has gone.
TEST_F(RemoteControlTest, AConnectedClientKeepsTheToneOutputReady) {
  sound::OutputConnection& out = form->audio.output();
  ASSERT_TRUE(waitUntil([&] { return !out.idleBuffered(); }));
  form->audio.CloseWaveOut();
  sound::OutputBuffering buffering = Audio::toneBuffering();
  buffering.idleAfterUsec = 100000;
  form->audio.useBuffering(buffering);
  ASSERT_EQ(form->audio.OpenWaveOut(), 0);
  EXPECT_FALSE(out.idleBuffered()) << "reopened idle with a client connected";
  EXPECT_EQ(ask("MODE 1;CHAN 5;*OPC?"), "1");
  const auto end = Clock::now() + std::chrono::milliseconds(500);  // five idle spells
  waitUntil([&] { return out.idleBuffered() || Clock::now() > end; });
  EXPECT_FALSE(out.idleBuffered()) << "went idle with a client connected";
  client.abort();
  EXPECT_TRUE(waitUntil([&] { return out.idleBuffered(); }, 5000)) << "stayed on the sending buffer with no client";
}

}  // namespace
}  // namespace zant::test
