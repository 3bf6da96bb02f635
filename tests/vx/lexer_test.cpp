/*
 * Checks how source text is cut into tokens and how positions in it are counted and moved. Token
 * sequences are flattened into one line of text, so a table of sources and expected strings covers
 * the token kinds. Separate tests look at the locations, at the errors reported for unfinished
 * strings, characters and comments, and at the arithmetic that keeps a position right when text
 * before it is inserted or deleted.
 */
#include "vx/core/lexer.h"

#include <gtest/gtest.h>

namespace {

using vx::Lex;
using vx::Tok;

struct LexCase {
  const char* source;
  // Kinds and texts of the tokens before End, "kind:text" joined by blanks.
  const char* tokens;
};

// Stops at the End token, so that one never appears in the expected strings. A kind without a
// label of its own shows as "?" and makes the comparison fail.
std::string Describe(const std::vector<vx::Token>& toks) {
  std::string s;
  for (const auto& t : toks) {
    if (t.kind == Tok::End) break;
    const char* k = "?";
    switch (t.kind) {
      case Tok::Identifier: k = "id"; break;
      case Tok::Integer: k = "int"; break;
      case Tok::Float: k = "float"; break;
      case Tok::Char: k = "char"; break;
      case Tok::String: k = "str"; break;
      case Tok::Punct: k = "op"; break;
      case Tok::Preprocessor: k = "pp"; break;
      case Tok::Bad: k = "bad"; break;
      default: break;
    }
    if (!s.empty()) s += ' ';
    s += k;
    s += ':';
    s += t.text;
  }
  return s;
}

// The longest operator wins, so "<<=" is one token, and comments leave none. A # opens a directive
// only as the first thing on its line; after other text it is a bad token. The directive's text
// drops the # and a trailing comment but keeps a continued line with its backslash and newline.
TEST(VxLexer, TokenTable) {
  const LexCase cases[] = {
      {"a_1 _b", "id:a_1 id:_b"},
      {"0 42 0x1F 017 0b101 10u 10UL 5ll", "int:0 int:42 int:0x1F int:017 int:0b101 int:10u int:10UL int:5ll"},
      {"1.5 .5 3. 1e10 2.5e-3 0.75f 1f", "float:1.5 float:.5 float:3. float:1e10 float:2.5e-3 float:0.75f float:1f"},
      {"a.b 1 .5", "id:a op:. id:b int:1 float:.5"},
      {"'a' '\\n' '\\'' '\\x41'", "char:'a' char:'\\n' char:'\\'' char:'\\x41'"},
      {"\"a\\\"b\" $\"tr\"", "str:\"a\\\"b\" str:$\"tr\""},
      {"a // comment\nb /* c\n d */ e", "id:a id:b id:e"},
      {"x->y ++ -- <<= >>= ... :: != == <= >= && ||",
       "id:x op:-> id:y op:++ op:-- op:<<= op:>>= op:... op::: op:!= op:== op:<= op:>= op:&& op:||"},
      {"#define A 1\nint", "pp:define A 1 id:int"},
      {"  #include <x.h> // why\nb", "pp:include <x.h> id:b"},
      {"#define LONG a \\\n  b\nc", "pp:define LONG a \\\n  b id:c"},
      {"a # b", "id:a bad:# id:b"},
      {"$ a", "bad:$ id:a"},
  };
  for (const LexCase& c : cases) EXPECT_EQ(Describe(Lex(c.source)), c.tokens) << c.source;
}

TEST(VxLexer, PositionsAreOneBasedLinesAndCharactersWithByteOffsets) {
  auto toks = Lex("ab\n  cd /* x\n */ ef");
  ASSERT_EQ(toks.size(), 4u);
  EXPECT_EQ(toks[0].loc.start, (vx::CodePosition{1, 1, 0, false}));
  EXPECT_EQ(toks[0].loc.end, (vx::CodePosition{1, 3, 2, false}));
  EXPECT_EQ(toks[1].loc.start, (vx::CodePosition{2, 3, 5, false}));
  EXPECT_EQ(toks[1].loc.end, (vx::CodePosition{2, 5, 7, false}));
  EXPECT_EQ(toks[2].loc.start, (vx::CodePosition{3, 5, 17, false}));
  EXPECT_EQ(toks[3].kind, Tok::End);
  EXPECT_EQ(toks[3].loc.start.line, 3);
}

TEST(VxLexer, UnterminatedPiecesAreReportedAndLexingGoesOn) {
  struct Case {
    const char* source;
    const char* message;
    int line, charPos;
  } cases[] = {
      {"a \"open\nb", "unterminated string", 1, 3},
      {"x\n 'c", "unterminated character constant", 2, 2},
      {"a /* never closed", "unterminated comment", 1, 3},
      {"a ` b", "stray character '`'", 1, 3},
  };
  for (const Case& c : cases) {
    std::vector<vx::LexError> errors;
    auto toks = Lex(c.source, &errors);
    // One unfinished piece must give exactly one error, placed where the piece begins and not
    // where the text ran out.
    ASSERT_EQ(errors.size(), 1u) << c.source;
    EXPECT_EQ(errors[0].message, c.message);
    EXPECT_EQ(errors[0].loc.start.line, c.line);
    EXPECT_EQ(errors[0].loc.start.charPos, c.charPos);
    EXPECT_EQ(toks.back().kind, Tok::End);
    // Each source starts with a one-letter name, so the first token must equal the first
    // character: what came before the error is kept.
    EXPECT_EQ(toks.front().text, std::string_view(c.source).substr(0, 1));
  }
}

// Inside accepts both ends of the range and InsideStrict neither. A start marked as included makes
// the test fail even for a position within the range.
TEST(VxLexer, LocationTestsAndAdjustments) {
  vx::Location loc{{2, 3, 10, false}, {2, 8, 15, false}};
  EXPECT_TRUE(loc.Inside(2, 3));
  EXPECT_TRUE(loc.Inside(2, 8));
  EXPECT_FALSE(loc.InsideStrict(2, 3));
  EXPECT_FALSE(loc.InsideStrict(2, 8));
  EXPECT_TRUE(loc.InsideStrict(2, 4));
  EXPECT_FALSE(loc.Inside(1, 50));
  vx::Location included = loc;
  included.start.included = true;
  EXPECT_FALSE(included.Inside(2, 5));

  // "xy\n" inserted at 2:1 (pos 7): a position at 2:5 moves to 3:5, 3 bytes on.
  vx::CodePosition p{2, 5, 11, false};
  p.AdjustAdd(vx::CodePosition{2, 1, 7, false}, 3, 1, 1);
  EXPECT_EQ(p, (vx::CodePosition{3, 5, 14, false}));
  // Same-line insertion of 2 bytes before it.
  vx::CodePosition q{2, 5, 11, false};
  // The column becomes 5 - 2 + 4 = 7, the distance from the insertion point added to the last
  // argument, and the offset grows by the 2 bytes.
  q.AdjustAdd(vx::CodePosition{2, 2, 8, false}, 2, 0, 4);
  EXPECT_EQ(q, (vx::CodePosition{2, 7, 13, false}));
  // Deleting 2:1..3:3 collapses a position inside and shifts one after.
  vx::CodePosition inside{2, 4, 10, false}, after{3, 6, 20, false};
  vx::CodePosition ds{2, 1, 7, false}, de{3, 3, 17, false};
  inside.AdjustDelete(ds, de);
  // The position keeps its distance from the end of the deleted range: column 6 - 3 + 1 = 4 on the
  // line where the range began, and offset 20 - 17 + 7 = 10.
  after.AdjustDelete(ds, de);
  EXPECT_EQ(inside, ds);
  EXPECT_EQ(after, (vx::CodePosition{2, 4, 10, false}));
}

}  // namespace
