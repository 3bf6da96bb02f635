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
#include "tests/debugger_mi/xwindows.h"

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
  TempDir dir;
  vide::test::XWindows x;
  std::string skip;
  if (!x.Prepare(dir / "xwindow", &skip)) GTEST_SKIP() << skip;
  const int a = x.OpenWindow(), b = x.OpenWindow();
  ASSERT_TRUE(a && b);
  ASSERT_EQ(x.Stack(), (std::vector<int>{a, b}));  // the later window on top
  EXPECT_EQ(Process_RaiseWindows(a, x.display.c_str()), 1);
  EXPECT_EQ(x.Stack(), (std::vector<int>{b, a}));
  EXPECT_EQ(Process_RaiseWindows(b + a + 100000, x.display.c_str()), 0);  // a process without windows
}

}  // namespace
}  // namespace vide::mi
