#include "console/CallOutputs.h"

#include "console/CallRecords.h"
#include "console/JournalWindow.h"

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

void CallOutputs::show() {
  if (!journal_) return;
  // Beside the console window (at 535, 202, 621 wide).
  journal_->move(535 + 621 + 16, 202);
  journal_->show();
}

}  // namespace zant
