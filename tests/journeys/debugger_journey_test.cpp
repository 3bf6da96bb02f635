// A user debugs and runs small C programs: types to a program that asks for
// a number, runs one that reads a line, watches C variables change, walks
// to the caller's frame, and stops sessions however they are doing.
#include <QAbstractButton>

#include <algorithm>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include "debugger/engine/mi/process.h"
#include "debugger/views/callstackview.h"
#include "debugger/views/threadsview.h"
#include "debugger/views/watchesview.h"
#include "editor/codeeditor.h"
#include "shell/debuggerlink.h"
#include "shell/ideworkspace.h"
#include "shell/outputview.h"
#include "runtime/sys/environment.h"
#include "tests/debugger_mi/xwindows.h"
#include "tests/journeys/journey.h"

namespace vide {
namespace {

class DebuggerJourney : public Journey {
protected:
  void TearDown() override {
    unsetenv("FAKE_GDB_MODE");
    Journey::TearDown();
  }

  // A workspace of one C project made of test programs, built with
  // debugging information, its files open in editors.
  void WriteProject(const QString& name, const QStringList& fixtures, bool valgrind = false) {
    for (const QString& f : fixtures) {
      QFile source(QString(VARDO_TEST_FIXTURES) + "/gdb/" + f);
      ASSERT_TRUE(source.open(QIODevice::ReadOnly)) << f.toStdString();
      WriteFile(f, source.readAll().toStdString());
    }
    WriteConsoleWorkspace(name, fixtures, fixtures, valgrind);
  }

  Debugger& debugger() const { return ide().debuggerLink().debugger(); }

  // The project of one test program, opened and started with F5 until the
  // program runs.
  void DebugUntilRunning(const QString& program) {
    WriteProject(program, {program + ".c"});
    ASSERT_TRUE(Start({program + ".vws"}));
    Key(Qt::Key_F5);
    ASSERT_TRUE(WaitFor([this] { return debugger().state == DebuggerState::running; }, 120))
        << DebugLogText().toStdString() << BuildLogText().toStdString();
  }

  // The next dialog (the question for a source folder) is cancelled.
  void CancelNextDialog() {
    OnNextDialog([](QDialog* dialog) {
      for (QDialogButtonBox* buttons : dialog->findChildren<QDialogButtonBox*>())
        if (QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel)) {
          cancel->click();
          return true;
        }
      return false;
    });
  }
  bool Stopped() const {
    const Debugger& d = debugger();
    return d.state == DebuggerState::stopped && !d.stopPending() && d.promptSeen;
  }
  bool WaitStopped() { return WaitFor([this] { return Stopped(); }, 120); }
  bool Ended() const { return debugger().state == DebuggerState::none && !debugger().ending(); }

  // A breakpoint where the user clicks the line and presses F9.
  void ToggleBreakpointAt(const QString& file, int line) {
    CodeEditor* editor = Editor(file);
    ASSERT_NE(editor, nullptr) << file.toStdString();
    ClickLine(editor, line);
    ASSERT_EQ(CaretLine(editor), line);
    Key(Qt::Key_F9);
  }

  // Types an expression into the watches view's entry row (clicked first
  // unless it is the current row already, as after the last watch typed).
  void AddWatch(const QString& expression) {
    QTableWidget* list = ide().watchesView->listBox();
    const int row = ide().watchesView->entryRow();
    if (list->currentRow() != row || !list->hasFocus()) {
      const QRect cell = list->visualRect(list->model()->index(row, WatchesView::expression));
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
      Settle();
    }
    Type(expression);
    Key(Qt::Key_Return);
    Settle();
  }
  // The Value column of the watch row showing `expression`.
  QString WatchValue(const QString& expression) const {
    QTableWidget* list = ide().watchesView->listBox();
    for (int r = 0; r < list->rowCount(); ++r)
      if (list->item(r, WatchesView::expression) && list->item(r, WatchesView::expression)->text() == expression)
        return list->item(r, WatchesView::value) ? list->item(r, WatchesView::value)->text() : QString();
    return "<no row>";
  }

