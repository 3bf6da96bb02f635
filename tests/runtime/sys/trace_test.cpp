/*
 * Checks the debug trace functions by capturing standard output and matching the text. A line is
 * built from a time stamp, file name, line number and indented message, and the channel variants
 * add a channel name after consulting a table. The stamp changes from run to run, so it is matched
 * by pattern or skipped by searching for the text behind it.
 */
#include "runtime/sys/trace.h"

#include <gtest/gtest.h>

#include <regex>

namespace vardo::sys {
namespace {

TEST(Trace, PrintNowIsAStampBetweenStars) {
  EXPECT_TRUE(std::regex_match(_printNow(), std::regex(R"(\*\d{8}-\d{6}\*)"))) << _printNow();
}

TEST(Trace, LinesCarryFileLineAndIndent) {
  ::testing::internal::CaptureStdout();
  // After file and line comes the indent: 2 gives three spaces before \"value 7\", one separator
  // plus two. The line number is padded, so 42 and 7 end in the same column.
  __dplf("a.cpp", 42, 2, "value %d", 7);
  __dpl("b.cpp", 7, 0, "n=", 3, " ", 2.5);
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_TRUE(std::regex_match(out, std::regex(R"(\*\d{8}-\d{6}\* a\.cpp:   42:   value 7
\*\d{8}-\d{6}\* b\.cpp:    7: n=3 2\.5
)"))) << out;
}

TEST(Trace, ChannelFilter) {
  // The index is the channel number. A name enables its channel and is printed, while the null at
  // index 2 mutes that one.
  static const char* const names[] = {"zero", "build", nullptr};
  TraceChannelTable table(names);
  ::testing::internal::CaptureStdout();
  __dpclf("c.cpp", 1, &table, 2, 0, "muted %s", "x");    // null entry
  __dpclf("c.cpp", 2, &table, 0, 0, "channel zero");     // channel 0 with a table
  __dpclf("c.cpp", 3, &table, 9, 0, "out of range");
  __dpclf("c.cpp", 4, &table, 1, 1, "shown %s", "y");
  // Without a table there is no filtering: the message is printed even for channel 3, and without
  // a channel name.
  __dpclf("c.cpp", 5, nullptr, 3, 0, "no table");
  __dpcl("c.cpp", 6, &table, 1, 0, "typed ", 5);
  __dpcl("c.cpp", 7, &table, 2, 0, "muted typed");
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.find("muted"), std::string::npos);
  // Channel 0 stays silent although its entry has a name; this search would catch either the name
  // or the message.
  EXPECT_EQ(out.find("zero"), std::string::npos);
  EXPECT_EQ(out.find("range"), std::string::npos);
  EXPECT_NE(out.find("c.cpp:    4: build:  shown y\n"), std::string::npos) << out;
  EXPECT_NE(out.find("c.cpp:    5: no table\n"), std::string::npos) << out;
  EXPECT_NE(out.find("c.cpp:    6: build: typed 5\n"), std::string::npos) << out;
}

}  // namespace
}  // namespace vardo::sys
