// Small text comparisons shared across the IDE.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vardo::sys {

// ASCII letters compared without regard to case; every other byte exactly.
// Names in project files, configurations, platforms and make words are ASCII
// by convention, so no locale takes part.
constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

// `text` without leading and trailing blanks (space, tab, CR, LF, VT, FF).
constexpr std::string_view TrimBlanks(std::string_view text) {
  constexpr std::string_view blanks = " \t\r\n\v\f";
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

// The code point `cp` appended in UTF-8 (up to 0x10FFFF; no check for surrogates).
void AppendUtf8(std::string& out, std::uint32_t cp);
inline std::string Utf8Of(std::uint32_t cp) {
  std::string out;
  AppendUtf8(out, cp);
  return out;
}

// The shortest %g text that reads back as the same double, or as the same
// float with `isFloat`; "nan", "-nan", "inf", "-inf" for those values.
std::string ShortestReal(double v, bool isFloat);

}  // namespace vardo::sys
