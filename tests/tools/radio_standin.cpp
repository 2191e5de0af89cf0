// radio_standin: a radio for the tests. It listens to the sound server's
// default source (the private server's null-sink monitor: whatever the
// console sends), recognises the calls it hears with the console's own
// recogniser, and answers by rules with calls of another encoder
// (tests/e2e/other_encoder.py: its own generators, shaped edges, a pause
// between the tones, light noise), played into the default sink with
// paplay. It runs until SIGTERM or SIGINT.
//
//   radio_standin [--mode N] [--rules FILE] [RULE...]
//
// A rule is one argument, or one line of FILE ('#' starts a comment):
//   on CALL answer CALL [hz=±P%] [ms=±P%] [level=DB] [delay=S]
//   on CALL answer nothing
//   at S send CALL [hz=±P%] [ms=±P%] [level=DB]
// CALL is "channel N", "service N", "clear", "transmit" or "receive"; after
// "on" also "any". The calls sent have the tones of the console mode
// --mode N (default 0; the pilot mixed in where that mode mixes it).
//   hz=+0.8%   every tone that much off the plan's frequency
//   ms=-15%    every tone that much shorter (or longer) than the plan's
//   level=-20  the first tone's peak in dBFS (default -3)
//   delay=0.5  seconds from the heard call's end to the answer (default 0.5;
//              an answer never starts before the call was recognised)
//   at S       S seconds after "ready"
// The first rule that fits a heard call decides; a call no rule fits is
// ignored. The recogniser takes a tone up to 1.1 % off and 20 % longer or
// shorter for its call: beyond that an answer is heard as no call at all.
//
// Standard output, one line each, flushed at once (tests wait on them):
//   ready                                   listening
//   heard channel 12 at 3.412               a call, seconds of the stand-in's input
//   answer service 1 hz=+0.8% at 4.210      an answer (or a send) begins to play
//   silent channel 12                       "answer nothing" fitted
//   ignored channel 5                       no rule fitted
//   echo service 1                          its own answer heard back, not answered
// Standard error: faults. Exit status 0 after a signal, 1 on a fault, 2 on
// wrong arguments.
//
// Examples:
//   radio_standin "on channel 12 answer channel 12 hz=+0.8%"    off frequency
//   radio_standin "on channel 12 answer channel 12 ms=-15%"     short tones
//   radio_standin "on channel 12 answer channel 13"             wrong channel
//   radio_standin "on channel 12 answer nothing"                nothing
//   radio_standin --mode 1 "at 1 send service 2 level=-40"      unasked, quiet
#include "decode/Recogniser.h"
#include "decode/Record.h"
#include "plan/Blocks.h"
#include "plan/Sequences.h"

#include <pulse/error.h>
#include <pulse/simple.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <spawn.h>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

using namespace zant;

std::atomic<bool> stopRequested{false};
void onSignal(int) { stopRequested.store(true, std::memory_order_relaxed); }

struct Call {
  decode::Kind kind = decode::Kind::Unknown;  // Unknown with any: every call
  int number = 0;
  bool any = false;
  std::string name() const {
    if (any) return "any";
    std::string out = decode::kindName(kind);
    if (kind == decode::Kind::Channel || kind == decode::Kind::Service) out += " " + std::to_string(number);
    return out;
  }
};

struct Rule {
  bool timed = false;  // "at S send", else "on CALL answer"
  double atS = 0;
  Call heard;
  bool nothing = false;
  Call sent;
  double hzPct = 0, msPct = 0, levelDb = -3, delayS = 0.5;
  std::string modifiers;  // as written, for the output lines
  std::string wav;        // the answer, made at start
  bool done = false;      // a timed rule that has sent
};

// Reads a call from words[i...]; advances i.
std::optional<Call> parseCall(const std::vector<std::string>& w, std::size_t& i, bool anyAllowed) {
  if (i >= w.size()) return std::nullopt;
  Call c;
  const std::string& k = w[i++];
  if (k == "any" && anyAllowed) {
    c.any = true;
    return c;
  }
  const struct {
    const char* word;
    decode::Kind kind;
    int maxNumber;
  } kinds[] = {{"channel", decode::Kind::Channel, kChannelCount},
               {"service", decode::Kind::Service, 4},
               {"clear", decode::Kind::Clear, 0},
               {"transmit", decode::Kind::Transmit, 0},
               {"receive", decode::Kind::Receive, 0}};
  for (const auto& kind : kinds) {
    if (k != kind.word) continue;
    c.kind = kind.kind;
    if (kind.maxNumber == 0) return c;
    if (i >= w.size()) return std::nullopt;
    c.number = std::atoi(w[i++].c_str());
    if (c.number < 1 || c.number > kind.maxNumber) return std::nullopt;
    return c;
  }
  return std::nullopt;
}

