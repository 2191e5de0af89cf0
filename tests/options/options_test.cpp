// The command line: what each accepted set of options turns on, and the
// exit code of those that end the program before any window.
#include "console/Options.h"

#include <gtest/gtest.h>

namespace zant::test {
namespace {

struct Accepted {
  QStringList args;
  bool printCalls, journal, remote;
  QString at;  // where the remote-control server listens, when it does
};

TEST(ConsoleOptions, AcceptedOptionsTurnOnWhatTheyName) {
  const Accepted table[] = {
      {{}, false, false, false, ""},
      {{"--print-calls"}, true, false, false, ""},
      {{"--journal", "--print-calls"}, true, true, false, ""},
      {{"--scpi"}, false, false, true, "127.0.0.1:5025"},
      {{"--scpi=0.0.0.0:6000"}, false, false, true, "0.0.0.0:6000"},
      {{"--scpi", "[::1]:5026"}, false, false, true, "[::1]:5026"},
      {{"--scpi", "--journal"}, false, true, true, "127.0.0.1:5025"},
      {{"--journal", "--scpi=[::1]:5026"}, false, true, true, "[::1]:5026"},
      {{"--scpi=localhost:5027"}, false, false, true, "localhost:5027"},
      {{"--scpi", "--scpi-clients=3"}, false, false, true, "127.0.0.1:5025"},
      // Qt's own options are QApplication's, with their values.
      {{"-display", ":5", "--print-calls", "-style=fusion", "--platform", "offscreen", "-reverse"},
       true,
       false,
       false,
       ""},
  };
  for (const Accepted& c : table) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    ConsoleOptions options;
    int rc = -1;
    ASSERT_TRUE(parseConsoleOptions(QStringList{"zant"} + c.args, &options, &rc));
    EXPECT_EQ(options.printCalls, c.printCalls);
    EXPECT_EQ(options.journal, c.journal);
    ASSERT_EQ(options.scpi.has_value(), c.remote);
    if (c.remote) {
      EXPECT_EQ(options.scpi->toString(), c.at);
    }
    // Remote clients read the recognised calls, so the recogniser runs.
    EXPECT_EQ(options.wantsCalls(), c.printCalls || c.journal || c.remote);
    // Programs read the printed calls and the remote answers, a person the
    // journal: a fault at start-up asks nobody to click for the first two.
    EXPECT_EQ(options.forScripts(), c.printCalls || c.remote);
  }
}

// The recording from start-up and the folder of the recordings started
// later; a recording can be made whenever something can start one.
TEST(ConsoleOptions, RecordNamesTheFileAndRecordDirTheFolder) {
  struct Case {
    QStringList args;
    QString record, recordDir;
    bool recording;
  };
  const Case table[] = {
      {{}, "", "", false},
      {{"--print-calls"}, "", "", false},
      {{"--record", "calls.flac"}, "calls.flac", "", true},
      {{"--record=/tmp/CALLS.WAV", "--print-calls"}, "/tmp/CALLS.WAV", "", true},
      {{"--journal"}, "", "", true},
      {{"--scpi", "--record-dir", "/tmp"}, "", "/tmp", true},
      {{"--record-dir=.", "--record", "a.wav"}, "a.wav", ".", true},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    ConsoleOptions options;
    int rc = -1;
    ASSERT_TRUE(parseConsoleOptions(QStringList{"zant"} + c.args, &options, &rc));
    EXPECT_EQ(options.record, c.record);
    EXPECT_EQ(options.recordDir, c.recordDir);
    EXPECT_EQ(options.wantsRecording(), c.recording);
  }
}

// The output and the input named for the run; empty without the options.
TEST(ConsoleOptions, SinkAndSourceNameTheDevices) {
  struct Case {
    QStringList args;
    QString sink, source;
  };
  const Case table[] = {
      {{}, "", ""},
      {{"--sink", "alsa_output.usb-radio"}, "alsa_output.usb-radio", ""},
      {{"--source=alsa_input.usb-radio.mono", "--journal"}, "", "alsa_input.usb-radio.mono"},
      {{"--sink=a", "--source", "a.monitor"}, "a", "a.monitor"},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    ConsoleOptions options;
    int rc = -1;
    ASSERT_TRUE(parseConsoleOptions(QStringList{"zant"} + c.args, &options, &rc));
    EXPECT_EQ(options.sink, c.sink);
    EXPECT_EQ(options.source, c.source);
  }
}

// How many remote clients are served at once: the default, or the count
// given.
TEST(ConsoleOptions, ScpiClientsSetsHowManyAreServed) {
  const std::pair<QStringList, int> table[] = {
      {{"--scpi"}, scpi::kDefaultMaxClients},
      {{"--scpi", "--scpi-clients=1"}, 1},
      {{"--scpi-clients", "20", "--scpi=127.0.0.1:6000"}, 20},
      {{"--scpi=127.0.0.1:6000", "--scpi-clients=100"}, 100},
  };
  for (const auto& [args, want] : table) {
    SCOPED_TRACE(args.join(' ').toStdString());
    ConsoleOptions options;
    int rc = -1;
    ASSERT_TRUE(parseConsoleOptions(QStringList{"zant"} + args, &options, &rc));
    EXPECT_EQ(options.scpiClients, want);
  }
}

TEST(ConsoleOptions, HelpAndWrongOptionsEndTheProgramWithTheirCode) {
  const std::pair<QStringList, int> table[] = {
      {{"--help"}, 0},
      {{"-h"}, 0},
      {{"--no-such-option"}, 2},
      {{"stray"}, 2},
      {{"--scpi=nonsense"}, 2},
      {{"--scpi=127.0.0.1:0"}, 2},
      {{"--scpi=127.0.0.1:65536"}, 2},
      {{"--scpi="}, 2},
      {{"--scpi", "stray"}, 2},
      {{"--scpi=300.1.2.3:5025"}, 2},
      {{"--scpi=-host:5025"}, 2},
      {{"--scpi-clients=3"}, 2},
      {{"--scpi", "--scpi-clients=0"}, 2},
      {{"--scpi", "--scpi-clients=101"}, 2},
      {{"--scpi", "--scpi-clients=+3"}, 2},
      {{"--scpi", "--scpi-clients=three"}, 2},
      {{"--scpi", "--scpi-clients"}, 2},
      {{"--print-calls=yes"}, 2},
      {{"--record"}, 2},
      {{"--record", "calls.mp3"}, 2},
      {{"--record=calls"}, 2},
      {{"--record-dir", "/no/such/folder"}, 2},
      {{"--record-dir=/etc/hostname"}, 2},
      {{"--print-calls=CSV"}, 2},
      {{"--print-calls="}, 2},
      {{"--print-calls", "csv"}, 2},
      {{"--report", "/tmp/r"}, 2},
      {{"--operator", "Ivanov"}, 2},
      {{"--radio=RV-1"}, 2},
      {{"--exit-when-done"}, 2},
      {{"--run"}, 2},
      {{"--scpi", "--plan-dir", "/no/such/folder"}, 2},
      {{"--sink"}, 2},
      {{"--sink="}, 2},
      {{"--source", " "}, 2},
  };
  for (const auto& [args, want] : table) {
    SCOPED_TRACE(args.join(' ').toStdString());
    ConsoleOptions options;
    int rc = -1;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(parseConsoleOptions(QStringList{"zant"} + args, &options, &rc));
    const std::string out = testing::internal::GetCapturedStdout(), err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(rc, want);
    // The usage goes where the code says: standard output for --help only.
    EXPECT_NE((want == 0 ? out : err).find("--scpi"), std::string::npos);
    EXPECT_TRUE((want == 0 ? err : out).empty());
  }
}

// A plan run: what it names, and that it wants the recognised calls (and,
// with a report, recordings); --list-plans prints the built-in plans.
TEST(ConsoleOptions, PlanRunOptions) {
  ConsoleOptions options;
  int rc = -1;
  ASSERT_TRUE(parseConsoleOptions({"zant", "--run", "receiver-mode-1", "--report", "/tmp/r", "--operator", "Ivanov",
                                   "--radio=RV-1 No. 7", "--exit-when-done"},
                                  &options, &rc));
  EXPECT_EQ(options.run, "receiver-mode-1");
  EXPECT_EQ(options.reportDir, "/tmp/r");
  EXPECT_EQ(options.operatorName, "Ivanov");
  EXPECT_EQ(options.radio, "RV-1 No. 7");
  EXPECT_TRUE(options.exitWhenDone);
  EXPECT_TRUE(options.wantsCalls());
  EXPECT_TRUE(options.wantsRecording());
  EXPECT_TRUE(options.wantsPlanRuns());
  EXPECT_TRUE(options.forScripts());
  ConsoleOptions plain;
  ASSERT_TRUE(parseConsoleOptions({"zant"}, &plain, &rc));
  EXPECT_FALSE(plain.wantsPlanRuns());
  EXPECT_FALSE(plain.wantsCalls());
  ConsoleOptions remote;
  ASSERT_TRUE(parseConsoleOptions({"zant", "--scpi", "--plan-dir", "/tmp"}, &remote, &rc));
  EXPECT_EQ(remote.planDir, "/tmp");
  EXPECT_TRUE(remote.wantsPlanRuns());

  testing::internal::CaptureStdout();
  EXPECT_FALSE(parseConsoleOptions({"zant", "--list-plans"}, &plain, &rc));
  const std::string listed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(rc, 0);
  EXPECT_NE(listed.find("receiver-mode-0    Receiver check, mode 0\n"), std::string::npos) << listed;
  EXPECT_NE(listed.find("transmitter-mode-2 Transmitter check, mode 2\n"), std::string::npos) << listed;
}

// How the recognised calls are printed: JSON lines unless csv is asked for.
TEST(ConsoleOptions, PrintCallsTakesItsFormatAfterAnEqualsSign) {
  const std::pair<QStringList, CallFormat> table[] = {
      {{"--print-calls"}, CallFormat::JsonLines},
      {{"--print-calls=json"}, CallFormat::JsonLines},
      {{"--print-calls=csv"}, CallFormat::Csv},
      {{"--journal", "--print-calls=csv", "--scpi"}, CallFormat::Csv},
  };
  for (const auto& [args, want] : table) {
    SCOPED_TRACE(args.join(' ').toStdString());
    ConsoleOptions options;
    int rc = -1;
    ASSERT_TRUE(parseConsoleOptions(QStringList{"zant"} + args, &options, &rc));
    EXPECT_TRUE(options.printCalls);
    EXPECT_EQ(options.printFormat, want);
  }
}

// The version as Qt's parser words it, on standard output, whatever else
// the command line holds.
TEST(ConsoleOptions, VersionNamesTheProgramAndThePackagesVersion) {
  const QStringList table[] = {{"--version"}, {"-v"}, {"--journal", "--version"}, {"--version", "--help"}};
  for (const QStringList& args : table) {
    SCOPED_TRACE(args.join(' ').toStdString());
    ConsoleOptions options;
    int rc = -1;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(parseConsoleOptions(QStringList{"zant"} + args, &options, &rc));
    const std::string out = testing::internal::GetCapturedStdout(), err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(out, "zant " ZANT_VERSION "\n");
    EXPECT_TRUE(err.empty()) << err;
  }
}

}  // namespace
}  // namespace zant::test
