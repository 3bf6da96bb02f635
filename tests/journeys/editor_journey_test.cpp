// A user edits the example program in the code editor: finds and replaces
// with the find bar, goes to a line, undoes and redoes, and sets and clears
// a breakpoint with a click in the margin.
#include <QContextMenuEvent>
#include <QDialog>
#include <QImage>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>

#include "editor/codeeditor.h"
#include "editor/editbox.h"
#include "editor/gotoline.h"
#include "editor/searchbar.h"
#include "editor/textsearch.h"

#include <Qsci/qscilexercpp.h>

#include <algorithm>
#include <set>
#include "tests/journeys/journey.h"

namespace vide {
namespace {

class EditorJourney : public Journey {
 protected:
  // The example workspace with its program open and the caret in its text.
  CodeEditor* StartOnHello() {
    CopyTree("examples");
    if (!Start({"hello.vws"})) return nullptr;
    CodeEditor* editor = Editor("hello.c");
    if (!editor) editor = Open("hello.c");
    if (editor) ClickText(editor, 1);
    return editor;
  }
  std::string Workspace() const { return ReadFile("hello.vws"); }
  // A right click in the text at the start of 1-based `line`; the window
  // system turns it into a context menu request.
  void RightClickText(CodeEditor* editor, int line) {
    QWidget* text = editor->editBox->viewport();
    const int y = static_cast<int>(editor->editBox->SendScintilla(
        QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, editor->editBox->LineStart(line - 1)));
    const QPoint at(20, y + editor->editBox->lineHeight() / 2);
    QTest::mouseClick(text, Qt::RightButton, {}, at);
    QCoreApplication::postEvent(text, new QContextMenuEvent(QContextMenuEvent::Mouse, at, text->mapToGlobal(at)));
  }
};

TEST_F(EditorJourney, CtrlFFindsAndHighlightsAndTheEditMenuCarriesFind) {
  CodeEditor* editor = StartOnHello();
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(Enabled("Edit/Find..."));
  EXPECT_EQ(Item("Edit/Find...")->shortcut(), QKeySequence("Ctrl+F"));
  EXPECT_EQ(Item("Edit/Find Next")->shortcut(), QKeySequence("F3"));
  EXPECT_EQ(Item("Edit/Replace...")->shortcut(), QKeySequence("Ctrl+H"));
  EXPECT_EQ(Item("Edit/Go To Line...")->shortcut(), QKeySequence("Ctrl+G"));

  Key(Qt::CTRL | Qt::Key_F);
  ASSERT_NE(editor->searchBar, nullptr);
  EXPECT_TRUE(editor->searchBar->isVisible());
  EXPECT_EQ(focusWidget(), editor->searchBar->findBox);
  Type("n");
  // The first "n" after the caret is selected and every "n" is marked.
  EXPECT_EQ(SelectedText(editor), "n");
  const int all = static_cast<int>(TextOf(editor).count('n', Qt::CaseInsensitive));
  EXPECT_EQ(static_cast<int>(HighlightedRanges(*editor->editBox).size()), all);
  Type("t");
  EXPECT_EQ(SelectedText(editor), "nt");  // in "int main"
  EXPECT_EQ(CaretLine(editor), 4);
  Key(Qt::Key_Return);
  EXPECT_EQ(SelectedText(editor), "nt");  // in "printf"
  EXPECT_EQ(CaretLine(editor), 6);
  Key(Qt::SHIFT | Qt::Key_F3);
  EXPECT_EQ(CaretLine(editor), 4);

  Key(Qt::Key_Escape);
  EXPECT_FALSE(editor->searchBar->isVisible());
  EXPECT_EQ(focusWidget(), editor->editBox);
  EXPECT_TRUE(HighlightedRanges(*editor->editBox).empty());
  // Find Next from the menu searches again for the same text.
  Choose("Edit/Find Next");
  EXPECT_EQ(CaretLine(editor), 6);
  EXPECT_FALSE(editor->modifiedDocument());
  ASSERT_TRUE(Exit());
}

TEST_F(EditorJourney, CtrlHReplacesAndTheReplacementIsSaved) {
  CodeEditor* editor = StartOnHello();
  ASSERT_NE(editor, nullptr);
  Key(Qt::CTRL | Qt::Key_H);
  ASSERT_NE(editor->searchBar, nullptr);
  EXPECT_TRUE(editor->searchBar->replaceBox->isVisible());
  Type("world");
  Key(Qt::Key_Tab);
  EXPECT_EQ(focusWidget(), editor->searchBar->replaceBox);
  Type("journey");
  Key(Qt::Key_Return);  // the match found is replaced
  EXPECT_TRUE(TextOf(editor).contains("Hello, journey!"));
  EXPECT_EQ(TitleOf(editor), "hello.c*");
  Key(Qt::Key_Escape);
  // Closing asks to save; Yes writes the replacement.
  Answer("Yes");
  Choose("File/Close");
  EXPECT_TRUE(WaitFor([&] { return Editor("hello.c") == nullptr; }, 10));
  EXPECT_NE(ReadFile("hello.c").find("Hello, journey!"), std::string::npos);
  EXPECT_EQ(MessagesSeen().size(), 1);
  ASSERT_TRUE(Exit());
}

TEST_F(EditorJourney, CtrlGGoesToTheLineAsked) {
  CodeEditor* editor = StartOnHello();
  ASSERT_NE(editor, nullptr);
  int offered = 0, last = 0;
  OnNextDialog([&](QDialog* dialog) {
    auto* goTo = qobject_cast<GoToLineDialog*>(dialog);
    if (!goTo) return false;
    offered = goTo->lineBox->value();
    last = goTo->lineBox->maximum();
    goTo->lineBox->setValue(7);
    goTo->accept();
    return true;
  });
  Key(Qt::CTRL | Qt::Key_G);
  ASSERT_TRUE(WaitFor([&] { return CaretLine(editor) == 7; }, 10));
  EXPECT_EQ(offered, 1);
  EXPECT_EQ(last, editor->editBox->lines());
  ASSERT_EQ(dialogs().size(), 1u);
  EXPECT_EQ(dialogs()[0].title, "Go To Line");
  EXPECT_EQ(focusWidget(), editor->editBox);
  ASSERT_TRUE(Exit());
}

TEST_F(EditorJourney, CtrlShiftZRedoesWhatCtrlZUndidAndBothMenusShowThatKey) {
  CodeEditor* editor = StartOnHello();
  ASSERT_NE(editor, nullptr);
  const QString original = TextOf(editor);
  ClickText(editor, 3);  // the empty line
  Type("int one two");
  Key(Qt::CTRL | Qt::Key_Z);
  EXPECT_TRUE(TextOf(editor).contains("\nint one \n")) << TextOf(editor).toStdString();  // a word at a time
  Key(Qt::CTRL | Qt::Key_Z);
  Key(Qt::CTRL | Qt::Key_Z);
  EXPECT_EQ(TextOf(editor), original);
  EXPECT_EQ(TitleOf(editor), "hello.c");
  Key(Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
  Key(Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
  EXPECT_TRUE(TextOf(editor).contains("\nint one \n"));
  EXPECT_EQ(Item("Edit/Redo")->shortcut(), QKeySequence("Ctrl+Shift+Z"));

  // The text's context menu shows the same key, and its Redo takes the last step.
  QKeySequence shown;
  WhenReady([] { return OpenPopup() && OpenPopup()->isVisible(); }, [&] {
    QMenu* menu = OpenPopup();
    for (QAction* a : menu->actions())
      if (a->text().remove('&') == "Redo") shown = a->shortcut();
    ClickPopupItem(menu, "Redo");
  });
  RightClickText(editor, 3);
  ASSERT_TRUE(WaitFor([&] { return !shown.isEmpty() && !OpenPopup(); }, 10));
  EXPECT_EQ(shown, QKeySequence("Ctrl+Shift+Z"));
  EXPECT_TRUE(TextOf(editor).contains("\nint one two\n")) << TextOf(editor).toStdString();
  ActivateMainWindow();
  EXPECT_EQ(TitleOf(editor), "hello.c*");
  Answer("No");  // the close asks to save
  ASSERT_TRUE(Exit());
  EXPECT_EQ(MessagesSeen().size(), 1);
  EXPECT_EQ(QString::fromStdString(ReadFile("hello.c")), original);
}

// Lines typed with the keys the user presses, the editor indenting as they go.
TEST_F(EditorJourney, TypedCodeIsIndentedByItsStatements) {
  WriteFile("indent.c", "int f(int x, int a, int z)\n{\n}\n");
  ASSERT_TRUE(Start());
  CodeEditor* editor = Open("indent.c");
  ASSERT_NE(editor, nullptr);
  ClickText(editor, 2);
  Key(Qt::Key_End);
  Type("\nif (x) return 1;\ndouble d = 2;\nif (a)\nd = 3;\nd = 4;\nif (z)\n{\nd = 5;\n}\nif (x) return 1;\n"
       "if (a) return 2;\nreturn 0;");
  const QString expected =
      "int f(int x, int a, int z)\n"
      "{\n"
      "   if (x) return 1;\n"
      "   double d = 2;\n"
      "   if (a)\n"
      "      d = 3;\n"
      "   d = 4;\n"
      "   if (z)\n"
      "   {\n"
      "      d = 5;\n"
      "   }\n"
      "   if (x) return 1;\n"
      "   if (a) return 2;\n"
      "   return 0;\n"
      "}\n";
  EXPECT_EQ(TextOf(editor).toStdString(), expected.toStdString());
  Key(QKeySequence("Ctrl+S"));
  EXPECT_EQ(ReadFile("indent.c"), expected.toStdString());
  ASSERT_TRUE(Exit());
}

// The 0-based lines the editor draws as left out by the preprocessor.
std::set<int> DimmedLines(CodeEditor* editor) {
  std::set<int> lines;
  for (const auto& [start, length] : editor->InactiveCodeRanges())
    for (int l = editor->editBox->LineOf(start); l <= editor->editBox->LineOf(start + length - 1); ++l) lines.insert(l);
  return lines;
}

TEST_F(EditorJourney, CodeThePreprocessorLeavesOutIsDimmedOnTheEditorsOwnColours) {
  const std::string text =
      "#ifdef _WIN32\nint w;\n#elif defined(__linux__)\nint l;\n#else\nint o;\n#endif\n"
      "#ifdef HAVE_X\nint h;\n#endif\nint a;\n";
  WriteFile("pp.c", text);
  ASSERT_TRUE(Start());
  CodeEditor* editor = Open("pp.c");
  ASSERT_NE(editor, nullptr);
  // The other platform's and the "else" branch; Linux's and the undecided HAVE_X's are code.
  const std::set<int> platform{1, 5};
  ASSERT_TRUE(WaitFor([&] { return DimmedLines(editor) == platform; }, 10));

  // Every style's inactive twin has the editor's font and background.
  auto* lexer = dynamic_cast<QsciLexerCPP*>(editor->lexer());
  ASSERT_NE(lexer, nullptr);
  const QColor background = editor->editBox->paper();
  for (int style = 0; style <= QsciLexerCPP::EscapeSequence; ++style) {
    EXPECT_EQ(lexer->paper(style + 64), background) << style;
    EXPECT_EQ(lexer->font(style + 64).family(), editor->font.family()) << style;
  }
  // On the screen the dimmed line has the editor's background and nothing brighter than the dimmed text.
  const QColor dim(static_cast<QRgb>(editor->editBox->SendScintilla(QsciScintillaBase::SCI_INDICGETFORE,
                                                                    CodeEditor::inactiveCodeIndicator)));
  auto distance = [&](QColor c) {
    return std::max({std::abs(c.red() - background.red()), std::abs(c.green() - background.green()),
                     std::abs(c.blue() - background.blue())});
  };
  const int dimDistance = distance(QColor(dim.blue(), dim.green(), dim.red()));  // Scintilla keeps BGR
  const QImage shot = editor->editBox->viewport()->grab().toImage();
  const int top = static_cast<int>(editor->editBox->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL,
                                                                  editor->editBox->LineStart(1)));
  const int rowHeight = editor->editBox->lineHeight();
  int worst = 0;
  for (int y = top + 1; y < top + rowHeight - 1; ++y)
    for (int x = 0; x < shot.width(); ++x) worst = std::max(worst, distance(shot.pixelColor(x, y)));
  EXPECT_LE(worst, dimDistance + 16) << "a pixel of the dimmed line stands out from the editor's background";

  // "#if 0" typed before the last line leaves it out; taken back, it is code again; twice.
  for (int round = 0; round < 2; ++round) {
    ClickText(editor, 11);
    Type("#if 0\n");
    EXPECT_TRUE(WaitFor([&] { return DimmedLines(editor) == std::set<int>{1, 5, 11}; }, 10)) << round;
    for (int undo = 0; undo < 6 && TextOf(editor).toStdString() != text; ++undo) Key(Qt::CTRL | Qt::Key_Z);
    ASSERT_EQ(TextOf(editor).toStdString(), text);
    EXPECT_TRUE(WaitFor([&] { return DimmedLines(editor) == platform; }, 10)) << round;
  }
  ASSERT_TRUE(Exit());
}

TEST_F(EditorJourney, AMarginClickSetsAndClearsABreakpointTheWorkspaceSaves) {
  CodeEditor* editor = StartOnHello();
  ASSERT_NE(editor, nullptr);
  const QRegularExpression saved(R"(breakpoints:\s*\[\s*\{[^}]*relativeFilePath:\s*"hello\.c"[^}]*line:\s*6\b)");
  EXPECT_FALSE(saved.match(QString::fromStdString(Workspace())).hasMatch());

  ClickMargin(editor, 6);
  ASSERT_TRUE(WaitFor([&] { return saved.match(QString::fromStdString(Workspace())).hasMatch(); }, 10))
      << Workspace();
  // The margin shows it.
  const FileCodeMarks marks = editor->host().GetFileCodeMarks(editor->FileName());
  ASSERT_EQ(marks.marks.size(), 1u);
  EXPECT_EQ(marks.marks[0].line, 6);
  EXPECT_TRUE(marks.marks[0].enabled);

  ClickMargin(editor, 6);
  ASSERT_TRUE(WaitFor([&] { return !saved.match(QString::fromStdString(Workspace())).hasMatch(); }, 10))
      << Workspace();
  EXPECT_TRUE(editor->host().GetFileCodeMarks(editor->FileName()).marks.empty());
  EXPECT_FALSE(editor->modifiedDocument());
  ASSERT_TRUE(Exit());
}

}  // namespace
}  // namespace vide
