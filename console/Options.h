#pragma once
// The console's command-line options. Without any, the console is exactly
// as it always was.
#include <QStringList>

namespace zant {

struct ConsoleOptions {
  bool printCalls = false;  // each recognised call as a JSON line on standard output
  bool journal = false;     // the "Журнал приёма" window beside the console
  // Whether anything asks for recognised calls (and so the recogniser runs).
  bool wantsCalls() const { return printCalls || journal; }
};

// Parses the arguments (the program name first). --help prints the options
// and sets *exitCode to 0; an unknown option or a stray argument prints the
// usage on standard error and sets it to 2. Returns false when the program
// is to exit with *exitCode.
bool parseConsoleOptions(const QStringList& arguments, ConsoleOptions* options, int* exitCode);
QStringList argumentList(int argc, char** argv);

}  // namespace zant
