/*
 * Reads a command message with a hand-written, single-pass parser. The caller first uses unitEnd
 * to cut one unit out of the message, then parseUnit walks that piece with a Cursor, header first
 * and then comma-separated parameters. The small readers share the cursor by reference and pick
 * their branch from the next character alone. Nothing backtracks: a reader that fails leaves the
 * cursor where it stopped, and parseUnit gives up on the unit. No text is copied, so doubled
 * quotes and letter case stay as written for later steps, such as sameWord.
 */
#include "scpi/ProgramUnit.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace zant::scpi {

namespace {

// White space between the elements of a unit: every control character and
// the space (a line feed never reaches here, it ends the message).
bool isSpace(char c) { return static_cast<unsigned char>(c) <= 0x20; }
bool isAlpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isMnemonicChar(char c) { return isAlpha(c) || isDigit(c) || c == '_'; }

class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}
  bool atEnd() const { return pos_ >= text_.size(); }
  // The '\0' given at the end is no letter, digit or punctuation the readers look for, so their
  // loops stop there without a bounds check. isSpace does accept '\0', so test atEnd() first where
  // the two must be told apart.
  char peek() const { return atEnd() ? '\0' : text_[pos_]; }
  std::size_t pos() const { return pos_; }
  void advance(std::size_t n = 1) { pos_ += n; }
  void skipSpace() {
    while (!atEnd() && isSpace(text_[pos_])) ++pos_;
  }
  std::string_view from(std::size_t start) const { return text_.substr(start, pos_ - start); }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// A program mnemonic: a letter, then letters, digits and '_'.
bool readMnemonic(Cursor& in, std::string_view& out) {
  if (!isAlpha(in.peek())) return false;
  const std::size_t start = in.pos();
  while (isMnemonicChar(in.peek())) in.advance();
  out = in.from(start);
  return true;
}

Error readHeader(Cursor& in, ProgramUnit& unit) {
  auto add = [&unit](std::string_view node) {
    // Nodes past the array's end are only flagged, and reading goes on, so a syntax fault later in
    // the header is still found. A:B:C:D:E gives depth 4 and tooDeep.
    if (unit.depth == ProgramUnit::kMaxDepth) {
      unit.tooDeep = true;
      return;
    }
    unit.nodes[std::size_t(unit.depth++)] = node;
  };
  std::string_view node;
  if (in.peek() == '*') {
    unit.common = true;
    in.advance();
    // A common command has a single mnemonic: in *A:B the ':' is left unread, and parseUnit
    // rejects it because white space must follow the header.
    if (!readMnemonic(in, node)) return Error::SyntaxError;
    add(node);
  } else {
    if (in.peek() == ':') {
      unit.rooted = true;
      in.advance();
    }
    if (!readMnemonic(in, node)) return Error::SyntaxError;
    add(node);
    while (in.peek() == ':') {
      in.advance();
      if (!readMnemonic(in, node)) return Error::SyntaxError;
      add(node);
    }
  }
  if (in.peek() == '?') {
    unit.query = true;
    in.advance();
  }
  return Error::None;
}

// Decimal numeric data: [+|-] digits [. digits] [E [+|-] digits], with
// at least one digit in the mantissa.
bool readNumber(Cursor& in, Parameter& p) {
  const std::size_t start = in.pos();
  if (in.peek() == '+' || in.peek() == '-') in.advance();
  int digits = 0;
  auto digitRun = [&in] {
    int n = 0;
    for (; isDigit(in.peek()); ++n) in.advance();
    return n;
  };
  digits += digitRun();
  if (in.peek() == '.') {
    in.advance();
    digits += digitRun();
  }
  // Counting both runs together accepts "5." and ".5" but refuses a lone "." or "+".
  if (digits == 0) return false;
  if (in.peek() == 'e' || in.peek() == 'E') {
    in.advance();
    if (in.peek() == '+' || in.peek() == '-') in.advance();
    if (digitRun() == 0) return false;
  }
  p.kind = Parameter::Kind::Numeric;
  p.text = in.from(start);
  // from_chars takes no '+'; a value beyond double's range is infinite
  // and so out of every range.
  std::string_view digitsText = p.text;
  if (digitsText.front() == '+') digitsText.remove_prefix(1);
  double value = 0;
  // On a range error from_chars leaves value untouched, so the branch below has to set it.
  const auto [end, ec] = std::from_chars(digitsText.data(), digitsText.data() + digitsText.size(), value);
  if (ec == std::errc::result_out_of_range) {
    // Too large or too small in magnitude: which one shows in the exponent.
    const bool tiny =
        digitsText.find("e-") != std::string_view::npos || digitsText.find("E-") != std::string_view::npos;
    value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    if (digitsText.front() == '-') value = -value;
  } else if (ec != std::errc() || end != digitsText.data() + digitsText.size()) {
    return false;
  }
  p.number = value;
  return true;
}

