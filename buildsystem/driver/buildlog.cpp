/*
 * Formats printf-style text completely before handing it to the sink in a single call, and passes
 * user texts through the translator.
 */
#include "buildsystem/driver/buildlog.h"

#include <cstdarg>
#include <cstdio>

#include "runtime/sys/format.h"
#include "runtime/sys/translate.h"

namespace vide {


void Logf(LogSink& sink, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = vardo::sys::VStringPrintf(format, args);
  va_end(args);
  sink.Log(text);
}

void Tellf(LogSink& sink, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = vardo::sys::VStringPrintf(format, args);
  va_end(args);
  // The kind of sink is found at run time, so callers can pass any LogSink.
  if (auto* status = dynamic_cast<StatusLogSink*>(&sink))
    status->Tell(text);
  else
    sink.Log(text);
}

std::string Tr(const char* text) { return vardo::sys::GetTranslatedString(text); }

}  // namespace vide
