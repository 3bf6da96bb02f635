// Small text comparisons shared across the IDE.
#pragma once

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

}  // namespace vardo::sys
