// Find, Replace and Go To Line in the code editor: the searches over the
// edit box (case, whole words, wrapping, UTF-8), replacing (one match only
// when it is selected, all of them as one undo step), the highlights, and
// the find bar and Go To Line window as the user drives them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <functional>

#include "editor/codeeditor.h"
#include "editor/editbox.h"
#include "editor/gotoline.h"
#include "editor/searchbar.h"
#include "editor/textsearch.h"
#include "fakes.h"
#include "tests/settings_dialogs/textfit.h"

namespace vide {
namespace {

using test::FakeHost;

// Drives a real CodeEditor on a fake host, first through the search functions and then through
// keys, menu actions and dialogs. The selection ties the steps together: a search starts from it
// and leaves its match in it, and a single replace acts on it. Tests load text, set a selection in
// byte offsets, act, and then compare the selection, the bytes or the highlighted ranges. An
// answer for a dialog has to be armed with WhenModal before the command that opens it. A second
// fixture repeats a layout check at two font scales.
class SearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    editor = std::make_unique<CodeEditor>(&host);
    editor->resize(700, 400);
    editor->show();
    box = editor->editBox;
  }
  void SetText(const QByteArray& text) {
    box->SetBytes(text);
    // Emptying the undo buffer keeps a later undo from taking back the loading of the text itself.
    box->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    Select(0, 0);
  }
  void Select(long start, long end) {
    box->SendScintilla(QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(start), end);
  }
  std::pair<long, long> Selection() const {
    return {box->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART),
            box->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND)};
  }
  // Answers the next modal window when it shows.
  static void WhenModal(std::function<void(QWidget*)> answer) {
    // Polls every 10 ms, because the dialog opens some time after the caller has armed the answer
    // and gone on.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        // The timer stops before the answer runs, so events handled during the answer cannot fire
        // it a second time. It is deleted later, since this code is still running inside its
        // signal.
        timer->stop();
        timer->deleteLater();
        answer(modal);
      }
    });
    timer->start();
  }
  static void Settle() {
    // Handling one event can post others, so a single pass might leave some waiting.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }

  // Declared before the editor so that it is destroyed after it; the editor holds a pointer to the
  // host.
  FakeHost host;
  std::unique_ptr<CodeEditor> editor;
  // Borrowed from the editor, which owns it.
  EditBox* box = nullptr;
};

TEST_F(SearchTest, FindsForwardAndBackwardWithTheOptionsAndWraps) {
  // Bytes:          0         1         2         3
  //                 0123456789012345678901234567890123456789
  const QByteArray text = "Value value; values = VALUE + value_x\n";
  struct Case {
    const char* what;
    // The first option is matching case, the second whole words. With case on, the search from 0
    // skips Value and finds value at 6.
    SearchOptions options;
    bool forward;
    long selStart, selEnd;
    long matchStart, matchEnd;  // -1: not found, the selection stays
    SearchResult result;
  } cases[] = {
      {"value", {}, true, 0, 0, 0, 5, SearchResult::found},
      {"value", {}, true, 0, 5, 6, 11, SearchResult::found},
      {"value", {true, false}, true, 0, 0, 6, 11, SearchResult::found},
      {"value", {false, true}, true, 6, 11, 22, 27, SearchResult::found},  // "values" and "value_x" are no words
      {"value", {true, true}, true, 6, 11, 6, 11, SearchResult::wrapped},  // the only one: found again
      {"value", {}, true, 30, 37, 0, 5, SearchResult::wrapped},
      {"value", {}, false, 13, 19, 6, 11, SearchResult::found},
      {"value", {}, false, 0, 5, 30, 35, SearchResult::wrapped},
      {"missing", {}, true, 3, 4, -1, -1, SearchResult::notFound},
      {"", {}, true, 3, 4, -1, -1, SearchResult::notFound},
  };
  SetText(text);
  for (const Case& c : cases) {
    Select(c.selStart, c.selEnd);
    // Going forward starts at the selection's end and going backward at its start, so a selected
    // match is not found again until the search wraps. Backward from 0 to 5 there is nothing
    // before, so the last match, 30 to 35 in value_x, is the result.
    const SearchResult result = FindText(*box, c.what, c.options, c.forward);
    EXPECT_EQ(result, c.result) << c.what << " from " << c.selStart;
    const auto expected = c.matchStart < 0 ? std::pair<long, long>{c.selStart, c.selEnd}
                                           : std::pair<long, long>{c.matchStart, c.matchEnd};
    EXPECT_EQ(Selection(), expected) << c.what << " from " << c.selStart;
  }
}

