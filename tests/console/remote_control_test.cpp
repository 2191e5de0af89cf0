// The console driven over its SCPI server: a command is a click on the
// window's own button (down look while the handler runs, the lamp toggled),
// a refusal touches nothing, *OPC? answers once the output's last block is
// back, *RST returns to the state after start-up, while a client is
// connected the tone output stays ready to send, a call the sound server
// refused is an execution error, and neither a client flooding the server
// nor one waiting for a record holds the window or the other clients up.
#include "audio/PulseContext.h"
#include "console/RemoteControl.h"
#include "console_fixture.h"
#include "pilot/ALAudioOut.h"
#include "pilot/ALSignalGen.h"
#include "support/NoServer.h"

#include <QElapsedTimer>
#include <QTcpSocket>

#include <cstdlib>
#include <string>

namespace zant::test {
namespace {

using Clock = std::chrono::steady_clock;

// Runs the event loop until the condition holds or the time is up.
bool runUntil(const std::function<bool()>& done, int ms = 10000) {
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (Clock::now() > end) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

// A client of the console's server on this thread's event loop.
class LineClient {
 public:
  bool connect(std::uint16_t port) {
    socket.connectToHost(QHostAddress::LocalHost, port);
    return runUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; });
  }
  void send(const std::string& message) {
    socket.write(message.data(), qint64(message.size()));
    socket.write("\n");
  }
  std::string line(int ms = 10000) {
    if (!runUntil([&] { return socket.canReadLine(); }, ms)) return "(no reply)";
    return socket.readLine().trimmed().toStdString();
  }
  std::string ask(const std::string& query) {
    send(query);
    return line();
  }
  QTcpSocket socket;
};

class RemoteControlTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    remote = RemoteControl::start(*form, records, nullptr, {QHostAddress(QHostAddress::LocalHost), 0});
    ASSERT_TRUE(remote);
    ASSERT_TRUE(remoteClient.connect(remote->port()));
  }
  void TearDown() override {
    client.abort();
    remote.reset();
    ConsoleTest::TearDown();
  }

  static bool waitUntil(const std::function<bool()>& done, int ms = 10000) { return runUntil(done, ms); }
  void send(const char* message) { remoteClient.send(message); }
  std::string ask(const char* query) { return remoteClient.ask(query); }

  scpi::RecordQueue records;
  std::unique_ptr<RemoteControl> remote;
  LineClient remoteClient;
  QTcpSocket& client = remoteClient.socket;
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

// With the sound server gone a call's blocks are refused: the client hears
// of it as an execution error with the cause, *OPC? still completes, and
// the operator's terminal has its one line per call as before.
TEST_F(RemoteControlTest, CallTheServerRefusedIsAnExecutionError) {
  const std::string real = std::getenv("PULSE_SERVER");
  sound::PulseContext::instance().disconnect();
  setenv("PULSE_SERVER", "unix:/nonexistent/zant-no-server", 1);
  testing::internal::CaptureStderr();
  const char* calls[] = {"CHAN 12", "SERV 1", "CLE", "MODE 1;CHAN 27"};
  for (const char* call : calls) {
    SCOPED_TRACE(call);
    EXPECT_EQ(ask((std::string(call) + ";*OPC?").c_str()), "1");
    const std::string error = ask("SYST:ERR?");
    EXPECT_EQ(error.rfind("-240,\"Hardware error;not heard: the sound server refused tone block ", 0), 0u) << error;
    EXPECT_EQ(ask("*ESR?"), "16");
    EXPECT_EQ(ask("SYST:ERR?"), "0,\"No error\"");
  }
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), long(std::size(calls))) << err;
  setenv("PULSE_SERVER", real.c_str(), 1);
  sound::PulseContext::instance().disconnect();
}

// One client sends a long line of commands without pause, another waits
// for a record: the window's timers keep their pace, and a third client is
// answered while the line still runs.
TEST_F(RemoteControlTest, FloodAndWaitHoldNobodyUp) {
  // Shown, so that every mode change repaints the window as it does for
  // the operator.
  form->show();
  LineClient waiter, other;
  ASSERT_TRUE(waiter.connect(remote->port()));
  ASSERT_TRUE(other.connect(remote->port()));
  std::string flood;
  for (int i = 0; i < 500; ++i) flood += "MODE 1;MODE 0;";
  // The longest the user-interface thread was away: the largest gap
  // between two ticks of a 5 ms timer.
  QElapsedTimer sinceTick;
  qint64 maxGapMs = 0;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] { maxGapMs = std::max(maxGapMs, sinceTick.restart()); });
  waiter.send("DEC:NEXT? 60");
  send((flood + "*OPC?").c_str());
  ASSERT_TRUE(waitUntil([&] { return form->CurrentMode == 1; }));
  sinceTick.start();
  tick.start(5);
  EXPECT_EQ(other.ask("*IDN?").rfind(scpi::kIdentityPrefix, 0), 0u);
  EXPECT_FALSE(client.canReadLine()) << "answered only after the whole line";
  records.push(R"({"kind":"channel"})");
  EXPECT_EQ(waiter.line(), R"({"kind":"channel"})");
  EXPECT_FALSE(client.canReadLine()) << "the record waited for the whole line";
  EXPECT_EQ(remoteClient.line(60000), "1");
  tick.stop();
  EXPECT_LT(maxGapMs, 500);
  EXPECT_EQ(form->CurrentMode, 0);
}

// Without a tone output (no server at start-up) a call is not heard either.
class RemoteControlWithoutServerTest : public NoServer {};

TEST_F(RemoteControlWithoutServerTest, CallWithoutToneOutputIsAnExecutionError) {
  TForm1 form;
  testing::internal::CaptureStderr();
  form.FormCreate();
  const std::string startup = testing::internal::GetCapturedStderr();
  ASSERT_FALSE(form.audio.blocksReady());
  scpi::RecordQueue records;
  auto remote = RemoteControl::start(form, records, nullptr, {QHostAddress(QHostAddress::LocalHost), 0});
  ASSERT_TRUE(remote);
  LineClient client;
  ASSERT_TRUE(client.connect(remote->port()));
  EXPECT_EQ(client.ask("CHAN 5;*OPC?"), "1");
  const std::string error = client.ask("SYST:ERR?");
  EXPECT_EQ(error.rfind("-240,\"Hardware error;not heard: no tone output: ", 0), 0u) << error;
  EXPECT_EQ(client.ask("*ESR?"), "16");
  client.socket.abort();
  remote.reset();
  form.FormDestroy();
}

}  // namespace
}  // namespace zant::test
