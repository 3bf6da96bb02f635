// The debugger inside the IDE: Debug > Start on a copy of the example
// workspace builds the C program with make and gcc, runs it under gdb,
// stops at a breakpoint set through the workspace and shows the stop in
// the call stack view and the editor's margin; Stop ends the session and
// the IDE shuts down cleanly.
#include <QCoreApplication>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QPlainTextEdit>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include <gtest/gtest.h>

#include "app/editorglue.h"
#include "app/projectviewglue.h"
#include "debugger/views/factories.h"
#include "debugger/views/gdbdialog.h"
#include "editor/codeeditor.h"
#include "project/workspace.h"
#include "shell/debuggerlink.h"
#include "shell/idemainframe.h"
#include "shell/ideapp.h"
#include "shell/ideworkspace.h"
#include "shell/logbox.h"
#include "shell/workspacehost.h"

namespace vide {
namespace {

// Pumps the event loop until `done` holds; false after `seconds`.
bool PumpUntil(const std::function<bool()>& done, int seconds) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > seconds * 1000) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  return true;
}

TEST(DebuggerInTheShell, StartStopsAtABreakpointAndShowsTheStack) {
  QTemporaryDir settings, example;
  setenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit().constData(), 1);
  for (const char* f : {"hello.vws", "hello.vpj", "hello.c"})
    ASSERT_TRUE(QFile::copy(QString(VARDO_SOURCE_ROOT "/examples/") + f, example.filePath(f)));
  const std::string source = example.filePath("hello.c").toStdString();
  {
    IDEApp app({"vardo-ide", example.filePath("hello.vws")});
    ShellEditorHost editorHost(app);
    InstallCodeEditors(app, editorHost);
    ShellProjectViewHost viewHost(app);
    InstallProjectView(app, viewHost);
    ASSERT_TRUE(app.Init());
    IDEWorkSpace& ide = app.ide();
    Debugger& debugger = ide.debuggerLink().debugger();
    debugger.timeouts.gdbStart = 60;
    Workspace* ws = app.workspaceHost().workspace();
    ASSERT_NE(ws, nullptr);
    ASSERT_EQ(debugger.workspace(), ws);
    ASSERT_EQ(static_cast<DebuggerIface*>(&debugger), app.workspaceHost().debugger());

    // printf's line of main.
    debugger.ToggleBreakpoint(source, 6);
    ASSERT_EQ(ws->breakpoints.size(), 1u);
    EXPECT_EQ(ide.breakpointsView->listBox()->rowCount() >= 1, true);
    ASSERT_EQ(editorHost.GetFileCodeMarks(source).marks.size(), 1u);
    EXPECT_EQ(editorHost.GetFileCodeMarks(source).marks[0].line, 6);
    Watch* sum = ide.debuggerLink().watchesModel().AddWatch("2+3");
    ASSERT_NE(sum, nullptr);
    ide.watchesView->AddWatchRow(*sum);
    // A condition makes the debugger hold the stop's editor to resolve it.
    ws->ChangeBreakpointCondition(*ws->breakpoints.front(), "1");

    struct Lines : GdbConsoleOutput {
      void AddOutput(std::string_view) override {}
    } lines;
    // Without a session the GDB command window's commands are refused.
    EXPECT_FALSE(ide.debuggerLink().SendCommand("info frame", lines).sent);

    ide.UpdateDebugMenus();
    ASSERT_TRUE(ide.debugStartItem->isEnabled());
    ide.debugStartItem->trigger();
    QCoreApplication::processEvents();  // the command runs once the item's signal is over
    const bool stopped = PumpUntil([&] { return debugger.state == DebuggerState::stopped && !debugger.stopPending(); }, 90);
    ASSERT_TRUE(stopped) << "state " << static_cast<int>(debugger.state) << "\nbuild log:\n"
                         << ide.outputView->buildBox()->toPlainText().toStdString() << "\ndebug log:\n"
                         << ide.outputView->debugBox()->toPlainText().toStdString();
    PumpUntil([&] { return !ide.callStackView->editBox()->toPlainText().isEmpty(); }, 10);
    const std::string stack = ide.callStackView->editBox()->toPlainText().toStdString();
    EXPECT_NE(stack.find("main"), std::string::npos) << stack;
    EXPECT_TRUE(ide.callStackView->isVisibleTo(&app.mainFrame()));

    // The call stack's margin: the selected frame is main's, on the breakpoint's line.
    const std::optional<CallStackMarks> stackMarks = ide.debuggerLink().GetCallStackCodeMarks();
    ASSERT_TRUE(stackMarks.has_value());
    EXPECT_EQ(stackMarks->cursorLine, 1);
    EXPECT_TRUE(stackMarks->breakpointAtFrame);
    EXPECT_FALSE(stackMarks->error);
    const std::optional<ThreadsInfo> threads = ide.debuggerLink().OnGetThreadsInfo();
    ASSERT_TRUE(threads.has_value());
    EXPECT_GT(threads->activeThread, 0);
    EXPECT_FALSE(ide.threadsView->editBox()->toPlainText().isEmpty());

    // The stop's line is marked in the editor's margin, beside the breakpoint.
    const FileCodeMarks marks = editorHost.GetFileCodeMarks(source);
    EXPECT_EQ(marks.cursorLine, 6);
    ASSERT_EQ(marks.marks.size(), 1u);
    EXPECT_EQ(marks.marks[0].line, 6);
    CodeEditor* editor = nullptr;
    for (QMdiSubWindow* w : ide.subWindowList())
      if (auto* e = dynamic_cast<CodeEditor*>(w->widget()); e && e->FileName() == source) editor = e;
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->inUseDebug);
    QApplication::processEvents();
    EXPECT_EQ(ide.ActiveDocument(), static_cast<Document*>(editor));
    EXPECT_EQ(ide.caretPosField()->text().toStdString().rfind("Ln 6,", 0), 0u) << ide.caretPosField()->text().toStdString();

    // The watch was evaluated at the stop and its row shows the outcome (a C
    // file has no Vx parse to resolve it in: the evaluator says so).
    ASSERT_TRUE(sum->value.has_value());
    EXPECT_FALSE(sum->value->empty());
    const int row = ide.watchesView->RowOf(*sum);
    ASSERT_GE(row, 0);
    ASSERT_NE(ide.watchesView->listBox()->item(row, WatchesView::value), nullptr);
    EXPECT_EQ(ide.watchesView->listBox()->item(row, WatchesView::value)->text().toStdString(), *sum->value);

    // The GDB command window: a command typed there is answered in it.
    GDBDialog* gdbWindow = ide.OpenGdbCommandWindow();
    ASSERT_NE(gdbWindow, nullptr);
    EXPECT_TRUE(ide.debuggerLink().SendCommand("info frame", lines).sent);
    gdbWindow->OnCommand("print 2+3");  // what Enter in its command box does
    auto answered = [&] {
      if (gdbWindow->commands().empty()) return false;
      const auto& outputs = gdbWindow->commands().back().outputs;
      return std::find(outputs.begin(), outputs.end(), "~\"$1 = 5\\n\"") != outputs.end() &&
             outputs.back().find("^done") != std::string::npos;
    };
    ASSERT_TRUE(PumpUntil(answered, 30)) << gdbWindow->outputBox()->toPlainText().toStdString();
    EXPECT_NE(gdbWindow->outputBox()->toPlainText().indexOf("$1 = 5"), -1);

    // Stopped: Start resumes, Break waits for a running program, Step Out works.
    EXPECT_EQ(ide.debugStartItem->text().remove('&'), "Resume");
    EXPECT_TRUE(ide.debugStopItem->isEnabled());
    EXPECT_TRUE(ide.debugStepOutItem->isEnabled());

    ide.debugStopItem->trigger();
    QCoreApplication::processEvents();  // the command runs once the item's signal is over
    EXPECT_TRUE(PumpUntil([&] { return !debugger.isActive(); }, 30));
    EXPECT_FALSE(editor->inUseDebug);
    EXPECT_TRUE(debugger.codeEditorFile.empty());
    ide.UpdateDebugMenus();
    EXPECT_EQ(ide.debugStartItem->text().remove('&'), "Start");
    EXPECT_FALSE(ide.debugStopItem->isEnabled());
    EXPECT_TRUE(app.mainFrame().close());
    ide.SetProjectView(nullptr);
    EXPECT_EQ(debugger.workspace(), nullptr);
    ide.SetDocumentFactory({});
    ide.DestroyDocuments();
  }
}

