/*
 * Turns remote commands into presses on the console window's buttons and answers queries from its
 * widgets and its audio object. Commands that report whether they were heard run inside heard(),
 * which compares the form's count of unheard sequences before and after. Clicks are delivered
 * synchronously, so a button's handler has run by the time the command returns. Recording and plan
 * runs are passed on to two optional objects; the methods that need them give a refusal or an idle
 * answer when they are null.
 */
#include "console/ConsoleInstrument.h"

#include "console/Buttons.h"
#include "console/PlanRuns.h"
#include "console/Recording.h"
#include "console/Unit4.h"
#include "controls/FreeButton.h"
#include "controls/ILSegmentText.h"
#include "pilot/ALSignalGen.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPointer>

#include <functional>

namespace zant {

namespace {

// A left press or release at the button's centre, delivered as the
// window delivers the mouse's.
void sendMouse(TFreeButton* button, QEvent::Type type) {
  const QPointF centre = QRectF(button->rect()).center();
  // buttons() holds the state after the event: the left button is down after a press and nothing
  // is down after a release, though button() names the left one in both.
  const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
  QMouseEvent event(type, centre, button->mapToGlobal(centre), Qt::LeftButton, held, Qt::NoModifier);
  QCoreApplication::sendEvent(button, &event);
}

// The handler may run pending events, in which the window can go.
void click(TFreeButton* button) {
  const QPointer<TFreeButton> alive(button);
  sendMouse(button, QEvent::MouseButtonPress);
  // The pointer turns null if the press handler destroyed the button, and the release is then
  // dropped.
  if (alive) sendMouse(button, QEvent::MouseButtonRelease);
}

}  // namespace

// The console window as the server's instrument.
class ConsoleInstrument final : public scpi::Instrument {
 public:
  // Owns none of the three: the form, and the other two where given, must outlive the instrument.
  ConsoleInstrument(TForm1& form, Recording* recording, PlanRuns* runs)
      : form_(form), recording_(recording), runs_(runs) {}

  int modeCount() const override { return kModeCount; }
  int channelCount() const override { return kChannelCount; }
  int serviceCount() const override { return button::kLastService - button::kFirstService + 1; }

  int mode() const override { return form_.CurrentMode; }
  void selectMode(int mode) override { click(form_.FreeButton(button::mode(mode))); }
  bool channelVacant(int channel) const override { return !form_.ChannelButtons[channel]->Enabled(); }
  scpi::Unheard sendChannel(int channel) override {
    return heard([&] { click(form_.ChannelButtons[channel]); });
  }
  // Looks the button up by its Tag, not by its number in the service range. A tag that none of
  // them carries clicks nothing and returns an empty result, the same as a sequence that was
  // heard.
  scpi::Unheard sendService(int tag) override {
    return heard([&] {
      for (int n = button::kFirstService; n <= button::kLastService; ++n) {
        if (form_.FreeButton(n)->Tag() == tag) click(form_.FreeButton(n));
      }
    });
  }
  scpi::Unheard sendClear() override {
    return heard([&] { click(form_.FreeButton(button::kClear)); });
  }
  bool transmitEnabled() const override { return form_.FreeButton(button::kTransmit)->Enabled(); }
  scpi::Unheard transmit() override {
    return heard([&] { click(form_.FreeButton(button::kTransmit)); });
  }
  bool receiveEnabled() const override { return form_.FreeButton(button::kReceive)->Enabled(); }
  scpi::Unheard receive() override {
    return heard([&] { click(form_.FreeButton(button::kReceive)); });
  }
  bool talking() const override { return form_.FreeButton(button::kTalk)->isPressed(); }
  // Sends half a click, so a press needs a later call with false to bring the button up again;
  // talking() reads that state from the button.
  scpi::Unheard setTalk(bool pressed) override {
    return heard([&] {
      sendMouse(form_.FreeButton(button::kTalk), pressed ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease);
    });
  }
  bool pilotRunning() const override { return form_.ALSignalGen1->Enabled(); }
  std::string statusText() const override { return form_.ILSegmentText1->Text().toStdString(); }
  std::string frequencyText() const override { return form_.ILSegmentText2->Text().toStdString(); }
  std::int64_t measuredFrequency() const override { return form_.LatestFrequency(); }

  // Press-to-talk held down comes up first, in mode 0, where its release
  // only stops the pilot (in the other modes it would send receive tones).
  void reset() override {
    if (talking()) {
      form_.SelectMode(0);
      sendMouse(form_.FreeButton(button::kTalk), QEvent::MouseButtonRelease);
    }
    form_.ResetToStart();
  }