  std::string WatchRows() const {
    QTableWidget* list = ide().watchesView->listBox();
    std::string rows;
    for (int r = 0; r < list->rowCount(); ++r) {
      for (int c = 0; c < WatchesView::columnCount; ++c)
        rows += (list->item(r, c) ? list->item(r, c)->text().toStdString() : "-") + " | ";
      rows += "\n";
    }
    return rows + "focus: " + (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
  }

  // Debug > Stop pressed while a 0-ms timer counts the turns the GUI takes
  // until the session has ended.
  struct StopSeen {
    bool ended = false;
    bool endedInTheKey = false;
    int turnsWhileEnding = 0;
  };
  StopSeen PressStop(int presses = 1) {
    StopSeen seen;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
      if (!Ended()) ++seen.turnsWhileEnding;
    });
    ticker.start();
    for (int i = 0; i < presses; ++i) QTest::keyClick(focusWidget(), Qt::Key_F5, Qt::ShiftModifier);
    seen.endedInTheKey = Ended();
    seen.ended = WaitFor([this] { return Ended(); }, 30);
    ticker.stop();
    Settle();
    return seen;
  }
};

TEST_F(DebuggerJourney, AProgramAsksForANumberTheUserTypesItAndItAnswers) {
  WriteProject("prompt", {"prompt.c"});
  ASSERT_TRUE(Start({"prompt.vws"}));
  ToggleBreakpointAt("prompt.c", 9);
  Key(Qt::Key_F5);
  // The prompt shows though no line ends it; the program waits for input.
  ASSERT_TRUE(WaitDebugLog("Enter a number: ")) << DebugLogText().toStdString() << BuildLogText().toStdString();
  EXPECT_TRUE(WaitFor([this] { return debugger().state == DebuggerState::running; }, 60));
  EXPECT_TRUE(ProgramInputLine()->isEnabled());
  TypeToProgram("21");
  ASSERT_TRUE(WaitStopped()) << DebugLogText().toStdString();
  EXPECT_EQ(CaretLine(ActiveEditor()), 9);
  EXPECT_TRUE(ProgramInputLine()->text().isEmpty());
  EXPECT_TRUE(DebugLogText().contains("Enter a number: 21\n")) << DebugLogText().toStdString();
  Key(Qt::Key_F5);
  ASSERT_TRUE(WaitDebugLog("has exited normally.")) << DebugLogText().toStdString();
  const QString log = DebugLogText();
  EXPECT_LT(log.indexOf("Twice 21 is 42\n"), log.indexOf("has exited normally.")) << log.toStdString();
  EXPECT_EQ(log.count("has exited"), 1) << log.toStdString();
  // The debug views go at the program's end; its output stays in view.
  EXPECT_FALSE(ide().callStackView->isVisible());
  EXPECT_TRUE(ide().outputView->isVisible());
  EXPECT_EQ(ide().outputView->ActiveTab(), OutputViewTab::debug);
  ASSERT_TRUE(Exit());
}

TEST_F(DebuggerJourney, RunShowsTheProgramAndTheTypedLineReachesIt) {
  WriteProject("greet", {"greet.c"});
  ASSERT_TRUE(Start({"greet.vws"}));
  QTest::keyClick(focusWidget(), Qt::Key_F5, Qt::ControlModifier);
  ASSERT_TRUE(WaitDebugLog("What is your name? ")) << DebugLogText().toStdString() << BuildLogText().toStdString();
  EXPECT_EQ(ide().outputView->ActiveTab(), OutputViewTab::debug);
  TypeToProgram("Ada");
  ASSERT_TRUE(WaitDebugLog("has exited normally.")) << DebugLogText().toStdString();
  EXPECT_TRUE(DebugLogText().contains("What is your name? Ada\nHello, Ada!\n")) << DebugLogText().toStdString();
  // Nothing runs now: nothing to type to.
  EXPECT_FALSE(ProgramInputLine()->isEnabled());
  ASSERT_TRUE(Exit());
}

