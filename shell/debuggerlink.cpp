#include "shell/debuggerlink.h"

#include <QPointer>

#include <QApplication>
#include <QFileDialog>
#include <QMdiSubWindow>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cstdlib>

#include "debugger/engine/mi/logtext.h"
#include "debugger/views/breakpointsview.h"
#include "debugger/views/callstackview.h"
#include "debugger/views/threadsview.h"
#include "debugger/views/watchesview.h"
#include "project/editor_iface.h"
#include "project/workspace.h"
#include "shell/idemainframe.h"
#include "shell/ideworkspace.h"
#include "shell/logbox.h"

namespace vide {

namespace {

QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

ShellDebugger::ShellDebugger(IDEWorkSpace& ide)
    : ide_(ide),
      breakpointsModel_([this] { return debugger_ ? debugger_->workspace() : nullptr; },
                        [this](std::string_view location) {
                          if (debugger_) debugger_->GoToCodeLocation(location);
                        }),
      watchesModel_([this] { return debugger_ ? debugger_->workspace() : nullptr; },
                    [this](Watch& watch) {
                      if (resolveWatch && debugger_->state == DebuggerState::stopped)
                        ResolveShownWatch(watch, false);
                    },
                    [this](const Watch& watch) {
                      auto it = watchTypes_.find(&watch);
                      return it == watchTypes_.end() ? std::string() : it->second;
                    }),
      debugger_(std::make_unique<Debugger>(this)) {
  // GDB's reader thread only queues; the GUI thread hands the records over.
  debugger_->SetWakeUp([this] {
    QMetaObject::invokeMethod(&context_, [this] { debugger_->ProcessPending(); }, Qt::QueuedConnection);
  });
  ide_.outputView->programInput = [this](std::string_view text) { return ProgramInput(text); };
  ide_.outputView->programEndOfInput = [this] { return ProgramEndOfInput(); };
  SetProgramConsole(this);
}

ShellDebugger::~ShellDebugger() {
  if (GetProgramConsole() == this) SetProgramConsole(nullptr);
  if (ide_.outputView) {
    ide_.outputView->programInput = nullptr;
    ide_.outputView->programEndOfInput = nullptr;
  }
  runs_.clear();
  debugger_->EndSession();
  debugger_->SetWorkspace(nullptr);
  debugger_->SetWakeUp({});
  debugger_.reset();
}

void ShellDebugger::WorkspaceClosing() {
  if (!debugger_->workspace()) return;
  // The workspace goes next: the session ends before that, whatever GDB does.
  debugger_->EndSession();
  debugger_->SetWorkspace(nullptr);
  watchTypes_.clear();
  waiting_.clear();
  if (ide_.breakpointsView) ide_.breakpointsView->Clear();
  if (ide_.watchesView) ide_.watchesView->Clear();
  if (ide_.callStackView) ide_.callStackView->Clear();
  if (ide_.threadsView) ide_.threadsView->Clear();
}

void ShellDebugger::WorkspaceOpened(Workspace* workspace) {
  if (workspace == debugger_->workspace()) return;
  WorkspaceClosing();
  debugger_->SetWorkspace(workspace);
  if (!workspace) return;
  if (ide_.breakpointsView) ide_.breakpointsView->LoadBreakpoints();
  if (ide_.watchesView) ide_.watchesView->LoadWatches();
}

// DebuggerService ------------------------------------------------------------

DebuggerState ShellDebugger::State() const { return debugger_->state; }
bool ShellDebugger::IsActive() const { return debugger_->isActive(); }
bool ShellDebugger::IsEvaluating() const { return debugger_->evaluating(); }
// The shell stops the session before a clean and at shut-down: it must be
// over when this returns.
void ShellDebugger::Stop() { debugger_->EndSession(); }

// Output panel and views --------------------------------------------------------

void ShellDebugger::Log(std::string_view text) {
  LogBox* box = ide_.outputView->debugBox();
  // The program's unfinished line (a prompt) is not glued to the IDE's.
  if (programLineOpen_) box->Log("\n");
  programLineOpen_ = false;
  box->Log(text);
}

void ShellDebugger::ShowDebugLog() {
  ide_.outputView->ShowClearSelectTab(OutputViewTab::debug);
  programLineOpen_ = false;
  programWrote_ = false;
}
void ShellDebugger::Refresh() {
  if (!ide_.callStackView) return;  // the views went at shut-down
  ide_.viewport()->update();
  // The editors' margins show the stop and the breakpoints.
  for (QMdiSubWindow* w : ide_.subWindowList())
    if (auto* editor = dynamic_cast<CodeEditorIface*>(w->widget())) editor->RepaintMarginStrip();
  ide_.callStackView->RedrawMargin();
  ide_.threadsView->RedrawMargin();
}

void ShellDebugger::UpdateDebugMenus() {
  ide_.UpdateDebugMenus();
  UpdateProgramInput();
  // The state often changes inside the command that started the session,
  // while the project view still counts that command as a build: the
  // menus follow the state once more when the command has returned.
  if (menusQueued_) return;
  menusQueued_ = true;
  QTimer::singleShot(0, &context_, [this] {
    menusQueued_ = false;
    ide_.UpdateDebugMenus();
  });
}

void ShellDebugger::UpdateDockedViewsLayout(bool hideDebugViews) {
  // At a session's end its own views go; the output panel (with the Debug
  // tab's lines) stays as it is, and so do the documents.
  if (!ide_.callStackView) return;  // the views went at shut-down
  if (hideDebugViews)
    for (QDockWidget* d : std::initializer_list<QDockWidget*>{ide_.callStackView, ide_.threadsView, ide_.watchesView})
      d->hide();
  ide_.UpdateDockedViewsLayout(false);
  // The program's own output is in the Debug tab: at its end that is in view.
  if (hideDebugViews && programWrote_ && ide_.outputView) {
    ide_.outputView->Show();
    ide_.outputView->SelectTab(OutputViewTab::debug);
  }
}
void ShellDebugger::ClearCallStack() {
  if (ide_.callStackView) ide_.callStackView->Clear();
}
void ShellDebugger::ClearThreads() {
  if (ide_.threadsView) ide_.threadsView->Clear();
}
void ShellDebugger::AppendThreadLine(std::string_view line) {
  if (ide_.threadsView) ide_.threadsView->Log(line);
}
void ShellDebugger::ThreadsHome() {
  if (ide_.threadsView) ide_.threadsView->Home();
}

void ShellDebugger::ResetWatches() {
  if (!ide_.callStackView) return;  // the views went at shut-down
  watchTypes_.clear();
  waiting_.clear();
  for (Watch* w : watchesModel_.Watches()) {
    w->value.reset();
    ide_.watchesView->UpdateWatchRow(*w);
  }
}

void ShellDebugger::StopPending() {
  QTimer::singleShot(0, &context_, [this] { debugger_->ProcessPending(); });
}

void ShellDebugger::ReleaseCodeEditor() {
  const std::string file = std::move(heldFile_);
  heldFile_.clear();
  if (!file.empty() && releaseEditor) releaseEditor(file);
}

void ShellDebugger::ProgramOutput(std::string_view text) {
  if (text.empty()) return;
  // As the program wrote it: a prompt stays on its line for the answer.
  ide_.outputView->debugBox()->Log(text);
  programLineOpen_ = text.back() != '\n';
  programWrote_ = true;
}

void ShellDebugger::WakeAfter(double seconds) {
  const int ms = seconds <= 0 ? 0 : static_cast<int>(seconds * 1000) + 1;
  // A coarse timer may fire a little early, before the deadline it is for.
  QTimer::singleShot(ms, Qt::PreciseTimer, &context_, [this] { debugger_->ProcessPending(); });
}

// The programs' terminals ------------------------------------------------------------

bool ShellDebugger::DebuggedProgramTakesInput() const {
  return debugger_->hasProgramTerminal() &&
         (debugger_->state == DebuggerState::running || debugger_->state == DebuggerState::stopped);
}

bool ShellDebugger::ProgramTakesInput() const {
  if (DebuggedProgramTakesInput()) return true;
  for (const Run& r : runs_)
    if (r.program->running()) return true;
  return false;
}

int ShellDebugger::runningPrograms() const {
  int n = 0;
  for (const Run& r : runs_)
    if (r.program->running()) ++n;
  return n;
}

void ShellDebugger::UpdateProgramInput() {
  if (ide_.outputView) ide_.outputView->SetProgramInputEnabled(ProgramTakesInput());
}

std::size_t ShellDebugger::ProgramInput(std::string_view text) {
  if (DebuggedProgramTakesInput()) return debugger_->WriteProgramInput(text);
  for (auto it = runs_.rbegin(); it != runs_.rend(); ++it)
    if (it->program->running()) return it->program->Write(text);
  ide_.SetStatusText(QObject::tr("No program takes input now."));
  return 0;
}

bool ShellDebugger::ProgramEndOfInput() {
  if (DebuggedProgramTakesInput()) return debugger_->SendProgramEndOfFile();
  for (auto it = runs_.rbegin(); it != runs_.rend(); ++it)
    if (it->program->running()) return it->program->SendEndOfFile();
  return false;
}

bool ShellDebugger::RunOnTerminal(const std::vector<std::string>& argv, const vardo::sys::DualPipeOptions& options,
                                  std::string* error) {
  if (argv.empty()) return false;
  // The Debug tab shows the program; a debug session's lines stay there.
  if (debugger_->state == DebuggerState::none || debugger_->state == DebuggerState::terminated) {
    ide_.outputView->ShowClearSelectTab(OutputViewTab::debug);
    programLineOpen_ = false;
    programWrote_ = false;
  } else {
    ide_.outputView->Show();
    ide_.outputView->SelectTab(OutputViewTab::debug);
  }
  const int id = nextRunId_++;
  Log(mi::LogText("Running %s\n", {vardo::sys::ComposeCommandLine(argv)}));
  // The terminal's threads post here; the posts die with the context.
  auto program = TerminalProgram::Start(
      argv, options,
      [this](std::string_view text) {
        QMetaObject::invokeMethod(&context_, [this, t = std::string(text)] { ProgramOutput(t); },
                                  Qt::QueuedConnection);
      },
      [this, id](const vardo::sys::ExitStatus& status) {
        QMetaObject::invokeMethod(&context_, [this, id, status] { RunEnded(id, status); }, Qt::QueuedConnection);
      },
      error);
  if (!program) return false;
  runs_.push_back({id, argv.front(), std::move(program)});
  UpdateProgramInput();
  return true;
}

void ShellDebugger::RunEnded(int id, const vardo::sys::ExitStatus& status) {
  auto it = std::find_if(runs_.begin(), runs_.end(), [id](const Run& r) { return r.id == id; });
  if (it == runs_.end()) return;
  std::string line;
  if (status.exited && status.code == 0)
    line = mi::LogText("The program %s has exited normally.\n", {it->target});
  else if (status.exited)
    line = mi::LogText("The program %s has exited with exit code %d.\n", {it->target, std::to_string(status.code)});
  else
    line = mi::LogText("The program %s has exited with a signal (%s).\n", {it->target, status.ToString()});
  Log(line);
  runs_.erase(it);
  UpdateProgramInput();
}

void ShellDebugger::ShowOutput() { ide_.outputView->Show(); }

void ShellDebugger::ShowDebuggerViews() {
  if (!ide_.callStackView) return;  // the views went at shut-down
  ide_.outputView->Show();
  ide_.outputView->SelectTab(OutputViewTab::debug);
  ide_.threadsView->Show();
  ide_.callStackView->Show();
  ide_.watchesView->Show();
}

void ShellDebugger::ShowThreadsView() {
  if (ide_.threadsView) ide_.threadsView->Show();
}
void ShellDebugger::ShowCallStackView() {
  if (ide_.callStackView) ide_.callStackView->Show();
}

void ShellDebugger::ActivateCallStackView() {
  if (!ide_.callStackView) return;  // the views went at shut-down
  ide_.callStackView->Show();
  ide_.callStackView->activateWindow();
  ide_.callStackView->setFocus();
}

void ShellDebugger::CallStackLog(std::string_view line) {
  if (ide_.callStackView) ide_.callStackView->Log(line);
}
void ShellDebugger::CallStackHome() {
  if (ide_.callStackView) ide_.callStackView->Home();
}
void ShellDebugger::ReturnFocusToDocument() { ide_.ReturnFocusToDocument(); }

void ShellDebugger::ActivateMainFrame() {
  if (QWidget* frame = ide_.window()) {
    frame->raise();
    frame->activateWindow();
  }
}

// Editors -------------------------------------------------------------------------

bool ShellDebugger::OpenFile(const std::string& absolutePath, bool visible) {
  return ide_.OpenFile(QString::fromStdString(absolutePath), false, visible, QString(), OpenCreateIfFails::no,
                       OpenMethod::normal, false) != nullptr;
}

bool ShellDebugger::GoToLine(const std::string& absolutePath, int line) {
  CodeEditorIface* editor = ide_.CodeEditorOfFile(QString::fromStdString(absolutePath));
  if (!editor || line < 1) return false;
  return editor->GoToLineNum(line - 1);
}

bool ShellDebugger::HoldCodeEditor(const std::string& absolutePath) {
  const bool held = holdEditor ? holdEditor(absolutePath) : OpenFile(absolutePath, false);
  if (held) heldFile_ = absolutePath;
  return held;
}

// Questions -------------------------------------------------------------------------

std::optional<std::string> ShellDebugger::ChooseFolder(std::string_view title, std::string_view startDir) {
  if (folderDialog) return folderDialog(title, startDir);
  const QString dir = QFileDialog::getExistingDirectory(ide_.window(), Q(title), Q(startDir));
  if (dir.isEmpty()) return std::nullopt;
  return dir.toStdString();
}

bool ShellDebugger::AskYesNo(std::string_view text, std::string_view title) {
  Prompter* p = ide_.prompter();
  return p && p->Ask(std::string(title), std::string(text), PromptButtons::yesNo) == PromptAnswer::yes;
}

// Breakpoints, watches ------------------------------------------------------------

void ShellDebugger::AddBreakpointRow(Breakpoint& breakpoint) {
  if (ide_.breakpointsView) ide_.breakpointsView->AddBreakpointRow(breakpoint);
}
void ShellDebugger::UpdateBreakpointRow(Breakpoint& breakpoint) {
  if (ide_.breakpointsView) ide_.breakpointsView->UpdateBreakpointRow(breakpoint);
}

void ShellDebugger::EvaluateWatches() {
  if (!ide_.callStackView) return;  // the views went at shut-down
  // The watches are resolved in the active frame's editor.
  debugger_->OpenActiveFrameEditor();
  watchTypes_.clear();
  waiting_.clear();
  for (Watch* w : watchesModel_.Watches()) ResolveShownWatch(*w, true);
}

void ShellDebugger::ResolveShownWatch(Watch& watch, bool showRow) {
  debugger_->BeginResolution();
  // Without an evaluator GDB evaluates them.
  if (resolveWatch)
    resolveWatch(watch, &watchTypes_[&watch]);
  else
    debugger_->GdbResolveWatch(watch, &watchTypes_[&watch]);
  if (debugger_->resolutionWaits()) {
    watch.value = QObject::tr("Evaluating...").toStdString();
    watchTypes_[&watch].clear();
    waiting_.insert(&watch);
  } else {
    waiting_.erase(&watch);
  }
  if (showRow) ide_.watchesView->UpdateWatchRow(watch);
}

void ShellDebugger::EvaluationAnswered() {
  if (!ide_.callStackView || waiting_.empty()) return;
  // Only watches still listed: a removed one's answer has nowhere to go.
  for (Watch* w : watchesModel_.Watches())
    if (waiting_.count(w)) ResolveShownWatch(*w, true);
}

std::optional<bool> ShellDebugger::ResolveWatch(Watch& condition) {
  if (!resolveWatch) return std::nullopt;
  // Only a plain number decides here; anything else is GDB's to evaluate.
  if (!resolveWatch(condition, nullptr) || !condition.value) return std::nullopt;
  const std::string& v = *condition.value;
  char* end = nullptr;
  const long long n = std::strtoll(v.c_str(), &end, 0);
  if (v.empty() || end != v.c_str() + v.size()) return std::nullopt;
  return n != 0;
}

// Call stack and threads ------------------------------------------------------------

void ShellDebugger::OnSelectFrame(int frameIndex) {
  // After the view's own key or click: opening the frame's file may ask
  // for its folder in a dialog.
  QTimer::singleShot(0, &context_, [this, frameIndex] {
    if (debugger_->state != DebuggerState::stopped) return;
    debugger_->ShowFrameSource(frameIndex, true, true);
    if (frameIndex >= 0) debugger_->SelectFrame(frameIndex);
  });
}

void ShellDebugger::OnToggleBreakpoint() {
  const mi::Frame* frame = debugger_->activeFramePtr();
  if (!frame || frame->absoluteFile.empty() || frame->line <= 0) return;
  debugger_->ToggleBreakpoint(frame->absoluteFile, frame->line);
  ide_.callStackView->RedrawMargin();
}

std::optional<CallStackMarks> ShellDebugger::GetCallStackCodeMarks() {
  if (debugger_->activeFrameLevel == -1) return std::nullopt;
  const Debugger::CodeMarks m = debugger_->GetCallStackCodeMarks();
  CallStackMarks marks;
  marks.error = m.error;
  marks.cursorLine = m.lineCursor;
  marks.topFrameLine = m.lineTopFrame;
  if (const mi::Frame* frame = debugger_->activeFramePtr(); frame && !frame->absoluteFile.empty())
    for (const auto& [line, enabled] : debugger_->GetFileCodeMarks(frame->absoluteFile).breakpoints)
      if (line == frame->line) marks.breakpointAtFrame = true;
  return marks;
}

void ShellDebugger::OnSelectThread(int threadId) {
  if (threadId > 0) debugger_->SelectThread(threadId);
}

std::optional<ThreadsInfo> ShellDebugger::OnGetThreadsInfo() {
  if (debugger_->state != DebuggerState::stopped) return std::nullopt;
  return ThreadsInfo{debugger_->activeThread, debugger_->hitThread, debugger_->signalThread};
}

GdbConsoleStatus ShellDebugger::SendCommand(std::string_view command, GdbConsoleOutput& output) {
  const DebuggerState st = debugger_->state;
  if (st != DebuggerState::loaded && st != DebuggerState::stopped)
    return {false, QObject::tr("GDB takes commands only while the program is loaded or stopped.").toStdString()};
  // Sent without a wait: GDB takes its time over some commands (a symbol
  // search), and the GUI goes on meanwhile. GDB's lines reach the window
  // as they come, unless the window went in the meantime.
  auto* window = dynamic_cast<QObject*>(&output);
  auto show = [out = &output, window, alive = QPointer<QObject>(window)](const mi::MiRecord& r) {
    if (!window || alive) out->AddOutput(r.line);
  };
  // What the user has GDB do may change what evaluations said.
  debugger_->ForgetAnswers();
  if (!debugger_->GdbPost(command, show, debugger_->timeouts.console, show))
    return {false, QObject::tr("GDB did not take the command.").toStdString()};
  return {true, {}};
}

}  // namespace vide