// String data in single or double quotes; a doubled quote stands for one.
bool readString(Cursor& in, Parameter& p) {
  const char quote = in.peek();
  in.advance();
  const std::size_t start = in.pos();
  for (;;) {
    if (in.atEnd()) return false;
    if (in.peek() == quote) {
      // Steps past a quote, then looks at the next character: a second quote is content and
      // reading goes on, anything else means the first one closed the string.
      in.advance();
      if (in.peek() != quote) break;
    }
    in.advance();
  }
  p.kind = Parameter::Kind::String;
  p.text = in.from(start);
  // The cursor is already past the closing quote, so the view includes it and it is cut off here.
  // 'it''s' gives it''s, with the pair still doubled.
  p.text.remove_suffix(1);
  return true;
}

bool readParameter(Cursor& in, Parameter& p) {
  const char c = in.peek();
  if (c == '"' || c == '\'') return readString(in, p);
  if (isAlpha(c)) {
    const std::size_t start = in.pos();
    while (isMnemonicChar(in.peek())) in.advance();
    p.kind = Parameter::Kind::Word;
    p.text = in.from(start);
    return true;
  }
  if (isDigit(c) || c == '+' || c == '-' || c == '.') return readNumber(in, p);
  return false;
}

}  // namespace

Error parseUnit(std::string_view text, ProgramUnit& unit) {
  // Clears what an earlier parse left, so a unit can be reused. After an error it may be partly
  // filled.
  unit = ProgramUnit{};
  Cursor in(text);
  in.skipSpace();
  if (in.atEnd()) {
    unit.empty = true;
    return Error::None;
  }
  if (const Error e = readHeader(in, unit); e != Error::None) return e;
  if (in.atEnd()) return Error::None;
  // The header ends in white space before its parameters.
  if (!isSpace(in.peek())) return Error::SyntaxError;
  in.skipSpace();
  if (in.atEnd()) return Error::None;
  for (;;) {
    Parameter p;
    // Also rejects a trailing comma: after "1," nothing is left to read, and no parameter starts
    // with '\0'.
    if (!readParameter(in, p)) return Error::SyntaxError;
    // Later parameters are checked for syntax and counted, but their values are dropped: "5,6"
    // keeps 5 with a count of 2.
    if (unit.parameterCount++ == 0) unit.first = p;
    in.skipSpace();
    if (in.atEnd()) return Error::None;
    if (in.peek() != ',') return Error::SyntaxError;
    in.advance();
    in.skipSpace();
  }
}

bool sameWord(std::string_view written, std::string_view upper) {
  if (written.size() != upper.size()) return false;
  for (std::size_t i = 0; i < written.size(); ++i) {
    const char c = written[i];
    // Only `written` is folded, so a lower-case letter in `upper` could never match.
    if ((c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c) != upper[i]) return false;
  }
  return true;
}

std::size_t unitEnd(std::string_view message, std::size_t from) {
  char quote = 0;
  // In A "x;y";B the ';' at index 4 is inside quotes, so the result is 7. An unclosed quote runs
  // to the message's end.
  for (std::size_t i = from; i < message.size(); ++i) {
    const char c = message[i];
    if (quote) {
      if (c == quote) quote = 0;  // a doubled quote closes and opens again
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == ';') {
      return i;
    }
  }
  return message.size();
}

}  // namespace zant::scpi