TEST_F(SearchTest, SearchesUtf8TextByItsBytes) {
  SetText("caf\xc3\xa9 CAF\xc3\x89 x\n");
  EXPECT_EQ(FindText(*box, QString::fromUtf8("caf\xc3\xa9"), {true, false}, true), SearchResult::found);
  // The accented letter takes two bytes, so four characters end at offset 5.
  EXPECT_EQ(Selection(), (std::pair<long, long>{0, 5}));
  EXPECT_EQ(box->selectedText(), QString::fromUtf8("caf\xc3\xa9"));
  EXPECT_EQ(FindTextFrom(*box, "x", {}, 3), SearchResult::found);
  // The second word fills bytes 6 to 10 and a space is at 11, which puts x at 12.
  EXPECT_EQ(Selection(), (std::pair<long, long>{12, 13}));
}

TEST_F(SearchTest, ReplacesTheSelectedMatchOnlyAndAllAsOneStep) {
  SetText("one two one two one\n");
  // Nothing selected: nothing replaced.
  EXPECT_FALSE(ReplaceSelection(*box, "one", "1", {}));
  EXPECT_EQ(box->Bytes(), "one two one two one\n");
  // A selected match goes, and the next one is selected.
  Select(8, 11);
  EXPECT_TRUE(ReplaceSelection(*box, "one", "1", {}));
  EXPECT_EQ(box->Bytes(), "one two 1 two one\n");
  // The replacement is two bytes shorter, so the last "one" has moved from 16 to 14.
  EXPECT_EQ(Selection(), (std::pair<long, long>{14, 17}));

  SetText("a ab a\nA\n");
  // Matching case leaves out the A on the second line, and whole words leave out the a in ab, so
  // two remain.
  EXPECT_EQ(ReplaceAll(*box, "a", "aa", {true, true}), 2);
  EXPECT_EQ(box->Bytes(), "aa ab aa\nA\n");
  box->undo();
  // One undo brings back both replacements.
  EXPECT_EQ(box->Bytes(), "a ab a\nA\n");
  // Each replacement contains the searched letter, so the search must go on behind the inserted
  // text or it would never end.
  EXPECT_EQ(ReplaceAll(*box, "a", "aa", {}), 4);  // the replacement is not searched again
  EXPECT_EQ(box->Bytes(), "aa aab aa\naa\n");
  EXPECT_EQ(ReplaceAll(*box, "", "x", {}), 0);
  EXPECT_EQ(ReplaceAll(*box, "zzz", "x", {}), 0);
  EXPECT_EQ(box->Bytes(), "aa aab aa\naa\n");
}

TEST_F(SearchTest, HighlightsEveryMatchAndClears) {
  SetText("ab ab xab\nab\n");
  EXPECT_EQ(HighlightMatches(*box, "ab", {}), 4);
  // The pairs are start and length, not start and end. The match at 7 is inside xab and drops out
  // with whole words.
  EXPECT_EQ(HighlightedRanges(*box), (std::vector<std::pair<int, int>>{{0, 2}, {3, 2}, {7, 2}, {10, 2}}));
  EXPECT_EQ(HighlightMatches(*box, "ab", {false, true}), 3);
  EXPECT_EQ(HighlightedRanges(*box), (std::vector<std::pair<int, int>>{{0, 2}, {3, 2}, {10, 2}}));
  ClearHighlights(*box);
  EXPECT_TRUE(HighlightedRanges(*box).empty());
}

TEST_F(SearchTest, EditMenuCarriesTheCommandsWithTheirKeys) {
  struct Item {
    QAction* action;
    QKeySequence key;
  } items[] = {{editor->findItem, QKeySequence("Ctrl+F")},
               {editor->findNextItem, QKeySequence("F3")},
               {editor->findPreviousItem, QKeySequence("Shift+F3")},
               {editor->replaceItem, QKeySequence("Ctrl+H")},
               {editor->goToLineItem, QKeySequence("Ctrl+G")}};
  for (const Item& i : items) {
    ASSERT_NE(i.action, nullptr);
    EXPECT_TRUE(editor->editMenu->actions().contains(i.action)) << i.action->text().toStdString();
    EXPECT_EQ(i.action->shortcut(), i.key) << i.action->text().toStdString();
  }
}

