/*
 * Encodes code points as UTF-8 bytes and prints floating-point values with few digits that still
 * read back equal.
 */
#include "runtime/sys/text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vardo::sys {

void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // For example 0x20AC gives E2 here, then 82 and AC: four, six and six bits.
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string ShortestReal(double v, bool isFloat) {
  // NaN compares unequal even to itself, so the read-back test below could not recognise it.
  if (std::isnan(v)) return std::signbit(v) ? "-nan" : "nan";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  char buf[64];
  // Fewer digits than these always read back the same.
  for (int prec = isFloat ? 6 : 15; prec <= 17; ++prec) {
    std::snprintf(buf, sizeof buf, "%.*g", prec, v);
    // 0.1 stops at 15 digits; 0.1 + 0.2 fails at 15 and 16 and needs 17.
    if (isFloat ? std::strtof(buf, nullptr) == static_cast<float>(v) : std::strtod(buf, nullptr) == v) break;
  }
  return buf;
}

}  // namespace vardo::sys
