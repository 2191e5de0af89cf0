#include "console/CallRecords.h"

#include "console/DevicesDialog.h"
#include "console/JournalWindow.h"
#include "console/Recording.h"
#include "console/RecordingBar.h"
#include "console/WindowPlacement.h"
#include "decode/CsvWriter.h"
#include "monitor/ALAudioIn.h"
#include "monitor/LiveRecogniser.h"

#include <QScreen>
#include <QWidget>

#include <cstdio>

namespace zant {

CallRecords::CallRecords(const ConsoleOptions& options, TALAudioIn& capture, Recording* recording)
    : recording_(recording) {
  if (!options.wantsCalls()) return;
  // The recogniser's thread posts each record to this object's thread;
  // records still queued when this object goes are dropped with it.
  recogniser_ = std::make_unique<LiveRecogniser>(
      [this](const decode::Record& r) { deliveries_.post([this, r] { deliver(r); }); });
  capture.addOutput(recogniser_.get());
  print_ = options.printCalls;
  printCsv_ = options.printFormat == CallFormat::Csv;
  // The header row at once: a reader knows the columns before any call.
  if (print_ && printCsv_) {
    decode::CsvWriter header;
    header.addRow(decode::csvColumns());
    std::fputs(header.text().c_str(), stdout);
    std::fflush(stdout);
  }
  if (options.journal) {
    journal_ = std::make_unique<JournalWindow>();
    // Closing the console ends the program, journal or not.
    journal_->setAttribute(Qt::WA_QuitOnClose, false);
    if (recording) addRecordingBar(*journal_, *recording);
    addDevicesAction(*journal_->toolBar());
    // The named input going away and coming back, as a line in the journal.
    capture.setInputNotice([this](bool, const std::string& line) {
      inputNotes_.post([this, text = QString::fromStdString(line)] { journal_->noteInput(text); });
    });
  }
  queueRemote_ = options.scpi.has_value();
}

CallRecords::~CallRecords() = default;

void CallRecords::deliver(const decode::Record& found) {
  decode::Record record = found;
  if (recording_) record.recordingAt = recording_->position(record.start);
  if (print_) {
    decode::CsvWriter row;
    if (printCsv_) row.addRow(decode::csvFields(record));
    const std::string line = printCsv_ ? row.text() : decode::toJson(record) + "\n";
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
  }
  if (journal_) journal_->add(record);
  if (queueRemote_) remote_.push(decode::toJson(record));
  if (runFeed_) runFeed_(record);
}

void CallRecords::show(const QWidget& console) {
  if (!journal_) return;
  // Placed by frames, the journal's taken as large as the console's (the
  // window manager has not framed it yet).
  const QRect consoleFrame = console.frameGeometry();
  const QSize frame = consoleFrame.size() - console.size();
  const QScreen* screen = console.screen();
  const QRect available = screen ? screen->availableGeometry() : consoleFrame;
  const QRect at = placeBeside(consoleFrame, journal_->size() + frame, available);
  journal_->resize(at.size() - frame);
  journal_->move(at.topLeft());
  journal_->show();
}

}  // namespace zant