TEST_F(DebuggerJourney, LinesThatLookLikeGdbsAreShownAsTheProgramsAndTheBreakpointIsHit) {
  WriteProject("milines", {"milines.c"});
  ASSERT_TRUE(Start({"milines.vws"}));
  ToggleBreakpointAt("milines.c", 11);
  Key(Qt::Key_F5);
  ASSERT_TRUE(WaitStopped()) << DebugLogText().toStdString();
  EXPECT_EQ(CaretLine(ActiveEditor()), 11);
  ASSERT_TRUE(WaitDebugLog("(gdb) \n"));
  const QString log = DebugLogText();
  EXPECT_TRUE(log.contains("*stopped,reason=\"exited-normally\"\n")) << log.toStdString();
  EXPECT_FALSE(log.contains("has exited")) << log.toStdString();
  EXPECT_FALSE(log.contains("debug information")) << log.toStdString();
  Key(QKeySequence(Qt::ShiftModifier | Qt::Key_F5));
  ASSERT_TRUE(WaitFor([this] { return Ended(); }, 30));
  ASSERT_TRUE(Exit());
}

TEST_F(DebuggerJourney, WatchesOnCVariablesShowTheirValuesAndFollowTheSteps) {
  WriteProject("watched", {"watched.c", "watched_other.c"});
  ASSERT_TRUE(Start({"watched.vws"}));
  ToggleBreakpointAt("watched.c", 17);
  Key(Qt::Key_F5);
  ASSERT_TRUE(WaitStopped()) << DebugLogText().toStdString();
  ASSERT_TRUE(ide().watchesView->isVisible());
  struct Case {
    QString expression, atBreakpoint, afterSteps;
  };
  const Case cases[] = {{"local", "6", "9"}, {"counter", "5", "6"}, {"s.x", "1", "4"}, {"a[3]", "30", "33"},
                        {"*p", "6", "9"}};
  for (const Case& c : cases) AddWatch(c.expression);
  for (const Case& c : cases)
    EXPECT_EQ(WatchValue(c.expression).toStdString(), c.atBreakpoint.toStdString())
        << c.expression.toStdString() << "\n" << WatchRows();
  EXPECT_EQ(ide().watchesView->listBox()->item(0, WatchesView::type)->text(), "int");
  // The Value column shows inside the docked view.
  QTableWidget* list = ide().watchesView->listBox();
  EXPECT_LT(list->horizontalHeader()->sectionViewportPosition(WatchesView::value), list->viewport()->width());
  for (int step = 0; step < 4; ++step) {
    Key(Qt::Key_F10);
    ASSERT_TRUE(WaitStopped()) << DebugLogText().toStdString();
  }
  EXPECT_EQ(CaretLine(ActiveEditor()), 21);
  for (const Case& c : cases)
    EXPECT_EQ(WatchValue(c.expression).toStdString(), c.afterSteps.toStdString())
        << c.expression.toStdString() << "\n" << WatchRows();
  // Closing while the program is stopped ends the session first.
  Answer("Yes");
  ASSERT_TRUE(Exit());
  EXPECT_EQ(MessagesSeen().size(), 1);
}

