/*
 * Checks how LogBox takes in text, follows its tail, replaces status lines, drops old lines and
 * accepts writes from other threads. Each test builds its own box, writes through Log, Logf or
 * Tell, and then reads back the text, the caret and the scroll bar. Large writes may wait in a
 * queue, so tests run the event loop, call Settle or call FlushPending before checking what
 * depends on the document being up to date. The boxes are widgets, so a QApplication has to exist
 * before a test runs.
 */
#include "shell/logbox.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace vide {
namespace {

std::string Text(const LogBox& box) { return box.toPlainText().toStdString(); }

std::string Lines(int from, int to) {
  std::string s;
  for (int i = from; i < to; ++i) s += "line " + std::to_string(i) + "\n";
  return s;
}

void PutCaretOnLine(LogBox& box, int line) {
  QTextCursor c(box.document()->findBlockByNumber(line));
  box.setTextCursor(c);
}

TEST(LogBox, LogfKeepsLongResultsWhole) {
  LogBox box;
  // The result is 20,003 characters long, so formatting into a smaller fixed buffer would show up
  // as a cut line.
  const std::string longLine(20000, 'x');
  box.Logf("%s|%d\n", longLine.c_str(), 7);
  EXPECT_EQ(Text(box), longLine + "|7\n");
}

TEST(LogBox, OutsideTextIsNeverAFormat) {
  LogBox box;
  box.Log("100%s done %n %d\n");
  box.Logf("%s", "50%% %s\n");
  EXPECT_EQ(Text(box), "100%s done %n %d\n50%% %s\n");
}

TEST(LogBox, FollowsTheTailWhileTheCaretIsOnTheLastLine) {
  LogBox box;
  box.resize(300, 100);
  box.show();
  box.Log(Lines(0, 200));
  QCoreApplication::processEvents();
  EXPECT_FALSE(box.moved());
  // characterCount includes the final block's separator, so the last position a caret can take is
  // one less.
  EXPECT_EQ(box.textCursor().position(), box.document()->characterCount() - 1);
  EXPECT_EQ(box.verticalScrollBar()->value(), box.verticalScrollBar()->maximum());
}

TEST(LogBox, LeavesAMovedCaretAndTheScrollPositionAlone) {
  LogBox box;
  box.resize(300, 100);
  box.show();
  box.Log(Lines(0, 200));
  PutCaretOnLine(box, 10);
  // Set after the caret, because moving the caret may scroll the view and would overwrite the 5.
  box.verticalScrollBar()->setValue(5);
  ASSERT_TRUE(box.moved());
  const int caret = box.textCursor().position();
  box.Log(Lines(200, 400));
  QCoreApplication::processEvents();
  EXPECT_TRUE(box.moved());
  EXPECT_EQ(box.textCursor().position(), caret);
  EXPECT_EQ(box.verticalScrollBar()->value(), 5);

  // A selection reaching back from the last line counts as moved too.
  QTextCursor sel(box.document());
  sel.movePosition(QTextCursor::End);
  // The anchor stays at the end while the caret goes up, so only one end of the selection is on
  // the last line.
  sel.movePosition(QTextCursor::Up, QTextCursor::KeepAnchor, 3);
  box.setTextCursor(sel);
  EXPECT_TRUE(box.moved());

  // Back on the last line, the log follows again.
  PutCaretOnLine(box, box.document()->blockCount() - 1);
  EXPECT_FALSE(box.moved());
  box.Log("tail\n");
  EXPECT_EQ(box.textCursor().position(), box.document()->characterCount() - 1);
}

// Runs the event loop until the box has taken in everything written (and
// then lets it settle the rest at once).
bool Settle(LogBox& box, int seconds = 20) {
  QElapsedTimer timer;
  timer.start();
  while (box.queuedBytes() > 0 && timer.elapsed() < seconds * 1000) QCoreApplication::processEvents();
  // Read before FlushPending, which empties the queue and would hide that the time ran out.
  const bool drained = box.queuedBytes() == 0;
  box.FlushPending();
  QCoreApplication::processEvents();
  return drained;
}

TEST(LogBox, AFewWritesAreReadableAtOnceAndReachTheLayoutAsOneChange) {
  LogBox box;
  box.resize(300, 100);
  box.show();
  QCoreApplication::processEvents();
  int changes = 0;
  QObject::connect(box.document(), &QTextDocument::contentsChange, [&changes](int, int, int) { ++changes; });
  for (int i = 0; i < 100; ++i) box.Logf("line %d\n", i);
  EXPECT_EQ(Text(box), Lines(0, 100));  // no turn needed to read what was written
  QCoreApplication::processEvents();
  // The hundred writes have to be merged into a single insertion; one insertion per write would
  // give 100 here.
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(box.textCursor().position(), box.document()->characterCount() - 1);
  EXPECT_EQ(box.verticalScrollBar()->value(), box.verticalScrollBar()->maximum());
  EXPECT_GT(box.verticalScrollBar()->maximum(), 0);
}

TEST(LogBox, AFloodGoesInByPiecesBetweenTheGuisTurnsAndEndsFollowed) {
  LogBox box;
  box.resize(300, 100);
  box.show();
  QCoreApplication::processEvents();
  int changes = 0, turns = 0;
  QObject::connect(box.document(), &QTextDocument::contentsChange, [&changes](int, int, int) { ++changes; });
  constexpr int count = 60000;
  // The limit equals the number of lines written, so none is dropped and the whole text can be
  // compared.
  box.SetHistoryLimit(count);
  for (int i = 0; i < count; ++i) box.Logf("line %d\n", i);
  EXPECT_GT(box.queuedBytes(), 0u);  // too much for one turn
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&turns] { ++turns; });
  // A zero interval fires whenever the event loop comes round, so turns counts the chances the GUI
  // got while the queue drained.
  ticker.start(0);
  ASSERT_TRUE(Settle(box));
  // Compared with == inside EXPECT_TRUE so that a failure prints the first line and not some 650
  // KB of text twice.
  EXPECT_TRUE(Text(box) == Lines(0, count)) << box.document()->firstBlock().text().toStdString();
  EXPECT_LT(changes, count / 100);  // pieces, not lines
  EXPECT_GT(turns, 1);              // the GUI had turns while it went in
  EXPECT_FALSE(box.moved());
  EXPECT_EQ(box.textCursor().position(), box.document()->characterCount() - 1);
  EXPECT_EQ(box.verticalScrollBar()->value(), box.verticalScrollBar()->maximum());
}

