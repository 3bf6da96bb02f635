// Where a build-log line points: file text, line and column.
#include <gtest/gtest.h>

#include "projectview/errorline.h"

namespace vide {
namespace {

// Feeds sample log lines to ParseErrorLine and compares the file text, line, column and location
// flag it returns. Each row pairs an input with its expected result and one loop checks them, so a
// new log form needs just a new row. A second test covers the length limit on the file text.
struct Case {
  const char* line;
  const char* file;
  int lineNo;
  // Expected to be 1 when the line names no column, except after a bare "src/a.c:40:", which gives
  // 0.
  int column;
  bool location;
};

TEST(ParseErrorLine, Forms) {
  const Case cases[] = {
      {"src/a.c:12:5: error: 'x' undeclared", "src/a.c", 12, 5, true},
      {"   src/broken.c:6:22: warning: unused variable", "src/broken.c", 6, 22, true},
      {"C:/work/a.c:7:2: error: boom", "C:/work/a.c", 7, 2, true},
      {"In file included from src/a.h:3:0,", "src/a.h", 3, 0, true},
      {"                 from src/b.h:4,", "src/b.h", 4, 1, true},
      {"src/a.c: In function 'main':", "src/a.c", 0, 1, true},
      {"src/a.c:40: undefined reference to `g'", "src/a.c", 40, 0, true},
      {"gcc: error: nothere.c: No such file or directory", "nothere.c", 0, 1, true},
      {"make: *** No rule to make target 'all'.  Stop.", "make: *** No rule to make target 'all'.  Stop.", 0, 1,
       false},
      {"hello-Debug.Makefile - Generating makefile for Debug config...",
       "hello-Debug.Makefile - Generating makefile for Debug config...", 0, 1, false},
      {"Compiling...", "Compiling...", 0, 1, false},
      {"a.c:3:4: note: here\r\n", "a.c", 3, 4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const ErrorLineLocation where = ParseErrorLine(c.line);
    EXPECT_EQ(c.file, where.fileText);
    EXPECT_EQ(c.lineNo, where.line);
    EXPECT_EQ(c.column, where.column);
    EXPECT_EQ(c.location, where.hasLocation);
  }
}

TEST(ParseErrorLine, LongPathsAreCut) {
  // Long enough to reach the limit both with a location behind the path and as plain text.
  const std::string path(2000, 'p');
  EXPECT_EQ(errorLinePathMax, ParseErrorLine(path + ".c:1:1: error").fileText.size());
  EXPECT_EQ(errorLinePathMax, ParseErrorLine(path).fileText.size());
}

}  // namespace
}  // namespace vide
