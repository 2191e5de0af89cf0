/*
 * Turns a plan's TOML text into a Plan, or into one error line that gives the place of the fault.
 * loadPlanFile reads the bytes and passes them to loadPlanText, which parses them, has readPlan
 * walk the root table and readStep each step, and catches what they throw. The checks throw at the
 * first fault they meet, so a step that is returned has passed them. The mode is carried from step
 * to step, so steps must be read in plan order. The public parse and text functions convert single
 * actions and expectations from and to their words.
 */
#include "check/PlanLoader.h"

#include "plan/Sequences.h"
#include "plan/TonePlan.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <toml++/toml.h>
#include <utility>
#include <vector>

namespace zant::check {

namespace {

// A fault at a place of the text, thrown from deep inside the checks and
// caught once where the error line is made.
struct Fault {
  toml::source_position at;
  std::string what;
};

// Never returns, so number() can end with this call and text() can use its pointer after the null
// check.
[[noreturn]] void fail(const toml::source_region& where, std::string what) {
  throw Fault{where.begin, std::move(what)};
}

// "word N" with N a whole number; false when the text is not that.
bool wordAndNumber(std::string_view text, std::string_view word, int* number) {
  // Wants the word, one space and at least one character more: both "channel" and "channel " are
  // refused.
  if (text.size() <= word.size() + 1 || text.substr(0, word.size()) != word || text[word.size()] != ' ') return false;
  const std::string_view digits = text.substr(word.size() + 1);
  // Three digits keep n at 999 or less, so the sum below cannot overflow. "channel 1000" is
  // refused here, while "channel 007" gives 7.
  if (digits.size() > 3) return false;
  int n = 0;
  for (const char c : digits) {
    // A sign or a second space is refused too, so a number that is returned is never negative. The
    // caller's number stays untouched on failure.
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  *number = n;
  return true;
}

// Tags run from 1 up to and including this. The error texts spell the range out and must change
// with it.
constexpr int kServiceCount = 4;

struct Named {
  const char* text;
  SendAction::What what;
};
// Read in both directions: parseSendAction looks up the text, sendText the action. An action
// without a number that is missing here cannot be parsed, and sendText gives "" for it.
constexpr std::array<Named, 5> kPlainSends = {{{"clear", SendAction::What::Clear},
                                               {"transmit", SendAction::What::Transmit},
                                               {"receive", SendAction::What::Receive},
                                               {"pilot on", SendAction::What::PilotOn},
                                               {"pilot off", SendAction::What::PilotOff}}};

// The step's keys and the kinds among them.
constexpr std::array<const char*, 5> kKindKeys = {"send", "ask", "prompt", "expect", "wait"};
// Allowed only beside "expect". A key added here or to the kinds also needs its own branch in
// readStep, or it would be accepted and have no effect.
constexpr std::array<const char*, 4> kExpectKeys = {"within", "hz_tolerance", "ms_tolerance", "level_min"};

// TOML keeps 2 and 2.0 as different types, so both are taken.
double number(const toml::node& value, const char* key) {
  if (const auto* i = value.as_integer()) return double(i->get());
  // TOML can also write inf and nan; these fall through to the error, so later comparisons with
  // limits and times see finite values.
  if (const auto* f = value.as_floating_point(); f && std::isfinite(f->get())) return f->get();
  fail(value.source(), std::string(key) + ": want a number");
}

double positive(const toml::node& value, const char* key) {
  const double v = number(value, key);
  if (v <= 0) fail(value.source(), std::string(key) + ": want a number above 0");
  return v;
}

// The reference points into the parsed table, so it must be copied before that table goes.
const std::string& text(const toml::node& value, const char* key) {
  const auto* s = value.as_string();
  if (!s) fail(value.source(), std::string(key) + ": want a string in quotes");
  if (s->get().empty()) fail(value.source(), std::string(key) + ": empty");
  return s->get();
}

// Whether the console in `mode` can make the call of a channel step.
void checkChannel(const toml::node& value, int mode, int channel) {
  // The range comes first, so channelVacant is asked only about channels that exist.
  if (channel < 1 || channel > kChannelCount)
    fail(value.source(), "channel " + std::to_string(channel) + ": want a channel from 1 to 30");
  if (channelVacant(mode, channel))
    fail(value.source(), "channel " + std::to_string(channel) + ": mode " + std::to_string(mode) + " has no such call");
}

void sendStep(const toml::node& value, Step& step, int* mode) {
  step.kind = StepKind::Send;
  step.text = text(value, "send");
  if (!parseSendAction(step.text, &step.send))
    fail(value.source(), "send = \"" + step.text +
                             "\": want channel N, service N, clear, transmit, receive, pilot on, pilot off or mode N");
  const int n = step.send.number;
  switch (step.send.what) {
    case SendAction::What::Channel:
      // Judged by the mode in force before this step. After "mode 2", a "channel 12" is checked
      // against mode 2, whatever mode the plan started in.
      checkChannel(value, *mode, n);
      break;
    case SendAction::What::Service:
      if (n < 1 || n > kServiceCount) fail(value.source(), "service " + std::to_string(n) + ": want a tag from 1 to 4");
      break;
    case SendAction::What::Mode:
      // No lower bound is needed, since the parser takes no minus sign. The new mode is stored
      // only once it is known to be in range.
      if (n >= kModeCount) fail(value.source(), "mode " + std::to_string(n) + ": want 0, 1 or 2");
      *mode = n;
      break;
    default:
      break;
  }
}

// Takes the mode by value: an expectation is checked against it but cannot change it.
void expectStep(const toml::node& value, Step& step, int mode) {
  step.kind = StepKind::Expect;
  step.text = text(value, "expect");
  if (!parseExpectation(step.text, &step.expect))
    fail(value.source(),
         "expect = \"" + step.text + "\": want channel N, service N, clear, transmit, receive or pilot");
  const int n = step.expect.number;
  if (step.expect.kind == decode::Kind::Channel) checkChannel(value, mode, n);
  if (step.expect.kind == decode::Kind::Service && (n < 1 || n > kServiceCount))
    fail(value.source(), "service " + std::to_string(n) + ": want a tag from 1 to 4");
}

// A table's keys in the order the file writes them (toml++ keeps them
// sorted), so that the first fault in the file is the one named.
std::vector<std::pair<const toml::key*, const toml::node*>> inFileOrder(const toml::table& table) {
  // The pairs point into the table, which must outlive the list.
  std::vector<std::pair<const toml::key*, const toml::node*>> keys;
  for (auto&& [key, value] : table) keys.emplace_back(&key, &value);
  std::sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) {
    const toml::source_position &x = a.first->source().begin, &y = b.first->source().begin;
    // The column decides between keys on one line, as in an inline table.
    return x.line != y.line ? x.line < y.line : x.column < y.column;
  });
  return keys;
}

// One [[step]] table; `mode` is the console's mode when it runs.
Step readStep(const toml::table& table, int* mode) {
  // Goes over the keys twice. The first pass finds the one kind and refuses unknown keys; the
  // second sets the limits, which need the kind to be known because "within" may be written above
  // "expect".
  Step step;
  step.line = int(table.source().begin.line);
  const toml::node* kind = nullptr;
  const char* kindKey = nullptr;
  for (auto&& [k, v] : inFileOrder(table)) {
    const toml::key& key = *k;
    const toml::node& value = *v;
    const bool isKind = std::find(kKindKeys.begin(), kKindKeys.end(), key.str()) != kKindKeys.end();
    const bool isExpectKey = std::find(kExpectKeys.begin(), kExpectKeys.end(), key.str()) != kExpectKeys.end();
    if (!isKind && !isExpectKey) fail(key.source(), "unknown key " + std::string(key.str()));
    if (!isKind) continue;
    if (kind) fail(key.source(), "a step does one thing: " + std::string(kindKey) + " and " + std::string(key.str()));
    kind = &value;
    // Taken from the constant array and not from the key, to get a null-terminated string that
    // lasts.
    kindKey = *std::find(kKindKeys.begin(), kKindKeys.end(), key.str());
  }
  if (!kind) fail(table.source(), "a step with nothing to do: want send, ask, prompt, expect or wait");
  const std::string_view k = kindKey;
  if (k == "send") sendStep(*kind, step, mode);
  if (k == "ask") step.kind = StepKind::Ask, step.text = text(*kind, "ask");
  if (k == "prompt") step.kind = StepKind::Prompt, step.text = text(*kind, "prompt");
  if (k == "expect") expectStep(*kind, step, *mode);
  if (k == "wait") {
    step.kind = StepKind::Wait;
    step.waitS = number(*kind, "wait");
    // Zero is allowed, unlike for "within": such a wait ends as soon as it starts.
    if (step.waitS < 0) fail(kind->source(), "wait: want seconds, 0 or more");
  }
  for (auto&& [k, v] : inFileOrder(table)) {
    const toml::key& key = *k;
    const toml::node& value = *v;
    const bool isExpectKey = std::find(kExpectKeys.begin(), kExpectKeys.end(), key.str()) != kExpectKeys.end();
    if (!isExpectKey) continue;
    if (step.kind != StepKind::Expect) fail(key.source(), std::string(key.str()) + " belongs to an expect step");
    if (key.str() == "within") step.withinS = positive(value, "within");
    if (key.str() == "hz_tolerance") step.hzTolerancePct = positive(value, "hz_tolerance");
    if (key.str() == "ms_tolerance") step.msTolerancePct = positive(value, "ms_tolerance");
    // Levels in dBFS are normally negative, so this limit may have any sign, where the others must
    // be above 0.
    if (key.str() == "level_min") step.levelMinDbfs = number(value, "level_min");
  }
  return step;
}

Plan readPlan(const toml::table& root, const std::string& source) {
  Plan plan;
  plan.source = source;
  const toml::array* steps = nullptr;
  bool haveMode = false;
  for (auto&& [k, v] : inFileOrder(root)) {
    const toml::key& key = *k;
    const toml::node& value = *v;
    if (key.str() == "title") {
      plan.title = text(value, "title");
    } else if (key.str() == "mode") {
      const auto* m = value.as_integer();
      if (!m || m->get() < 0 || m->get() >= kModeCount) fail(value.source(), "mode: want 0, 1 or 2");
      plan.mode = int(m->get());
      haveMode = true;
    } else if (key.str() == "step") {
      // Only noted here and read after the loop, so that the plan's mode is known before the first
      // step is checked.
      steps = value.as_array();
      if (!steps || !steps->is_array_of_tables()) fail(value.source(), "step: want [[step]] tables");
    } else {
      fail(key.source(), "unknown key " + std::string(key.str()));
    }
  }
  (void)haveMode;  // without it the plan starts in mode 0, as the console does
  if (!steps || steps->empty()) fail(root.source(), "a plan with no [[step]]");
  // A copy that the steps move on, while plan.mode keeps the mode the run starts in.
  int mode = plan.mode;
  // as_table() cannot be null here, because is_array_of_tables() has confirmed each element.
  for (const toml::node& node : *steps) plan.steps.push_back(readStep(*node.as_table(), &mode));
  // An empty title means that none was given, since text() refuses an empty one.
  if (plan.title.empty()) plan.title = source;
  return plan;
}

std::string place(const std::string& source, const toml::source_position& at) {
  return source + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) + ": ";
}

}  // namespace

