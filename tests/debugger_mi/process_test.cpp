// The process helpers on /proc and signals.
#include "debugger/engine/mi/process.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "runtime/sys/dualpipe.h"

namespace vide::mi {
namespace {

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
  Process_ShowWindows(0);            // nothing to do on this host
}

}  // namespace
}  // namespace vide::mi
