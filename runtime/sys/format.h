// printf-style formatting into a std::string of whatever length the text needs.
#pragma once

#include <cstdarg>
#include <string>

namespace vardo::sys {

std::string VStringPrintf(const char* format, va_list args);
std::string StringPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace vardo::sys
