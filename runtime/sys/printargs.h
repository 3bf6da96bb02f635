// Printing typed values one after another, for DynamicString::AppendPrint
// and the trace functions: integers in decimal, floating point with %g,
// bool as true/false, texts as they are, a null text as "(null)".
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <type_traits>

namespace vardo::sys {

namespace detail {
inline void PrintOne(std::string& out, std::string_view s) { out += s; }
inline void PrintOne(std::string& out, const std::string& s) { out += s; }
inline void PrintOne(std::string& out, const char* s) { out += s ? s : "(null)"; }
inline void PrintOne(std::string& out, char* s) { PrintOne(out, static_cast<const char*>(s)); }
inline void PrintOne(std::string& out, char c) { out += c; }
inline void PrintOne(std::string& out, bool b) { out += b ? "true" : "false"; }
template <typename T>
  requires std::is_arithmetic_v<T>
void PrintOne(std::string& out, T v) {
  if constexpr (std::is_floating_point_v<T>) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(v));
    out += buffer;
  } else {
    out += std::to_string(v);
  }
}
template <typename T>
  requires std::is_enum_v<T>
void PrintOne(std::string& out, T v) {
  out += std::to_string(static_cast<std::underlying_type_t<T>>(v));
}
inline void PrintOne(std::string& out, const void* p) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%p", p);
  out += buffer;
}
}  // namespace detail

template <typename... Args>
std::string PrintArgs(const Args&... args) {
  std::string out;
  (detail::PrintOne(out, args), ...);
  return out;
}

}  // namespace vardo::sys
