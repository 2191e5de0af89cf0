#include "console/CallOutputs.h"

#include "console/CallRecords.h"
#include "console/JournalWindow.h"
#include "console/WindowPlacement.h"

#include <QScreen>
#include <QWidget>

#include <cstdio>

namespace zant {

CallOutputs::CallOutputs(const ConsoleOptions& options, TALAudioIn& capture) {
  if (!options.wantsCalls()) return;
  records_ = std::make_unique<CallRecords>();
  records_->attach(capture);
  if (options.printCalls)
    records_->addListener([](const decode::Record& r) {
      std::fputs((decode::toJson(r) + "\n").c_str(), stdout);
      std::fflush(stdout);
    });
  if (options.journal) {
    journal_ = std::make_unique<JournalWindow>();
    // Closing the console ends the program, journal or not.
    journal_->setAttribute(Qt::WA_QuitOnClose, false);
    records_->addListener([this](const decode::Record& r) { journal_->add(r); });
  }
}

CallOutputs::~CallOutputs() = default;

void CallOutputs::addListener(std::function<void(const decode::Record&)> listener) {
  if (records_) records_->addListener(std::move(listener));
}

void CallOutputs::show(const QWidget& console) {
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
