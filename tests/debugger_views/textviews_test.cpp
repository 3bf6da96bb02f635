/*
 * Checks the Call Stack and Threads text views: choosing a line, following the end of the text,
 * searching, and the icons in the margin. The fixture builds both views on fake models that record
 * what was chosen, and on a painter that records icons instead of drawing them. Tests send key and
 * mouse events or call the views directly, then read the fakes, the caret and the scroll bars.
 * Some work waits for the event loop, so checks after resizing a shown view or appending from
 * another thread call Settle first.
 */
#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>

#include <thread>

#include <gtest/gtest.h>

#include "debugger/views/factories.h"
#include "debugger/views/finddialog.h"
#include "tests/debugger_views/viewstest.h"

namespace vide {
namespace {

using test::DrawnIcon;

class FakeCallStack : public CallStackModel {
public:
  std::vector<int> selected;
  int toggles = 0;
  // Empty stands for a debugger without an active frame, for which the view draws no marks.
  std::optional<CallStackMarks> marks;
  void OnSelectFrame(int frameIndex) override { selected.push_back(frameIndex); }
  void OnToggleBreakpoint() override { ++toggles; }
  std::optional<CallStackMarks> GetCallStackCodeMarks() override { return marks; }
};

class FakeThreads : public ThreadsModel {
public:
  std::vector<int> selected;
  std::optional<ThreadsInfo> info;
  void OnSelectThread(int threadId) override { selected.push_back(threadId); }
  std::optional<ThreadsInfo> OnGetThreadsInfo() override { return info; }
};

// Puts the caret at the start of a line (from 0).
void CaretToLine(QPlainTextEdit& edit, int line) {
  // Each logged line break starts a new block, so block numbers match the logged lines even where
  // a long line is wrapped on screen.
  QTextCursor c(edit.document()->findBlockByNumber(line));
  edit.setTextCursor(c);
}

class TextViewsTest : public ::testing::Test {
protected:
  void SetUp() override {
    test::EnsureApp();
    QFont font("Monospace", 10);
    // The painter's function keeps a pointer to the painter member. The views have no parent, so
    // TearDown deletes them, and it does so before that member is destroyed.
    callStack = CreateCallStackView(callStackModel, painter.Painter(), font, nullptr);
    threads = CreateThreadsView(threadsModel, painter.Painter(), font, nullptr);
  }
  void TearDown() override {
    delete callStack;
    delete threads;
  }
  std::vector<DrawnIcon> Paint(TextLogView& view) {
    // Starts from an empty list, so the result holds the icons of this pass alone. The image
    // merely gives QPainter a device to work on; nothing is read back from it.
    painter.drawn.clear();
    QImage image(20, 400, QImage::Format_ARGB32);
    QPainter p(&image);
    view.PaintMarginOn(p);
    return painter.drawn;
  }

