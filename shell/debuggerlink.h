// The shell's debugger: the one GDB engine of the IDE and its side of the
// GUI. It answers the engine's host calls with the output panel's Debug
// log, the docked debug views and the documents, hands the engine's wake-up
// from GDB's reader thread to the GUI thread, and serves the call stack and
// threads views as their model. The workspace window owns it.
//
// It is also the IDE's console for the programs the user runs and debugs:
// their terminals' output goes into the Debug tab, and the Debug tab's
// input line types to the debugged program while it runs, else to the
// newest program started with Project > Run that still runs.
#pragma once

#include <QObject>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "buildsystem/driver/consolerun.h"
#include "debugger/engine/debugger.h"
#include "debugger/views/models.h"
#include "debugger/views/workspacemodels.h"
#include "shell/services.h"

namespace vide {

class IDEWorkSpace;

class ShellDebugger : public DebuggerHost,
                      public DebuggerService,
                      public CallStackModel,
                      public ThreadsModel,
                      public GdbConsole,
                      public ProgramConsole {
public:
  explicit ShellDebugger(IDEWorkSpace& ide);
  ~ShellDebugger() override;

  Debugger& debugger() { return *debugger_; }
  BreakpointsModel& breakpointsModel() { return breakpointsModel_; }
  WatchesModel& watchesModel() { return watchesModel_; }

  // The open workspace changes: the session ends and the views empty
  // before the old one goes; null for none.
  void WorkspaceClosing();
  void WorkspaceOpened(Workspace* workspace);

  // What only the code editor knows, installed by the application: holding
  // an editor for the active frame (opened hidden) and letting it go.
  std::function<bool(const std::string& absolutePath)> holdEditor;
  std::function<void(const std::string& absolutePath)> releaseEditor;
  // The watch evaluator, when installed: resolves a watch in the stopped
  // frame (its value, and the type when asked), true for a plain value.
  // Empty leaves the engine's defaults (conditions go to GDB).
  std::function<bool(Watch& watch, std::string* type)> resolveWatch;

  // DebuggerService
  DebuggerState State() const override;
  bool IsActive() const override;
  void Stop() override;
  bool IsEvaluating() const override;

  // DebuggerSessionHost / DebuggerHost
  void Log(std::string_view text) override;
  void ShowDebugLog() override;
  void Refresh() override;
  void UpdateDebugMenus() override;
  void UpdateDockedViewsLayout(bool hideDebugViews) override;
  void ClearCallStack() override;
  void ClearThreads() override;
  void AppendThreadLine(std::string_view line) override;
  void ThreadsHome() override;
  void ResetWatches() override;
  void StopPending() override;
  void ReleaseCodeEditor() override;
  void ProgramOutput(std::string_view text) override;
  void WakeAfter(double seconds) override;
  void ShowOutput() override;
  void ShowDebuggerViews() override;
  void ShowThreadsView() override;
  void ShowCallStackView() override;
  void ActivateCallStackView() override;
  void CallStackLog(std::string_view line) override;
  void CallStackHome() override;
  void ReturnFocusToDocument() override;
  void ActivateMainFrame() override;
  bool OpenFile(const std::string& absolutePath, bool visible) override;
  bool GoToLine(const std::string& absolutePath, int line) override;
  bool HoldCodeEditor(const std::string& absolutePath) override;
  std::optional<std::string> ChooseFolder(std::string_view title, std::string_view startDir) override;
  bool AskYesNo(std::string_view text, std::string_view title) override;
  void AddBreakpointRow(Breakpoint& breakpoint) override;
  void UpdateBreakpointRow(Breakpoint& breakpoint) override;
  void EvaluateWatches() override;
  void EvaluationAnswered() override;
  std::optional<bool> ResolveWatch(Watch& condition) override;

  // CallStackModel
  void OnSelectFrame(int frameIndex) override;
  void OnToggleBreakpoint() override;
  std::optional<CallStackMarks> GetCallStackCodeMarks() override;
  // ThreadsModel
  void OnSelectThread(int threadId) override;
  std::optional<ThreadsInfo> OnGetThreadsInfo() override;

  // GdbConsole: the command goes to GDB, without a wait, while the program
  // is loaded or stopped. The engine hands no reply lines back yet, so the
  // window keeps only the commands.
  GdbConsoleStatus SendCommand(std::string_view command, GdbConsoleOutput& output) override;

  // ProgramConsole: Project > Run's program on a terminal of its own.
  bool RunOnTerminal(const std::vector<std::string>& argv, const vardo::sys::DualPipeOptions& options,
                     std::string* error) override;
  // What the user typed for the program (the Debug tab's input line): the
  // bytes the program took, 0 when no program takes input.
  std::size_t ProgramInput(std::string_view text);
  bool ProgramEndOfInput();
  // A program takes input now.
  bool ProgramTakesInput() const;
  // Programs started with Project > Run that still run.
  int runningPrograms() const;

  // Folder dialogs; tests replace it. Empty: cancelled.
  std::function<std::optional<std::string>(std::string_view title, std::string_view startDir)> folderDialog;

private:
  struct Run {
    int id = 0;
    std::string target;
    std::unique_ptr<TerminalProgram> program;
  };
  void RunEnded(int id, const vardo::sys::ExitStatus& status);
  void UpdateProgramInput();
  // The debugged program runs (or is stopped) on its terminal.
  bool DebuggedProgramTakesInput() const;
  // Resolves a watch the view shows; one whose evaluation GDB works on
  // says so until the answer comes. `showRow`: the row shows the result.
  void ResolveShownWatch(Watch& watch, bool showRow);

  IDEWorkSpace& ide_;
  // Queued calls die with it, so none reaches a destroyed debugger.
  QObject context_;
  // The last text in the Debug tab was the program's, without a line end.
  bool programLineOpen_ = false;
  bool menusQueued_ = false;
  // A program wrote into the Debug tab since it was last cleared.
  bool programWrote_ = false;
  std::vector<Run> runs_;
  int nextRunId_ = 1;
  std::string heldFile_;
  std::map<const Watch*, std::string> watchTypes_;
  // Watches whose resolution waits for GDB's answer.
  std::set<const Watch*> waiting_;
  WorkspaceBreakpointsModel breakpointsModel_;
  WorkspaceWatchesModel watchesModel_;
  std::unique_ptr<Debugger> debugger_;
};

}  // namespace vide
