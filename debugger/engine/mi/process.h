// What the debugger needs of the system beside GDB: its own process id,
// interrupting the debuggee so that GDB reports a SIGINT stop (the IDE's
// own interruption), finding the debuggee among GDB's children, and raising
// the debuggee's windows on the X display.
#pragma once

#include <string_view>

namespace vide::mi {

int Process_GetCurrentProcessId();
// Sends SIGINT to the process; GDB stops it and reports the signal (and does
// not pass it on when the program continues). False
// when the process does not exist or may not be signalled.
bool Process_Break(int processId);
// Sends SIGSTOP, which no program can block or catch: GDB reports it as a
// signal stop. For a program that blocks SIGINT; it must not be passed on
// when the program continues. False as for Process_Break.
bool Process_Halt(int processId);
// A signal of that number would not stop the process under a debugger:
// every thread blocks it (signalfd, sigprocmask), or a thread waits for
// signals in sigwait, which takes it without a stop.
bool Process_KeepsSignalFromDebugger(int processId, int signalNumber);
// The id of a child of `parentProcessId` whose executable's file name is
// `exeFile` (a path's last component is taken); 0 when there is none.
// Exact names win; a case-insensitive match is the fallback.
int Process_GetChildExeProcessId(int parentProcessId, std::string_view exeFile);
// True when `processId` is a living child of `parentProcessId`.
bool Process_IsChildOf(int processId, int parentProcessId);
// Brings the process's top-level windows to the front, on a short-lived
// thread of its own; returns at once. The windows are those whose
// _NET_WM_PID names the process; with a window manager the first becomes
// the active window. Nothing happens without an X display.
void Process_ShowWindows(int processId);
// The same, done now on `display` (null: $DISPLAY). The number of windows
// raised; -1 when no display can be reached.
int Process_RaiseWindows(int processId, const char* display = nullptr);

}  // namespace vide::mi
