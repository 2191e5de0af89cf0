/*
 * Turns the program's arguments into a ConsoleOptions, or into an exit code when the program is to
 * end at once. The list is rewritten in three passes before Qt's parser sees it: Qt's own options
 * are taken out, then a bare --scpi and a bare --print-calls get their default values. Next the
 * values are checked, and the first fault found is printed with the usage. A version, plan list or
 * help request is answered after that, so a faulty command line is refused even when it asks for
 * help. The caller's ConsoleOptions is written at the very end, once nothing can fail.
 */
#include "console/Options.h"

#include "audiofile/SoundFileWriter.h"
#include "check/BuiltInPlans.h"

#include <QCommandLineParser>
#include <QFileInfo>

#include <cstdio>

namespace zant {

namespace {
// The parser names the program after the application, which does not exist
// yet when the options are read.
QByteArray usage(const QCommandLineParser& parser) {
  // The bytes are in the locale's encoding because the callers print them with stdio, not through
  // Qt.
  return parser.helpText().replace("<executable_name>", "zant").toLocal8Bit();
}

// These names are constants because the rewriting passes below must look for exactly the names the
// parser is given. If the two differed, a bare option would reach the parser without its value and
// be refused.
constexpr const char* kScpiName = "scpi";
constexpr const char* kPrintCallsName = "print-calls";
constexpr const char* kScpiClientsName = "scpi-clients";

// The parser knows options with a value and options without, not an
// optional value: a bare --scpi, not followed by its value, is taken as
// the standard address.
QStringList withScpiValue(QStringList arguments) {
  // The loop starts at 1, as entry 0 is the program name.
  const QString name = "--" + QString(kScpiName);
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    // An argument that begins with '-' is taken as the next option and not as an address: "--scpi
    // --journal" gives --scpi the standard address, while "--scpi host:5000" stays as two
    // arguments. The size test comes first, so a --scpi at the very end reads nothing past the
    // list.
    const bool valueFollows = i + 1 < arguments.size() && !arguments[i + 1].startsWith('-');
    // The comparison is with the whole argument, so "--scpi=host:5000" and "--scpi-clients" pass
    // unchanged.
    if (arguments[i] == name && !valueFollows) arguments[i] = name + "=" + scpi::ListenAddress::standard().toString();
  }
  return arguments;
}

// The same for --print-calls: alone, it prints JSON lines; its value comes
// only with "=", so that an argument after it stays an argument.
QStringList withPrintCallsValue(QStringList arguments) {
  // "--print-calls csv" therefore becomes "--print-calls=json" with "csv" left over, which
  // parseConsoleOptions() refuses as an unexpected argument. The CSV form has to be written
  // "--print-calls=csv".
  const QString name = "--" + QString(kPrintCallsName);
  for (qsizetype i = 1; i < arguments.size(); ++i)
    if (arguments[i] == name) arguments[i] = name + "=json";
  return arguments;
}

// Qt's own options, which QApplication takes out of the arguments later
// (-display NAME, -style=fusion, --platform offscreen...): the console's
// parser leaves them alone.
const QStringList kQtWithValue = {"platform",
                                  "platformpluginpath",
                                  "platformtheme",
                                  "plugin",
                                  "qwindowgeometry",
                                  "geometry",
                                  "qwindowtitle",
                                  "title",
                                  "qwindowicon",
                                  "icon",
                                  "display",
                                  "session",
                                  "style",
                                  "stylesheet",
                                  "name",
                                  "visual",
                                  "ncols",
                                  "cmap",
                                  "qmljsdebugger"};
// These take no value, so they are compared with all the text after the dashes: "-sync" is
// dropped, but "-sync=1" is kept and goes to the console's parser.
const QStringList kQtFlags = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

// What is wrong with the recording options, or "" (that the file does
// not exist yet is found when it is made).
QString recordingFault(const QCommandLineParser& parser, const QCommandLineOption& record,
                       const QCommandLineOption& recordDir) {
  // kindOf() needs somewhere to put the kind, but here just its yes or no counts.
  SoundFileKind kind{};
  if (parser.isSet(record) && !SoundFileWriter::kindOf(parser.value(record).toStdString(), &kind))
    return "--record " + parser.value(record) + ": want a file name ending in .flac or .wav";
  // isDir() is false for a path that does not exist as well, so the folder must be there before
  // the console starts.
  if (parser.isSet(recordDir) && !QFileInfo(parser.value(recordDir)).isDir())
    return "--record-dir " + parser.value(recordDir) + ": not a folder";
  return {};
}

// What is wrong with the plan-run options, or "".
QString planRunFault(const QCommandLineParser& parser, const QCommandLineOption& run,
                     const QList<const QCommandLineOption*>& needRun, const QCommandLineOption& planDir) {
  // These options say something about a run and mean nothing without one. The first one in the
  // caller's order is named, by the first of its names.
  for (const QCommandLineOption* o : needRun)
    if (parser.isSet(*o) && !parser.isSet(run)) return "--" + o->names().first() + " without --run";
  if (parser.isSet(planDir) && !QFileInfo(parser.value(planDir)).isDir())
    return "--plan-dir " + parser.value(planDir) + ": not a folder";
  return {};
}

// Names are padded to 18 columns so that the titles line up; a longer name is printed whole and
// pushes its title to the right.
void printPlans() {
  for (const check::BuiltInPlanName& p : check::builtInPlanNames())
    std::printf("%-18s %s\n", p.name.c_str(), p.title.c_str());
}

// Copies the list without Qt's options and their values. "zant -style=fusion --platform offscreen
// --journal" comes out as "zant --journal".
QStringList withoutQtOptions(const QStringList& arguments) {
  QStringList kept;
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString& a = arguments[i];
    // The program name, plain arguments and a lone "--" are not options, so they go through as
    // they are.
    if (i == 0 || !a.startsWith('-') || a == "--") {
      kept << a;
      continue;
    }
    // Qt takes its options with one dash or two, so either form is stripped before the name is
    // looked up.
    const QString bare = a.mid(a.startsWith("--") ? 2 : 1);
    // For "style=fusion" the name is "style"; without a '=' it is the whole text.
    const QString name = bare.section('=', 0, 0);
    if (kQtFlags.contains(bare)) continue;
    // An option unknown to both lists is kept, so that the console's parser can read it or report
    // it. For a known one without '=', the index also skips the next argument; when there is none,
    // the loop simply ends.
    if (!kQtWithValue.contains(name)) {
      kept << a;
      continue;
    }
    // Its value follows unless given with "=".
    if (!bare.contains('=')) ++i;
  }
  return kept;
}
}  // namespace

