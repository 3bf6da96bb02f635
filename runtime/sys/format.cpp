#include "runtime/sys/format.h"

#include <cstdio>

namespace vardo::sys {

std::string VStringPrintf(const char* format, va_list args) {
  // Measured first, so nothing is cut however long the text is.
  va_list measure;
  va_copy(measure, args);
  const int n = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (n <= 0) return std::string();
  std::string text(static_cast<std::size_t>(n), '\0');
  std::vsnprintf(text.data(), text.size() + 1, format, args);
  return text;
}

std::string StringPrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = VStringPrintf(format, args);
  va_end(args);
  return text;
}

}  // namespace vardo::sys
