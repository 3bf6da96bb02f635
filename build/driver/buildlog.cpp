/*
 * Turns printf-style calls into one string and hands it to a log sink; Tellf prefers Tell when the
 * sink is a StatusLogSink.
 */
#include "build/driver/buildlog.h"

#include <cstdarg>
#include <cstdio>

#include "runtime/sys/translate.h"

namespace vide {

namespace {
std::string Format(const char* format, va_list args) {
  // Measured first: the log never loses the end of a long write.
  va_list measure;
  // The measuring pass uses up its argument list, so it works on a copy and leaves args for the
  // second pass.
  va_copy(measure, args);
  const int n = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (n < 0) return {};
  std::string text(static_cast<std::size_t>(n), '\0');
  // The extra byte is the string's own terminator: "42" needs n = 2 and a limit of 3.
  std::vsnprintf(text.data(), text.size() + 1, format, args);
  return text;
}
}  // namespace

void Logf(LogSink& sink, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = Format(format, args);
  va_end(args);
  sink.Log(text);
}

void Tellf(LogSink& sink, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = Format(format, args);
  va_end(args);
  if (auto* status = dynamic_cast<StatusLogSink*>(&sink))
    status->Tell(text);
  else
    sink.Log(text);
}

std::string Tr(const char* text) { return vardo::sys::GetTranslatedString(text); }

}  // namespace vide