  test::RecordingPainter painter;
  FakeCallStack callStackModel;
  FakeThreads threadsModel;
  CallStackView* callStack = nullptr;
  ThreadsView* threads = nullptr;
};

// Blanks before the number are skipped. The "..." line that stands for left-out frames gives -1,
// while an empty text and a number too large for an int both give 0.
TEST(CallStackLines, TheLeadingNumberIsTheFrameLevelAndTheGapIsMinusOne) {
  EXPECT_EQ(CallStackView::FrameLevelOf("3 main () at app.c:12"), 3);
  EXPECT_EQ(CallStackView::FrameLevelOf("  12 helper"), 12);
  EXPECT_EQ(CallStackView::FrameLevelOf("..."), -1);
  EXPECT_EQ(CallStackView::FrameLevelOf(""), 0);
  EXPECT_EQ(CallStackView::FrameLevelOf("99999999999 x"), 0);
}

TEST_F(TextViewsTest, CallStackLinesAreChosenByDoubleClickAndEnterAndF9Toggles) {
  callStack->Log("0 main () at app.c:12\n");
  callStack->Logf("%d %s\n", 1, "start");
  callStack->Log("...\n");
  callStack->Log("200 last\n");
  callStack->Home();
  callStack->show();
  LogEdit* edit = callStack->editBox();

  CaretToLine(*edit, 2);
  QTest::keyClick(edit, Qt::Key_Return);
  CaretToLine(*edit, 3);
  QTest::keyClick(edit, Qt::Key_Enter, Qt::KeypadModifier);
  // The rectangle is in viewport coordinates, which is what the mouse event needs; the small shift
  // to the right puts the click on the text rather than at its left edge.
  QRect line1 = edit->cursorRect(QTextCursor(edit->document()->findBlockByNumber(1)));
  QTest::mouseDClick(edit->viewport(), Qt::LeftButton, {}, line1.center() + QPoint(4, 0));
  QTest::keyClick(edit, Qt::Key_F9);
  // The model gets the number written on the line, not the line's position: the fourth line gives
  // 200. F9 adds a toggle but no selection.
  EXPECT_EQ(callStackModel.selected, (std::vector<int>{-1, 200, 1}));
  EXPECT_EQ(callStackModel.toggles, 1);
}

TEST_F(TextViewsTest, ThreadLinesAreChosenByTheirId) {
  for (int id : {1, 2, 14}) threads->Logf("%3d \n", id);
  LogEdit* edit = threads->editBox();
  CaretToLine(*edit, 2);
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(threadsModel.selected, std::vector<int>{14});
}

TEST_F(TextViewsTest, AppendsKeepAMovedCaretAndFollowTheEndOtherwise) {
  threads->resize(300, 120);
  threads->show();
  LogEdit* edit = threads->editBox();
  // Sixty lines overflow the small box, so there is something to scroll.
  for (int id = 1; id <= 60; ++id) threads->Logf("%3d \n", id);
  EXPECT_FALSE(threads->caretMoved());
  EXPECT_TRUE(edit->textCursor().atEnd());

  // The user selects a line in the middle and scrolls.
  QTextCursor c(edit->document()->findBlockByNumber(20));
  // Keeping the anchor turns the move into a selection of the whole line, so both ends of the
  // selection can be checked after the append.
  c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  edit->setTextCursor(c);
  edit->verticalScrollBar()->setValue(15);
  EXPECT_TRUE(threads->caretMoved());
  // Taken as plain numbers before the append, because a QTextCursor adjusts itself when its
  // document changes.
  const int start = c.selectionStart(), end = c.selectionEnd();
  threads->Log(" 61 \n");
  EXPECT_EQ(edit->textCursor().selectionStart(), start);
  EXPECT_EQ(edit->textCursor().selectionEnd(), end);
  EXPECT_EQ(edit->verticalScrollBar()->value(), 15);

  // Back on the last line: the view follows the text again.
  edit->moveCursor(QTextCursor::End);
  EXPECT_FALSE(threads->caretMoved());
  threads->Log(" 62 \n");
  EXPECT_TRUE(edit->textCursor().atEnd());
  EXPECT_EQ(edit->verticalScrollBar()->value(), edit->verticalScrollBar()->maximum());

  threads->Clear();
  EXPECT_EQ(edit->toPlainText(), "");
  EXPECT_FALSE(threads->caretMoved());
}

// The caret's line lies wholly inside the box and the scroll bar is at its end.
void ExpectEndInView(LogEdit& edit, const char* where) {
  // Failures in this helper do not end the test, so the trace text tells which step they belong
  // to.
  SCOPED_TRACE(where);
  EXPECT_TRUE(edit.textCursor().atEnd());
  EXPECT_EQ(edit.verticalScrollBar()->value(), edit.verticalScrollBar()->maximum());
  const QRect caret = edit.cursorRect();
  EXPECT_GE(caret.top(), 0);
  // QRect's bottom is the last row inside the rectangle, so this lets the caret reach one pixel
  // below the viewport.
  EXPECT_LE(caret.bottom(), edit.viewport()->height());
}

// Line heights vary with the font; the end must come into view with each.
TEST_F(TextViewsTest, FollowingTheEndShowsTheLastLineWhateverTheFontAndTheScrollBars) {
  for (int points : {7, 8, 9, 10, 11, 13, 15}) {
    SCOPED_TRACE(points);
    // Replaces the fixture's view by one with this font size; TearDown deletes the last of them.
    delete threads;
    threads = CreateThreadsView(threadsModel, painter.Painter(), QFont("Monospace", points), nullptr);
    LogEdit* edit = threads->editBox();

    // Filled while hidden, then shown.
    for (int id = 1; id <= 40; ++id) threads->Logf("%3d \n", id);
    // The height changes with the font size, from 127 to 135 pixels, so the box seldom holds a
    // whole number of lines and a partly hidden last line would show up.
    threads->resize(300, 120 + points);
    threads->show();
    test::Settle();
    ExpectEndInView(*edit, "shown after the appends");

    threads->Log(" 41 \n");
    ExpectEndInView(*edit, "append while shown");

    // A long line brings the horizontal scroll bar, which takes height from the box later.
    threads->Logf(" 42 %s\n", std::string(400, 'w').c_str());
    test::Settle();
    // Without the bar the box would not lose height, and the check after it would prove nothing.
    ASSERT_TRUE(edit->horizontalScrollBar()->isVisible());
    ExpectEndInView(*edit, "horizontal bar appeared");

    // Smaller than before for each size in the list: 127 becomes 104 at 7 points, and 135 becomes
    // 120 at 15.
    threads->resize(300, 90 + 2 * points);
    test::Settle();
    ExpectEndInView(*edit, "box made smaller");

    // The user scrolls up without moving the caret: a resize leaves the position alone.
    edit->verticalScrollBar()->setValue(3);
    // Following the end and a moved caret are separate states: scrolling stops the first, though
    // the caret is still on the last line.
    EXPECT_FALSE(threads->followingEnd());
    threads->resize(300, 80 + 2 * points);
    test::Settle();
    EXPECT_EQ(edit->verticalScrollBar()->value(), 3);
    // The next append follows the end again: the caret is still on the last line.
    threads->Log(" 43 \n");
    ExpectEndInView(*edit, "append after the user scrolled");
  }
}

TEST_F(TextViewsTest, HomeStaysAtTheTopWhenTheBoxChangesSize) {
  for (int level = 0; level < 40; ++level) callStack->Logf("%d frame\n", level);
  // Home gives up following the end, so neither showing the view nor shrinking it may scroll down
  // to the last frame.
  callStack->Home();
  callStack->resize(300, 120);
  callStack->show();
  test::Settle();
  callStack->resize(300, 100);
  test::Settle();
  EXPECT_EQ(callStack->editBox()->verticalScrollBar()->value(), 0);
}

TEST_F(TextViewsTest, TheCallStackAlwaysAppendsAtTheEnd) {
  callStack->Log("0 a\n1 b\n");
  CaretToLine(*callStack->editBox(), 0);
  callStack->Log("2 c\n");
  // Unlike the Threads view, the Call Stack does not keep a caret the user has moved: the append
  // takes it back to the end.
  EXPECT_FALSE(callStack->caretMoved());
  EXPECT_TRUE(callStack->editBox()->textCursor().atEnd());
}

TEST_F(TextViewsTest, LongTextsAreNotCutAndOtherThreadsPostTheirAppends) {
  std::string longLine(20000, 'x');
  callStack->Logf("%s\n", longLine.c_str());
  // Formatted text of any length must arrive whole, so a fixed-size buffer inside Logf would fail
  // here.
  EXPECT_EQ(callStack->editBox()->document()->firstBlock().text().size(), 20000);

  // Qt widgets may be touched from the GUI thread only, so the append is posted. The join makes
  // sure it has been posted before the box is checked, and Settle then delivers it.
  std::thread worker([this] { threads->Log("  7 \n"); });
  worker.join();
  EXPECT_EQ(threads->editBox()->toPlainText(), "");  // not touched from the worker
  test::Settle();
  EXPECT_EQ(threads->editBox()->toPlainText(), "  7 \n");
}

TEST_F(TextViewsTest, FindNextWithoutASearchStringOpensTheFindBoxWithoutBlocking) {
  callStack->Log("0 main\n1 helper\n2 main\n");
  callStack->Home();
  callStack->show();
  EXPECT_EQ(callStack->findDialog(), nullptr);
  // With nothing to search for, the call creates and shows the box and returns at once; a modal
  // box would hang the test here.
  callStack->MenuFind(1);
  ASSERT_NE(callStack->findDialog(), nullptr);
  EXPECT_TRUE(callStack->findDialog()->isVisible());
  callStack->findDialog()->setSearchString("main");
  callStack->findDialog()->hide();

  callStack->MenuFind(1);
  EXPECT_EQ(callStack->editBox()->textCursor().blockNumber(), 0);
  callStack->MenuFind(1);
  EXPECT_EQ(callStack->editBox()->textCursor().blockNumber(), 2);
  EXPECT_EQ(callStack->editBox()->textCursor().selectedText(), "main");
  callStack->MenuFind(0);
  EXPECT_EQ(callStack->editBox()->textCursor().blockNumber(), 0);
  EXPECT_FALSE(callStack->findDialog()->isVisible());

  // The Edit menu: Copy, a divider, the three find items with their keys.
  QStringList items;
  for (QAction* a : callStack->editMenu()->actions())
    items << (a->isSeparator() ? QString("-") : a->text() + "|" + a->shortcut().toString());
  // The shortcuts are compared in Qt's portable form, so the result does not depend on the user's
  // language.
  EXPECT_EQ(items, QStringList({"&Copy|Ctrl+C", "-", "Find Pr&evious|Shift+F3", "Find &Next|F3", "&Find|Ctrl+F"}));
}

TEST_F(TextViewsTest, ThreadMarksShowTheActiveAndTheSignalThread) {
  for (int id : {1, 2, 3}) threads->Logf("%3d \n", id);
  threads->show();
  EXPECT_TRUE(Paint(*threads).empty());  // no info: no marks

  // The values are the active, the hit and the signal thread. Thread 2 gets the cursor, and thread
  // 3, being both of the others, gets a single error mark.
  threadsModel.info = ThreadsInfo{2, 3, 3};
  std::vector<DrawnIcon> drawn = Paint(*threads);
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0].icon, MarginIcon::cursor);
  EXPECT_EQ(drawn[0].line, 2);
  EXPECT_EQ(drawn[1].icon, MarginIcon::topFrameError);
  EXPECT_EQ(drawn[1].line, 3);