struct YesPrompter : Prompter {
  std::vector<std::string> asked;
  PromptAnswer Ask(const std::string& title, const std::string& text, PromptButtons) override {
    asked.push_back(title + ": " + text);
    return PromptAnswer::yes;
  }
};

// Closing the IDE while the program is stopped asks first, then the session
// ends with the workspace and the IDE goes without waiting on gdb.
TEST(DebuggerInTheShell, ClosingDuringASessionEndsItWithTheWorkspace) {
  QTemporaryDir settings, example;
  setenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit().constData(), 1);
  for (const char* f : {"hello.vws", "hello.vpj", "hello.c"})
    ASSERT_TRUE(QFile::copy(QString(VARDO_SOURCE_ROOT "/examples/") + f, example.filePath(f)));
  const std::string source = example.filePath("hello.c").toStdString();
  YesPrompter prompter;
  IDEApp app({"vardo-ide", example.filePath("hello.vws")});
  ShellEditorHost editorHost(app);
  InstallCodeEditors(app, editorHost);
  ShellProjectViewHost viewHost(app);
  InstallProjectView(app, viewHost);
  ASSERT_TRUE(app.Init());
  IDEWorkSpace& ide = app.ide();
  ide.SetPrompter(&prompter);
  Debugger& debugger = ide.debuggerLink().debugger();
  debugger.timeouts.gdbStart = 60;
  debugger.ToggleBreakpoint(source, 6);
  ide.debugStartItem->trigger();
  QCoreApplication::processEvents();  // the command runs once the item's signal is over
  ASSERT_TRUE(PumpUntil([&] { return debugger.state == DebuggerState::stopped && !debugger.stopPending(); }, 90))
      << ide.outputView->debugBox()->toPlainText().toStdString();
  EXPECT_TRUE(app.mainFrame().close());
  ASSERT_FALSE(prompter.asked.empty());
  EXPECT_NE(prompter.asked.front().find("terminate the debugging session"), std::string::npos) << prompter.asked.front();
  ide.SetProjectView(nullptr);
  EXPECT_FALSE(debugger.isActive());
  EXPECT_EQ(debugger.workspace(), nullptr);
  ide.SetDocumentFactory({});
  ide.DestroyDocuments();
  ide.SetPrompter(nullptr);
}

}  // namespace
}  // namespace vide
