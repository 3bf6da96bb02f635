// Log lines of the debug session: translated in the context "vardo-ide",
// then filled with their values.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "runtime/sys/translate.h"

namespace vide::mi {

// Replaces each %s or %d of `format` by the next value, in order; "%%" is a '%'.
inline std::string FillText(std::string_view format, std::initializer_list<std::string_view> values) {
  std::string out;
  out.reserve(format.size() + 64);
  auto next = values.begin();
  for (std::size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
    if (c == '%' && i + 1 < format.size()) {
      char k = format[i + 1];
      if (k == '%') {
        out += '%';
        ++i;
        continue;
      }
      if (k == 's' || k == 'd') {
        if (next != values.end()) out += *next++;
        ++i;
        continue;
      }
    }
    out += c;
  }
  return out;
}

// The translation of a log text, filled.
inline std::string LogText(const char* format, std::initializer_list<std::string_view> values = {}) {
  return FillText(vardo::sys::GetTranslatedString(format), values);
}

}  // namespace vide::mi
