// Formatted writes into the build log. The log itself is the LogSink the
// shell's output panel implements; a sink that also keeps a status line
// (replaced by the next write) implements StatusLogSink.
#pragma once

#include <string>
#include <string_view>

#include "buildsystem/logsink.h"

namespace vide {

class StatusLogSink : public LogSink {
 public:
  // Writes `text` as a status line: the next write replaces it.
  virtual void Tell(std::string_view text) = 0;
};

// printf-style write of any length.
void Logf(LogSink& sink, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The same written as a status line; a sink without status lines just logs it.
void Tellf(LogSink& sink, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Texts shown to the user pass through the translator (context "vardo-ide").
std::string Tr(const char* text);

}  // namespace vide
