#include "console/Options.h"

#include <QCommandLineParser>

#include <cstdio>

namespace zant {

namespace {
// The parser names the program after the application, which does not exist
// yet when the options are read.
QByteArray usage(const QCommandLineParser& parser) {
  return parser.helpText().replace("<executable_name>", "zant").toLocal8Bit();
}
}  // namespace

QStringList argumentList(int argc, char** argv) {
  QStringList list;
  for (int i = 0; i < argc; ++i) list << QString::fromLocal8Bit(argv[i]);
  return list;
}

bool parseConsoleOptions(const QStringList& arguments, ConsoleOptions* options, int* exitCode) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      "ZANT: sends the tone signals of a train-radio calling panel and watches the input.");
  const QCommandLineOption help({"h", "help"}, "Shows these options.");
  const QCommandLineOption printCalls("print-calls", "Prints each call recognised at the input as a JSON line.");
  const QCommandLineOption journal("journal", "Opens the journal of recognised calls beside the console.");
  parser.addOption(help);
  parser.addOption(printCalls);
  parser.addOption(journal);
  if (!parser.parse(arguments) || !parser.positionalArguments().isEmpty()) {
    const QString why = parser.positionalArguments().isEmpty()
                            ? parser.errorText()
                            : "unexpected argument " + parser.positionalArguments().first();
    std::fprintf(stderr, "zant: %s\n%s", why.toLocal8Bit().constData(), usage(parser).constData());
    *exitCode = 2;
    return false;
  }
  if (parser.isSet(help)) {
    std::fputs(usage(parser).constData(), stdout);
    *exitCode = 0;
    return false;
  }
  options->printCalls = parser.isSet(printCalls);
  options->journal = parser.isSet(journal);
  return true;
}

}  // namespace zant