TEST(LogBox, ASelectionReachingTheEndIsNotPulledAlongByNewOutput) {
  LogBox box;
  box.resize(300, 100);
  box.show();
  box.Log(Lines(0, 50));
  QCoreApplication::processEvents();
  QTextCursor sel(box.document()->findBlockByNumber(45));
  sel.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
  box.setTextCursor(sel);
  ASSERT_TRUE(box.moved());
  const int anchor = sel.anchor(), position = sel.position();
  box.Log(Lines(50, 100));
  box.Tell("status");
  box.Log("after\n");
  QCoreApplication::processEvents();
  EXPECT_EQ(box.textCursor().anchor(), anchor);
  EXPECT_EQ(box.textCursor().position(), position);
  EXPECT_EQ(Text(box), Lines(0, 100) + "after\n");
}

TEST(LogBox, StatusLinesAreReplacedByTheNextWrite) {
  struct Case {
    const char* name;
    void (*writes)(LogBox&);
    const char* expected;
  } cases[] = {
      {"tell then log",
       [](LogBox& b) {
         b.Tellf("Searching %d files...", 3);
         b.Log("found it\n");
       },
       "start\nfound it\n"},
      {"two tells",
       [](LogBox& b) {
         b.Tellf("step %d", 1);
         b.Tellf("step %d", 2);
       },
       "start\nstep 2"},
      {"tell then logf",
       [](LogBox& b) {
         b.Tell("cleaning");
         b.Logf("%s\n", "cleaned");
       },
       "start\ncleaned\n"},
      {"log keeps plain lines",
       [](LogBox& b) {
         // Plain text without a newline is not a status line: the next Log continues it, giving
         // "ab" where two Tell calls would leave only the second text.
         b.Log("a");
         b.Log("b\n");
       },
       "start\nab\n"},
  };
  // The same behind a flood that waits in the queue.
  for (const bool queued : {false, true})
    for (const Case& c : cases) {
      LogBox box;
      // About 19 KB, meant to be more than goes in at once, so the status line is written and
      // replaced while earlier text still waits. The queuedBytes check below confirms that.
      const std::string before = queued ? Lines(0, 2000) : std::string();
      box.Log(before);
      box.Log("start\n");
      c.writes(box);
      if (queued) {
        EXPECT_GT(box.queuedBytes(), 0u);
        box.FlushPending();
      }
      EXPECT_EQ(Text(box), before + c.expected) << c.name << (queued ? ", queued" : "");
    }
}