TEST_F(DebuggerJourney, ChoosingTheCallersFrameOpensItsFileAtTheCall) {
  WriteProject("watched", {"watched.c", "watched_other.c"});
  ASSERT_TRUE(Start({"watched.vws"}));
  ToggleBreakpointAt("watched_other.c", 3);
  Key(Qt::Key_F5);
  ASSERT_TRUE(WaitStopped()) << DebugLogText().toStdString();
  EXPECT_EQ(ActiveEditor(), Editor("watched_other.c"));
  // The call stack shows its frames below the output panel, beside a narrow
  // threads view (as narrow as it goes in this small window).
  CallStackView* stack = ide().callStackView;
  ThreadsView* threads = ide().threadsView;
  ASSERT_TRUE(stack->isVisible());
  const double pair = stack->width() + threads->width();
  EXPECT_NEAR(threads->width(), std::max(pair / 5, double(threads->minimumSizeHint().width())), 8);
  EXPECT_GT(stack->geometry().top(), ide().outputView->geometry().bottom());
  LogEdit* lines = stack->editBox();
  QTextBlock caller = lines->document()->findBlockByNumber(1);
  ASSERT_TRUE(caller.text().startsWith("  1 main Function")) << lines->toPlainText().toStdString();
  QTextCursor at(caller);
  lines->setTextCursor(at);
  QTest::mouseDClick(lines->viewport(), Qt::LeftButton, {}, lines->cursorRect(at).center() + QPoint(4, 0));
  ASSERT_TRUE(WaitFor([this] { return ActiveEditor() == Editor("watched.c") && debugger().activeFrameLevel == 1; }, 30));
  EXPECT_EQ(CaretLine(Editor("watched.c")), 16);
  Answer("Yes");
  ASSERT_TRUE(Exit());
}

TEST_F(DebuggerJourney, StopEndsARunningProgramAWedgedGdbAndASecondStopAtOnce) {
  DebugUntilRunning("spin");
  if (HasFatalFailure()) return;
  EXPECT_TRUE(Enabled("Debug/Stop"));
  StopSeen running = PressStop();
  EXPECT_TRUE(running.ended) << DebugLogText().toStdString();
  EXPECT_TRUE(Enabled("Debug/Start"));

  // A GDB that never answers the interruption, nor anything after it.
  setenv("FAKE_GDB_MODE", "wedged", 1);
  debugger().gdbProgram = QString(VARDO_TEST_FIXTURES "/gdb/fakegdb.sh").toStdString();
  Key(Qt::Key_F5);
  ASSERT_TRUE(WaitFor([this] { return debugger().state == DebuggerState::running; }, 120))
      << DebugLogText().toStdString();
  StopSeen wedged = PressStop();
  EXPECT_TRUE(wedged.ended) << DebugLogText().toStdString();
  EXPECT_FALSE(wedged.endedInTheKey);
  EXPECT_GT(wedged.turnsWhileEnding, 0);
  EXPECT_TRUE(DebugLogText().endsWith("Debugging stopped\n")) << DebugLogText().toStdString();

  // Stop twice: the second ends it at once.
  Key(Qt::Key_F5);
  ASSERT_TRUE(WaitFor([this] { return debugger().state == DebuggerState::running; }, 120));
  StopSeen twice = PressStop(2);
  EXPECT_TRUE(twice.ended);
  EXPECT_FALSE(DebugLogText().contains("GDB lost")) << DebugLogText().toStdString();
  ASSERT_TRUE(Exit());
}

TEST_F(DebuggerJourney, UnderValgrindTheProgramsEndIsLoggedOnce) {
  WriteProject("prompt", {"prompt.c"}, true);
  ASSERT_TRUE(Start({"prompt.vws"}));
  Key(Qt::Key_F5);
  ASSERT_TRUE(WaitDebugLog("Enter a number: ", 300)) << DebugLogText().toStdString();
  TypeToProgram("4");
  ASSERT_TRUE(WaitDebugLog("has exited", 300)) << DebugLogText().toStdString();
  // Valgrind's summary and GDB's exit record both come; one line is logged.
  WaitDebugLog("ERROR SUMMARY", 60);
  Settle();
  const QString log = DebugLogText();
  EXPECT_EQ(log.count("has exited"), 1) << log.toStdString();
  EXPECT_TRUE(log.contains("Twice 4 is 8\n")) << log.toStdString();
  EXPECT_TRUE(log.contains("Memcheck, a memory error detector")) << log.toStdString();
  if (getenv("JOURNEY_SHOW_LOG")) std::fprintf(stderr, "%s\n", log.toStdString().c_str());
  ASSERT_TRUE(Exit());
}

