// The streamed replacement against a plain whole-text one: the same new
// text, the same reported lines, whatever the pieces the text comes in.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "shell/find/findlog.h"
#include "shell/find/replacestream.h"

namespace vide {
namespace {

// What one way of replacing produced. Both ways fill the same three fields, so that a test can
// compare them one by one.
struct Outcome {
  std::string text;
  std::vector<std::string> reports;  // the log's result lines
  std::vector<std::size_t> offsets;  // where the replaced texts began in the old text
};

bool SameText(char a, char b, bool matchCase) { return matchCase ? a == b : FoldCase(a) == FoldCase(b); }

// The plain version: the first pass builds the new text, the second works out line, column and
// shown text of each replacement from the start of the finished text. That is slow, but keeps no
// state that could go wrong between pieces.
Outcome Reference(const std::string& old, const std::string& needle, bool matchCase, bool wholeWord,
                  const std::string& with) {
  Outcome o;
  std::vector<std::size_t> starts;  // in the new text
  for (std::size_t p = 0; p < old.size();) {
    // The length test comes first and keeps the loop below from reading past the end of the old
    // text.
    bool hit = p + needle.size() <= old.size();
    for (std::size_t k = 0; k < needle.size() && hit; ++k) hit = SameText(old[p + k], needle[k], matchCase);
    // The neighbours are taken from the old text, not from what was already replaced. The start
    // and the end of the text count as word limits.
    if (hit && wholeWord)
      hit = (p == 0 || !IsWordByte(static_cast<unsigned char>(old[p - 1]))) &&
            (p + needle.size() == old.size() || !IsWordByte(static_cast<unsigned char>(old[p + needle.size()])));
    if (!hit) {
      o.text += old[p++];
      continue;
    }
    o.offsets.push_back(p);
    starts.push_back(o.text.size());
    o.text += with;
    // Goes on behind the match, so matches never overlap: "aa" is found once in "aaa".
    p += needle.size();
  }
  for (std::size_t s : starts) {
    long long line = 1;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < s; ++i) {
      if (o.text[i] == '\n') {
        ++line;
        lineStart = i + 1;
      }
    }
    long long column = 1;
    // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted, so the two bytes
    // C3 A9 move the column by 1.
    for (std::size_t i = lineStart; i < s; ++i) column += (static_cast<unsigned char>(o.text[i]) & 0xC0) != 0x80;
    std::size_t lineEnd = o.text.find('\n', s);
    if (lineEnd == std::string::npos) lineEnd = o.text.size();
    // Leaves the \r of a Windows line end out of the shown text; the comparison with lineStart
    // protects an empty line.
    if (lineEnd > lineStart && o.text[lineEnd - 1] == '\r') --lineEnd;
    o.reports.push_back(FormatResultLine("f", line, column, std::string_view(o.text).substr(lineStart, lineEnd - lineStart)));
  }
  return o;
}

// Feeds the old text in chunks of feed bytes, while piece is the size handed to the stream itself.
// feed must be at least 1, or the loop would not move on.
Outcome Streamed(const std::string& old, const std::string& needle, bool matchCase, bool wholeWord,
                 const std::string& with, std::size_t piece, std::size_t feed) {
  Outcome o;
  ReplaceStream stream(
      TextMatcher(needle, matchCase, wholeWord), with,
      [&o](std::string_view data) {
        o.text += data;
        return true;
      },
      [&o](long long line, long long column, std::string_view text) {
        o.reports.push_back(FormatResultLine("f", line, column, text));
      },
      [&o](std::size_t offset) { o.offsets.push_back(offset); }, piece);
  for (std::size_t i = 0; i < old.size(); i += feed) EXPECT_TRUE(stream.Feed(std::string_view(old).substr(i, feed)));
  EXPECT_TRUE(stream.Finish());
  EXPECT_EQ(stream.replacements(), static_cast<int>(o.offsets.size()));
  return o;
}

TEST(ReplaceStream, PiecesOfAnySizeGiveWhatTheWholeTextGives) {
  // The seed is fixed, so a failing round comes up again in the next run.
  std::mt19937 rng(11);
  // Few different bytes make hits frequent. The two bytes of the accented letter are drawn
  // separately, so broken UTF-8 occurs as well.
  const std::string alphabet = "abAB_ \r\n\xC3\xA9";
  auto pick = [&](std::size_t n, const std::string& from) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += from[rng() % from.size()];
    return s;
  };
  for (int round = 0; round < 400; ++round) {
    std::string old = pick(rng() % 400, alphabet);
    if (round % 10 == 0) old.insert(old.size() / 2, std::string(1500 + rng() % 300, 'a'));  // a line past what is shown
    const std::string needle = pick(1 + rng() % 3, "abAB_");
    const std::string with = pick(rng() % 4, "ab\nX\xC3\xA9");
    const bool matchCase = rng() % 2, wholeWord = rng() % 3 == 0;
    const Outcome want = Reference(old, needle, matchCase, wholeWord, with);
    // From one byte, where any longer needle is split, up to a size that holds the longest text
    // made here in one piece.
    for (std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{5}, std::size_t{64}, std::size_t{1} << 20}) {
      const Outcome got = Streamed(old, needle, matchCase, wholeWord, with, piece, 1 + rng() % 50);
      ASSERT_EQ(got.text, want.text) << "needle " << needle << " piece " << piece << " in " << old;
      ASSERT_EQ(got.offsets, want.offsets) << "needle " << needle << " piece " << piece;
      ASSERT_EQ(got.reports, want.reports) << "needle " << needle << " piece " << piece << " in " << old;
    }
  }
}

TEST(ReplaceStream, AFailedWriteStopsTheStream) {
  int writes = 0;
  ReplaceStream stream(
      TextMatcher("x", true, false), "y",
      [&writes](std::string_view) {
        ++writes;
        return false;
      },
      {});
  // The result is not checked, as the failure may show here or only in Finish; what counts is that
  // it is kept from then on.
  stream.Feed("x x x");
  EXPECT_FALSE(stream.Finish());
  EXPECT_FALSE(stream.Feed("more"));
  // After the first refused write the writer must not be called again, neither by Finish nor by a
  // later Feed.
  EXPECT_EQ(writes, 1);
}

}  // namespace
}  // namespace vide
