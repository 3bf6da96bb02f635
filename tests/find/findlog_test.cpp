/*
 * Checks the text side of the find feature without a dialog or files: formatting of messages and
 * result lines, the matcher, the line break counter and the extension filter. The matcher is
 * driven the same way throughout: build it from a needle, call Prepare with the text, then call
 * Find repeatedly, each time from the end of the last hit. The choice between wide and narrow scan
 * is a static setting shared by the tests, so those that switch it must set it back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "shell/find/findlog.h"
#include "shell/find/searchthread.h"
#include "shell/find/textsearch.h"

namespace vide {
namespace {

// Text from outside, such as a file name holding "%n", is inserted as it is and not scanned again
// for placeholders.
TEST(FindFormatText, OnlyPercentSAndDTakeArgumentsAndArgumentsAreNeverFormats) {
  struct Case {
    const char* format;
    std::vector<std::string> args;
    const char* expected;
  } cases[] = {
      {"Found %d match%s in \"%s\"%s", {"3", "es", "a.c", ""}, "Found 3 matches in \"a.c\""},
      {"%s and %s", {"%s%n%x", "%d"}, "%s%n%x and %d"},  // outside text stays text
      {"100%% of %s", {"x"}, "100% of x"},
      {"%n %x %5d %", {}, "%n %x %5d %"},  // anything else is copied as it is
      {"%s|%s|%s", {"only"}, "only||"},    // missing arguments give nothing
  };
  for (const auto& c : cases) {
    std::vector<std::string_view> views(c.args.begin(), c.args.end());
    std::string out;
    // The arguments are written as braced lists, whose length is fixed in the source, so each
    // count needs its own call. The default branch reads views[3]; a new case with exactly three
    // arguments would read past the end.
    switch (views.size()) {
      case 0: out = FormatText(c.format, {}); break;
      case 1: out = FormatText(c.format, {views[0]}); break;
      case 2: out = FormatText(c.format, {views[0], views[1]}); break;
      default: out = FormatText(c.format, {views[0], views[1], views[2], views[3]}); break;
    }
    EXPECT_EQ(out, c.expected) << c.format;
  }
}

TEST(FindResultLine, PaddingAfterLineAndColumnDigits) {
  // Line 1234 (6 - 4 = two blanks), column 7 (4 - 1 = three blanks).
  EXPECT_EQ(FormatResultLine("src/a.vx", 1234, 7, "x = y;"), "   src/a.vx:1234:7     > x = y;\n");
  // One digit each leaves 5 blanks for the line and 3 for the column, 8 in all before the '>'.
  EXPECT_EQ(FormatResultLine("a", 1, 1, ""), "   a:1:1        > \n");
  // Numbers wider than their 6 and 4 places are printed in full and get no padding.
  EXPECT_EQ(FormatResultLine("a", 1234567, 12345, "t"), "   a:1234567:12345> t\n");
  EXPECT_EQ(FormatResultLine("a", 3, 0, "t"), "   a:3:0        > t\n");
}

TEST(FindResultLine, LongLinesCutAt1020BytesAndNeverInsideACharacter) {
  // 1023 bytes still fit whole. From 1024 on the text is cut to 1020 bytes plus "...", which is
  // 1023 again.
  const std::string exact(1023, 'x');
  EXPECT_EQ(FormatResultLine("a", 1, 1, exact), "   a:1:1        > " + exact + "\n");
  const std::string longer(1024, 'y');
  EXPECT_EQ(FormatResultLine("a", 1, 1, longer), "   a:1:1        > " + std::string(1020, 'y') + "...\n");
  // "é" (two bytes) straddling byte 1020 is left out whole.
  const std::string utf = std::string(1019, 'z') + "\xC3\xA9" + std::string(10, 'z');
  // A cut at 1020 would fall between the two bytes of the character, so it moves back to 1019.
  EXPECT_EQ(FormatResultLine("a", 1, 1, utf), "   a:1:1        > " + std::string(1019, 'z') + "...\n");
}

TEST(FindResultLine, ControlCharactersCannotBreakTheLine) {
  // A line break in a path would split the result line in two, and it becomes '?'. In the text,
  // the carriage return and the escape byte are replaced as well, while the tab stays.
  EXPECT_EQ(FormatResultLine("we\nird", 2, 3, "a\rb\x1b[31mc\td"), "   we?ird:2:3        > a?b?[31mc\td\n");
  EXPECT_EQ(ShownPathText("x\ny"), "x?y");
}

TEST(FindTextMatcher, CaseAndWholeWord) {
  struct Case {
    const char* needle;
    bool matchCase, wholeWord;
    const char* hay;
    std::vector<std::size_t> hits;
  } cases[] = {
      {"foo", true, false, "foo Foo FOO foobar", {0, 12}},
      {"foo", false, false, "foo Foo FOO foobar", {0, 4, 8, 12}},
      {"foo", false, true, "foo Foo FOO foobar _foo foo_ (foo)", {0, 4, 8, 30}},
      {"aa", true, false, "aaaa", {0, 2}},          // occurrences do not overlap
      {"caf", true, true, "caf\xC3\xA9 caf", {6}},  // a UTF-8 letter continues the word
      {"a\nb", true, false, "a\nb", {}},             // a line break is never in a line
      {"", true, false, "abc", {}},
  };
  for (const auto& c : cases) {
    TextMatcher m(c.needle, c.matchCase, c.wholeWord);
    m.Prepare(c.hay);
    std::vector<std::size_t> hits;
    // Continuing at p + size is what rules out overlapping hits: "aa" in "aaaa" gives 0 and 2, not
    // 1. For the empty needle the first Find must return npos, because a step of 0 would never
    // end.
    for (std::size_t p = m.Find(0); p != std::string_view::npos; p = m.Find(p + m.size())) hits.push_back(p);
    EXPECT_EQ(hits, c.hits) << c.needle << " in " << c.hay;
  }
}

// The vector scan against a plain byte-by-byte reading, on haystacks long
// enough for whole vector steps and their tails, with the bytes that a
// careless case fold confuses ('@' and '`', '[' and '{', high bytes).
TEST(FindTextMatcher, TheScanFindsWhatAByteByByteReadingFinds) {
  // The two high bytes are drawn separately, so the haystacks also contain broken UTF-8 sequences.
  const std::string alphabet = "aAbB@`[{_ \n\xC3\xA9zZ";
  // The fixed seed makes every run compare the same texts, so a failure can be repeated.
  std::mt19937 rng(7);
  auto pick = [&](std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += alphabet[rng() % alphabet.size()];
    return s;
  };
  auto reference = [](const std::string& hay, const std::string& needle, bool matchCase, bool wholeWord) {
    std::vector<std::size_t> hits;
    auto eq = [&](char a, char b) { return matchCase ? a == b : FoldCase(a) == FoldCase(b); };
    // Adding on the left avoids hay.size() - needle.size(), which would wrap around to a huge
    // value when the needle is longer than the haystack.
    for (std::size_t p = 0; p + needle.size() <= hay.size();) {
      bool ok = true;
      for (std::size_t k = 0; k < needle.size() && ok; ++k) ok = eq(hay[p + k], needle[k]);
      if (ok && wholeWord) {
        ok = (p == 0 || !IsWordByte(static_cast<unsigned char>(hay[p - 1]))) &&
             (p + needle.size() == hay.size() || !IsWordByte(static_cast<unsigned char>(hay[p + needle.size()])));
      }
      if (ok) {
        hits.push_back(p);
        p += needle.size();
      } else {
        // A match rejected by the word check also advances by one byte only, since a valid hit may
        // begin inside it.
        ++p;
      }
    }
    return hits;
  };
  int compared = 0;
  // ASSERT_EQ leaves the test body on failure, possibly while the narrow scan is selected. The
  // destructor puts the setting back on that path too.
  struct Restore {
    bool wide = TextMatcher::UseWideScanForTesting(true);
    ~Restore() { TextMatcher::UseWideScanForTesting(wide); }
  } restore;
  for (int round = 0; round < 6000; ++round) {
    if (round == 3000) TextMatcher::UseWideScanForTesting(false);  // the 16-byte scan as well
    std::string needle = pick(1 + rng() % 6);
    // The matcher finds no needle with a line break, while the plain reading would, so such
    // needles cannot be compared.
    if (needle.find('\n') != std::string::npos) continue;
    const std::string hay = pick(rng() % 200);
    const bool matchCase = rng() % 2, wholeWord = rng() % 3 == 0;
    TextMatcher m(needle, matchCase, wholeWord);
    m.Prepare(hay);
    std::vector<std::size_t> hits;
    for (std::size_t p = m.Find(0); p != std::string_view::npos; p = m.Find(p + m.size())) hits.push_back(p);
    ASSERT_EQ(hits, reference(hay, needle, matchCase, wholeWord))
        << "needle \"" << needle << "\" case " << matchCase << " word " << wholeWord << " in \"" << hay << "\"";
    ++compared;
  }
  // Skipped needles lower the count; this floor ensures that enough rounds really compared
  // something.
  EXPECT_GT(compared, 4000);
  // A limit ends the search even inside a vector step.
  TextMatcher m("ab", true, false);
  const std::string hay(100, 'x');
  std::string withHit = hay;
  withHit.replace(40, 2, "ab");
  m.Prepare(withHit);
  // The hit covers bytes 40 and 41. A limit of 41 cuts off its second byte, 42 admits it, and a
  // start at 41 is already past its first byte.
  EXPECT_EQ(m.Find(0, 41), std::string_view::npos);
  EXPECT_EQ(m.Find(0, 42), 40u);
  EXPECT_EQ(m.Find(41), std::string_view::npos);
}

TEST(FindTextMatcher, LineBreaksAreCountedAcrossVectorSteps) {
  // Lines of every length, and nothing but line breaks for longer than a
  // byte lane can count before it is summed.
  std::string mixed;
  for (int i = 0; i < 300; ++i) mixed += std::string(static_cast<std::size_t>(i % 37), 'x') + "\n";
  for (const bool wide : {true, false}) {
    if (!TextMatcher::UseWideScanForTesting(wide)) continue;
    // At 16 bytes a step, 20000 line breaks take 1250 steps, far more than the 255 an unsigned
    // byte can count. Starting at offsets 0 to 39 varies the alignment.
    for (const std::string& text : {mixed, std::string(20000, '\n')})
      for (std::size_t from = 0; from < 40; ++from)
        for (std::size_t size : {std::size_t{0}, std::size_t{15}, std::size_t{16}, std::size_t{33}, std::size_t{64},
                                 std::size_t{95}, text.size() - from})
          EXPECT_EQ(CountLineBreaks(text.data() + from, size),
                    static_cast<std::size_t>(std::count(text.begin() + from, text.begin() + from + size, '\n')))
              << (wide ? "wide" : "narrow") << " from " << from << " size " << size;
  }
  TextMatcher::UseWideScanForTesting(true);
}

TEST(FindFileFilter, ExtensionsIgnoreCaseAndEmptyAdmitsAll) {
  // The whole extension is compared, so "cc" is not admitted by "c" or "cpp", and a name without
  // an extension passes only the empty list.
  const SearchFileFilter c{"C", "vx, vxh, c, cpp"};
  EXPECT_TRUE(c.Admits("a.VX"));
  EXPECT_TRUE(c.Admits("dir.x/b.cpp"));
  EXPECT_FALSE(c.Admits("b.cc"));
  EXPECT_FALSE(c.Admits("Makefile"));
  EXPECT_TRUE((SearchFileFilter{"All files", ""}).Admits("Makefile"));
  const auto filters = FindInFilesFileFilters();
  ASSERT_EQ(filters.size(), 6u);
  EXPECT_EQ(filters[1].extensions, "vx, vxh, c, cpp, cc, cxx, h, hpp, hh, hxx");
  EXPECT_EQ(filters[5].name, "All files");
}

}  // namespace
}  // namespace vide
