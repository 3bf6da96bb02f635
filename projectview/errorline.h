// The place a line of the build log names: a file, a line and a column, as
// compilers, the linker and make write them ("src/a.c:12:5: error: ...",
// "In file included from a.h:3:0,", "a.c: In function 'f':").
#pragma once

#include <string>
#include <string_view>

namespace vide {

// Longest file text kept from a line.
inline constexpr std::size_t errorLinePathMax = 796;

struct ErrorLineLocation {
  std::string fileText;   // a path or a file name, as the line gives it
  int line = 0;           // 0: the line names no line
  int column = 1;         // 1 when the line gives none; 0 stays 0
  bool hasLocation = false;  // false: the whole line is the file text
};

ErrorLineLocation ParseErrorLine(std::string_view text);

}  // namespace vide