// The note the first line holds, and the number in it.
long long NoteCount(const LogBox& box) {
  // Takes the text up to the first space and skips the bracket: a line starting "[50 " gives 50. A
  // line without a bracket gives -1, which cannot be mistaken for a count.
  const QString first = box.document()->firstBlock().text();
  if (!first.startsWith('[')) return -1;
  return first.section(' ', 0, 0).mid(1).toLongLong();
}

TEST(LogBox, KeepsTheNewestLinesAndSaysHowManyWent) {
  struct Case {
    const char* name;
    int lines;  // the limit
    void (*writes)(LogBox&);
  } cases[] = {
      {"one burst", 1000, [](LogBox& b) { b.Log(Lines(0, 5000)); }},
      {"line by line over many turns", 1000,
       [](LogBox& b) {
         for (int i = 0; i < 5000; ++i) {
           b.Logf("line %d\n", i);
           if (i % 100 == 0) QCoreApplication::processEvents();
         }
       }},
      {"bursts beside a document already full", 1000,
       [](LogBox& b) {
         b.Log(Lines(0, 1000));
         // Fills the document to its limit first, so the five bursts of 800 lines must push out
         // lines already laid out, not just queued ones.
         b.FlushPending();
         for (int i = 1000; i < 5000; i += 800) b.Log(Lines(i, i + 800));
       }},
  };
  for (const Case& c : cases) {
    LogBox box;
    box.resize(300, 100);
    box.show();
    box.SetHistoryLimit(c.lines);
    c.writes(box);
    ASSERT_TRUE(Settle(box)) << c.name;
    const QTextDocument* doc = box.document();
    const long long dropped = box.droppedLines();
    EXPECT_EQ(NoteCount(box), dropped) << c.name << ": " << doc->firstBlock().text().toStdString();
    // The newest lines, in order, right after the note.
    const int kept = doc->blockCount() - 2;  // the note and the empty line after the last
    EXPECT_EQ(kept + dropped, 5000) << c.name;
    EXPECT_GE(kept, c.lines) << c.name;
    // Some overshoot is allowed so that lines can go in batches: with a limit of 1000, between
    // 1000 and 1062 may remain.
    EXPECT_LE(kept, c.lines + c.lines / 16) << c.name;
    EXPECT_EQ(doc->firstBlock().next().text().toStdString(), "line " + std::to_string(dropped)) << c.name;
    EXPECT_EQ(doc->lastBlock().previous().text(), "line 4999") << c.name;
    EXPECT_FALSE(box.moved()) << c.name;
    EXPECT_EQ(box.verticalScrollBar()->value(), box.verticalScrollBar()->maximum()) << c.name;
  }
}

TEST(LogBox, KeepsTheEndOfALineLongerThanTheHistory) {
  LogBox box;
  box.SetHistoryLimit(100, 4096);
  box.Log(Lines(0, 50));
  const std::string longLine = std::string(10000, 'a') + "the end";
  box.Log(longLine + "\n");
  ASSERT_TRUE(Settle(box));
  // The 50 short lines are within the limit of 100 lines but go because of the size limit. The
  // long line loses its beginning and is not counted as dropped.
  EXPECT_EQ(NoteCount(box), 50);
  const QString last = box.document()->lastBlock().previous().text();
  EXPECT_TRUE(last.endsWith("the end"));
  EXPECT_LE(box.document()->characterCount(), 4096 + 64);
}

