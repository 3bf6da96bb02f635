/*
 * Builds time-stamped trace lines and writes them to stdout. __dplf and __dpclf expand their
 * printf arguments with VStringPrintf and hand the message to TraceLine, the latter only after
 * TraceChannelName has let the channel through. TraceLine assembles the whole line before taking
 * its lock, so only the output itself is serialised.
 */
#include "runtime/sys/trace.h"

#include "runtime/sys/format.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace vardo::sys {


std::string _printNow() {
  std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  char buffer[64];
  // tm_year counts from 1900 and tm_mon from 0, hence the two offsets.
  std::snprintf(buffer, sizeof buffer, "*%04d%02d%02d-%02d%02d%02d*", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                t.tm_hour, t.tm_min, t.tm_sec);
  return buffer;
}

namespace detail {

const char* TraceChannelName(const TraceChannelTable* channelNames, int channel) {
  // Empty and null differ for the caller: empty prints the line without a name, null mutes it.
  if (!channelNames) return "";
  if (channel <= 0 || static_cast<std::size_t>(channel) >= channelNames->size()) return nullptr;
  return (*channelNames)[static_cast<std::size_t>(channel)];
}

void TraceLine(const char* file, int line, const char* channelName, int indent, const std::string& message) {
  char prefix[64];
  std::string text = _printNow();
  text += ' ';
  text += file ? file : "";
  std::snprintf(prefix, sizeof prefix, ":% 5d: ", line);
  text += prefix;
  if (channelName && *channelName) {
    text += channelName;
    text += ": ";
  }
  if (indent > 0) text.append(static_cast<std::size_t>(indent), ' ');
  text += message;
  text += '\n';
  // One mutex for all callers, so lines from different threads do not mix and each is flushed
  // before the next.
  static std::mutex m;
  std::lock_guard lock(m);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

}  // namespace detail

void __dplf(const char* file, int line, int indent, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string message = VStringPrintf(format, args);
  va_end(args);
  detail::TraceLine(file, line, "", indent, message);
}

void __dpclf(const char* file, int line, const TraceChannelTable* channelNames, int channel, int indent,
             const char* format, ...) {
  const char* name = detail::TraceChannelName(channelNames, channel);
  // Returning here spares a muted channel the cost of formatting.
  if (!name) return;
  va_list args;
  va_start(args, format);
  std::string message = VStringPrintf(format, args);
  va_end(args);
  detail::TraceLine(file, line, name, indent, message);
}

}  // namespace vardo::sys
