// The pieces the completion re-parses: edits mark the pieces they touch,
// every other piece is blanked with its lines kept.
#include <gtest/gtest.h>

#include "editor/parsechunks.h"

namespace vide {
namespace {

// "int a;\n" "int b;\n" "int c;\n": pieces at 0, 7 and 14.
ParseChunks ThreePieces() {
  ParseChunks c;
  c.Reset({0, 7, 14}, {false, false, false}, 21);
  return c;
}

TEST(ParseChunks, EditsMarkThePiecesTheyTouchAndMoveTheOthers) {
  const std::string text = "int a;\nint b;\nint c;\n";
  ParseChunks c = ThreePieces();
  EXPECT_EQ(c.Masked(text), std::string("      \n      \n      \n"));
  struct Case {
    const char* what;
    bool insert;
    int pos, length;
    std::vector<int> starts;
    std::vector<bool> dirty;
  } cases[] = {
      {"inside the middle piece", true, 9, 3, {0, 7, 17}, {false, true, false}},
      {"right at a piece's start: the piece before", true, 7, 2, {0, 9, 16}, {true, false, false}},
      {"deleted inside one piece", false, 8, 2, {0, 7, 12}, {false, true, false}},
      {"deleted across two pieces: one piece", false, 5, 4, {0, 10}, {true, false}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ParseChunks p = ThreePieces();
    if (k.insert) p.Inserted(k.pos, k.length);
    else p.Deleted(k.pos, k.length);
    std::vector<int> starts;
    std::vector<bool> dirty;
    for (const auto& ch : p.chunks()) {
      starts.push_back(ch.start);
      dirty.push_back(ch.dirty);
    }
    EXPECT_EQ(starts, k.starts);
    EXPECT_EQ(dirty, k.dirty);
    EXPECT_EQ(p.size(), 21 + (k.insert ? k.length : -k.length));
  }
}

TEST(ParseChunks, MaskedKeepsTouchedAndKeptPiecesAndEveryLine) {
  ParseChunks c;
  c.Reset({0, 10, 20}, {true, false, false}, 30);
  const std::string text = "namespace\nfun a {\n}\nfun b {\n}\n";
  c.Touch(25);
  EXPECT_EQ(c.Masked(text), "namespace\n       \n \nfun b {\n}\n");
  int start = -1;
  EXPECT_EQ(c.MaskedSpan(text, &start), text.substr(0, 10) + "       \n \nfun b {\n}\n");
  EXPECT_EQ(start, 0);
  ParseChunks only;
  only.Reset({0, 10, 20}, {false, false, false}, 30);
  EXPECT_TRUE(only.MaskedSpan(text, &start).empty());  // nothing to re-read
  only.Touch(15);
  EXPECT_EQ(only.MaskedSpan(text, &start), "fun a {\n}\n");
  EXPECT_EQ(start, 10);
  c.Touch(20);  // between two pieces: both
  EXPECT_EQ(c.Masked(text), "namespace\nfun a {\n}\nfun b {\n}\n");
  // A text that is not the pieces' any more gives nothing; a wild edit drops the pieces.
  EXPECT_TRUE(c.Masked("short").empty());
  c.Inserted(500, 1);
  EXPECT_FALSE(c.valid());
}

}  // namespace
}  // namespace vide
