#pragma once
// TForm1: the console window. Its controls and components (layout in
// Unit4Layout.cpp) and the console's handlers (Unit4.cpp).
//
// Re-entry. Every tone sequence runs all pending window messages after each
// block it writes (QueueToneBlock), so the window stays live while a call
// is being queued. Any handler can therefore run inside any other: another
// click, a mode change, press-to-talk, a remote command (which is a click
// on the button), the frequency timer, even the close of the window. State
// that a handler keeps must stay right when another handler runs in the
// middle of it: take what the handler acts on (the mode, the tones) into
// locals when it starts; after every block, look whether a newer sequence
// took over (sequenceGeneration_) and stop writing if so; set a status text
// only when the handler's own sequence completed; hold no lock, iterator or
// pointer into shared state across a block; and expect FormDestroy to have
// run meanwhile (the blocks are gone, nothing more is written).
#include "console/Audio.h"
#include "console/Buttons.h"
#include "plan/Sequences.h"
#include "plan/TonePlan.h"

#include <QTimer>
#include <QWidget>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

class QLabel;

namespace zant {

class TFreeButton;
class TILSegmentText;
class TSLScope;
class TBevel;
class TALAudioIn;
class TALSpectrum;
class TALAudioOut;
class TALChannelMerger;
class TALSignalGen;
struct ShiftState;

class TForm1 : public QWidget {
  Q_OBJECT
 public:
  // Creates the controls and components with their layout settings.
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  // Start-up after the components exist: capture starts (throws DeviceError
  // on failure), then FormCreate.
  void Loaded();

  // ---- controls, by their layout names ----
  TFreeButton* FreeButton(int n) const { return freeButtons_[n]; }  // 1..41 (Buttons.h)
  QLabel* StaticText(int n) const { return staticTexts_[n]; }       // 1..30
  TBevel* Bevel(int n) const { return bevels_[n]; }                 // 1..6
  TILSegmentText* ILSegmentText1 = nullptr;                         // status, 13 cells
  TILSegmentText* ILSegmentText2 = nullptr;                         // frequency, 5 cells
  TSLScope* SLScope1 = nullptr;                                     // waveform
  TSLScope* SLScope2 = nullptr;                                     // spectrum
  TALAudioIn* ALAudioIn1 = nullptr;
  TALSpectrum* ALSpectrum1 = nullptr;
  TALAudioOut* ALAudioOut1 = nullptr;
  TALChannelMerger* ALChannelMerger1 = nullptr;
  TALSignalGen* ALSignalGen1 = nullptr;

  // ---- controller ----
  void FormCreate();
  void FormDestroy();
  void SelectMode(ConsoleMode m);
  void QueueToneBlock(int block, bool pilot);
  void SendChannel(int n);
  void SendService(int t);
  void SendTransmitTones();
  void SendReceiveTones();

  void FreeButton1Click(TFreeButton* Sender);
  void FreeButton31Click(TFreeButton* Sender);
  void FreeButton32MouseDown(TFreeButton* Sender, Qt::MouseButton Button, ShiftState Shift, QPoint pos);
  void FreeButton32MouseUp(TFreeButton* Sender, Qt::MouseButton Button, ShiftState Shift, QPoint pos);
  void FreeButton33Click(TFreeButton* Sender);
  void FreeButton37Click(TFreeButton* Sender);
  void FreeButton38Click(TFreeButton* Sender);
  void FreeButton39Click(TFreeButton* Sender);
  void FreeButton40Click(TFreeButton* Sender);
  void FreeButton41Click(TFreeButton* Sender);
  // Called on the capture thread; the text is set on the user-interface thread.
  void ALSpectrum1FrequencyResult(TALSpectrum* Sender, std::int32_t AChannel, double Frequency, double MaxFrequency);

  // ---- remote control ----
  // The newest frequency readout in hertz (0 before the first).
  std::int64_t LatestFrequency() const { return latestFrequency_.load(std::memory_order_acquire); }
  // How many tone sequences were not heard (the sound server refused a
  // block, or there is no tone output to write to), and why the last was
  // not.
  std::uint64_t UnheardSequences() const { return unheardSequences_; }
  const std::string& LastUnheard() const { return lastUnheard_; }
  // Back to the state after start-up: a sequence being queued stops, the
  // output is cut, the pilot and its stream output are off, "ПРД" and
  // "ПРМ" take clicks again, mode 0. A device failure is shown as a
  // click's is.
  void ResetToStart();

  ConsoleMode CurrentMode = 0;
  std::array<TFreeButton*, kChannelCount + 1> ChannelButtons{};  // 1..30
  Audio audio;

 protected:
  void closeEvent(QCloseEvent* e) override;
  // Watches the sending buttons for the operator's pointer coming to one.
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void createLayout();
  void createComponents();
  void bindEvents();
  // Runs a handler; a device failure ends it and is shown to the operator.
  void guarded(const std::function<void()>& handler);
  bool PlaySequence(const ToneSequence& sequence);
  void reportRefused(int block, int rc);
  void noteUnheard(std::string why);
  void showFrequency();
  void transmitOn(ConsoleMode mode);
  void transmitOff(ConsoleMode mode);

  std::array<TFreeButton*, button::kLast + 1> freeButtons_{};
  std::array<QLabel*, 31> staticTexts_{};
  std::array<TBevel*, 7> bevels_{};
  bool destroyed_ = false;
  // Whether the last service or transmit/receive sequence played to its end
  // (a newer action cuts a sequence off and its status text is skipped).
  bool serviceCompleted_ = false;
  bool transmitCompleted_ = false;
  // A refused block of the sequence in hand was reported on standard error.
  bool refusalReported_ = false;
  // User-interface thread only: sequences not heard so far, and why the
  // last one was not.
  std::uint64_t unheardSequences_ = 0;
  std::string lastUnheard_;
  // Bumped by every tone sequence; an older sequence sees it and stops.
  std::uint64_t sequenceGeneration_ = 0;
  // Written by the capture thread, read by the user-interface thread: the
  // newest frequency readout, and whether it arrived since the last look.
  std::atomic<std::int64_t> latestFrequency_{0};
  std::atomic<bool> frequencyNew_{false};
  QTimer frequencyTimer_;  // the look, with the views' 100 ms refresh
};

}  // namespace zant