  // The signal thread is the active one: the cursor-error mark; the hit thread has none.
  threadsModel.info = ThreadsInfo{3, 1, 3};
  drawn = Paint(*threads);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].icon, MarginIcon::cursorError);
  EXPECT_EQ(drawn[0].line, 3);
}

TEST_F(TextViewsTest, MarkGeometryFollowsTheTextsScrolling) {
  threads->resize(300, 150);
  threads->show();
  for (int id = 1; id <= 80; ++id) threads->Logf("%3d \n", id);
  // The zeros match no thread, so only the active thread's mark is drawn.
  threadsModel.info = ThreadsInfo{1, 0, 0};
  LogEdit* edit = threads->editBox();
  edit->verticalScrollBar()->setValue(10);
  std::vector<DrawnIcon> drawn = Paint(*threads);
  ASSERT_EQ(drawn.size(), 1u);
  const DrawnIcon& mark = drawn[0];
  // Line 1 is scrolled out of view: it would not be drawn.
  EXPECT_FALSE(mark.visible());
  // And a line on screen sits where the text shows it.
  QTextBlock block = edit->document()->findBlockByNumber(12);
  int top = edit->cursorRect(QTextCursor(block)).top();
  EXPECT_NEAR(12 * mark.lineH - mark.scrollY, top, 2);
  EXPECT_EQ(mark.boxH, edit->viewport()->height());
}

