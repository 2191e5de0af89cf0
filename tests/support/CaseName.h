#pragma once
// Names of parameterised cases that a person can type after -R or
// --gtest_filter: the parts joined by '_', every character that a test name
// may not hold made '_', a minus sign "m", a decimal point "p".
#include <sstream>
#include <string>

namespace zant::test {

inline std::string caseNamePart(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
      out += c;
    else if (c == '-')
      out += 'm';
    else if (c == '.')
      out += 'p';
    else if (out.empty() || out.back() != '_')
      out += '_';
  }
  return out;
}

template <typename T>
std::string caseNamePart(const T& value) {
  std::ostringstream s;
  s << value;
  return caseNamePart(s.str());
}

inline std::string caseNamePart(const char* text) { return caseNamePart(std::string(text)); }

// caseName("bin", 12, 1034.0) -> "bin_12_1034"
template <typename... Parts>
std::string caseName(const Parts&... parts) {
  std::string out;
  ((out += (out.empty() ? "" : "_") + caseNamePart(parts)), ...);
  return out;
}

}  // namespace zant::test
