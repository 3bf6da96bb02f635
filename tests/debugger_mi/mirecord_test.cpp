// The MI grammar: record kinds, tokens, values, c-string escapes, the
// prompt, and lines that break the grammar.
#include "debugger/engine/mi/mirecord.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace vide::mi {
namespace {

// Pins the MI line parser from both sides: exact records for well-formed lines, and a malformed
// flag without a crash for broken ones. A KindCase row pairs a line with the fields expected in
// its MiRecord, where token 0 goes with hasToken false and cls is empty for kinds that have no
// class. The tests parse literal or recorded lines and walk the nested values with Find, Get and
// GetInt. The last ones cover the value helpers and MiLineSplitter, which turns arbitrary chunks
// of a stream into lines. Each test builds its own records, so their order does not matter.
struct KindCase {
  const char* line;
  MiRecordType type;
  bool hasToken;
  unsigned long long token;
  const char* cls;
  bool malformed;
};

TEST(MiRecord, KindsTokensAndClasses) {
  // Unknown and malformed are separate outcomes. Once the leading character has set the kind, a
  // break in the rest sets the flag; a line that is no record at all is unknown and not malformed.
  // Digits count as a token only before a record character: "12345" has hasToken false, so a
  // number printed by the program is not taken for a reply.
  const KindCase cases[] = {
      {"^done", MiRecordType::result, false, 0, "done", false},
      {"12^done,value=\"42\"", MiRecordType::result, true, 12, "done", false},
      {"7^error,msg=\"No symbol \\\"x\\\" in current context.\"", MiRecordType::result, true, 7, "error", false},
      {"3^running", MiRecordType::result, true, 3, "running", false},
      {"^exit", MiRecordType::result, false, 0, "exit", false},
      {"*stopped,reason=\"exited-normally\"", MiRecordType::exec, false, 0, "stopped", false},
      {"*running,thread-id=\"all\"", MiRecordType::exec, false, 0, "running", false},
      {"+download,section=\".text\"", MiRecordType::status, false, 0, "download", false},
      {"=thread-group-added,id=\"i1\"", MiRecordType::notify, false, 0, "thread-group-added", false},
      {"~\"Reading symbols\\n\"", MiRecordType::console, false, 0, "", false},
      {"@\"target says\"", MiRecordType::target, false, 0, "", false},
      {"&\"info target\\n\"", MiRecordType::log, false, 0, "", false},
      {"(gdb) ", MiRecordType::prompt, false, 0, "", false},
      {"(gdb)", MiRecordType::prompt, false, 0, "", false},
      {"(GDB) \r", MiRecordType::prompt, false, 0, "", false},
      {"(gdb) x", MiRecordType::unknown, false, 0, "", false},
      {"argc=1 total=49 env=0", MiRecordType::unknown, false, 0, "", false},
      {"", MiRecordType::unknown, false, 0, "", false},
      {"12345", MiRecordType::unknown, false, 0, "", false},
      // Broken lines keep their kind and are marked.
      {"^done,value=\"unterminated", MiRecordType::result, false, 0, "done", true},
      {"^done,bkpt={number=\"1\"", MiRecordType::result, false, 0, "done", true},
      {"^done,=\"x\"", MiRecordType::result, false, 0, "done", true},
      {"^done,a=\"1\"junk", MiRecordType::result, false, 0, "done", true},
      {"^", MiRecordType::result, false, 0, "", true},
      {"~unquoted", MiRecordType::console, false, 0, "", true},
      {"~\"text\"tail", MiRecordType::console, false, 0, "", true},
      {"*stopped,frame={a=[{b=\"1\"}", MiRecordType::exec, false, 0, "stopped", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    MiRecord r = ParseMiLine(c.line);
    EXPECT_EQ(r.type, c.type);
    EXPECT_EQ(r.hasToken, c.hasToken);
    EXPECT_EQ(r.token, c.token);
    EXPECT_EQ(r.cls, c.cls);
    EXPECT_EQ(r.malformed, c.malformed);
  }
}

// The carriage return has to go before the values are read, or it would be trailing text after the
// closing quote, like the "junk" row above. The token stays part of line.
TEST(MiRecord, LineKeepsGdbTextWithoutCarriageReturn) {
  MiRecord r = ParseMiLine("5^done,value=\"1\"\r");
  EXPECT_EQ(r.line, "5^done,value=\"1\"");
  EXPECT_EQ(r.results.Get("value"), "1");
}

TEST(MiRecord, ResultsTuplesAndLists) {
  MiRecord r = ParseMiLine(
      "*stopped,reason=\"breakpoint-hit\",disp=\"keep\",bkptno=\"1\",frame={addr=\"0x1\",func=\"main\","
      "args=[{name=\"argc\",value=\"1\"},{name=\"argv\",value=\"0x7ff\"}],file=\"a.c\",line=\"13\"},"
      "thread-id=\"1\",stopped-threads=\"all\",empty={},none=[]");
  ASSERT_FALSE(r.malformed);
  EXPECT_EQ(r.results.Get("reason"), "breakpoint-hit");
  EXPECT_EQ(r.results.GetInt("bkptno"), 1);
  const MiValue* frame = r.results.Find("frame");
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->isTuple());
  EXPECT_EQ(frame->Get("func"), "main");
  EXPECT_EQ(frame->GetInt("line"), 13);
  const MiValue* args = frame->Find("args");
  ASSERT_NE(args, nullptr);
  ASSERT_TRUE(args->isList());
  ASSERT_EQ(args->size(), 2u);
  // Lists and tuples share the results vector; a plain value in a list is an entry with an empty
  // name.
  EXPECT_TRUE(args->results[0].name.empty());
  EXPECT_EQ(args->results[1].value.Get("value"), "0x7ff");
  // {} and [] both have no entries but keep their kinds apart.
  EXPECT_TRUE(r.results.Find("empty")->isTuple());
  EXPECT_EQ(r.results.Find("empty")->size(), 0u);
  EXPECT_TRUE(r.results.Find("none")->isList());
  EXPECT_EQ(r.results.Get("missing"), "");
  // GetInt returns the caller's default both for a missing name and for text that is not a number,
  // so -1 here tells "absent" from a real 0.
  EXPECT_EQ(r.results.GetInt("missing", -1), -1);
  EXPECT_EQ(r.results.GetInt("reason", -1), -1);  // not a number
}

TEST(MiRecord, ListsOfResultsDuplicateNamesAndBareTuples) {
  MiRecord stack = ParseMiLine(
      "^done,stack=[frame={level=\"0\",func=\"square\"},frame={level=\"1\",func=\"main\"}]");
  const MiValue* s = stack.results.Find("stack");
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->size(), 2u);
  EXPECT_EQ(s->results[0].name, "frame");
  EXPECT_EQ(s->results[1].value.Get("func"), "main");