TEST_F(TextViewsTest, CallStackMarksFollowTheDebuggersMarks) {
  callStack->Log("0 a\n1 b\n2 c\n");
  callStack->show();
  EXPECT_TRUE(Paint(*callStack).empty());  // no active frame

  callStackModel.marks = CallStackMarks{false, 2, 1, true};
  std::vector<DrawnIcon> drawn = Paint(*callStack);
  ASSERT_EQ(drawn.size(), 3u);
  EXPECT_EQ(drawn[0].icon, MarginIcon::breakpointHalf);
  EXPECT_EQ(drawn[0].line, 2);
  EXPECT_EQ(drawn[1].icon, MarginIcon::cursor);
  EXPECT_EQ(drawn[2].icon, MarginIcon::topFrame);
  EXPECT_EQ(drawn[2].line, 1);

  callStackModel.marks = CallStackMarks{true, 1, 1, true};
  drawn = Paint(*callStack);
  ASSERT_EQ(drawn.size(), 3u);
  EXPECT_EQ(drawn[1].icon, MarginIcon::cursorError);
  EXPECT_EQ(drawn[2].icon, MarginIcon::topFrameHalfError);
}

TEST_F(TextViewsTest, CaptionsAndEscape) {
  EXPECT_EQ(callStack->windowTitle(), "Call Stack");
  EXPECT_EQ(threads->windowTitle(), "Threads");
  QSignalSpy escape(threads, &DebugDockView::EscapePressed);
  // The key goes to the text box, but it is the surrounding view that must report it.
  QTest::keyClick(threads->editBox(), Qt::Key_Escape);
  EXPECT_EQ(escape.count(), 1);
}

}  // namespace
}  // namespace vide