TEST_F(DebuggerJourney, AWatchOnASlowFunctionWaitsWhileTheUserGoesOnAndEverySessionSurvivesIt) {
  WriteProject("slow", {"slow.c"});
  ASSERT_TRUE(Start({"slow.vws"}));
  ToggleBreakpointAt("slow.c", 11);
  Key(Qt::Key_F5);
  ASSERT_TRUE(WaitStopped()) << DebugLogText().toStdString() << BuildLogText().toStdString();
  AddWatch("slow(3)");
  // GDB works on it: the watch says so, the GUI goes on, Break may abandon it.
  EXPECT_EQ(WatchValue("slow(3)"), "Evaluating...") << WatchRows();
  EXPECT_TRUE(Enabled("Debug/Break"));
  int turns = 0;
  QTimer ticker;
  ticker.setInterval(0);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    if (debugger().evaluating()) ++turns;
  });
  ticker.start();
  // The step the user asks for meanwhile goes once GDB has answered.
  Key(Qt::Key_F10);
  ASSERT_TRUE(WaitFor([this] { return Stopped() && CaretLine(ActiveEditor()) == 12; }, 60))
      << DebugLogText().toStdString();
  EXPECT_GT(turns, 10);
  // At the new stop the watch calls again; its value fills when GDB answers.
  ASSERT_TRUE(WaitFor([this] { return WatchValue("slow(3)") == "7"; }, 60)) << WatchRows();
  EXPECT_EQ(ide().watchesView->listBox()->item(0, WatchesView::type)->text(), "int");
  EXPECT_TRUE(Stopped());
  ticker.stop();
  EXPECT_TRUE(PressStop().ended);

  // The watch is the workspace's: the next session meets it at its first stop.
  Key(Qt::Key_F5);
  ASSERT_TRUE(WaitFor([this] { return Stopped() && WatchValue("slow(3)") == "7"; }, 60))
      << WatchRows() << DebugLogText().toStdString();
  // Break abandons a call that would take long; the program stays where it is.
  AddWatch("slow(600)");
  EXPECT_EQ(WatchValue("slow(600)"), "Evaluating...") << WatchRows();
  Choose("Debug/Break");
  ASSERT_TRUE(WaitFor([this] { return WatchValue("slow(600)").contains("signaled while in a function called from GDB"); }, 60))
      << WatchRows();
  EXPECT_TRUE(Stopped());
  EXPECT_EQ(CaretLine(ActiveEditor()), 11);
  EXPECT_FALSE(DebugLogText().contains("stopped answering")) << DebugLogText().toStdString();
  EXPECT_FALSE(DebugLogText().contains("Signal received")) << DebugLogText().toStdString();
  EXPECT_TRUE(PressStop().ended);
  ASSERT_TRUE(Exit());
}

TEST_F(DebuggerJourney, BreakStopsAProgramThatBlocksSigintAndItRunsOnAfterwards) {
  DebugUntilRunning("sigblock");
  if (HasFatalFailure()) return;
  // Past main, it waits for SIGINT in sigwait: one would end it, none can stop it.
  ASSERT_TRUE(WaitFor([this] {
    const Debugger& d = debugger();
    return d.mainBreakpoint->hits > 0 && d.state == DebuggerState::running &&
           mi::Process_KeepsSignalFromDebugger(d.targetProcessId, SIGINT);
  }));
  // The first stop is in the C library, whose source the user does not have.
  CancelNextDialog();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    Choose("Debug/Break");
    // Within the break's deadline: past it the IDE would say it gave up.
    ASSERT_TRUE(WaitStopped()) << DebugLogText().toStdString();
    EXPECT_FALSE(DebugLogText().contains("did not stop")) << DebugLogText().toStdString();
    EXPECT_TRUE(Enabled("Debug/Step Over"));
    Key(Qt::Key_F5);
    ASSERT_TRUE(WaitFor([this] { return debugger().state == DebuggerState::running; }, 60));
  }
  EXPECT_TRUE(PressStop().ended);
  EXPECT_EQ(dialogs().size(), 1u) << "the source is asked for once";
  const QString log = DebugLogText();
  EXPECT_FALSE(log.contains("did not stop")) << log.toStdString();
  EXPECT_FALSE(log.contains("Signal received")) << log.toStdString();
  EXPECT_FALSE(log.contains("took signal")) << log.toStdString();
  ASSERT_TRUE(Exit());
}

