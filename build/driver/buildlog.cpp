#include "build/driver/buildlog.h"

#include <cstdarg>
#include <cstdio>

#include "runtime/sys/translate.h"

namespace vide {

namespace {
std::string Format(const char* format, va_list args) {
  char buffer[logfMaxChars + 1];
  int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  if (n < 0) return {};
  return std::string(buffer, std::min<std::size_t>(static_cast<std::size_t>(n), logfMaxChars));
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