// "hz=+0.8%" and the like; false on a word that is none of them.
bool parseModifier(const std::string& word, Rule& r) {
  const std::size_t eq = word.find('=');
  if (eq == std::string::npos) return false;
  const std::string key = word.substr(0, eq);
  std::string value = word.substr(eq + 1);
  const bool percent = !value.empty() && value.back() == '%';
  if (percent) value.pop_back();
  char* end = nullptr;
  const double v = std::strtod(value.c_str(), &end);
  if (value.empty() || *end != '\0') return false;
  if (key == "hz" && percent)
    r.hzPct = v;
  else if (key == "ms" && percent)
    r.msPct = v;
  else if (key == "level" && !percent)
    r.levelDb = v;
  else if (key == "delay" && !percent && v >= 0)
    r.delayS = v;
  else
    return false;
  r.modifiers += " " + word;
  return true;
}

std::optional<Rule> parseRule(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> w;
  for (std::string word; in >> word;) w.push_back(word);
  Rule r;
  std::size_t i = 0;
  if (w.size() >= 3 && w[0] == "at" && w[2] == "send") {
    r.timed = true;
    char* end = nullptr;
    r.atS = std::strtod(w[1].c_str(), &end);
    if (*end != '\0' || r.atS < 0) return std::nullopt;
    i = 3;
  } else if (w.size() >= 3 && w[0] == "on") {
    i = 1;
    const std::optional<Call> heard = parseCall(w, i, true);
    if (!heard || i >= w.size() || w[i++] != "answer") return std::nullopt;
    r.heard = *heard;
    if (i < w.size() && w[i] == "nothing") {
      r.nothing = true;
      return i + 1 == w.size() ? std::optional<Rule>(r) : std::nullopt;
    }
  } else {
    return std::nullopt;
  }
  const std::optional<Call> sent = parseCall(w, i, false);
  if (!sent) return std::nullopt;
  r.sent = *sent;
  for (; i < w.size(); ++i)
    if (!parseModifier(w[i], r)) return std::nullopt;
  return r;
}

ToneSequence sequenceOf(const Call& c, ConsoleMode mode) {
  switch (c.kind) {
    case decode::Kind::Channel:
      return channelSequence(mode, c.number);
    case decode::Kind::Service:
      return serviceSequence(mode, c.number);
    case decode::Kind::Clear:
      return clearSequence(mode);
    case decode::Kind::Transmit:
      return transmitSequence();
    case decode::Kind::Receive:
      return receiveSequence();
    default:
      return {};
  }
}

