// The process helpers on /proc and signals.
#include "debugger/engine/mi/process.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "runtime/sys/dualpipe.h"
#include "runtime/sys/environment.h"
#include "tests/debugger_mi/testutil.h"

namespace vide::mi {
namespace {

using test::FixturePath;
using test::TempDir;

TEST(ProcessHelpers, ChildByExecutableName) {
  EXPECT_EQ(Process_GetCurrentProcessId(), static_cast<int>(getpid()));
  auto child = vardo::sys::DualPipeOpen(vardo::sys::pipeWriteInput, {"sleep", "20"});
  ASSERT_TRUE(child);
  int pid = static_cast<int>(child->GetProcessID());
  int self = Process_GetCurrentProcessId();
  EXPECT_EQ(Process_GetChildExeProcessId(self, "sleep"), pid);
  EXPECT_EQ(Process_GetChildExeProcessId(self, "/some/folder/sleep"), pid);
  EXPECT_EQ(Process_GetChildExeProcessId(self, "SLEEP"), pid);  // the case-insensitive fallback
  EXPECT_EQ(Process_GetChildExeProcessId(self, "sleeper"), 0);
  EXPECT_EQ(Process_GetChildExeProcessId(self, "slee"), 0);
  EXPECT_EQ(Process_GetChildExeProcessId(pid, "sleep"), 0);  // a parent without children
  EXPECT_EQ(Process_GetChildExeProcessId(0, "sleep"), 0);
  EXPECT_EQ(Process_GetChildExeProcessId(self, ""), 0);
  child->Terminate();
}

TEST(ProcessHelpers, BreakNeedsAProcess) {
  EXPECT_FALSE(Process_Break(0));
  EXPECT_FALSE(Process_Break(-1));
  auto child = vardo::sys::DualPipeOpen(vardo::sys::pipeWriteInput, {"sleep", "20"});
  ASSERT_TRUE(child);
  int pid = static_cast<int>(child->GetProcessID());
  EXPECT_TRUE(Process_Break(pid));  // not traced: the interrupt ends it
  auto status = child->Wait(5000);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->signal, SIGINT);
  EXPECT_FALSE(Process_Break(pid));  // reaped: no such process
}

TEST(ProcessHelpers, IsChildOf) {
  auto child = vardo::sys::DualPipeOpen(vardo::sys::pipeWriteInput, {"sleep", "20"});
  ASSERT_TRUE(child);
  const int pid = static_cast<int>(child->GetProcessID());
  EXPECT_TRUE(Process_IsChildOf(pid, Process_GetCurrentProcessId()));
  EXPECT_FALSE(Process_IsChildOf(Process_GetCurrentProcessId(), pid));
  EXPECT_FALSE(Process_IsChildOf(0, Process_GetCurrentProcessId()));
  child->Terminate();
  child->Wait(5000);
  EXPECT_FALSE(Process_IsChildOf(pid, Process_GetCurrentProcessId()));
}

// The windows of a program are found by _NET_WM_PID and raised, on a real
// X server (Xvfb, when installed) without a window manager.
TEST(ProcessHelpers, RaisesTheWindowsOfTheProcess) {
  // Without a display nothing happens, and nothing waits.
  EXPECT_EQ(Process_RaiseWindows(Process_GetCurrentProcessId(), ":vardo-none"), -1);
  Process_ShowWindows(0);
  if (vardo::sys::FindProgramInPath("Xvfb", vardo::sys::GetEnvironment("PATH").value_or("")).empty())
    GTEST_SKIP() << "no Xvfb";
  TempDir dir;
  const std::string client = dir / "xwindow";
  {
    auto gcc = vardo::sys::DualPipeOpen(vardo::sys::pipeReadOutput | vardo::sys::pipeReadError,
                                        {"gcc", "-o", client, FixturePath("xwindow.c"), "-lX11"});
    ASSERT_TRUE(gcc);
    std::string line;
    while (gcc->GetLine(line, 60000)) {
    }
    if (gcc->GetExitCode() != 0) GTEST_SKIP() << "no X11 headers to build the test's window";
  }
  auto server = vardo::sys::DualPipeOpen(vardo::sys::pipeReadOutput,
                                         {"Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "640x480x24"});
  ASSERT_TRUE(server);
  std::string number;
  ASSERT_TRUE(server->GetLine(number, 30000)) << "Xvfb named no display";
  const std::string display = ":" + number;
  vardo::sys::DualPipeOptions options;
  options.environment = vardo::sys::Environment::FromProcess();
  options.environment->Set("DISPLAY", display);
  auto window = [&](std::unique_ptr<vardo::sys::DualPipe>& p) {
    p = vardo::sys::DualPipeOpen(vardo::sys::pipeReadOutput | vardo::sys::pipeWriteInput, {client}, options);
    std::string ready;
    return p && p->GetLine(ready, 30000) && ready == "ready";
  };
  auto stack = [&] {
    auto p = vardo::sys::DualPipeOpen(vardo::sys::pipeReadOutput, {client, "stack"}, options);
    std::vector<int> pids;
    std::string line;
    while (p && p->GetLine(line, 30000)) pids.push_back(std::atoi(line.c_str()));
    return pids;
  };
  std::unique_ptr<vardo::sys::DualPipe> first, second;
  ASSERT_TRUE(window(first));
  ASSERT_TRUE(window(second));
  const int a = first->GetProcessID(), b = second->GetProcessID();
  ASSERT_EQ(stack(), (std::vector<int>{a, b}));  // the later window on top
  EXPECT_EQ(Process_RaiseWindows(a, display.c_str()), 1);
  EXPECT_EQ(stack(), (std::vector<int>{b, a}));
  EXPECT_EQ(Process_RaiseWindows(b + a + 100000, display.c_str()), 0);  // a process without windows
  first->CloseInput();
  second->CloseInput();
  first->Wait(10000);
  second->Wait(10000);
  server->Terminate();
}

}  // namespace
}  // namespace vide::mi
