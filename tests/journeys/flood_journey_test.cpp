// A user runs, then debugs, a program that prints far more lines than the
// Debug tab keeps: both times the tab ends with the program's last line and
// its first line says how many earlier ones it did not keep.
#include <QTest>
#include <QTextBlock>

#include "debugger/engine/debugger.h"
#include "shell/debuggerlink.h"
#include "shell/ideworkspace.h"
#include "shell/logbox.h"
#include "shell/outputview.h"
#include "tests/journeys/journey.h"

namespace vide {
namespace {

class FloodJourney : public Journey {
protected:
  static constexpr int kept = 2000;
  static constexpr int printed = 30000;

  void WriteProgram() {
    WriteFile("flood.c",
              "#include <stdio.h>\n"
              "int main(void) {\n"
              "  for (int i = 1; i <= " + std::to_string(printed) + "; ++i) printf(\"flood line %d\\n\", i);\n"
              "  printf(\"the last line\\n\");\n"
              "  return 0;\n"
              "}\n");
    WriteConsoleWorkspace("flood", {"flood.c"});
  }

  // What the Debug tab shows once the program has ended: its last output
  // line, and the count its first line gives (-1 when it gives none).
  struct Shown {
    QString lastOutput;
    long long dropped = -1;
  };
  Shown ShownAtTheEnd() {
    DebugLog()->FlushPending();
    Shown s;
    const QTextDocument* doc = DebugLog()->document();
    const QString first = doc->firstBlock().text();
    if (first.startsWith('[') && first.endsWith("earlier lines not kept]"))
      s.dropped = first.section(' ', 0, 0).mid(1).toLongLong();
    for (QTextBlock b = doc->lastBlock(); b.isValid(); b = b.previous())
      if (b.text().startsWith("the last line") || b.text().startsWith("flood line")) {
        s.lastOutput = b.text();
        break;
      }
    return s;
  }
};

TEST_F(FloodJourney, RunAndDebugShowTheNewestLinesAndSayHowManyWent) {
  WriteProgram();
  ASSERT_TRUE(Start({"flood.vws"}));
  DebugLog()->SetHistoryLimit(kept);

  QTest::keyClick(focusWidget(), Qt::Key_F5, Qt::ControlModifier);  // Run
  ASSERT_TRUE(WaitDebugLog("has exited normally.", 180)) << BuildLogText().toStdString();
  const Shown run = ShownAtTheEnd();
  EXPECT_EQ(run.lastOutput, "the last line");
  EXPECT_GT(run.dropped, printed - 2 * kept) << DebugLog()->document()->firstBlock().text().toStdString();
  EXPECT_EQ(ide().outputView->ActiveTab(), OutputViewTab::debug);

  ActivateMainWindow();
  Key(Qt::Key_F5);  // Debug > Start: no breakpoint, so to the end
  const Debugger& debugger = ide().debuggerLink().debugger();
  ASSERT_TRUE(WaitFor([&] { return debugger.isActive(); }, 120)) << BuildLogText().toStdString();
  ASSERT_TRUE(WaitFor([&] { return !debugger.isActive(); }, 180)) << DebugLogText().left(2000).toStdString();
  ASSERT_TRUE(WaitDebugLog("has exited normally.", 60)) << DebugLogText().left(2000).toStdString();
  const Shown debug = ShownAtTheEnd();
  EXPECT_EQ(debug.lastOutput, "the last line");
  EXPECT_GT(debug.dropped, printed - 2 * kept) << DebugLog()->document()->firstBlock().text().toStdString();
  ASSERT_TRUE(Exit());
}

}  // namespace
}  // namespace vide