  bool outputIdle() const override { return form_.audio.outputIdle(); }
  std::uint64_t idleCount() const override { return form_.audio.idleCount(); }
  void watchIdle(std::function<void()> notice) override { form_.audio.setIdleNotice(std::move(notice)); }
  void remoteClients(bool any) override { form_.audio.KeepPrompt(any); }

  // An empty result means the recording started. Bad names and unknown formats share one Why here,
  // and the recording's own text is passed on with either.
  std::optional<RecordingRefusal> startRecording(const std::string& name) override {
    using Why = RecordingRefusal::Why;
    if (!recording_) return RecordingRefusal{Why::Failed, "no recording here"};
    const Recording::Started s = recording_->startNamed(name);
    switch (s.refusal) {
      case Recording::Refusal::None:
        return std::nullopt;
      case Recording::Refusal::Running:
        return RecordingRefusal{Why::Running, s.why};
      case Recording::Refusal::BadName:
      case Recording::Refusal::UnknownFormat:
        return RecordingRefusal{Why::BadName, s.why};
      case Recording::Refusal::Exists:
        return RecordingRefusal{Why::Exists, s.why};
      case Recording::Refusal::Failed:
        break;
    }
    return RecordingRefusal{Why::Failed, s.why};
  }
  void watchRecordingFailures(std::function<void(const std::string&)> notice) override {
    if (!recording_) return;
    // Drops the previous watch first, so that a failure is told to one notice at a time; an empty
    // notice just ends the watching. The new connection has no receiver object, so it lasts until
    // this disconnect or the end of the recording object.
    QObject::disconnect(failureWatch_);
    if (!notice) return;
    failureWatch_ =
        QObject::connect(recording_, &Recording::changed, [notice = std::move(notice)](const QString& failure) {
          if (!failure.isEmpty()) notice(failure.toStdString());
        });
  }
  void stopRecording() override {
    if (recording_) recording_->stop();
  }
  bool recording() const override { return recording_ && recording_->running(); }
  std::string recordingFile() const override { return recording_ ? recording_->file() : std::string(); }
  double recordedSeconds() const override { return recording_ ? recording_->recordedSeconds() : 0.0; }

  std::optional<CheckRefusal> startCheck(const std::string& name) override {
    if (!runs_) return CheckRefusal{CheckRefusal::Why::Failed, "no plan runs here"};
    return runs_->startNamed(name);
  }
  std::string checkState() const override { return runs_ ? runs_->state() : "IDLE"; }
  CheckStep checkStep() const override { return runs_ ? runs_->step() : CheckStep{}; }
  bool answerCheck(bool yes) override { return runs_ && runs_->answer(yes); }
  void stopCheck() override {
    if (runs_) runs_->stop();
  }
  std::string checkResult() const override { return runs_ ? runs_->resultJson() : "{}"; }

 private:
  // Runs an action and says why its sequence was not heard, if it was not.
  // Another client's action may run inside it (in the pending events
  // between its blocks): a sequence of that one's not heard is said to
  // that client, not again to this one.
  scpi::Unheard heard(const std::function<void()>& action) {
    // Say the count is 5 and claimed_ is 2. Inside this action another client's sequence goes
    // unheard (count 6) and its own heard() claims it (claimed_ 3); then this action's is lost too
    // (count 7). Mine is 7 - 5 - (3 - 2) = 1. Had this action's been heard, 6 - 5 - 1 = 0 would
    // give an empty result.
    const std::uint64_t before = form_.UnheardSequences();
    const std::uint64_t claimedBefore = claimed_;
    action();
    const std::uint64_t mine = form_.UnheardSequences() - before - (claimed_ - claimedBefore);
    // Claimed before returning, so that a heard() this one runs inside subtracts it in turn.
    claimed_ += mine;
    if (mine == 0) return std::nullopt;
    return form_.LastUnheard();
  }

  TForm1& form_;
  Recording* recording_;
  QMetaObject::Connection failureWatch_;  // to the recording's failures, for the server
  PlanRuns* runs_;
  // Sequences not heard that an action has said so far.
  std::uint64_t claimed_ = 0;
};

std::unique_ptr<scpi::Instrument> makeConsoleInstrument(TForm1& form, Recording* recording, PlanRuns* runs) {
  return std::make_unique<ConsoleInstrument>(form, recording, runs);
}

}  // namespace zant
