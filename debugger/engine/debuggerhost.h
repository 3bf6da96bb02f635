// What the debugger needs of the IDE around it: the output panel, the debug
// views, the editors, the questions it asks and the watches. The shell
// implements it on the GUI thread; tests fake it. Every method has a
// do-nothing default, and every question answers "no" by default so that
// nothing ever blocks.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "debugger/engine/mi/debuggersession.h"

namespace vide {

class Breakpoint;
struct Watch;

class DebuggerHost : public mi::DebuggerSessionHost {
 public:
  // ----------------------------------------------------------- output panel
  // Shows the panel (OutputView::Show).
  virtual void ShowOutput() {}
  // Shows the panel with its Debug tab selected and the threads, call stack
  // and watches views.
  virtual void ShowDebuggerViews() {}
  virtual void ShowThreadsView() {}
  virtual void ShowCallStackView() {}
  virtual void ActivateCallStackView() {}
  // One line of the call stack view (ends with '\n'), and its scroll home.
  virtual void CallStackLog(std::string_view line) { (void)line; }
  virtual void CallStackHome() {}
  virtual void ReturnFocusToDocument() {}
  virtual void ActivateMainFrame() {}
  // (WakeAfter of the session host calls the debugger's ProcessPending
  // again: its waits run on timers, never blocking.)

  // ------------------------------------------------------------ editors
  // Opens (or activates) the file in a code editor, shown when `visible`;
  // false when it did not open.
  virtual bool OpenFile(const std::string& absolutePath, bool visible) {
    (void)absolutePath;
    (void)visible;
    return false;
  }
  // Puts the caret of the file's open editor at the start of `line`;
  // false when the editor does not take the line.
  virtual bool GoToLine(const std::string& absolutePath, int line) {
    (void)absolutePath;
    (void)line;
    return false;
  }
  // Opens the file without showing it and marks the editor as in use by the
  // debugger (the watches of the active frame are resolved in it).
  virtual bool HoldCodeEditor(const std::string& absolutePath) {
    (void)absolutePath;
    return false;
  }
  // (ReleaseCodeEditor of the session host lets go of that editor; the
  // editor is destroyed when it is not visible.)

  // ---------------------------------------------------------- questions
  // The folder dialog: the chosen folder, nullopt when cancelled.
  virtual std::optional<std::string> ChooseFolder(std::string_view title, std::string_view startDir) {
    (void)title;
    (void)startDir;
    return std::nullopt;
  }
  // A Yes/No message box; true for Yes.
  virtual bool AskYesNo(std::string_view text, std::string_view title) {
    (void)text;
    (void)title;
    return false;
  }

  // ------------------------------------------------- breakpoints, watches
  virtual void AddBreakpointRow(Breakpoint& breakpoint) { (void)breakpoint; }
  virtual void UpdateBreakpointRow(Breakpoint& breakpoint) { (void)breakpoint; }
  // Re-evaluates the watches in the active frame (after every shown stop).
  virtual void EvaluateWatches() {}
  // GDB answered an evaluation that a resolution waited for: the watches
  // that wait are resolved again (Debugger::resolutionWaits).
  virtual void EvaluationAnswered() {}
  // Resolves a breakpoint's condition in the held editor's context: true
  // when it is met, false when not or when it cannot be evaluated. nullopt
  // leaves it to GDB: the condition is met when GDB evaluates it to a value
  // other than 0.
  virtual std::optional<bool> ResolveWatch(Watch& condition) {
    (void)condition;
    return std::nullopt;
  }
};

}  // namespace vide