TEST_F(SearchTest, FindBarSearchesAsTypedStepsAndClosesBackToTheText) {
  SetText("alpha beta\ngamma beta\nbeta\n");
  editor->editBox->setFocus();
  Settle();
  QTest::keyClick(box, Qt::Key_F, Qt::ControlModifier);
  ASSERT_NE(editor->searchBar, nullptr);
  SearchBar& bar = *editor->searchBar;
  EXPECT_TRUE(bar.isVisible());
  EXPECT_FALSE(bar.replacing());
  EXPECT_TRUE(bar.findBox->hasFocus());
  EXPECT_LT(box->geometry().bottom(), bar.geometry().top());  // the bar sits below the text

  QTest::keyClicks(bar.findBox, "bet");
  // Each key searches again, yet the match is still the first one, at 6. Going on from the end of
  // the previous match would have jumped to 17 at the second letter.
  EXPECT_EQ(Selection(), (std::pair<long, long>{6, 9}));
  EXPECT_EQ(HighlightedRanges(*box).size(), 3u);
  QTest::keyClick(bar.findBox, Qt::Key_Return);
  EXPECT_EQ(Selection(), (std::pair<long, long>{17, 20}));
  QTest::keyClick(bar.findBox, Qt::Key_F3);
  EXPECT_EQ(Selection(), (std::pair<long, long>{22, 25}));
  QTest::keyClick(bar.findBox, Qt::Key_Return);
  EXPECT_EQ(Selection(), (std::pair<long, long>{6, 9}));
  EXPECT_EQ(bar.statusLabel->text(), "Wrapped around");
  QTest::keyClick(bar.findBox, Qt::Key_Return, Qt::ShiftModifier);
  // Shift+Return steps backward, and from the first match it wraps to the last.
  EXPECT_EQ(Selection(), (std::pair<long, long>{22, 25}));
  QTest::keyClicks(bar.findBox, "x");
  EXPECT_EQ(bar.statusLabel->text(), "Not found");
  // The text is now "betx", and the marks of the former search must not stay behind.
  EXPECT_TRUE(HighlightedRanges(*box).empty());

  QTest::keyClick(bar.findBox, Qt::Key_Escape);
  EXPECT_FALSE(bar.isVisible());
  EXPECT_TRUE(box->hasFocus());
  EXPECT_TRUE(HighlightedRanges(*box).empty());
  // The hidden bar gives its space back to the text.
  EXPECT_EQ(box->height(), editor->height());

  // A selection within one line becomes the text to find; F3 then finds on.
  Select(0, 5);
  QTest::keyClick(box, Qt::Key_F, Qt::ControlModifier);
  EXPECT_EQ(bar.findText(), "alpha");
  QTest::keyClick(bar.findBox, Qt::Key_Escape);
  QTest::keyClick(box, Qt::Key_F3);
  EXPECT_TRUE(bar.isVisible());  // searching again shows what is searched for
  // The text holds a single alpha, so F3 wraps and selects the same place again.
  EXPECT_EQ(Selection(), (std::pair<long, long>{0, 5}));
}

TEST_F(SearchTest, TheBarKeepsTheDesktopsColoursBesideADarkScheme) {
  auto dark = std::make_shared<IDEColorScheme>();
  dark->marginColor = 0x101010;
  host.opts.colorScheme = dark;
  editor->ApplyOptions();
  editor->MenuFind();
  const QPalette& bar = editor->searchBar->palette();
  // The editor takes its window colour from the scheme's margin colour. Child widgets inherit
  // palettes in Qt, so the bar needs one of its own to keep the desktop's.
  EXPECT_EQ(editor->palette().color(QPalette::Window), QColor(0x10, 0x10, 0x10));
  EXPECT_EQ(bar.color(QPalette::Window), QApplication::palette().color(QPalette::Window));
  EXPECT_EQ(editor->searchBar->findLabel->palette().color(QPalette::WindowText),
            QApplication::palette().color(QPalette::WindowText));
  // A later change of scheme leaves it so.
  dark->marginColor = 0x202020;
  // The host's options share this scheme object, so applying them again is enough to pick up the
  // changed colour.
  editor->ApplyOptions();
  EXPECT_EQ(editor->searchBar->palette().color(QPalette::Window), QApplication::palette().color(QPalette::Window));
}