  // A lookup by name cannot return both thread-id entries. Walking results reaches each one, in
  // the order of the line: 3, then 1.
  MiRecord ids = ParseMiLine("^done,thread-ids={thread-id=\"3\",thread-id=\"1\"},number-of-threads=\"2\"");
  const MiValue* t = ids.results.Find("thread-ids");
  ASSERT_EQ(t->size(), 2u);
  EXPECT_EQ(t->results[0].value.text, "3");
  EXPECT_EQ(t->results[1].value.text, "1");

  // mi2's several-location breakpoint: bare tuples after "bkpt".
  MiRecord multi = ParseMiLine(
      "^done,bkpt={number=\"1\",addr=\"<MULTIPLE>\"},{number=\"1.1\",line=\"5\"},{number=\"1.2\",line=\"5\"}");
  ASSERT_FALSE(multi.malformed);
  // The bkpt entry and two nameless tuples make three entries at the top level, so the later two
  // are reached by index.
  ASSERT_EQ(multi.results.size(), 3u);
  EXPECT_TRUE(multi.results.results[1].name.empty());
  EXPECT_EQ(multi.results.results[2].value.Get("number"), "1.2");

  MiRecord strings = ParseMiLine("^done,groups=[\"i1\",\"i2\"]");
  const MiValue* g = strings.results.Find("groups");
  ASSERT_EQ(g->size(), 2u);
  EXPECT_EQ(g->results[1].value.text, "i2");
}

