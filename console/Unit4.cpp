// The console's handlers: modes, tone sequences, status texts, the transmit
// latch and the pilot switches.
#include "console/Unit4.h"

#include "audio/DeviceError.h"
#include "audio/Result.h"
#include "console/Buttons.h"
#include "console/StatusText.h"
#include "console/ToneLog.h"
#include "controls/FreeButton.h"
#include "controls/ILSegmentText.h"
#include "monitor/ALAudioIn.h"
#include "monitor/FrequencyText.h"
#include "pilot/ALAudioOut.h"
#include "pilot/ALSignalGen.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QMessageBox>

#include <cstdio>
#include <string>
#include <utility>

namespace zant {

namespace {

struct ModeLook {
  std::uint32_t drawColor;
  bool enabled27_28;
  bool enabled29_30;
};

constexpr ModeLook kModeLook[kModeCount] = {
    {276846656u, false, true},
    {271603776u, true, false},
    {19089010u, true, false},
};

QString text(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

void TForm1::guarded(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const DeviceError& e) {
    QMessageBox::critical(this, QCoreApplication::applicationName(), QString::fromUtf8(e.what()));
  }
}

// ---- start-up and shut-down ----

void TForm1::Loaded() {
  ALAudioIn1->Start();
  FormCreate();
}

void TForm1::FormCreate() {
  // The channel buttons in channel order.
  for (int n = 1; n <= kChannelCount; ++n) ChannelButtons[n] = FreeButton(n);
  // Mode 0, and the pilot's stream output off.
  SelectMode(0);
  ALAudioOut1->setEnabled(false);
  // The tone output's format, then the output opened with its 80 blocks;
  // a failure leaves the console working without tone sound.
  audio.SetWaveFormat();
  if (audio.OpenWaveOut() != 0) {
    std::fprintf(stderr, "zant: tone output unavailable, calls will be silent: %s (%d)\n",
                 sound::resultText(audio.openError()).c_str(), audio.openError());
  }
}

void TForm1::FormDestroy() {
  if (destroyed_) return;
  destroyed_ = true;
  ToneLog::reset(0);
  audio.CloseWaveOut();
}

// The pointer entered a sending button, or pressed one: its action, and a
// sequence with it, is likely to follow within moments. A human click comes
// a good tenth of a second after the pointer arrives, time enough for the
// server to leave the idle buffer's long cycles before the first block.
bool TForm1::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::Enter || e->type() == QEvent::MouseButtonPress) audio.ExpectSequence();
  return QWidget::eventFilter(watched, e);
}

void TForm1::closeEvent(QCloseEvent* e) {
  FormDestroy();
  e->accept();
}

// ---- mode ----

void TForm1::SelectMode(ConsoleMode m) {
  const ModeLook& look = kModeLook[m];
  for (int n = 1; n <= kChannelCount; ++n) {
    TFreeButton* b = ChannelButtons[n];
    b->setDrawColor(look.drawColor);
    b->setCaption(QString::fromUtf8(ChannelPlan[m][n].Caption));
    b->setTag(n);
  }
  FreeButton(27)->setButtonEnabled(look.enabled27_28);
  FreeButton(28)->setButtonEnabled(look.enabled27_28);
  FreeButton(29)->setButtonEnabled(look.enabled29_30);
  FreeButton(30)->setButtonEnabled(look.enabled29_30);
  ILSegmentText1->setText(text(modeStatus(m)));
  CurrentMode = m;
}

void TForm1::FreeButton37Click(TFreeButton*) { SelectMode(0); }
void TForm1::FreeButton38Click(TFreeButton*) { SelectMode(1); }
void TForm1::FreeButton39Click(TFreeButton*) { SelectMode(2); }

// ---- tone sequences ----