TEST(LogBox, AMovedCaretStaysOnItsLineWhileEarlierLinesGo) {
  LogBox box;
  box.resize(300, 100);
  box.show();
  box.SetHistoryLimit(1000);
  box.Log(Lines(0, 1000));
  box.FlushPending();
  QCoreApplication::processEvents();
  PutCaretOnLine(box, 900);
  box.centerCursor();
  QCoreApplication::processEvents();
  ASSERT_TRUE(box.moved());
  // The text at the top of the view is remembered, not the scroll value, which has to change when
  // lines above it are removed.
  const QString top = box.cursorForPosition(QPoint(1, 1)).block().text();
  for (int i = 1000; i < 1300; i += 100) {
    box.Log(Lines(i, i + 100));
    QCoreApplication::processEvents();
  }
  ASSERT_TRUE(Settle(box));
  // Guards the test's premise: 1300 lines were written against a limit of 1000, and if none had
  // gone, the checks below would prove nothing.
  ASSERT_GT(box.droppedLines(), 0);
  EXPECT_TRUE(box.moved());
  EXPECT_EQ(box.CaretLineText(), "line 900");
  EXPECT_EQ(box.cursorForPosition(QPoint(1, 1)).block().text(), top);
}

TEST(LogBox, TellPutsTheCaretAtTheStartOfTheStatusLine) {
  LogBox box;
  box.Log("start\n");
  box.Tell("working");
  EXPECT_TRUE(box.tell());
  EXPECT_EQ(box.textCursor().positionInBlock(), 0);
  EXPECT_EQ(box.textCursor().blockNumber(), 1);
  EXPECT_FALSE(box.moved());
}

TEST(LogBox, ClearKeepsTheFlags) {
  LogBox box;
  box.Log("a\n");
  box.Tell("status");
  box.Clear();
  EXPECT_EQ(Text(box), "");
  EXPECT_TRUE(box.tell());
}

TEST(LogBox, AWorkerThreadsLinesArriveInOrder) {
  LogBox box;
  constexpr int count = 10000;
  std::thread worker([&box] {
    for (int i = 0; i < count; ++i) box.Logf("line %d\n", i);
    box.Tell("status");
    box.Log("last\n");
  });
  worker.join();
  // Nothing was written from the worker thread directly.
  EXPECT_EQ(Text(box), "");
  QElapsedTimer timer;
  timer.start();
  while (box.document()->blockCount() < count + 1 && timer.elapsed() < 20000) QCoreApplication::processEvents();
  EXPECT_EQ(Text(box), Lines(0, count) + "last\n");
}

TEST(LogBox, WritesOfSeveralThreadsKeepEachThreadsOrder) {
  LogBox box;
  std::thread a([&box] {
    for (int i = 0; i < 500; ++i) box.Logf("a %d\n", i);
  });
  std::thread b([&box] {
    for (int i = 0; i < 500; ++i) box.Logf("b %d\n", i);
  });
  a.join();
  b.join();
  box.FlushPending();
  int nextA = 0, nextB = 0;
  for (QTextBlock bl = box.document()->begin(); bl.isValid(); bl = bl.next()) {
    const QString t = bl.text();
    if (t.isEmpty()) continue;
    if (t.startsWith("a ")) {
      // How the two threads interleave is left open; only the order within one thread counts. Two
      // lines run together would also fail, since toInt gives 0 for text that is not a number.
      EXPECT_EQ(t.mid(2).toInt(), nextA++);
    }
    if (t.startsWith("b ")) {
      EXPECT_EQ(t.mid(2).toInt(), nextB++);
    }
  }
  // The loop cannot notice lines missing from the end, so the totals are checked as well.
  EXPECT_EQ(nextA, 500);
  EXPECT_EQ(nextB, 500);
}

}  // namespace
}  // namespace vide