TEST(MiRecord, CStringEscapes) {
  // text is a std::string because one expected value holds a NUL byte, which would cut a const
  // char* short.
  struct Case {
    const char* inside;
    std::string text;
  };
  // Octal escapes yield bytes, not characters: \303\251 becomes the two UTF-8 bytes of one
  // accented letter. An unknown escape loses its backslash, while a lone backslash at the end
  // stays. The NUL row passes length 5 for n, u, l, NUL and x.
  const Case cases[] = {
      {"plain", "plain"},
      {"a\\nb", "a\nb"},
      {"tab\\there", "tab\there"},
      {"q\\\"uote\\\"", "q\"uote\""},
      {"back\\\\slash", "back\\slash"},
      {"\\r\\a\\b\\f\\v\\e", "\r\a\b\f\v\x1b"},
      {"oct\\033[0m", "oct\x1b[0m"},
      {"\\303\\251t\\303\\251", "\xc3\xa9t\xc3\xa9"},
      {"nul\\000x", std::string("nul\0x", 5)},
      {"unknown\\qx", "unknownqx"},
      {"trailing\\", "trailing\\"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.inside);
    EXPECT_EQ(UnescapeMiString(c.inside), c.text);
    MiRecord r = ParseMiLine(std::string("~\"") + c.inside + "\"");
    // Between quotes the final backslash escapes the closing quote and leaves the string open, so
    // that row holds for the direct call alone.
    if (std::string(c.inside) != "trailing\\") {
      EXPECT_FALSE(r.malformed);
      EXPECT_EQ(r.text, c.text);
    }
  }
  // Two layers of escaping: a C string that itself contains \" is escaped again for MI. Three
  // backslashes and a quote must come out as one backslash and a quote. Finding next shows that
  // the value ended at the right quote.
  MiRecord v = ParseMiLine("^done,value=\"0x4006 \\\"a\\\\\\\"b\\\"\",next=\"1\"");
  EXPECT_EQ(v.results.Get("value"), "0x4006 \"a\\\"b\"");
  EXPECT_EQ(v.results.Get("next"), "1");
}

// The line stops inside args, yet the frame tuple keeps the func read before the break. Users of a
// record must therefore expect partial values when malformed is set.
TEST(MiRecord, MalformedLinesKeepWhatParsed) {
  MiRecord r = ParseMiLine("*stopped,reason=\"signal-received\",frame={func=\"f\",args=[{name=");
  EXPECT_TRUE(r.malformed);
  EXPECT_EQ(r.results.Get("reason"), "signal-received");
  ASSERT_NE(r.results.Find("frame"), nullptr);
  EXPECT_EQ(r.results.Find("frame")->Get("func"), "f");
}

TEST(MiRecord, HostileInputDoesNotCrash) {
  // The brackets balance, and the line is still expected to be malformed: nesting has a limit.
  // Recursion without one could exhaust the stack here.
  std::string deep = "^done,a=" + std::string(100000, '[') + std::string(100000, ']');
  EXPECT_TRUE(ParseMiLine(deep).malformed);
  std::string deepTuples = "^done,a=";
  for (int i = 0; i < 50000; ++i) deepTuples += "{b=";
  EXPECT_TRUE(ParseMiLine(deepTuples).malformed);
  // These rows check survival and nothing about the result. The last one has more digits than a
  // 64-bit token can hold.
  const char* odd[] = {"^done,,,", "^done,a", "^done,a=", "^done,a=\"", "^done,a=\"\\", "=,", "*,=",
                       "^done,a={,}", "^done,a=[,]", "^done,a=[\"x\",]", "~\"", "&", "(", "99999999999999999999999^done"};
  for (const char* line : odd) {
    SCOPED_TRACE(line);
    MiRecord r = ParseMiLine(line);
    (void)r;
  }
  // Every prefix of a real record parses without a fault.
  std::string full =
      "12^done,bkpt={number=\"1\",type=\"breakpoint\",file=\"a \\\"b\\\".c\",thread-groups=[\"i1\"],times=\"0\"}";
  // The loop includes n equal to the full size, so it covers the empty line and the whole one. A
  // cut view has no terminator at its end, so the parser must go by its length.
  for (std::size_t n = 0; n <= full.size(); ++n) ParseMiLine(std::string_view(full).substr(0, n));
}