void TForm1::QueueToneBlock(int block, bool pilot) {
  // A block exists only after a successful open; a held block is never
  // refilled (a sequence always resets the output first, so none is).
  if (audio.blocksReady() && !audio.blockHeld(block)) {
    if (pilot)
      audio.FillPilotToneBlock(block);
    else
      audio.FillToneBlock(block);
    const int rc = audio.WriteBlock(block);
    ToneLog::block(sequenceGeneration_, block, pilot, rc, audio);
    if (rc != sound::kOk) reportRefused(block, rc);
  }
  audio.SampleCount += Audio::kBlockSamples;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Sharing the output between actions: the newest action wins. A sequence
// first cuts whatever still plays or is queued (the output hands every block
// back at once), then writes its own blocks from block 0. A sequence that was
// started inside another one's pending-message run leaves the outer sequence
// cut off: the outer writes no further block and returns false, so its
// status text is not set either. Each sequence keeps its own frequency and
// sample count, so a nested action can never change the outer's tones.
bool TForm1::PlaySequence(const ToneSequence& sequence) {
  const std::uint64_t me = ++sequenceGeneration_;
  // Pending messages run between the writes, and an action handled there
  // may keep this loop away for longer than the written blocks last: the
  // output holds the sequence until its last block is in, so a slow action
  // delays the sound instead of cutting a gap into it.
  refusalReported_ = false;
  if (audio.blocksReady()) {
    ToneLog::reset(me);
    audio.ResetWaveOut();
    audio.HoldSequence();
  } else {
    noteUnheard("no tone output: " + sound::resultText(audio.openError()) + " (" + std::to_string(audio.openError()) +
                ")");
  }
  ToneLog::start(me, sequence, audio);
  std::int32_t freq = sequence.firstHz;
  std::int32_t count = 0;
  for (int b = 0; b < sequence.blocks; ++b) {
    if (sequenceGeneration_ != me) return false;
    if (b == sequence.switchBlock) freq = sequence.secondHz;
    audio.ToneFrequency = freq;
    audio.SampleCount = count;
    QueueToneBlock(b, sequence.pilotMix);
    count += Audio::kBlockSamples;
  }
  if (sequenceGeneration_ != me) return false;
  if (audio.blocksReady()) {
    const int rc = audio.EndSequence();
    ToneLog::release(me, audio);
    if (rc != sound::kOk) reportRefused(sequence.blocks, rc);
  }
  return true;
}

// The window shows nothing of a sound failure; the operator's terminal gets
// one line per sequence, at the first block the server refused (block ==
// the block count: the sequence as a whole, at its release).
void TForm1::reportRefused(int block, int rc) {
  if (refusalReported_) return;
  refusalReported_ = true;
  std::fprintf(stderr, "zant: the sound server refused tone block %d of this sequence, it is not heard: %s (%d)\n",
               block, sound::resultText(rc).c_str(), rc);
  noteUnheard("the sound server refused tone block " + std::to_string(block) + ": " + sound::resultText(rc) + " (" +
              std::to_string(rc) + ")");
}

void TForm1::noteUnheard(std::string why) {
  ++unheardSequences_;
  lastUnheard_ = std::move(why);
}

void TForm1::SendChannel(int n) {
  const ToneSequence sequence = channelSequence(CurrentMode, n);
  if (!PlaySequence(sequence)) return;
  ILSegmentText1->setText(text(channelStatus(n, sequence)));
}

void TForm1::SendService(int t) {
  audio.ToneFrequency = ServiceTones[t];
  serviceCompleted_ = PlaySequence(serviceSequence(CurrentMode, t));
}

void TForm1::SendTransmitTones() { transmitCompleted_ = PlaySequence(transmitSequence()); }

void TForm1::SendReceiveTones() { transmitCompleted_ = PlaySequence(receiveSequence()); }

// ---- handlers ----

void TForm1::FreeButton1Click(TFreeButton* Sender) { SendChannel(Sender->Tag()); }

void TForm1::FreeButton33Click(TFreeButton* Sender) {
  const int t = Sender->Tag();
  SendService(t);
  if (serviceCompleted_) ILSegmentText1->setText(text(serviceStatus(t)));
}

void TForm1::FreeButton31Click(TFreeButton*) {
  const ConsoleMode mode = CurrentMode;
  if (mode == 0) {
    ILSegmentText1->setText(text(clearStatus(mode)));
    PlaySequence(clearSequence(mode));
    return;
  }
  if (PlaySequence(clearSequence(mode))) ILSegmentText1->setText(text(clearStatus(mode)));
}

// What press-to-talk down and "ПРД" share, before each goes on with its
// own steps: in mode 0 the pilot generator starts, in modes 1 and 2 the
// transmit tones are sent; then the status text.
void TForm1::transmitOn(ConsoleMode mode) {
  if (mode == 0) {
    ALSignalGen1->setEnabled(true);
    ILSegmentText1->setText(text(transmitStatus(mode)));
    return;
  }
  SendTransmitTones();
  if (transmitCompleted_) ILSegmentText1->setText(text(transmitStatus(mode)));
}

// What press-to-talk up and "ПРМ" share: in mode 0 the pilot generator
// stops, in modes 1 and 2 the receive tones are sent; then the status text.
void TForm1::transmitOff(ConsoleMode mode) {
  if (mode == 0) {
    ALSignalGen1->setEnabled(false);
    ILSegmentText1->setText(text(receiveStatus(mode)));
    return;
  }
  SendReceiveTones();
  if (transmitCompleted_) ILSegmentText1->setText(text(receiveStatus(mode)));
}

void TForm1::FreeButton32MouseDown(TFreeButton*, Qt::MouseButton, ShiftState, QPoint) {
  transmitOn(CurrentMode);
  ALAudioOut1->setEnabled(true);
}

void TForm1::FreeButton32MouseUp(TFreeButton*, Qt::MouseButton, ShiftState, QPoint) {
  transmitOff(CurrentMode);
  ALAudioOut1->setEnabled(false);
}

void TForm1::FreeButton40Click(TFreeButton*) {
  transmitOn(CurrentMode);
  FreeButton(button::kTransmit)->setButtonEnabled(false);
  FreeButton(button::kReceive)->setButtonEnabled(true);
  ALAudioOut1->setEnabled(true);
}

void TForm1::FreeButton41Click(TFreeButton*) {
  transmitOff(CurrentMode);
  FreeButton(button::kTransmit)->setButtonEnabled(true);
  FreeButton(button::kReceive)->setButtonEnabled(false);
  ALAudioOut1->setEnabled(false);
}

// ---- remote reset ----

void TForm1::ResetToStart() {
  guarded([this] {
    // A sequence being queued sees a newer one and writes no more.
    ++sequenceGeneration_;
    if (audio.blocksReady()) audio.ResetWaveOut();
    ALSignalGen1->setEnabled(false);
    ALAudioOut1->setEnabled(false);
    FreeButton(button::kTransmit)->setButtonEnabled(true);
    FreeButton(button::kReceive)->setButtonEnabled(true);
    SelectMode(0);
  });
}

// ---- frequency readout ----

// Capture thread: keep the newest value (four results a block). The
// user-interface thread takes it every 100 ms, on a timer that fires with
// the views' refresh, so the readout costs the event loop no wake-up of its
// own; the display never goes back to an older result.
void TForm1::ALSpectrum1FrequencyResult(TALSpectrum*, std::int32_t, double Frequency, double) {
  latestFrequency_.store(roundHalfEven(Frequency), std::memory_order_release);
  frequencyNew_.store(true, std::memory_order_release);
}

void TForm1::showFrequency() {
  if (!frequencyNew_.exchange(false, std::memory_order_acq_rel)) return;
  ILSegmentText2->setText(QString::number(latestFrequency_.load(std::memory_order_acquire)));
}

}  // namespace zant
