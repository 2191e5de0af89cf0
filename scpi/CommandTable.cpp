/*
 * Compiles the headers of commandRows() into node patterns once, at the first lookup, and finds
 * the row that a received header names. findCommand() goes through the patterns in row order, so
 * the first that fits wins. The patterns keep pointers to the rows, which must therefore stay in
 * place.
 */
#include "scpi/CommandTable.h"

#include "scpi/ProgramUnit.h"

#include <cctype>
#include <string>
#include <vector>

namespace zant::scpi {

namespace {

// One node of a header pattern.
struct PatternNode {
  std::string shortForm, longForm;  // upper case
  bool optional = false;
};

struct Pattern {
  bool common = false;
  bool query = false;
  std::vector<PatternNode> nodes;
  const CommandSpec* spec = nullptr;
};

// "SYSTem:ERRor[:NEXT]?" becomes a query with the nodes SYST/SYSTEM, ERR/ERROR and the optional
// NEXT/NEXT. The header must not be empty, as front() and back() are read unchecked.
Pattern compile(const CommandSpec& spec) {
  Pattern p;
  p.spec = &spec;
  std::string_view h = spec.header;
  if (h.front() == '*') {
    p.common = true;
    h.remove_prefix(1);
  }
  if (h.back() == '?') {
    p.query = true;
    h.remove_suffix(1);
  }
  while (!h.empty()) {
    PatternNode node;
    if (h.front() == '[') {
      node.optional = true;
      h.remove_prefix(1);
    }
    if (h.front() == ':') h.remove_prefix(1);
    std::size_t n = 0;
    while (n < h.size() && std::isalnum(static_cast<unsigned char>(h[n]))) ++n;
    for (std::size_t i = 0; i < n; ++i) {
      const char c = h[i];
      const bool upper = !std::islower(static_cast<unsigned char>(c));
      // The sizes agree only while every character so far was a capital or digit, so the short
      // form ends at the first small letter.
      if (upper && node.shortForm.size() == i) node.shortForm.push_back(c);
      node.longForm.push_back(char(std::toupper(static_cast<unsigned char>(c))));
    }
    h.remove_prefix(n);
    if (!h.empty() && h.front() == ']') h.remove_prefix(1);
    p.nodes.push_back(std::move(node));
  }
  return p;
}

const std::vector<Pattern>& patterns() {
  static const std::vector<Pattern> all = [] {
    std::vector<Pattern> v;
    for (const CommandSpec& spec : commandRows()) v.push_back(compile(spec));
    return v;
  }();
  return all;
}

// A mnemonic matches a node in its short or its long form, nothing between.
bool matchesNode(std::string_view written, const PatternNode& node) {
  return sameWord(written, node.shortForm) || sameWord(written, node.longForm);
}

bool matches(std::span<const PatternNode> pattern, std::span<const std::string_view> nodes) {
  if (pattern.empty()) return nodes.empty();
  if (!nodes.empty() && matchesNode(nodes.front(), pattern.front()) && matches(pattern.subspan(1), nodes.subspan(1)))
    return true;
  // Skipping is tried after using the node: SYST:ERR? runs out of mnemonics at [:NEXT], skips it
  // and still fits.
  return pattern.front().optional && matches(pattern.subspan(1), nodes);
}

}  // namespace

const CommandSpec* findCommand(bool common, std::span<const std::string_view> nodes, bool query) {
  for (const Pattern& p : patterns()) {
    if (p.common == common && p.query == query && matches(p.nodes, nodes)) return p.spec;
  }
  return nullptr;
}

}  // namespace zant::scpi
