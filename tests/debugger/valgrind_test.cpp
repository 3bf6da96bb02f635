// Valgrind: its command line, what of its log reaches the Debug tab, and a
// real run with GDB attached through vgdb.
#include <gtest/gtest.h>

#include "debugger/engine/debugger.h"
#include "debugger/engine/valgrind.h"
#include "tests/debugger/testhost.h"

namespace vide {
namespace {

using test::FixturePath;

// Both command lines come from the same options object, so the second differs from the first just
// by what is changed in between.
TEST(ValgrindCommand, RedzoneOnlyWhenGiven) {
  ValgrindOptions o;
  o.leakCheck = "full";
  o.targetFile = "/p/my prog";
  // A space and a dollar sign must come back untouched: each argument is its own element of the
  // vector, so no quoting is added.
  o.arguments = {"a b", "$HOME"};
  EXPECT_EQ(ValgrindCommandLine(o, "/tmp/log"),
            (std::vector<std::string>{"valgrind", "--vgdb=yes", "--vgdb-error=0", "--log-file=/tmp/log",
                                      "--leak-check=full", "--track-origins=no", "/p/my prog", "a b", "$HOME"}));
  // With no size set, the first command line has no redzone option at all; 16 puts
  // --redzone-size=16 between the leak check and the origins option.
  o.redzoneSize = 16;
  o.trackOrigins = true;
  o.arguments.clear();
  EXPECT_EQ(ValgrindCommandLine(o, "/tmp/log"),
            (std::vector<std::string>{"valgrind", "--vgdb=yes", "--vgdb-error=0", "--log-file=/tmp/log",
                                      "--leak-check=full", "--redzone-size=16", "--track-origins=yes", "/p/my prog"}));
  // The search path is passed in, so the result doesn't hang on the PATH of the test run; a folder
  // that doesn't exist is passed over.
  EXPECT_TRUE(CheckCommandAvailable("sh", "/nonexistent:/bin:/usr/bin"));
  EXPECT_FALSE(CheckCommandAvailable("sh", "/nonexistent"));
}

TEST(ValgrindLog, WhatReachesTheDebugTab) {
  // Valgrind 3.19's own start-up and error lines.
  const char* log =
      "==17713== \n"
      "==17713== Memcheck, a memory error detector\n"
      "==17713== Copyright (C) 2002-2022, and GNU GPL'd, by Julian Seward et al.\n"
      "==17713== Using Valgrind-3.19.0 and LibVEX; rerun with -h for copyright info\n"
      "==17713== Command: ./e\n"
      "==17713== \n"
      "==17713== \n"
      "==17713== (action at startup) vgdb me ... \n"
      "==17713== \n"
      "==17713== TO DEBUG THIS PROCESS USING GDB: start GDB like this\n"
      "==17713==   /path/to/gdb ./e\n"
      "==17713== and then give GDB the following command\n"
      "==17713==   target remote | /usr/bin/vgdb --pid=17713\n"
      "==17713== --pid is optional if only one valgrind process is running\n"
      "==17713== \n"
      "==17713== Invalid read of size 4\n"
      "==17713==    at 0x109163: main (e.c:2)\r\n"
      "==17713== \n"
      "==17713== (action on error) vgdb me ... \n"
      "plain line\n";
  ValgrindLogFilter filter;
  // Starts false, so the true expected below can come from Feed alone.
  bool ready = false;
  std::string shown = filter.Feed(log, &ready);
  EXPECT_TRUE(ready);
  // Blank log lines lose their prefix, those at the start vanish and a run of them becomes one.
  // The vgdb instructions and the "; rerun with -h" tail are dropped, "\r\n" becomes "\n", the
  // action on error turns into the resume hint, and a line without a prefix passes unchanged.
  EXPECT_EQ(shown,
            "==17713== Memcheck, a memory error detector\n"
            "==17713== Copyright (C) 2002-2022, and GNU GPL'd, by Julian Seward et al.\n"
            "==17713== Using Valgrind-3.19.0 and LibVEX\n"
            "==17713== Command: ./e\n"
            "\n"
            "==17713== Invalid read of size 4\n"
            "==17713==    at 0x109163: main (e.c:2)\n"
            "\n"
            "...breaked on Valgrind error (F5 to resume)\n"
            "plain line\n");
  // A line split between two reads is filtered once, whole.
  ValgrindLogFilter split;
  // With no newline yet the piece is held back and nothing is shown; the next call completes it.
  EXPECT_EQ(split.Feed("==1== Mem"), "");
  EXPECT_EQ(split.Feed("check\n"), "==1== Memcheck\n");
}

TEST(ValgrindRun, ErrorPausesTheProgramAndResumeRunsItToTheEnd) {
  // getenv may give null, which must not become a std::string, hence the fallback to an empty
  // path.
  if (!CheckCommandAvailable("valgrind", getenv("PATH") ? getenv("PATH") : "")) GTEST_SKIP() << "no valgrind";
  test::TempDir dir;
  // The workspace's target is obj/vgerror under this folder, and gcc does not create missing
  // output folders.
  std::filesystem::create_directories(dir / "obj");
  ASSERT_TRUE(test::Compile(FixturePath("vgerror.c"), dir / "obj/vgerror"));
  test::TestWorkspace ws(dir.path(), "vgerror");
  ws.workspace.vgLeakCheck = ValgrindLeakCheck::full;
  // Declared outside the block so that it outlives the debugger that points to it, and its log can
  // still be checked after the session.
  test::TestHost host;
  {
    Debugger d(&host);
    d.SetWorkspace(&ws.workspace);
    d.Start(ws.compiler.get(), nullptr, 0, true);
    ASSERT_TRUE(d.usingValgrind) << host.log;
    // The Debug tab is cleared once, before valgrind's first lines.
    EXPECT_EQ(host.debugLogShown, 1);
    ASSERT_TRUE(d.valgrind);
    EXPECT_GT(d.targetProcessId, 0);
    auto shown = [&] { return d.state == DebuggerState::stopped && !d.stopPending() && d.promptSeen; };
    // Frames are waited for as well, since the active frame is read right after.
    ASSERT_TRUE(d.WaitFor([&] { return shown() && d.frameCount > 0; }, 120)) << host.log;
    ASSERT_NE(d.activeFramePtr(), nullptr);
    EXPECT_EQ(d.activeFramePtr()->line, 7);
    // The hint follows the error's own lines in the log, so once it is there the error text can be
    // checked without another wait.
    EXPECT_TRUE(d.WaitFor([&] { return host.log.find("(F5 to resume)") != std::string::npos; }, 30)) << host.log;
    EXPECT_NE(host.log.find("Invalid read of size 4"), std::string::npos);
    d.Resume();
    // The program's end leaves the session loaded; it takes Stop to reach none.
    ASSERT_TRUE(d.WaitFor([&] { return d.state == DebuggerState::loaded; }, 120)) << host.log;
    EXPECT_TRUE(d.WaitFor([&] { return host.log.find("ERROR SUMMARY: 1 errors") != std::string::npos; }, 30))
        << host.log;
    // The program's own output comes through its terminal.
    EXPECT_TRUE(d.hasProgramTerminal());
    EXPECT_TRUE(d.WaitFor([&] { return host.programOutput.find("done 0\n") != std::string::npos; }, 30))
        << host.programOutput;
    // One end, one line: GDB's, with its reason (valgrind saw the end too).
    EXPECT_EQ(host.log.find("has exited"), host.log.rfind("has exited")) << host.log;
    // The comparison above would also hold if the text were missing altogether; this line proves
    // that it is there.
    EXPECT_NE(host.log.find("has exited normally"), std::string::npos) << host.log;
    d.Stop();
    EXPECT_TRUE(d.WaitFor([&] { return d.state == DebuggerState::none; }, 30)) << host.log;
  }
  EXPECT_NE(host.log.find("Memcheck, a memory error detector"), std::string::npos);
  EXPECT_EQ(host.log.find("TO DEBUG THIS PROCESS"), std::string::npos);
  EXPECT_EQ(host.log.find("vgdb --pid="), std::string::npos);
  EXPECT_EQ(host.log.find("rerun with -h"), std::string::npos);
}

}  // namespace
}  // namespace vide
