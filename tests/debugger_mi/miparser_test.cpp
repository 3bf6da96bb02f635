// Records filled from GDB's output and the text helpers on MI lists.
#include "debugger/engine/mi/miparser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vide::mi {
namespace {

// Checks by exact comparison how MI text is cut into items, stripped of brackets and quotes,
// escaped for commands, and turned into frames, breakpoints and code locations. The cases call the
// functions on literal strings or on values that ParseMiLine yields, so no GDB and no session take
// part, and no state passes between tests. Tokens copies what TokenizeList returns into strings,
// which lets a whole list be compared at once. Loops over tables put the input in SCOPED_TRACE,
// since a failure would otherwise name just the line that all rows share.
std::vector<std::string> Tokens(std::string_view s) {
  std::vector<std::string> out;
  for (auto t : TokenizeList(s)) out.emplace_back(t);
  return out;
}

// A comma separates items only outside quotes and brackets, and an escaped quote does not end a
// quoted part. Empty items are uneven: "a,,b" keeps the middle one and "" gives one empty item,
// but the comma that ends "a," adds none.
TEST(MiText, TokenizeList) {
  using V = std::vector<std::string>;
  struct Case {
    const char* text;
    V tokens;
  };
  const Case cases[] = {
      {"a,b", {"a", "b"}},
      {"a,{b,c},[d,e]", {"a", "{b,c}", "[d,e]"}},
      {"name=\"x,y\"", {"name=\"x,y\""}},
      {"a,", {"a"}},
      {"", {""}},
      {"a,,b", {"a", "", "b"}},
      {"v=\"say \\\"hi, there\\\"\",w=1", {"v=\"say \\\"hi, there\\\"\"", "w=1"}},
      {"addr=\"<MULTIPLE>\",n=(a,b),x", {"addr=\"<MULTIPLE>\"", "n=(a,b)", "x"}},
      {"bkpt={a=\"1\"},{b=\"2\"},{c=\"3\"}", {"bkpt={a=\"1\"}", "{b=\"2\"}", "{c=\"3\"}"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Tokens(c.text), c.tokens);
  }
}

// A pair is removed when both ends are there: a lone "[" or "{" comes back unchanged, and
// StripBrackets leaves curly braces alone.
TEST(MiText, StripHelpers) {
  EXPECT_EQ(StripBrackets("[]"), "");
  EXPECT_EQ(StripBrackets("["), "[");
  EXPECT_EQ(StripBrackets("[a,b]"), "a,b");
  EXPECT_EQ(StripBrackets("{a}"), "{a}");
  EXPECT_EQ(StripCurlies("{a=\"1\"}"), "a=\"1\"");
  EXPECT_EQ(StripCurlies("{"), "{");
  // StripQuotes2 drops bare quotes wherever they stand but keeps an escaped one together with its
  // backslash. StripQuotes removes the outer pair and unescapes the rest.
  EXPECT_EQ(StripQuotes2("\"ab\"cd\"e\\\"f\""), "abcde\\\"f");
  EXPECT_EQ(StripQuotes2("[\"0x01\",\"0x02\"]"), "[0x01,0x02]");
  EXPECT_EQ(StripQuotes("\"a\\\"b\""), "a\"b");
  EXPECT_EQ(StripQuotes("plain"), "plain");
  EXPECT_EQ(CopyUnescapedUnixPath("/tmp/a\\\\b.c"), "/tmp/a\\b.c");
}

// The two functions differ on control characters: EscapeCString spells a newline as a backslash
// and n, while QuoteForCommand gives no value for it.
TEST(MiText, CommandEscaping) {
  struct Case {
    const char* text;
    const char* escaped;
  };
  const Case cases[] = {
      {"/tmp/plain/a.out", "/tmp/plain/a.out"},
      {"/tmp/it's here/a b", "/tmp/it's here/a b"},
      {"/tmp/say \"hi\"/x", "/tmp/say \\\"hi\\\"/x"},
      {"/tmp/back\\slash", "/tmp/back\\\\slash"},
      {"\a\b\t\n\v\f\r", "\\a\\b\\t\\n\\v\\f\\r"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(EscapeCString(c.text), c.escaped);
  }
  // Inner characters are escaped before the outer quotes go on: two quotes and one backslash gain
  // three backslashes.
  EXPECT_EQ(QuoteForCommand("/tmp/a \"b\"\\c").value(), "\"/tmp/a \\\"b\\\"\\\\c\"");
  // MI commands end at a line break, so a raw one would split the command in two. The refused set
  // also takes in tab, 0x01 and, above the printable characters, 0x7f.
  for (const char* bad : {"a\nb", "a\rb", "tab\there", "nul\x01", "del\x7f"}) {
    SCOPED_TRACE(bad);
    EXPECT_TRUE(HasControlCharacters(bad));
    EXPECT_FALSE(QuoteForCommand(bad).has_value());
  }
  // UTF-8 bytes above 0x7f are negative where char is signed, so a plain "less than 0x20" test
  // would wrongly refuse accented paths.
  EXPECT_FALSE(HasControlCharacters("\xc3\xa9t\xc3\xa9 and spaces"));
}

TEST(MiRecords, FrameWithArgumentsAndPaths) {
  Frame f;
  ParseFrame(f,
             "level=\"1\",addr=\"0x0000555555555184\",func=\"main\",args=[{name=\"argc\",value=\"1\"},"
             "{name=\"argv\",value=\"0x7fffffffe678\"}],file=\"hello.c\",fullname=\"/src/x/hello.c\","
             "line=\"14\",arch=\"i386:x86-64\"");
  EXPECT_EQ(f.level, 1);
  EXPECT_EQ(f.addr, "0x0000555555555184");
  EXPECT_EQ(f.func, "main");
  ASSERT_EQ(f.argsCount, 2);
  EXPECT_EQ(f.args[0].name, "argc");
  EXPECT_EQ(f.args[1].val, "0x7fffffffe678");
  EXPECT_EQ(f.file, "hello.c");
  EXPECT_EQ(f.absoluteFile, "/src/x/hello.c");
  EXPECT_EQ(f.line, 14);
  EXPECT_TRUE(f.from.empty());

  Frame mapped;
  // The callback gets the full path and its result replaces file, while absoluteFile keeps GDB's
  // path. Dropping the four characters of "/ws/" gives src/hello.c, not the record's own hello.c.
  ParseFrame(mapped, "file=\"hello.c\",fullname=\"/ws/src/hello.c\",line=\"3\"",
             [](std::string_view full) { return std::string(full.substr(4)); });
  EXPECT_EQ(mapped.file, "src/hello.c");
  EXPECT_EQ(mapped.absoluteFile, "/ws/src/hello.c");
}

TEST(MiRecords, LibraryFrameHasNoFile) {
  Frame f;
  ParseFrame(f, "level=\"0\",addr=\"0x00007ffff7e4a1a0\",func=\"write\",from=\"/lib/x86_64-linux-gnu/libc.so.6\"");
  EXPECT_TRUE(f.file.empty());
  EXPECT_TRUE(f.absoluteFile.empty());
  EXPECT_EQ(f.from, "/lib/x86_64-linux-gnu/libc.so.6");
  EXPECT_EQ(f.argsCount, 0);
  Frame empty;
  // An empty list counts like a missing one, and parsing has to go on to the func behind it.
  ParseFrame(empty, "args=[],func=\"f\"");
  EXPECT_EQ(empty.argsCount, 0);
  EXPECT_EQ(empty.func, "f");
}

// This frame comes from a parsed record, whose escapes are already resolved. Unescaping a second
// time would eat the backslash before the x.
TEST(MiRecords, FrameFileWithQuoteSpaceAndBackslash) {
  MiRecord r = ParseMiLine(
      "*stopped,frame={func=\"main\",file=\"/tmp/it's a \\\"dir\\\"\\\\x/m.c\","
      "fullname=\"/tmp/it's a \\\"dir\\\"\\\\x/m.c\",line=\"4\"}");
  Frame f;
  ParseFrame(f, *r.results.Find("frame"));
  EXPECT_EQ(f.absoluteFile, "/tmp/it's a \"dir\"\\x/m.c");
  EXPECT_EQ(f.file, f.absoluteFile);
}

TEST(MiRecords, BreakpointDescription) {
  GdbDataBreakpoint b = ParseBreakpoint(
      "bkpt={number=\"2\",type=\"breakpoint\",disp=\"keep\",enabled=\"y\",addr=\"0x000000000000117d\","
      "func=\"main\",file=\"hello.c\",fullname=\"/src/hello.c\",line=\"13\",thread-groups=[\"i1\"],"
      "times=\"4\",original-location=\"hello.c:13\"}");
  EXPECT_EQ(b.id, 2);
  EXPECT_EQ(b.number, "2");
  EXPECT_EQ(b.type, "breakpoint");
  EXPECT_EQ(b.disp, "keep");
  EXPECT_TRUE(b.enabled);
  EXPECT_EQ(b.addr, "0x000000000000117d");
  EXPECT_EQ(b.func, "main");
  EXPECT_EQ(b.file, "hello.c");
  EXPECT_EQ(b.fullname, "/src/hello.c");
  EXPECT_EQ(b.line, 13);
  EXPECT_EQ(b.count, 4);
  EXPECT_TRUE(b.multipleBPs.empty());
  EXPECT_FALSE(ParseBreakpoint("{number=\"3\",enabled=\"n\"}").enabled);
  EXPECT_TRUE(ParseBreakpoint("{number=\"3\",enabled=\"Y\"}").enabled);
}

TEST(MiRecords, MultipleLocationBreakpoint) {
  // In this form the locations follow bkpt as bare tuples. Their numbers, such as "1.1", are not
  // whole, so id stays 0 and the number text identifies them.
  const char* mi2 =
      "bkpt={number=\"1\",type=\"breakpoint\",disp=\"keep\",enabled=\"y\",addr=\"<MULTIPLE>\",times=\"0\"},"
      "{number=\"1.1\",enabled=\"y\",addr=\"0x114e\",func=\"twice\",file=\"m.c\",fullname=\"/s/m.c\",line=\"5\"},"
      "{number=\"1.2\",enabled=\"y\",addr=\"0x115f\",func=\"twice\",file=\"m.c\",fullname=\"/s/m.c\",line=\"5\"}";
  GdbDataBreakpoint b = ParseBreakpoint(mi2);
  EXPECT_EQ(b.id, 1);
  EXPECT_EQ(b.addr, "<MULTIPLE>");
  ASSERT_EQ(b.multipleBPs.size(), 2u);
  EXPECT_EQ(b.multipleBPs[0].id, 0);
  EXPECT_EQ(b.multipleBPs[1].id, 0);
  EXPECT_EQ(b.multipleBPs[0].number, "1.1");
  EXPECT_EQ(b.multipleBPs[1].addr, "0x115f");
  EXPECT_EQ(b.multipleBPs[1].fullname, "/s/m.c");
  // Without the rest of the reply there are no locations to take.
  EXPECT_TRUE(ParseBreakpoint(mi2, false).multipleBPs.empty());

  MiRecord mi3 = ParseMiLine(
      "^done,bkpt={number=\"1\",addr=\"<MULTIPLE>\",locations=[{number=\"1.1\",addr=\"0x1\"},"
      "{number=\"1.2\",addr=\"0x2\"}]}");
  // Here the locations sit in a list inside bkpt itself, and they must end up in the same
  // multipleBPs.
  GdbDataBreakpoint c = ParseBreakpoint(*mi3.results.Find("bkpt"), &mi3.results);
  ASSERT_EQ(c.multipleBPs.size(), 2u);
  EXPECT_EQ(c.multipleBPs[1].addr, "0x2");
}

TEST(MiRecords, CodeLocation) {
  auto loc = ParseCodeLocation("src/a b.vx:12", [](std::string_view rel) { return "/ws/" + std::string(rel); });
  ASSERT_TRUE(loc);
  EXPECT_EQ(loc->file, "src/a b.vx");
  EXPECT_EQ(loc->absoluteFile, "/ws/src/a b.vx");
  EXPECT_EQ(loc->line, 12);
  // The last colon separates the line number, so the one after the drive letter stays in the file
  // name. Without a callback absoluteFile remains empty.
  auto drive = ParseCodeLocation("C:/x/y.c:7");
  ASSERT_TRUE(drive);
  EXPECT_EQ(drive->file, "C:/x/y.c");
  EXPECT_EQ(drive->line, 7);
  EXPECT_TRUE(drive->absoluteFile.empty());
  // The part after the colon must be a number above zero; 0, nothing and letters all give no
  // location.
  for (const char* bad : {"nocolon", "a.c:0", "a.c:", "a.c:x", ""}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ParseCodeLocation(bad).has_value());
  }
}

}  // namespace
}  // namespace vide::mi