// Runs a program to its end; true on exit status 0.
bool runToEnd(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Makes the answer's WAV with the other encoder; false when it could not.
bool makeAnswer(Rule& r, ConsoleMode mode, const std::string& dir, int n) {
  const ToneSequence seq = sequenceOf(r.sent, mode);
  if (seq.blocks == 0 || seq.firstHz == 0) return false;
  const double f = 1 + r.hzPct / 100, l = 1 + r.msPct / 100;
  const auto ms = [&](int blocks) { return std::to_string(1000.0 * blocks * kToneBlockSamples / kSampleRate * l); };
  std::vector<std::string> args = {"/usr/bin/python3",
                                   ZANT_OTHER_ENCODER,
                                   "call",
                                   dir + "/answer" + std::to_string(n) + ".wav",
                                   std::to_string(r.levelDb),
                                   seq.pilotMix ? "1" : "0",
                                   std::to_string(seq.firstHz * f),
                                   ms(seq.firstBlocks())};
  if (seq.switchBlock >= 0) {
    args.push_back(std::to_string(seq.secondHz * f));
    args.push_back(ms(seq.blocks - seq.switchBlock));
  }
  if (!runToEnd(args)) return false;
  r.wav = args[3];
  return true;
}

bool fits(const Call& want, const decode::Record& r) {
  if (want.any) return true;
  if (want.kind != r.kind) return false;
  if (r.kind == decode::Kind::Channel) return r.channel == want.number;
  if (r.kind == decode::Kind::Service) return r.service == want.number;
  return true;
}

void say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

std::string seconds(double s) {
  char b[32];
  std::snprintf(b, sizeof b, "%.3f", s);
  return b;
}

struct Args {
  ConsoleMode mode = 0;
  std::vector<Rule> rules;
};

std::optional<Args> parseArgs(int argc, char** argv) {
  Args a;
  std::vector<std::string> lines;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--mode" && i + 1 < argc) {
      a.mode = std::atoi(argv[++i]);
      if (a.mode < 0 || a.mode >= kModeCount) return std::nullopt;
    } else if (arg == "--rules" && i + 1 < argc) {
      std::ifstream in(argv[++i]);
      if (!in) return std::nullopt;
      for (std::string line; std::getline(in, line);) lines.push_back(line.substr(0, line.find('#')));
    } else {
      lines.push_back(arg);
    }
  }
  for (const std::string& line : lines) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    std::optional<Rule> r = parseRule(line);
    if (!r) {
      std::fprintf(stderr, "radio_standin: not a rule: %s\n", line.c_str());
      return std::nullopt;
    }
    a.rules.push_back(*r);
  }
  return a;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<Args> args = parseArgs(argc, argv);
  if (!args) {
    std::fputs("usage: radio_standin [--mode N] [--rules FILE] [RULE...] (see the source's header)\n", stderr);
    return 2;
  }
  char dirTemplate[] = "/tmp/zant-standin.XXXXXX";
  if (!mkdtemp(dirTemplate)) return std::perror("radio_standin: mkdtemp"), 1;
  const std::string dir = dirTemplate;
  for (std::size_t i = 0; i < args->rules.size(); ++i) {
    Rule& r = args->rules[i];
    if (r.nothing) continue;
    if (!makeAnswer(r, args->mode, dir, int(i))) {
      std::fprintf(stderr, "radio_standin: cannot make %s in mode %d\n", r.sent.name().c_str(), args->mode);
      std::filesystem::remove_all(dir);
      return 1;
    }
  }
  struct sigaction sa {};
  sa.sa_handler = onSignal;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);

  // Small fragments: a call is heard within a recogniser hop of its end.
  const pa_sample_spec spec{PA_SAMPLE_S16LE, std::uint32_t(kSampleRate), 1};
  pa_buffer_attr attr{};
  attr.maxlength = std::uint32_t(-1);
  attr.fragsize = 1024;
  int error = 0;
  pa_simple* in =
      pa_simple_new(nullptr, "radio stand-in", PA_STREAM_RECORD, nullptr, "listen", &spec, nullptr, &attr, &error);
  if (!in) {
    std::fprintf(stderr, "radio_standin: cannot record: %s\n", pa_strerror(error));
    std::filesystem::remove_all(dir);
    return 1;
  }

  // A pending answer: which rule, from which input sample on.
  struct Pending {
    std::size_t rule;
    std::int64_t fromSample;
    std::string heard;
  };
  std::vector<Pending> pending;
  // The input samples where the stand-in's own sound comes back.
  std::vector<std::pair<std::int64_t, std::int64_t>> own;
  std::vector<pid_t> players;
  std::int64_t position = 0;
  decode::Recogniser recogniser([&](const decode::Record& r) {
    Call c;
    c.kind = r.kind;
    c.number = r.kind == decode::Kind::Channel ? r.channel : r.service;
    const auto at = std::int64_t(std::llround(r.start * kSampleRate));
    for (const auto& [from, to] : own)
      if (at >= from && at <= to) return say("echo " + c.name());
    say("heard " + c.name() + " at " + seconds(r.start));
    for (std::size_t i = 0; i < args->rules.size(); ++i) {
      const Rule& rule = args->rules[i];
      if (rule.timed || !fits(rule.heard, r)) continue;
      if (rule.nothing) return say("silent " + c.name());
      pending.push_back({i, r.endSample + std::int64_t(rule.delayS * kSampleRate), c.name()});
      return;
    }
    say("ignored " + c.name());
  });
  const auto start = std::chrono::steady_clock::now();
  const auto play = [&](std::size_t i) {
    const Rule& r = args->rules[i];
    std::vector<char*> argv = {const_cast<char*>("paplay"), const_cast<char*>(r.wav.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "paplay", nullptr, nullptr, argv.data(), environ) != 0) {
      std::fputs("radio_standin: cannot start paplay\n", stderr);
      return;
    }
    players.push_back(pid);
    // Where its first tone comes back in the input: after the player has
    // connected and its lead of silence (the server's delays), well within
    // half a second of now.
    own.emplace_back(position - kSampleRate / 10, position + kSampleRate * 6 / 10);
    say("answer " + r.sent.name() + r.modifiers + " at " + seconds(double(position) / kSampleRate));
  };
  say("ready");
  std::vector<std::int16_t> buffer(512);
  int rc = 0;
  while (!stopRequested.load(std::memory_order_relaxed)) {
    if (pa_simple_read(in, buffer.data(), buffer.size() * sizeof(std::int16_t), &error) < 0) {
      if (stopRequested.load(std::memory_order_relaxed)) break;
      std::fprintf(stderr, "radio_standin: cannot record: %s\n", pa_strerror(error));
      rc = 1;
      break;
    }
    recogniser.feed(buffer);
    position += std::int64_t(buffer.size());
    for (std::size_t k = 0; k < pending.size();) {
      if (position < pending[k].fromSample) {
        ++k;
        continue;
      }
      play(pending[k].rule);
      pending.erase(pending.begin() + std::ptrdiff_t(k));
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (std::size_t i = 0; i < args->rules.size(); ++i)
      if (args->rules[i].timed && !args->rules[i].done && elapsed >= args->rules[i].atS) {
        args->rules[i].done = true;
        play(i);
      }
    for (std::size_t k = 0; k < players.size();)
      if (waitpid(players[k], nullptr, WNOHANG) == players[k])
        players.erase(players.begin() + std::ptrdiff_t(k));
      else
        ++k;
  }
  // Players still sounding are ours to end.
  for (const pid_t p : players) {
    kill(p, SIGTERM);
    waitpid(p, nullptr, 0);
  }
  pa_simple_free(in);
  std::filesystem::remove_all(dir);
  return rc;
}
