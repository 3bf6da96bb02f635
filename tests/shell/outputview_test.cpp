/*
 * Drives the output panel with key and mouse events and checks which log is active, what the logs
 * hold, where the keyboard goes and what is handed to the handlers. One fixture shows the panel as
 * a window of its own and records the handler calls as strings; the other sets it beside a line
 * edit, so that focus can move between the panel and a document. Text typed for a running program
 * leaves through the programInput callback and is collected in sent. In the second fixture the
 * window must be active before focus can be checked.
 */
#include "shell/outputview.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTextBlock>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "shell/logbox.h"

namespace vide {
namespace {

// Writes one string per recorded call in the order received, so comparing the whole vector also
// catches extra, missing or reordered calls.
struct RecordingHandlers : OutputViewHandlers {
  std::vector<std::string> calls;
  void OnGotoError(const std::string& line, bool noParsing) override {
    calls.push_back("GotoError:" + line + (noParsing ? ":noParsing" : ""));
  }
  void OnCodeLocationParseAndGoTo(const std::string& line) override { calls.push_back("GoTo:" + line); }
  void OnOutputEscape() override { calls.push_back("Escape"); }
  void OnOutputVisibilityChanged() override {}
};

struct OutputViewTest : ::testing::Test {
  OutputView view;
  RecordingHandlers handlers;
  void SetUp() override {
    view.SetHandlers(&handlers);
    view.resize(600, 240);
    view.Show();
  }
};

TEST_F(OutputViewTest, StartsOnTheBuildTab) {
  // A new panel is needed because SetUp has already shown view.
  OutputView fresh;
  EXPECT_FALSE(fresh.isVisible());
  EXPECT_EQ(fresh.ActiveTab(), OutputViewTab::build);
  EXPECT_EQ(fresh.activeBox(), fresh.buildBox());
  EXPECT_TRUE(fresh.TabButton(OutputViewTab::build)->isChecked());
  EXPECT_TRUE(fresh.TabButton(OutputViewTab::build)->font().bold());
  EXPECT_EQ(fresh.windowTitle(), "Output");
}

TEST_F(OutputViewTest, TabAndShiftTabCycleTheTabs) {
  struct Case {
    OutputViewTab from;
    Qt::KeyboardModifiers modifiers;
    OutputViewTab to;
  } cases[] = {
      {OutputViewTab::build, Qt::NoModifier, OutputViewTab::debug},
      {OutputViewTab::debug, Qt::NoModifier, OutputViewTab::find},
      {OutputViewTab::find, Qt::NoModifier, OutputViewTab::build},
      {OutputViewTab::build, Qt::ShiftModifier, OutputViewTab::find},
      {OutputViewTab::find, Qt::ShiftModifier, OutputViewTab::debug},
      {OutputViewTab::debug, Qt::ShiftModifier, OutputViewTab::build},
  };
  for (const Case& c : cases) {
    view.SelectTab(c.from);
    // Qt reports Shift+Tab as Key_Backtab with the Shift modifier still set, so the key code has
    // to change along with the modifier.
    const int key = c.modifiers & Qt::ShiftModifier ? Qt::Key_Backtab : Qt::Key_Tab;
    QKeyEvent press(QEvent::KeyPress, key, c.modifiers);
    // sendEvent delivers before it returns, so the active tab can be read at once.
    QApplication::sendEvent(view.activeBox(), &press);
    EXPECT_EQ(view.ActiveTab(), c.to) << static_cast<int>(c.from);
    EXPECT_TRUE(view.TabButton(c.to)->isChecked());
    EXPECT_TRUE(view.TabButton(c.to)->font().bold());
    EXPECT_FALSE(view.TabButton(c.from)->font().bold());
  }
}

TEST_F(OutputViewTest, SelectTabOutsideTheThreeChangesNothing) {
  // Starting from debug, rather than the build tab a new panel opens on, shows that a bad index is
  // ignored and not replaced by the default.
  view.SelectTab(OutputViewTab::debug);
  view.SelectTab(3);
  view.SelectTab(-1);
  EXPECT_EQ(view.ActiveTab(), OutputViewTab::debug);
  EXPECT_EQ(view.activeBox(), view.debugBox());
}

TEST_F(OutputViewTest, ShowClearSelectTabEmptiesOnlyThatLog) {
  view.buildBox()->Log("old build\n");
  view.findBox()->Log("old find\n");
  view.ShowClearSelectTab(OutputViewTab::find);
  EXPECT_TRUE(view.findBox()->toPlainText().isEmpty());
  EXPECT_EQ(view.buildBox()->toPlainText(), "old build\n");
  EXPECT_EQ(view.ActiveTab(), OutputViewTab::find);
}

TEST_F(OutputViewTest, EnterAndDoubleClickHandTheCaretLineOver) {
  view.buildBox()->Log("hello.c:3: error: oops\nsecond\n");
  view.SelectTab(OutputViewTab::build);
  // The caret goes on the first of two lines, so handing over the last line or the whole log would
  // show.
  QTextCursor c(view.buildBox()->document()->findBlockByNumber(0));
  view.buildBox()->setTextCursor(c);
  QTest::keyClick(view.buildBox(), Qt::Key_Return);
  // Ctrl and Shift together ask for noParsing; the press with Ctrl alone that follows must give
  // the plain call. The keypad's Enter counts as Return.
  QTest::keyClick(view.buildBox(), Qt::Key_Enter, Qt::ControlModifier | Qt::ShiftModifier | Qt::KeypadModifier);
  QTest::keyClick(view.buildBox(), Qt::Key_Return, Qt::ControlModifier);

  view.findBox()->Log("hello.c:5: printf\n");
  view.SelectTab(OutputViewTab::find);
  view.findBox()->setTextCursor(QTextCursor(view.findBox()->document()->findBlockByNumber(0)));
  QTest::keyClick(view.findBox(), Qt::Key_Return);
  // cursorRect is in viewport coordinates, so the double click is sent to the viewport.
  const QPoint onFirstLine = view.findBox()->cursorRect(view.findBox()->textCursor()).center();
  QTest::mouseDClick(view.findBox()->viewport(), Qt::LeftButton, Qt::NoModifier, onFirstLine);

  EXPECT_EQ(handlers.calls, (std::vector<std::string>{
                                "GotoError:hello.c:3: error: oops", "GotoError:hello.c:3: error: oops:noParsing",
                                "GotoError:hello.c:3: error: oops", "GoTo:hello.c:5: printf",
                                "GoTo:hello.c:5: printf"}));
}

TEST_F(OutputViewTest, EscapeGoesToTheShell) {
  QTest::keyClick(view.activeBox(), Qt::Key_Escape);
  EXPECT_EQ(handlers.calls, std::vector<std::string>{"Escape"});
}

TEST_F(OutputViewTest, FindNextWithoutASearchStringOpensTheDialog) {
  view.buildBox()->Log("alpha\nbeta\nalpha\n");
  ASSERT_FALSE(view.findDialog()->isVisible());
  view.findNextItem()->trigger();
  EXPECT_TRUE(view.findDialog()->isVisible());
  view.findDialog()->hide();

  // With a string set the dialog must stay hidden. From the start, Next finds alpha in block 0,
  // then in block 2, and Previous returns to block 0.
  view.findDialog()->SetSearchString("alpha");
  view.buildBox()->moveCursor(QTextCursor::Start);
  view.findNextItem()->trigger();
  EXPECT_FALSE(view.findDialog()->isVisible());
  EXPECT_EQ(view.buildBox()->textCursor().selectedText(), "alpha");
  EXPECT_EQ(view.buildBox()->textCursor().blockNumber(), 0);
  view.findNextItem()->trigger();
  EXPECT_EQ(view.buildBox()->textCursor().blockNumber(), 2);
  view.findPreviousItem()->trigger();
  EXPECT_EQ(view.buildBox()->textCursor().blockNumber(), 0);
}

TEST_F(OutputViewTest, TheEditMenuHasItsFourItems) {
  QStringList items;
  for (QAction* a : view.editMenu()->actions())
    items << (a->isSeparator() ? QString("-") : a->text() + "|" + a->shortcut().toString());
  EXPECT_EQ(items, (QStringList{"&Copy|Ctrl+C", "-", "Find Pr&evious|Shift+F3", "Find &Next|F3", "&Find|Ctrl+F"}));
}

// The panel beside a document, in one window, as in the IDE.
struct PanelBesideDocument : ::testing::Test {
  RecordingHandlers handlers;  // outlives the panel that calls it
  std::string sent;
  // document and view are children of window and are deleted with it. Members go in reverse order,
  // so that happens while handlers and sent, which the panel's callbacks use, still exist.
  QWidget window;
  QLineEdit* document = new QLineEdit(&window);
  OutputView* view = new OutputView(&window);
  void SetUp() override {
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(document);
    layout->addWidget(view);
    view->SetHandlers(&handlers);
    view->programInput = [this](std::string_view text) {
      sent += text;
      return text.size();
    };
    window.show();
    window.activateWindow();
    // focusWidget() gives null while no window of the application is active, so the focus checks
    // need this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    document->setFocus();
  }
};

TEST_F(PanelBesideDocument, ShowingTheLogsLeavesTheKeyboardWhereItIs) {
  view->ShowClearSelectTab(OutputViewTab::build);
  view->SelectTab(OutputViewTab::debug);
  view->Show();
  EXPECT_EQ(QApplication::focusWidget(), document);
  // Inside the panel the keyboard follows the tab; a clicked tab brings its log to it.
  view->Focus();
  EXPECT_EQ(QApplication::focusWidget(), view->debugBox());
  view->SelectTab(OutputViewTab::find);
  EXPECT_EQ(QApplication::focusWidget(), view->findBox());
  document->setFocus();
  QAbstractButton* build = view->TabButton(OutputViewTab::build);
  QTest::mouseClick(build, Qt::LeftButton, {}, build->rect().center());
  EXPECT_EQ(QApplication::focusWidget(), view->buildBox());
}

TEST_F(PanelBesideDocument, TextTypedIntoTheDebugLogGoesToTheRunningProgram) {
  view->Show();
  view->SelectTab(OutputViewTab::debug);
  view->debugBox()->Log("at /src/main.c:3\n");
  view->debugBox()->setFocus();
  // Nothing runs: the log keeps its keys.
  QTest::keyClicks(view->debugBox(), "lost");
  EXPECT_TRUE(view->programInputLine()->text().isEmpty());
  view->SetProgramInputEnabled(true);
  // The three keys are sent to the log even after the first moves the focus, so the log has to
  // pass each one on.
  QTest::keyClicks(view->debugBox(), "Ada");
  EXPECT_EQ(QApplication::focusWidget(), view->programInputLine());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(sent, "Ada\n");
  // Enter on a line of the log with nothing typed still goes to the line's place; Ctrl+C copies.
  view->debugBox()->setFocus();
  view->debugBox()->moveCursor(QTextCursor::Start);
  QTest::keyClick(view->debugBox(), Qt::Key_C, Qt::ControlModifier);
  QTest::keyClick(view->debugBox(), Qt::Key_Return);
  // A single entry: Return with an empty input line went to the place, and Ctrl+C added no call of
  // its own.
  EXPECT_EQ(handlers.calls, std::vector<std::string>{"GoTo:at /src/main.c:3"});
  EXPECT_EQ(sent, "Ada\n");
}

TEST_F(OutputViewTest, CloseOnlyHides) {
  // close() returns false because the panel refuses the close event and hides instead; once the
  // parent is closing it accepts.
  EXPECT_FALSE(view.close());
  EXPECT_FALSE(view.isVisible());
  view.Show();
  view.SetParentClosing(true);
  EXPECT_TRUE(view.close());
}

}  // namespace
}  // namespace vide