// Needs no application object, so the options can be read before one is made.
QStringList argumentList(int argc, char** argv) {
  QStringList list;
  for (int i = 0; i < argc; ++i) list << QString::fromLocal8Bit(argv[i]);
  return list;
}

// On true *exitCode is left alone; on false *options is left alone and *exitCode is set.
bool parseConsoleOptions(const QStringList& arguments, ConsoleOptions* options, int* exitCode) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      "ZANT: sends the tone signals of a train-radio calling panel and watches the input.");
  const QCommandLineOption help({"h", "help"}, "Shows these options.");
  const QCommandLineOption printCalls(kPrintCallsName,
                                      "Prints each call recognised at the input on standard output: as a JSON line "
                                      "(alone, or =json), or as a CSV row under a header row (=csv).",
                                      "FORMAT");
  const QCommandLineOption journal("journal", "Opens the journal of recognised calls beside the console.");
  const QCommandLineOption remote(kScpiName,
                                  "Takes commands from SCPI clients at ADDRESS:PORT (without a value: " +
                                      scpi::ListenAddress::standard().toString() +
                                      ", this machine only); ADDRESS may be a host name.",
                                  "ADDRESS:PORT");
  const QCommandLineOption remoteClients(kScpiClientsName,
                                         QString("Serves N SCPI clients at once (1 to %1, without it %2); one more "
                                                 "is turned away.")
                                             .arg(scpi::kMostClients)
                                             .arg(scpi::kDefaultMaxClients),
                                         "N");
  const QCommandLineOption record("record",
                                  "Records the input into FILE (.flac or .wav, 22050 Hz mono 16 bit) from start-up "
                                  "to the end; a FILE that exists is never overwritten.",
                                  "FILE");
  const QCommandLineOption recordDir("record-dir",
                                     "Puts the recordings started from the journal window or by SCPI clients "
                                     "(MMEMory:RECord:STARt) in DIR (without it the working directory).",
                                     "DIR");
  const QCommandLineOption run("run",
                               "Runs PLAN (a plan file, or a built-in plan's name; see --list-plans) in a "
                               "\"Проверка\" window beside the console. Exit code 3 when any step failed, was "
                               "stopped or did not run.",
                               "PLAN");
  const QCommandLineOption report("report",
                                  "Writes the run's report and recording into DIR, made new (an existing DIR that "
                                  "is not empty is refused).",
                                  "DIR");
  // This and the next two options are accepted with --run alone, which planRunFault() checks.
  const QCommandLineOption operatorName("operator", "Names who runs the plan, for the report.", "NAME");
  const QCommandLineOption radio("radio", "Names the radio checked, for the report.", "TEXT");
  const QCommandLineOption exitWhenDone("exit-when-done", "Closes the console when the plan's run has ended.");
  const QCommandLineOption listPlans("list-plans", "Lists the built-in plans with their titles.");
  const QCommandLineOption planDir("plan-dir",
                                   "Lets SCPI clients run plan files of DIR by their plain names (CHECk:RUN); "
                                   "without it they run built-in plans only.",
                                   "DIR");
  const QCommandLineOption sink("sink",
                                "Plays the calls and the pilot on the sound server's output NAME (a sink, as "
                                "'pactl list short sinks' names it) instead of the one saved in the journal "
                                "window's devices dialog or the server's default.",
                                "NAME");
  const QCommandLineOption source("source",
                                  "Records, shows and recognises the server's input NAME (a source, as 'pactl list "
                                  "short sources' names it) instead of the one saved in the journal window's "
                                  "devices dialog or the server's default; while it is away the capture pauses.",
                                  "NAME");
  parser.addOption(help);
  const QCommandLineOption version = parser.addVersionOption();
  parser.addOption(printCalls);
  parser.addOption(journal);
  parser.addOption(remote);
  parser.addOption(remoteClients);
  parser.addOption(record);
  parser.addOption(recordDir);
  // The list holds pointers so that the options are not copied just to be added.
  for (const QCommandLineOption* o : {&run, &report, &operatorName, &radio, &exitWhenDone, &listPlans, &planDir})
    parser.addOption(*o);
  parser.addOption(sink);
  parser.addOption(source);
  // Qt's options go first, so that a value such as the one in "-title --scpi" is dropped with its
  // option and not rewritten as one of ours. parse() is used because process() would print and
  // exit by itself, and the caller has to get the exit code back.
  const bool parsed = parser.parse(withPrintCallsValue(withScpiValue(withoutQtOptions(arguments))));
  // Without the option, or after a failed parse, the format counts as json, so badFormat cannot
  // hide the parser's own error.
  const QString format = parsed && parser.isSet(printCalls) ? parser.value(printCalls) : QString("json");
  const bool badFormat = format != "json" && format != "csv";
  std::optional<scpi::ListenAddress> at;
  // An empty result means either that --scpi was not given or that its value is no address;
  // badAddress tells the two apart.
  if (parsed && parser.isSet(remote)) at = scpi::ListenAddress::parse(parser.value(remote));
  const bool badAddress = parsed && parser.isSet(remote) && !at;
  int clients = scpi::kDefaultMaxClients;
  bool badClients = false;
  if (parsed && parser.isSet(remoteClients)) {
    bool number = false;
    const QString text = parser.value(remoteClients);
    // toInt() clears the flag for text that is no number and for one too large for an int.
    clients = text.toInt(&number);
    // toInt() would accept a leading plus, so "+4" is refused by hand. "4" passes if it is within
    // the limit; "0" and "-1" fail the lower bound.
    badClients = !number || text.startsWith('+') || clients < 1 || clients > scpi::kMostClients;
  }
  const bool clientsAlone = parsed && parser.isSet(remoteClients) && !parser.isSet(remote);
  // Despite its name, this holds the faults of the plan-run and device options too. Each later
  // check runs while it is still empty, so the first fault found is the one reported.
  QString recordFault = parsed ? recordingFault(parser, record, recordDir) : QString();
  if (parsed && recordFault.isEmpty())
    recordFault = planRunFault(parser, run, {&report, &operatorName, &radio, &exitWhenDone}, planDir);
  // An empty device name in ConsoleOptions means the remembered or default device. An empty or
  // blank value is refused here, so that it does not quietly select that one.
  for (const QCommandLineOption* device : {&sink, &source})
    if (recordFault.isEmpty() && parsed && parser.isSet(*device) && parser.value(*device).trimmed().isEmpty())
      recordFault = "--" + device->names().first() + ": want a device name";
  if (!parsed || !parser.positionalArguments().isEmpty() || badAddress || badClients || clientsAlone || badFormat ||
      !recordFault.isEmpty()) {
    // The parser's error goes first, since no value was checked if parsing failed. The last branch
    // is reached when every other fault is ruled out, which leaves a stray argument, so first()
    // has one to return.
    const QString why = !parsed                  ? parser.errorText()
                        : badFormat              ? "--print-calls=" + format + ": want json or csv"
                        : !recordFault.isEmpty() ? recordFault
                        : badAddress
                            ? "--scpi=" + parser.value(remote) +
                                  ": want ADDRESS:PORT, e.g. --scpi=" + scpi::ListenAddress::standard().toString()
                        : badClients ? QString("--scpi-clients=%1: want a count from 1 to %2")
                                           .arg(parser.value(remoteClients))
                                           .arg(scpi::kMostClients)
                        : clientsAlone ? QString("--scpi-clients without --scpi")
                                       : "unexpected argument " + parser.positionalArguments().first();
    // Reason and usage go to standard error, which leaves standard output to whatever reads the
    // calls.
    std::fprintf(stderr, "zant: %s\n%s", why.toLocal8Bit().constData(), usage(parser).constData());
    *exitCode = 2;
    return false;
  }
  // When several of these requests are given together, --version wins over --list-plans, and that
  // over --help.
  if (parser.isSet(version)) {
    // As Qt's parser says it: the program's name and the package's version.
    std::fputs("zant " ZANT_VERSION "\n", stdout);
    *exitCode = 0;
    return false;
  }
  if (parser.isSet(listPlans)) {
    printPlans();
    *exitCode = 0;
    return false;
  }
  if (parser.isSet(help)) {
    // Help that was asked for is a result and not an error, so it goes to standard output with
    // exit code 0.
    std::fputs(usage(parser).constData(), stdout);
    *exitCode = 0;
    return false;
  }
  // From here on all the values have passed their checks, so the rest is plain copying.
  options->printCalls = parser.isSet(printCalls);
  options->printFormat = format == "csv" ? CallFormat::Csv : CallFormat::JsonLines;
  options->journal = parser.isSet(journal);
  // Stays empty without --scpi, which means that no server is started.
  options->scpi = at;
  options->scpiClients = clients;
  // value() gives an empty string for an option that was not set, which is how ConsoleOptions
  // marks the text options as not given.
  options->record = parser.value(record);
  options->recordDir = parser.value(recordDir);
  options->run = parser.value(run);
  options->reportDir = parser.value(report);
  options->operatorName = parser.value(operatorName);
  options->radio = parser.value(radio);
  options->exitWhenDone = parser.isSet(exitWhenDone);
  options->planDir = parser.value(planDir);
  options->sink = parser.value(sink);
  options->source = parser.value(source);
  return true;
}

}  // namespace zant
