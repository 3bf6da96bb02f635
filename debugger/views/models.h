// What the debug views need of the debugger and the workspace: one narrow
// interface per view. The views never reach the debugger or the workspace
// otherwise; the debugger (with the workspace it works on) implements them,
// tests fake them. Every call comes on the GUI thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vide {

class Breakpoint;
struct Watch;

// The user breakpoints of the open workspace. The workspace owns the
// records; every change is the workspace's, which tells the debugger and
// saves. A record handed to the view stays valid until the model calls
// BreakpointsView::RemoveBreakpointRow for it (or the view is cleared).
class BreakpointsModel {
 public:
  virtual ~BreakpointsModel() = default;

  // The user breakpoints, in list order.
  virtual std::vector<Breakpoint*> UserBreakpoints() = 0;
  // The location text the view shows and the user edits (path:line, with
  // "(project)" in front for a file of a project other than the main one).
  virtual std::string UserLocation(const Breakpoint& breakpoint) = 0;

  // A location was typed into a row: `breakpoint` is the row's, null for a
  // row without one.
  virtual void ChangeBreakpoint(Breakpoint* breakpoint, std::string_view location) = 0;
  // nullopt removes the condition.
  virtual void ChangeBreakpointCondition(Breakpoint& breakpoint, std::optional<std::string_view> condition) = 0;
  // 0 ignores no hits.
  virtual void ChangeBreakpointIgnore(Breakpoint& breakpoint, int ignore) = 0;
  // A negative level is "no level".
  virtual void ChangeBreakpointLevel(Breakpoint& breakpoint, int level) = 0;
  // Takes the breakpoint out of the debugger and the list; the model calls
  // BreakpointsView::RemoveBreakpointRow before the record goes.
  virtual void RemoveBreakpoint(Breakpoint& breakpoint) = 0;
  // Opens the file of a location text at its line.
  virtual void GoToCodeLocation(std::string_view location) = 0;
};

// The margin marks of the call stack view (lines from 1, 0 for none).
struct CallStackMarks {
  bool error = false;            // the active thread took a signal
  int cursorLine = 0;            // the selected frame
  int topFrameLine = 0;          // frame 0, when another frame is selected
  bool breakpointAtFrame = false;  // a user breakpoint sits on the selected frame's line
};

// The frames of the active thread as the debugger wrote them into the call
// stack view (one line per frame, the level first, "..." for the gap of a
// long stack).
class CallStackModel {
 public:
  virtual ~CallStackModel() = default;
  // The level of the chosen line, -1 for the "..." line: shows that frame's
  // source and, for a level of 0 or more, makes it the active frame.
  virtual void OnSelectFrame(int frameIndex) = 0;
  // Toggles a breakpoint at the active frame's file and line.
  virtual void OnToggleBreakpoint() = 0;
  // nullopt without an active frame: no marks.
  virtual std::optional<CallStackMarks> GetCallStackCodeMarks() = 0;
};

struct ThreadsInfo {
  int activeThread = 0;
  int hitThread = 0;
  int signalThread = 0;
};

// The threads of the stopped program, one id per line of the threads view.
class ThreadsModel {
 public:
  virtual ~ThreadsModel() = default;
  // The id of the chosen line (0 when the line holds none).
  virtual void OnSelectThread(int threadId) = 0;
  // nullopt: no marks are drawn.
  virtual std::optional<ThreadsInfo> OnGetThreadsInfo() = 0;
};

// The watch expressions of the open workspace with the values of the last
// evaluation. The workspace owns the records; each change saves it. A record
// handed to the view stays valid until the model removes it through
// RemoveWatch (or the view is cleared).
class WatchesModel {
 public:
  virtual ~WatchesModel() = default;

  virtual std::vector<Watch*> Watches() = 0;
  // Appends a watch for the expression to the workspace's list, saves and
  // evaluates it when the program is stopped; null when refused. The view
  // links the new watch to its row afterwards and shows what the
  // evaluation left in it.
  virtual Watch* AddWatch(std::string_view expression) = 0;
  // A new expression for a watch: drops the old value, saves and evaluates
  // it again. The view shows what the watch holds afterwards; a later
  // result comes through WatchesView::UpdateWatchRow.
  virtual void ChangeWatch(Watch& watch, std::string_view expression) = 0;
  // Takes the watch out of the list, frees it and saves.
  virtual void RemoveWatch(Watch& watch) = 0;
  // The type of the last evaluation as text; "" when unknown.
  virtual std::string WatchType(const Watch& watch) = 0;
};

// The output a GDB command window receives: every line GDB wrote for the
// last command, in order (stream records, the result record, the prompt).
class GdbConsoleOutput {
 public:
  virtual ~GdbConsoleOutput() = default;
  virtual void AddOutput(std::string_view line) = 0;
};

struct GdbConsoleStatus {
  bool sent = false;
  std::string message;  // why it was not sent
};

// Sends what the user typed into the GDB command window. The window has
// refused empty texts and texts with control characters already; the
// command is one line. Reply lines go to `output`, now or later (the
// window keeps them with the last command).
class GdbConsole {
 public:
  virtual ~GdbConsole() = default;
  virtual GdbConsoleStatus SendCommand(std::string_view command, GdbConsoleOutput& output) = 0;
};

}  // namespace vide