// Checks the form only: "channel 99" parses, and sendStep is what refuses it. The action is
// written only on success.
bool parseSendAction(std::string_view text, SendAction* action) {
  int n = 0;
  for (const Named& named : kPlainSends) {
    if (text == named.text) {
      *action = SendAction{named.what, 0};
      return true;
    }
  }
  if (wordAndNumber(text, "channel", &n))
    *action = SendAction{SendAction::What::Channel, n};
  else if (wordAndNumber(text, "service", &n))
    *action = SendAction{SendAction::What::Service, n};
  else if (wordAndNumber(text, "mode", &n))
    *action = SendAction{SendAction::What::Mode, n};
  else
    return false;
  return true;
}

// Unlike a send action, "pilot" stands without on or off, and "mode N" is no expectation. Ranges
// are left to expectStep.
bool parseExpectation(std::string_view text, Expectation* expectation) {
  int n = 0;
  using decode::Kind;
  if (text == "clear")
    *expectation = {Kind::Clear, 0};
  else if (text == "transmit")
    *expectation = {Kind::Transmit, 0};
  else if (text == "receive")
    *expectation = {Kind::Receive, 0};
  else if (text == "pilot")
    *expectation = {Kind::Pilot, 0};
  else if (wordAndNumber(text, "channel", &n))
    *expectation = {Kind::Channel, n};
  else if (wordAndNumber(text, "service", &n))
    *expectation = {Kind::Service, n};
  else
    return false;
  return true;
}

