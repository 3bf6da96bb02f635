// Time-stamped trace lines on standard output, for debugging sessions only.
#pragma once

#include <span>
#include <string>

#include "runtime/sys/printargs.h"

namespace vardo::sys {

// Channel names indexed by channel number; a null entry mutes that channel.
using TraceChannelTable = std::span<const char* const>;

// "*YYYYMMDDD-HHMMSS*" of the local time: "*", year, month, day, "-", hour,
// minute, second, "*".
std::string _printNow();

void __dplf(const char* file, int line, int indent, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// With a table: printed only for a non-zero channel whose entry is non-null.
// Without a table (null): printed with no channel name.
void __dpclf(const char* file, int line, const TraceChannelTable* channelNames, int channel, int indent,
             const char* format, ...) __attribute__((format(printf, 6, 7)));

namespace detail {
void TraceLine(const char* file, int line, const char* channelName, int indent, const std::string& message);
// The channel name to print, or null when the channel filter mutes the line.
const char* TraceChannelName(const TraceChannelTable* channelNames, int channel);
}  // namespace detail

template <typename... Args>
void __dpl(const char* file, int line, int indent, const Args&... args) {
  detail::TraceLine(file, line, "", indent, PrintArgs(args...));
}

template <typename... Args>
void __dpcl(const char* file, int line, const TraceChannelTable* channelNames, int channel, int indent,
            const Args&... args) {
  if (const char* name = detail::TraceChannelName(channelNames, channel))
    detail::TraceLine(file, line, name, indent, PrintArgs(args...));
}

}  // namespace vardo::sys