TEST_F(SearchTest, ReplaceBarReplacesOneOrAllAndTypingMarksTheNewMatches) {
  SetText("x = old + old;\nold\n");
  editor->editBox->setFocus();
  Settle();
  QTest::keyClick(box, Qt::Key_H, Qt::ControlModifier);
  SearchBar& bar = *editor->searchBar;
  EXPECT_TRUE(bar.replacing());
  QTest::keyClicks(bar.findBox, "old");
  QTest::keyClick(bar.findBox, Qt::Key_Tab);
  EXPECT_TRUE(bar.replaceBox->hasFocus());
  QTest::keyClicks(bar.replaceBox, "new");
  // Typing the search text has already selected the first "old", so Return can replace it at once
  // and select the next.
  QTest::keyClick(bar.replaceBox, Qt::Key_Return);  // the first match is selected: it goes
  EXPECT_EQ(box->Bytes(), "x = new + old;\nold\n");
  EXPECT_EQ(box->selectedText(), "old");
  EXPECT_TRUE(editor->modifiedDocument());
  EXPECT_EQ(HighlightedRanges(*box).size(), 2u);
  QTest::mouseClick(bar.replaceAllButton, Qt::LeftButton);
  EXPECT_EQ(box->Bytes(), "x = new + new;\nnew\n");
  EXPECT_EQ(bar.statusLabel->text(), "2 replaced");
  box->undo();
  // Replace All was one undo step of its own, so the earlier single replacement stays.
  EXPECT_EQ(box->Bytes(), "x = new + old;\nold\n");
  // Text typed while the bar is open gets its match marked too.
  box->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
  box->SendScintilla(QsciScintillaBase::SCI_REPLACESEL, "old");
  // Gives the editor a chance to mark matches again after the edit before they are counted.
  Settle();
  EXPECT_EQ(HighlightedRanges(*box).size(), 3u);
}

TEST_F(SearchTest, GoToLineAsksOnceTheCommandIsOverAndMovesTheCaret) {
  SetText("1\n2\n3\n4\n5\n");
  box->GoToPosition(1, 0);
  int shownValue = 0, shownMaximum = 0;
  WhenModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<GoToLineDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    shownValue = dialog->lineBox->value();
    shownMaximum = dialog->lineBox->maximum();
    dialog->lineBox->setValue(5);
    dialog->accept();
  });
  editor->goToLineItem->trigger();
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);  // not inside the command
  // Waits at most about a second for the caret to arrive, and stops as soon as it has.
  for (int i = 0; i < 200 && box->lineNumber() != 4; ++i) QTest::qWait(5);
  EXPECT_EQ(shownValue, 2);
  EXPECT_EQ(shownMaximum, 6);  // the empty line after the last break counts
  EXPECT_EQ(box->lineNumber(), 4);
  EXPECT_EQ(editor->focusWidget(), box);  // the text has the window's focus again

  bool answered = false;
  WhenModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<GoToLineDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    // A value other than the current line, so that a cancelled dialog which still moved the caret
    // would be noticed.
    dialog->lineBox->setValue(1);
    dialog->reject();
    answered = true;
  });
  editor->MenuGoToLine();
  // The caret is expected not to move, so the flag is what shows that the dialog has been
  // answered.
  for (int i = 0; i < 200 && !answered; ++i) QTest::qWait(5);
  Settle();
  EXPECT_TRUE(answered);
  EXPECT_EQ(box->lineNumber(), 4);  // cancelled: the caret stays
}

class SearchTextFits : public ::testing::TestWithParam<double> {
 protected:
  // Built with the fixture, before the test body creates a widget, so the dialog and the editor
  // are laid out with the scaled font.
  textfit::FontScale scale{GetParam()};
};

TEST_P(SearchTextFits, GoToLineAndTheFindBar) {
  GoToLineDialog dialog(12345, 1);
  dialog.show();
  auto problems = textfit::ClippedOnEveryPage(dialog);
  FakeHost host;
  CodeEditor editor(&host);
  editor.show();
  editor.MenuReplace();
  textfit::Settle();
  // An editor as wide as its find bar wants shows every text of it.
  editor.resize(editor.searchBar->sizeHint().width(), 300);
  for (const std::string& p : textfit::ClippedOnEveryPage(editor)) problems.push_back("find bar: " + p);
  // Problems from both windows go into one message, so a single run names every clipped text.
  std::string all;
  for (const std::string& p : problems) all += "\n  " + p;
  EXPECT_TRUE(problems.empty()) << all;
}

INSTANTIATE_TEST_SUITE_P(Fonts, SearchTextFits, ::testing::Values(1.0, 1.5),
                         [](const ::testing::TestParamInfo<double>& info) {
                           // Test names may hold only letters, digits and underscores, so a value
                           // such as 1.5 needs a word in its place.
                           return info.param == 1.0 ? std::string("DefaultFont") : std::string("OneAndAHalf");
                         });

}  // namespace
}  // namespace vide
