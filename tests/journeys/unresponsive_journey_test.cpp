// A user debugs with a GDB that stops answering at a stop: the next step
// does not freeze the IDE, the Debug tab says what happened, the debug menus
// are back to "not debugging", and the IDE closes as usual.
#include <QFile>
#include <QTimer>

#include <cstdlib>

#include "editor/codeeditor.h"
#include "shell/debuggerlink.h"
#include "shell/ideworkspace.h"
#include "tests/debugger/processes.h"
#include "tests/journeys/journey.h"

namespace vide {
namespace {

using test::Alive;
using test::Gone;

class UnresponsiveGdbJourney : public Journey {
protected:
  void TearDown() override {
    for (const char* v : {"FAKE_GDB_MODE", "FAKE_GDB_SOURCE", "FAKE_GDB_WEDGE"}) unsetenv(v);
    Journey::TearDown();
  }
  Debugger& debugger() const { return ide().debuggerLink().debugger(); }
};

TEST_F(UnresponsiveGdbJourney, AStepWithAWedgedGdbEndsTheSessionAndTheIdeGoesOn) {
  WriteFile("count.c", "#include <stdio.h>\n\nint main(void) {\n  int n = 1;\n  n = n * 2;\n  printf(\"%d\\n\", n);\n"
                       "  return 0;\n}\n");
  WriteConsoleWorkspace("count", {"count.c"}, {"count.c"});
  setenv("FAKE_GDB_MODE", "stops", 1);
  setenv("FAKE_GDB_SOURCE", Path("count.c").toLocal8Bit().constData(), 1);
  setenv("FAKE_GDB_WEDGE", Path("wedge").toLocal8Bit().constData(), 1);
  ASSERT_TRUE(Start({"count.vws"}));
  debugger().gdbProgram = QString(VARDO_TEST_FIXTURES "/gdb/fakegdb.sh").toStdString();
  CodeEditor* editor = Editor("count.c");
  ASSERT_NE(editor, nullptr);
  ClickLine(editor, 5);
  Key(Qt::Key_F9);

  Choose("Debug/Start");
  ASSERT_TRUE(WaitFor([this] {
    const Debugger& d = debugger();
    return d.state == DebuggerState::stopped && !d.stopPending() && d.promptSeen;
  }, 120)) << DebugLogText().toStdString() << BuildLogText().toStdString();
  EXPECT_EQ(CaretLine(ActiveEditor()), 5);
  // Debugging: Start reads Resume, and Stop is there.
  EXPECT_TRUE(Enabled("Debug/Resume"));
  EXPECT_TRUE(Enabled("Debug/Stop"));
  const int gdb = debugger().gdbProcessId;
  const int program = debugger().targetProcessId;
  ASSERT_TRUE(Alive(gdb));
  ASSERT_TRUE(Alive(program));

  // GDB stops answering; the user steps.
  QFile(Path("wedge")).open(QIODevice::WriteOnly);
  int turns = 0;
  QTimer ticker;
  ticker.setInterval(0);
  QObject::connect(&ticker, &QTimer::timeout, [&] { ++turns; });
  ticker.start();
  Key(Qt::Key_F10);
  const int turnsAfterKey = turns;
  ASSERT_TRUE(WaitDebugLog("Debugger Fatal Error: GDB stopped answering\n", 60)) << DebugLogText().toStdString();
  ASSERT_TRUE(WaitFor([this] { return debugger().state == DebuggerState::none; }, 60));
  ticker.stop();
  // The GUI went on between the key and the end.
  EXPECT_GT(turns, turnsAfterKey);
  EXPECT_TRUE(DebugLogText().endsWith("Debugger Fatal Error: GDB stopped answering\nDebugging stopped\n"))
      << DebugLogText().toStdString();
  Settle();
  EXPECT_TRUE(Enabled("Debug/Start"));
  EXPECT_FALSE(Enabled("Debug/Stop"));
  EXPECT_FALSE(Enabled("Debug/Break"));
  EXPECT_FALSE(Enabled("Debug/Step Out"));
  EXPECT_TRUE(Gone(gdb));
  EXPECT_TRUE(Gone(program));

  ASSERT_TRUE(Exit());
  EXPECT_TRUE(MessagesSeen().isEmpty()) << MessagesSeen().join("\n").toStdString();
}

}  // namespace
}  // namespace vide
