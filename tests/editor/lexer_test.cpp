// Vx colouring: the styles the lexer gives each kind of token, comments
// that span lines, and which lexer a file gets.
#include <gtest/gtest.h>

#include <Qsci/qscilexercpp.h>

#include <QFile>

#include "editor/editbox.h"
#include "editor/vxlexer.h"

namespace vide {
namespace {

// Looks the token up in the given bytes and uses the offset as the editor's position, so text must
// equal what the box holds. The search is for plain bytes, not whole words, and only the style of
// the token's first byte is returned. Occurrences count from 0: "int" with occurrence 2 in "int
// a;\nint b;\nint c;\n" is found at 14.
int StyleAt(EditBox& box, const QByteArray& text, const char* token, int occurrence = 0) {
  int at = -1;
  for (int i = 0; i <= occurrence; ++i) at = text.indexOf(token, at + 1);
  EXPECT_GE(at, 0) << token;
  return static_cast<int>(box.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, static_cast<unsigned long>(at)));
}

// An end of -1 means the end of the document. Scintilla otherwise styles text as it is needed for
// display, and these boxes are never shown, so the styles must be asked for before they are read.
void Colourise(EditBox& box) { box.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, -1L); }

TEST(VxLexer, TokenStyles) {
  EditBox box;
  auto* lexer = new VxLexer(&box);
  box.setLexer(lexer);
  const QByteArray text =
      "import \"vardo\"\n"
      "#define MAX 10\n"
      "class Form1 : Window   // the main window\n"
      "{\n"
      "   caption = $\"Hello\";\n"
      "   uint32 count = 0x1F + 2.5e-3;\n"
      "   char c = 'x';\n"
      "   /* spans\n"
      "      lines */ bool done;\n"
      "}\n";
  box.SetBytes(text);
  Colourise(box);
  EXPECT_EQ(StyleAt(box, text, "import"), VxLexer::Keyword);
  EXPECT_EQ(StyleAt(box, text, "\"vardo\""), VxLexer::String);
  EXPECT_EQ(StyleAt(box, text, "#define"), VxLexer::Preprocessor);
  EXPECT_EQ(StyleAt(box, text, "MAX"), VxLexer::Preprocessor);
  EXPECT_EQ(StyleAt(box, text, "class"), VxLexer::Keyword);
  EXPECT_EQ(StyleAt(box, text, "Form1"), VxLexer::Identifier);
  EXPECT_EQ(StyleAt(box, text, "// the"), VxLexer::LineComment);
  // The token begins at the "$", so this checks that the prefix is coloured with the string.
  EXPECT_EQ(StyleAt(box, text, "$\"Hello\""), VxLexer::String);
  EXPECT_EQ(StyleAt(box, text, "uint32"), VxLexer::TypeKeyword);
  EXPECT_EQ(StyleAt(box, text, "0x1F"), VxLexer::Number);
  EXPECT_EQ(StyleAt(box, text, "2.5e-3"), VxLexer::Number);
  // Starts in the middle of 2.5e-3: the exponent and its sign belong to the number and are not
  // split off as an identifier and an operator.
  EXPECT_EQ(StyleAt(box, text, "e-3") , VxLexer::Number);
  EXPECT_EQ(StyleAt(box, text, "'x'"), VxLexer::Character);
  // The second line of the comment, which is only styled right if the comment state is carried
  // over the line break.
  EXPECT_EQ(StyleAt(box, text, "lines */"), VxLexer::Comment);
  EXPECT_EQ(StyleAt(box, text, "bool"), VxLexer::TypeKeyword);
  EXPECT_EQ(StyleAt(box, text, "+"), VxLexer::Operator);
}

TEST(VxLexer, OpeningACommentRestylesTheLinesBelow) {
  EditBox box;
  box.setLexer(new VxLexer(&box));
  const QByteArray text = "int a;\nint b;\nint c;\n";
  box.SetBytes(text);
  Colourise(box);
  EXPECT_EQ(StyleAt(box, text, "int", 2), VxLexer::TypeKeyword);
  // The comment is never closed, so it must swallow all three lines, including the last, which was
  // not edited itself.
  box.SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, 0UL, "/*");
  Colourise(box);
  // The insertion moved everything by two bytes, putting the third "int" at 16 instead of 14, so
  // the lookup needs the new bytes.
  const QByteArray now = box.Bytes();
  EXPECT_EQ(StyleAt(box, now, "int", 2), VxLexer::Comment);
  // Takes out the two bytes from position 0, after which the offsets in the first text are right
  // again.
  box.SendScintilla(QsciScintillaBase::SCI_DELETERANGE, 0UL, 2L);
  Colourise(box);
  EXPECT_EQ(StyleAt(box, text, "int", 2), VxLexer::TypeKeyword);
}

TEST(VxLexer, SampleForm) {
  QFile file(VARDO_TEST_FIXTURES "/editor/form.vx");
  // With no text not one token below could be found, so a missing fixture ends the test here.
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray text = file.readAll();
  EditBox box;
  box.setLexer(new VxLexer(&box));
  box.SetBytes(text);
  Colourise(box);
  struct Case {
    const char* token;
    // Counts from 0, so "Form1" with 1 is its second appearance in the fixture.
    int occurrence;
    int style;
  } cases[] = {
      {"import", 0, VxLexer::Keyword},         {"\"vardo\"", 0, VxLexer::String},
      {"#define", 0, VxLexer::Preprocessor},   {"// The", 0, VxLexer::LineComment},
      {"class", 0, VxLexer::Keyword},          {"$\"Sample", 0, VxLexer::String},
      {"true", 0, VxLexer::Keyword},           {"Button", 0, VxLexer::Identifier},
      {"this", 0, VxLexer::Keyword},           {"bool", 0, VxLexer::TypeKeyword},
      {"return", 0, VxLexer::Keyword},         {"kept across", 0, VxLexer::Comment},
      {"uint64", 0, VxLexer::TypeKeyword},     {"0.75f", 0, VxLexer::Number},
      {"'v'", 0, VxLexer::Character},          {"Form1", 1, VxLexer::Identifier},
      {"{", 0, VxLexer::Brace},            {"(", 0, VxLexer::Brace},
  };
  for (const Case& c : cases) EXPECT_EQ(StyleAt(box, text, c.token, c.occurrence), c.style) << c.token;
}

TEST(VxLexer, KeywordSets) {
  for (const char* word : {"class", "import", "property", "return", "renew", "delete", "this", "virtual"})
    EXPECT_TRUE(VxLexer::IsKeyword(word)) << word;
  for (const char* word : {"int", "uint64", "bool", "byte", "__int64", "unsigned"})
    EXPECT_TRUE(VxLexer::IsTypeKeyword(word)) << word;
  // Neither set may claim names that come from the runtime or the empty word, and "Class" shows
  // that case matters.
  for (const char* word : {"Window", "caption", "", "Class"}) {
    EXPECT_FALSE(VxLexer::IsKeyword(word)) << word;
    EXPECT_FALSE(VxLexer::IsTypeKeyword(word)) << word;
  }
}

}  // namespace
}  // namespace vide