// Recorded GDB lines with random bytes changed, cut or doubled: parsing
// never faults (the sanitizer build checks the memory accesses).
TEST(MiRecord, MangledRecordedLinesDoNotCrash) {
  std::ifstream in(std::string(VARDO_TEST_FIXTURES) + "/gdb/session-hello.mi");
  ASSERT_TRUE(in);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_FALSE(lines.empty());
  // The fixed seed mangles the same lines in each run, so a failure can be repeated. The shift
  // drops the low bits, which have short periods in a generator of this kind.
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  // Mostly characters of the grammar, so an edit is likely to break the structure and not just a
  // value. The index below leaves out the terminating NUL.
  const char alphabet[] = "\"\\{}[],=^*~&(gdb) \n\r0123456789abc";
  // One record serves all rounds, so the parser is also run on a record still filled from the line
  // before.
  MiRecord r;
  for (int round = 0; round < 20000; ++round) {
    std::string line = lines[next() % lines.size()];
    int edits = 1 + static_cast<int>(next() % 4);
    // A cut at position 0 empties the line; without the check the next edit would take a remainder
    // by zero.
    for (int e = 0; e < edits && !line.empty(); ++e) {
      std::size_t at = next() % line.size();
      switch (next() % 3) {
        case 0: line[at] = alphabet[next() % (sizeof alphabet - 1)]; break;
        case 1: line.resize(at); break;
        // Repeats up to 15 characters in place; substr stops at the end of the line by itself.
        default: line.insert(at, line.substr(at, next() % 16)); break;
      }
    }
    ParseMiLine(line, r);
  }
  SUCCEED();
}

TEST(MiRecord, ParseValueAndResultsHelpers) {
  MiValue v;
  EXPECT_TRUE(ParseMiValue("{a=\"1\",b=[\"2\"]}", v));
  EXPECT_EQ(v.Get("a"), "1");
  EXPECT_FALSE(ParseMiValue("nope", v));
  MiValue t;
  EXPECT_TRUE(ParseMiResults("level=\"0\",func=\"main\"", t));
  EXPECT_EQ(t.GetInt("level", -1), 0);
  // Empty text is a valid result list and must clear what t held from the call before. A comma at
  // the end promises another result, so it fails.
  EXPECT_TRUE(ParseMiResults("", t));
  EXPECT_EQ(t.size(), 0u);
  EXPECT_FALSE(ParseMiResults("a=\"1\",", t));
}

// Feed may get the stream cut at any point. It calls back once for each finished line and holds
// the rest in carry(). Neither of the first two chunks has a newline, so nothing is handed over;
// the third starts with the newline that completes the first line.
TEST(MiLineSplitter, CarriesPartialLinesAndDropsCarriageReturns) {
  MiLineSplitter s;
  std::vector<std::string> lines;
  auto collect = [&](std::string_view l) { lines.emplace_back(l); };
  s.Feed("^done,va", collect);
  EXPECT_TRUE(lines.empty());
  s.Feed("lue=\"1\"\r", collect);
  EXPECT_TRUE(lines.empty());
  s.Feed("\n\n(gdb) \r\n~\"a\"\nrest", collect);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "^done,value=\"1\"");
  // The second newline in a row yields an empty line, which is passed on and not swallowed.
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], "(gdb) ");
  EXPECT_EQ(lines[3], "~\"a\"");
  EXPECT_EQ(s.carry(), "rest");
  // A '\r' at the end of one read and its '\n' at the start of the next.
  lines.clear();
  // A new splitter is needed because s still carries "rest", which would end up in front of "abc".
  MiLineSplitter t;
  t.Feed("abc\r", collect);
  t.Feed("\n", collect);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "abc");
}

}  // namespace
}  // namespace vide::mi