TEST_F(DebuggerJourney, AProgramThatGivesUpItsTerminalRunsToItsBreakpointWithoutQuestions) {
  WriteProject("dropterm", {"dropterm.c"});
  ASSERT_TRUE(Start({"dropterm.vws"}));
  ToggleBreakpointAt("dropterm.c", 16);
  Key(Qt::Key_F5);
  // The hang-up and continue its terminal sends it stop nothing and ask nothing.
  ASSERT_TRUE(WaitStopped()) << DebugLogText().toStdString() << BuildLogText().toStdString();
  EXPECT_EQ(CaretLine(ActiveEditor()), 16);
  EXPECT_TRUE(dialogs().empty());
  Key(Qt::Key_F5);
  ASSERT_TRUE(WaitDebugLog("has exited normally.")) << DebugLogText().toStdString();
  EXPECT_FALSE(DebugLogText().contains("Signal received")) << DebugLogText().toStdString();
  EXPECT_TRUE(DebugLogText().contains("dropping the terminal\n")) << DebugLogText().toStdString();
  ASSERT_TRUE(Exit());
}

TEST_F(DebuggerJourney, SteppingIntoTheCLibraryAsksForItsSourceOnceAndItsWatchesAreGdbs) {
  WriteProject("twoprints", {"twoprints.c"});
  ASSERT_TRUE(Start({"twoprints.vws"}));
  ToggleBreakpointAt("twoprints.c", 6);
  Key(Qt::Key_F5);
  ASSERT_TRUE(WaitStopped()) << DebugLogText().toStdString() << BuildLogText().toStdString();
  AddWatch("format");
  // The user has no source of the C library: the question is cancelled.
  CancelNextDialog();
  ActivateMainWindow();
  Key(Qt::Key_F11);
  ASSERT_TRUE(WaitStopped()) << DebugLogText().toStdString();
  const mi::Frame* frame = debugger().activeFramePtr();
  if (!frame || frame->func.find("printf") == std::string::npos)
    GTEST_SKIP() << "the C library has no line information on this machine (libc6-dbg)";
  EXPECT_EQ(dialogs().size(), 1u);
  // GDB evaluates the watch in the library's frame.
  EXPECT_TRUE(WatchValue("format").contains("first %d")) << WatchRows();
  // Steps inside, and the second call, do not ask again.
  Key(Qt::Key_F11);
  ASSERT_TRUE(WaitStopped()) << DebugLogText().toStdString();
  QTest::keyClick(focusWidget(), Qt::Key_F11, Qt::ShiftModifier);  // Step Out
  ASSERT_TRUE(WaitStopped()) << DebugLogText().toStdString();
  for (int i = 0; i < 3 && CaretLine(ActiveEditor()) != 7; ++i) {
    Key(Qt::Key_F10);
    ASSERT_TRUE(WaitStopped()) << DebugLogText().toStdString();
  }
  ASSERT_EQ(CaretLine(ActiveEditor()), 7);
  Key(Qt::Key_F11);
  ASSERT_TRUE(WaitStopped()) << DebugLogText().toStdString();
  EXPECT_TRUE(WatchValue("format").contains("second %d")) << WatchRows();
  EXPECT_EQ(dialogs().size(), 1u);
  EXPECT_TRUE(PressStop().ended);
  ASSERT_TRUE(Exit());
}