// Writes the number afresh, so an action parsed from "channel 007" reads "channel 7".
std::string sendText(const SendAction& action) {
  switch (action.what) {
    case SendAction::What::Channel:
      return "channel " + std::to_string(action.number);
    case SendAction::What::Service:
      return "service " + std::to_string(action.number);
    case SendAction::What::Mode:
      return "mode " + std::to_string(action.number);
    default:
      break;
  }
  for (const Named& named : kPlainSends)
    if (named.what == action.what) return named.text;
  return {};
}

std::string expectationText(const Expectation& e) {
  std::string out = decode::kindName(e.kind);
  // Only these two kinds carry a number that means something; the parser sets 0 for the others.
  if (e.kind == decode::Kind::Channel || e.kind == decode::Kind::Service) out += " " + std::to_string(e.number);
  return out;
}

LoadedPlan loadPlanText(std::string_view text, const std::string& source) {
  LoadedPlan loaded;
  try {
    const toml::table root = toml::parse(text, std::string_view(source));
    // Assigned only when every check has passed, so after a fault the plan is still the default
    // one and not half filled.
    loaded.plan = readPlan(root, source);
  } catch (const toml::parse_error& e) {
    loaded.error = place(source, e.source().begin) + std::string(e.description());
  } catch (const Fault& f) {
    loaded.error = place(source, f.at) + f.what;
  }
  return loaded;
}

LoadedPlan loadPlanFile(const std::string& path) {
  std::string text;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  bool read = file != nullptr;
  if (file) {
    char chunk[4096];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, got);
    // fread gives 0 both at the end and on an error, so only ferror tells them apart, and it must
    // be asked before fclose. On Linux a folder can be opened this way and fails only when read.
    read = !std::ferror(file);
    std::fclose(file);
  }
  if (!read) {
    LoadedPlan loaded;
    loaded.error = path + ": cannot read the plan: " + std::strerror(errno);
    return loaded;
  }
  // An empty file counts as read and is refused later for having no [[step]].
  return loadPlanText(text, path);
}

}  // namespace zant::check
