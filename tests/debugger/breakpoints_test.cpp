// Breakpoints without a GDB session: toggling, following line edits, the
// source folder questions and the margin marks.
#include <gtest/gtest.h>

#include <fstream>

#include "debugger/engine/debugger.h"
#include "tests/debugger/testhost.h"

namespace vide {
namespace {

using test::TestHost;
using test::TestWorkspace;

// A debugger attached to a one-project workspace but never started. Toggling, shifting and the
// margin marks then work on the workspace's breakpoint list alone.
class BreakpointEdits : public ::testing::Test {
 protected:
  void SetUp() override {
    ws = std::make_unique<TestWorkspace>(dir.path(), "prog");
    file = dir / "a.c";
    // a.c has to exist on disk: a file that is missing and belongs to no project makes a toggle
    // ask for its source folder, as a later test shows.
    std::ofstream(file) << "int main(void) { return 0; }\n";
    d.SetWorkspace(&ws->workspace);
  }
  // Lines in stored order, not sorted, so comparisons also notice when breakpoints change places.
  std::vector<int> Lines() {
    std::vector<int> lines;
    for (auto& b : ws->workspace.breakpoints) lines.push_back(b->line);
    return lines;
  }

  // The order of these members matters. The debugger holds pointers to the host and the workspace
  // and is declared last, so it is destroyed first; the folder comes first and is removed last.
  test::TempDir dir;
  std::string file;
  TestHost host;
  std::unique_ptr<TestWorkspace> ws;
  Debugger d{&host};
};

TEST_F(BreakpointEdits, ToggleAddsRemovesAndEnables) {
  d.ToggleBreakpoint(file, 3);
  ASSERT_EQ(Lines(), std::vector<int>{3});
  // Not to be used after the next toggle, which takes this breakpoint off the list.
  Breakpoint& b = *ws->workspace.breakpoints[0];
  EXPECT_EQ(b.type, BreakpointType::user);
  EXPECT_TRUE(b.enabled);
  EXPECT_EQ(b.level, -1);
  EXPECT_EQ(b.relativeFilePath, "a.c");
  EXPECT_EQ(b.project, ws->workspace.projects[0].get());
  EXPECT_EQ(ws->workspace.breakpointCount, 1);
  EXPECT_EQ(host.rowsAdded, 1);
  EXPECT_FALSE(b.inserted);  // no session
  d.ToggleBreakpoint(file, 3);
  EXPECT_TRUE(Lines().empty());

  d.ToggleBreakpoint(file, 4);
  // Toggling a disabled breakpoint enables it and does not remove it. Only an enabled one is
  // removed, as in the first half of this test.
  ws->workspace.breakpoints[0]->enabled = false;
  d.ToggleBreakpoint(file, 4);
  ASSERT_EQ(Lines(), std::vector<int>{4});
  EXPECT_TRUE(ws->workspace.breakpoints[0]->enabled);
  auto marks = d.GetFileCodeMarks(file);
  ASSERT_EQ(marks.breakpoints.size(), 1u);
  // A mark is a pair of line and enabled state. lineCursor is 0 because no program is stopped.
  EXPECT_EQ(marks.breakpoints[0], std::make_pair(4, true));
  EXPECT_EQ(marks.lineCursor, 0);
  EXPECT_TRUE(d.GetFileCodeMarks(dir / "A.c").breakpoints.size() == 1u);  // the documented fallback ignores case
  EXPECT_TRUE(d.GetFileCodeMarks(dir / "b.c").breakpoints.empty());
}

TEST_F(BreakpointEdits, LineShifts) {
  struct Case {
    const char* what;
    std::vector<int> before;
    int lineNumber, move;
    bool atLineStart;
    std::vector<int> after;
  };
  const Case cases[] = {
      {"three lines deleted after line 10", {10, 11, 12, 13, 20}, 10, -3, false, {10, 10, 17}},
      {"lines inserted at the start of line 10", {9, 10, 20}, 10, 2, true, {9, 12, 22}},
      {"lines inserted inside line 10", {9, 10, 20}, 10, 2, false, {9, 10, 22}},
      {"nothing below the edit", {1, 2}, 10, -5, false, {1, 2}},
  };
  for (const Case& c : cases) {
    ws->workspace.breakpoints.clear();
    for (int line : c.before) ws->AddBreakpoint(file, line);
    ws->AddBreakpoint(dir / "other.c", 20);  // another file never moves
    d.ShiftBreakpointLines(file, c.lineNumber, c.move, c.atLineStart);
    std::vector<int> expected = c.after;
    expected.push_back(20);
    EXPECT_EQ(Lines(), expected) << c.what;
  }
}

TEST_F(BreakpointEdits, MissingFileAsksForItsSourceFolder) {
  std::string src = dir / "src";
  std::filesystem::create_directories(src + "/lib");
  std::string missing = src + "/lib/gone.c";  // no project owns it and it does not exist
  // A folder that does not hold the file: asked again; then the right one.
  host.folders = {dir / "elsewhere", src};
  host.answers = {true};
  d.ToggleBreakpoint(missing, 5);
  ASSERT_EQ(ws->workspace.breakpoints.size(), 1u);
  // The relative path is what remains of the file's path below the chosen folder, which is then
  // remembered in sourceDirs.
  EXPECT_EQ(ws->workspace.breakpoints[0]->relativeFilePath, "lib/gone.c");
  EXPECT_EQ(ws->workspace.sourceDirs, std::vector<std::string>{src});
  ASSERT_EQ(host.questions.size(), 1u);
  EXPECT_EQ(host.questions[0],
            "Invalid Source Directory: You must provide a valid source directory in order to place a breakpoint in "
            "this file.\nWould you like to try again?");
  // rfind with position 0 can only match at the very start, so this tests for a prefix.
  EXPECT_EQ(host.titles[0].rfind("Provide source files location directory for ", 0), 0u);

  // A known source folder answers at once.
  host.titles.clear();
  d.ToggleBreakpoint(src + "/lib/other.c", 6);
  EXPECT_TRUE(host.titles.empty());
  EXPECT_EQ(ws->workspace.breakpoints.back()->relativeFilePath, "lib/other.c");

  // A cancelled dialog abandons the toggle.
  d.ToggleBreakpoint(dir / "x/none.c", 1);
  EXPECT_EQ(ws->workspace.breakpoints.size(), 2u);
}

// The dialog is called directly here, with the project folder to refuse and a relative file that
// the chosen folder has to contain. The first choice is refused although the user may try again;
// src is accepted because it holds t.c. Two titles mean that the dialog was shown twice.
TEST_F(BreakpointEdits, SourceFolderDialogRefusesTheProjectFolder) {
  std::string src = dir / "src";
  std::filesystem::create_directories(src);
  std::ofstream(src + "/t.c") << "\n";
  std::string test = "t.c";
  host.folders = {dir.path(), src};
  host.answers = {true};
  EXPECT_EQ(d.SourceDirDialog("title", dir.path(), &test).value_or(""), src);
  ASSERT_EQ(host.questions.size(), 1u);
  EXPECT_NE(host.questions[0].find("This is the project directory."), std::string::npos);
  EXPECT_EQ(host.titles.size(), 2u);

  // A folder without the file, and No: nothing chosen.
  host.questions.clear();
  host.folders = {dir / "obj"};
  // Answering no ends the loop, and the caller gets an empty optional.
  host.answers = {false};
  EXPECT_FALSE(d.SourceDirDialog("title", dir.path(), &test));
  ASSERT_EQ(host.questions.size(), 1u);
  EXPECT_NE(host.questions[0].find("Unable to locate source file."), std::string::npos);
}

// The numbers GDB would assign are set by hand, so the lookup can be checked without a session. It
// covers user and internal breakpoints alike and tells through the optional second argument which
// kind was found; 0 and unknown numbers give null.
TEST_F(BreakpointEdits, BreakpointsByGdbNumber) {
  Breakpoint& user = ws->AddBreakpoint(file, 3);
  user.bp = mi::GdbDataBreakpoint();
  user.bp->id = 7;
  d.mainBreakpoint->bp = mi::GdbDataBreakpoint();
  d.mainBreakpoint->bp->id = 2;
  bool internal = true;
  EXPECT_EQ(d.GetBreakpointById(7, &internal), &user);
  EXPECT_FALSE(internal);
  EXPECT_EQ(d.GetBreakpointById(2, &internal), d.mainBreakpoint);
  EXPECT_TRUE(internal);
  EXPECT_EQ(d.GetBreakpointById(0, &internal), nullptr);
  EXPECT_EQ(d.GetBreakpointById(9), nullptr);
  // The internal ones, in their order.
  ASSERT_EQ(d.internalBreakpoints.size(), 5u);
  EXPECT_EQ(d.internalBreakpoints[0]->type, BreakpointType::internalEntry);
  EXPECT_FALSE(d.entryBreakpoint->enabled);
  EXPECT_EQ(d.winMainBreakpoint->function, "WinMain");
  EXPECT_EQ(d.internalBreakpoints[4]->function, "InternalModuleLoadBreakpoint");
}

// The numeric values are fixed here, so inserting an enumerator in front of one of these, or
// reordering them, fails the test.
TEST(DebuggerRegistration, EnumerationsAndStateProperties) {
  EXPECT_EQ(EnumInfoOf(DebuggerState{}).ValueOf("stopped"), 4);
  EXPECT_EQ(EnumInfoOf(DebuggerState{}).ValueOf("running"), 3);
  EXPECT_EQ(EnumInfoOf(DebuggerEvent{}).ValueOf("locationReached"), 8);
  EXPECT_EQ(EnumInfoOf(DebuggerAction{}).ValueOf("advance"), 5);
  EXPECT_EQ(EnumInfoOf(DebuggerUserAction{}).ValueOf("runToCursor"), 12);
  EXPECT_EQ(EnumInfoOf(GdbExecution{}).ValueOf("finish"), 7);
  EXPECT_EQ(EnumInfoOf(DebuggerEvaluationError{}).ValueOf("unknown"), 3);
  const auto& cls = Debugger::Class();
  EXPECT_EQ(cls.name, "Debugger");
  EXPECT_NE(cls.FindProperty("isActive"), nullptr);
  EXPECT_NE(cls.FindProperty("isPrepared"), nullptr);
}

// The three step actions may come to rest on an internal breakpoint such as the one at main; the
// others run past it. The session tests show both: StepOver starts by stopping in main, Start does
// not.
TEST_F(BreakpointEdits, UserActionsThatShowInternalStops) {
  for (auto a : {DebuggerUserAction::stepInto, DebuggerUserAction::stepOver, DebuggerUserAction::stepUntil})
    EXPECT_TRUE(BreaksOnInternalBreakpoint(a)) << ToString(a);
  for (auto a : {DebuggerUserAction::start, DebuggerUserAction::resume, DebuggerUserAction::runToCursor,
                 DebuggerUserAction::stepOut})
    EXPECT_FALSE(BreaksOnInternalBreakpoint(a)) << ToString(a);
}

}  // namespace
}  // namespace vide