TEST_F(DebuggerJourney, TheEditorStaysWhereItIsWhileTheDebugViewsComeAndGo) {
  WriteProject("watched", {"watched.c", "watched_other.c"});
  ASSERT_TRUE(Start({"watched.vws"}));
  ToggleBreakpointAt("watched.c", 17);
  CodeEditor* editor = Editor("watched.c");
  ASSERT_NE(editor, nullptr);
  // Built first: the output panel with the build's lines is in its place.
  Choose("Project/Build");
  ASSERT_TRUE(WaitBuildEnd()) << BuildLogText().toStdString();
  Settle();
  QWidget* frame = ide().window();
  auto place = [&] {
    return std::make_pair(QRect(ide().mapTo(frame, QPoint()), ide().size()),
                          QRect(WindowOf(editor)->mapTo(frame, QPoint()), WindowOf(editor)->size()));
  };
  const auto before = place();
  for (int session = 0; session < 2; ++session) {
    SCOPED_TRACE(session);
    Key(Qt::Key_F5);
    ASSERT_TRUE(WaitStopped()) << DebugLogText().toStdString();
    Settle();
    ASSERT_TRUE(ide().callStackView->isVisible());
    ASSERT_TRUE(ide().threadsView->isVisible());
    ASSERT_TRUE(ide().watchesView->isVisible());
    EXPECT_EQ(place(), before);
    // The views carry no menu bar: their Edit items are the main window's.
    for (QDockWidget* dock : std::initializer_list<QDockWidget*>{ide().callStackView, ide().threadsView})
      EXPECT_TRUE(dock->findChildren<QMenuBar*>().isEmpty()) << dock->objectName().toStdString();
    LogEdit* lines = ide().callStackView->editBox();
    Click(lines->viewport(), QPoint(40, lines->fontMetrics().height() / 2));
    ASSERT_TRUE(lines->hasFocus());
    Key(QKeySequence(Qt::CTRL | Qt::Key_A));
    QApplication::clipboard()->clear();
    EXPECT_TRUE(Enabled("Edit/Find Next"));
    Choose("Edit/Copy");
    EXPECT_TRUE(QApplication::clipboard()->text().contains("main Function")) << QApplication::clipboard()->text().toStdString();
    EXPECT_TRUE(PressStop().ended);
    Settle();
    EXPECT_FALSE(ide().callStackView->isVisible());
    EXPECT_EQ(place(), before);
  }
  ASSERT_TRUE(Exit());
}

// Help > API Reference asked again while the viewer is open brings its
// window to the front: on a real X server (Xvfb), with a small X program
// standing in for the viewer.
TEST_F(DebuggerJourney, ASecondApiReferenceBringsTheOpenViewerToTheFront) {
  test::XWindows x;
  std::string skip;
  const QString viewer = Path("viewer");
  if (!x.Prepare(viewer.toStdString(), &skip)) GTEST_SKIP() << skip;
  // The IDE starts the viewer on that display (put back at the end, whatever happens).
  struct Display {
    explicit Display(const std::string& display) : old(vardo::sys::GetEnvironment("DISPLAY")) {
      setenv("DISPLAY", display.c_str(), 1);
    }
    ~Display() { old ? setenv("DISPLAY", old->c_str(), 1) : unsetenv("DISPLAY"); }
    std::optional<std::string> old;
  } display(x.display);
  ASSERT_TRUE(Start());
  ide().SetHelpViewerProgram(viewer);
  Choose("Help/API Reference");
  ASSERT_NE(ide().helpViewer(), nullptr);
  const int viewerId = static_cast<int>(ide().helpViewer()->processId());
  ASSERT_TRUE(WaitFor([&] { return x.Stack() == std::vector<int>{viewerId}; }, 30));
  // Another program's window comes over it.
  const int other = x.OpenWindow();
  ASSERT_NE(other, 0);
  ASSERT_EQ(x.Stack().back(), other);
  QProcess* open = ide().helpViewer();
  Choose("Help/API Reference");
  EXPECT_TRUE(WaitFor([&] { return !x.Stack().empty() && x.Stack().back() == viewerId; }, 30))
      << "the viewer's window is not in front";
  EXPECT_EQ(ide().helpViewer(), open) << "one viewer";
  ASSERT_TRUE(Exit());
}

}  // namespace
}  // namespace vide
