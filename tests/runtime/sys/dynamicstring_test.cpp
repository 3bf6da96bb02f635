/*
 * Pins down how DynamicString counts, grows and formats its text. count() includes the terminating
 * zero, so "abcd" has a count of 5 and an empty string 1. Append raises minAllocSize() once the
 * text outgrows it, while AppendNoGrow leaves that value alone.
 */
#include "runtime/sys/dynamicstring.h"

#include <gtest/gtest.h>

namespace vardo::sys {
namespace {

TEST(DynamicString, StartsEmptyWithATerminator) {
  DynamicString s;
  EXPECT_EQ(std::string(s), "");
  EXPECT_EQ(s.count(), 1u);
  EXPECT_EQ(s.minAllocSize(), 1024u);
  s.Append("ab");
  s.Append("cd");
  s.Append("");
  EXPECT_EQ(std::string(s), "abcd");
  EXPECT_EQ(s.count(), 5u);
  EXPECT_STREQ(s.c_str(), "abcd");
  EXPECT_EQ(DynamicString("xyz").count(), 4u);
  // A null pointer gives an empty string, whose count of 1 is the terminator.
  EXPECT_EQ(DynamicString::FromText(nullptr).count(), 1u);
  EXPECT_EQ(DynamicString::FromText("q").view(), "q");
}

TEST(DynamicString, GrowthRaisesMinAllocSize) {
  DynamicString s;
  s.Append(std::string(2000, 'a'));
  EXPECT_EQ(s.minAllocSize(), 3536u);  // 2000 + 1024 + 512
  EXPECT_EQ(s.count(), 2001u);
  s.Append(std::string(1000, 'b'));  // 3536 >= 3001: unchanged
  EXPECT_EQ(s.minAllocSize(), 3536u);
  s.Append(std::string(600, 'c'));   // 3536 < 3601
  // Growth adds the appended length to one and a half times the old size: 600 + 3536 + 1768 =
  // 5904. The 3601 it is compared with is all the text plus the terminator.
  EXPECT_EQ(s.minAllocSize(), 600u + 3536u + 1768u);

  DynamicString n;
  n.AppendNoGrow(std::string(2000, 'a'));
  EXPECT_EQ(n.minAllocSize(), 1024u);
  EXPECT_EQ(n.length(), 2000u);
}

TEST(DynamicString, AppendFormatKeepsLongTexts) {
  DynamicString s;
  std::string longPath(3000, 'p');
  s.AppendFormat("-I\"%s\" -j%d", longPath.c_str(), 4);
  EXPECT_EQ(s.view(), "-I\"" + longPath + "\" -j4");
  s.AppendLine("end");
  EXPECT_TRUE(s.view().ends_with("-j4end\n"));

  DynamicString exact;
  // 1023 characters and a terminator fill 1024 bytes exactly, and 1024 characters need one more,
  // so the pair catches an off-by-one at that size.
  exact.AppendFormat("%s", std::string(1023, 'x').c_str());
  exact.AppendFormat("%s", std::string(1024, 'y').c_str());
  EXPECT_EQ(exact.length(), 2047u);
}

TEST(DynamicString, AppendPrintStreamsValues) {
  DynamicString s;
  s.AppendPrint("n=", 42, " x=", 1.5, " ok=", true, ' ', std::string("s"), " ", nullptr == nullptr);
  EXPECT_EQ(s.view(), "n=42 x=1.5 ok=true s true");
  s.Clear();
  const char* none = nullptr;
  // A null char pointer is printed as "(null)" instead of being read.
  s.AppendPrintLine("v", -3L, none);
  EXPECT_EQ(s.view(), "v-3(null)\n");
}

TEST(DynamicString, CopyCollapsedBlanks) {
  // `max` limits the input read, not the output: the first 3 characters of " \t a" are all blank
  // and give "". A replacement of 0 keeps the first blank of each run, so "a\t b" gives "a\tb".
  // With `trim` the leading run goes, but a trailing '_' stays.
  struct Case {
    const char* in;
    char replacement;
    bool trim;
    std::size_t max;
    const char* out;
  } cases[] = {
      {" \t a  \t b\t\tc  \t", ' ', true, std::string_view::npos, "a b c"},
      {" \t a  \t b\t\tc  \t", ' ', true, 3, ""},
      {"ab  cd", ' ', true, 3, "ab"},
      {"a \t b", 0, false, std::string_view::npos, "a b"},
      {"a\t b", 0, false, std::string_view::npos, "a\tb"},
      {"  a  ", 0, false, std::string_view::npos, " a "},
      {"  a  ", '_', false, std::string_view::npos, "_a_"},
      {"  a  ", '_', true, std::string_view::npos, "a_"},
      {"", ' ', true, std::string_view::npos, ""},
  };
  for (const auto& c : cases) {
    // Old text is put in first to show that the call replaces and does not append.
    DynamicString s("old content");
    s.CopyCollapsedBlanks(c.in, c.replacement, c.trim, c.max);
    EXPECT_EQ(s.view(), c.out) << '"' << c.in << "\" max " << c.max;
    EXPECT_EQ(s.count(), std::string_view(c.out).size() + 1);
  }
}

}  // namespace
}  // namespace vardo::sys
