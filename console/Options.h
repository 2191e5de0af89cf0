#pragma once
// The console's command-line options. Without any, the console is exactly
// as it always was.
#include "scpi/Limits.h"
#include "scpi/ListenAddress.h"

#include <QStringList>

#include <optional>

namespace zant {

// How --print-calls writes each recognised call on standard output.
enum class CallFormat { JsonLines, Csv };

struct ConsoleOptions {
  bool printCalls = false;  // each recognised call as a JSON line on standard output
  // ... or as a CSV row, under a header row printed at start-up.
  CallFormat printFormat = CallFormat::JsonLines;
  bool journal = false;  // the "Журнал приёма" window beside the console
  // Where the remote-control server listens, when there is one.
  std::optional<scpi::ListenAddress> scpi;
  // How many remote clients it serves at once.
  int scpiClients = scpi::kDefaultMaxClients;
  // The file the capture input is recorded into from start-up, and the
  // folder where the journal window and remote clients name recordings
  // (empty: the working directory).
  QString record;
  QString recordDir;
  // A plan run from start-up (--run: a plan file or a built-in plan's name),
  // its report's folder, who runs it on which radio, and whether the
  // console closes when it has ended.
  QString run;
  QString reportDir;
  QString operatorName, radio;
  bool exitWhenDone = false;
  // Where remote clients name plan files (CHECk:RUN); empty: built-in
  // plans only.
  QString planDir;
  // The output (sink) and input (source) of the sound server for this run,
  // by name; empty: the one remembered from the devices dialog, else the
  // server's default.
  QString sink;
  QString source;
  // Whether recordings can be made: asked for at start-up, or from the
  // journal window or a remote client.
  bool wantsRecording() const { return !record.isEmpty() || journal || scpi.has_value() || !reportDir.isEmpty(); }
  // Whether anything asks for recognised calls (and so the recogniser
  // runs); remote clients read them with DECode:NEXT?.
  bool wantsCalls() const { return printCalls || journal || scpi.has_value() || !run.isEmpty(); }
  // Whether plans can run: from start-up or started by a remote client.
  bool wantsPlanRuns() const { return !run.isEmpty() || scpi.has_value(); }
  // Whether a program, not a person, reads what the console says: a fault
  // at start-up then goes to standard error and the exit code alone, with
  // no box that waits for a click.
  bool forScripts() const { return printCalls || scpi.has_value() || exitWhenDone; }
};

// Parses the arguments (the program name first). --help prints the options,
// --version the program's name and version, --list-plans the built-in
// plans, and all three set *exitCode to 0;
// an unknown option, a --print-calls value other than json or csv, a stray
// argument, a --scpi value that is no address, a --scpi-clients value that is
// no count (or comes without --scpi), a --record file of no format it writes
// or a --record-dir that is no folder, --report, --operator, --radio or
// --exit-when-done without --run, a --plan-dir that is no folder, an empty
// --sink or --source prints the usage on standard error and sets it
// to 2. Returns false when the program
// is to exit with *exitCode.
bool parseConsoleOptions(const QStringList& arguments, ConsoleOptions* options, int* exitCode);
QStringList argumentList(int argc, char** argv);

}  // namespace zant
