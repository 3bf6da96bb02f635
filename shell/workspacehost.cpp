/*
 * Carries out what the workspace and project model asks of the GUI by passing it on to the IDE
 * window, its views, the debugger link and the compiler library. The workspace is not cached: it
 * is looked up from the open project view at each call, so a view can be swapped or closed without
 * telling this class. Calls that find no view or workspace do nothing, or answer null or 0.
 */
#include "shell/workspacehost.h"

#include <QMdiSubWindow>
#include <QMessageBox>

#include "project/editor_iface.h"
#include "project/workspace.h"
#include "settings/idesettings.h"
#include "debugger/views/breakpointsview.h"
#include "debugger/views/callstackview.h"
#include "shell/debuggerlink.h"
#include "shell/idetoolbar.h"
#include "shell/ideworkspace.h"
#include "shell/plainprojectview.h"
#include "shell/logbox.h"
#include "shell/formdocks.h"
#include "shell/plaineditor.h"
#include "vx/compilerlibrary.h"

#include <QComboBox>

namespace vide {

// Keeps references, not copies, so all three objects must outlive this host.
ShellWorkspaceHost::ShellWorkspaceHost(IDEWorkSpace& ide, const IDESettings& settings, IDEConfigHolder& config)
    : ide_(ide), settings_(settings), config_(config) {}

// Null also when a view is open but does not implement ProjectViewIface.
ProjectViewIface* ShellWorkspaceHost::view() const { return dynamic_cast<ProjectViewIface*>(ide_.projectView()); }

// The plain view hands over its workspace directly; any other type needs the accessor. Until one
// is set, such a view counts as having no workspace, even though it is open.
Workspace* ShellWorkspaceHost::workspace() const {
  ProjectViewService* v = ide_.projectView();
  if (!v) return nullptr;
  if (auto* plain = dynamic_cast<PlainProjectView*>(v)) return &plain->workspace();
  return workspaceAccessor_ ? workspaceAccessor_(v) : nullptr;
}

void ShellWorkspaceHost::ClearLogsAndDebugViews() {
  ide_.outputView->buildBox()->Clear();
  ide_.outputView->debugBox()->Clear();
  ide_.ClearDebugViews();
}

// The call stack's margin shows breakpoints too, so it is redrawn along with the row.
void ShellWorkspaceHost::UpdateBreakpointRow(Breakpoint& breakpoint) {
  ide_.breakpointsView->UpdateBreakpointRow(breakpoint);
  ide_.callStackView->RedrawMargin();
}

void ShellWorkspaceHost::RemoveBreakpointRow(Breakpoint& breakpoint) {
  ide_.breakpointsView->RemoveBreakpointRow(breakpoint);
  ide_.callStackView->RedrawMargin();
}

void ShellWorkspaceHost::RedrawBreakpointsView() { ide_.breakpointsView->update(); }

// Never null, session or not; DebugSessionRunning tells whether one is active.
DebuggerIface* ShellWorkspaceHost::debugger() { return &ide_.debuggerLink().debugger(); }

// The project view is redrawn whatever selectionOnly says; the flag reaches only the tool bar.
void ShellWorkspaceHost::UpdateToolBarActiveConfigs(bool selectionOnly) {
  if (view()) view()->Redraw();
  ide_.UpdateToolBarActiveConfigs(selectionOnly);
}

// Looks the item up by its data, not its text. A depth without an item gives index -1, which
// leaves the box with nothing selected.
void ShellWorkspaceHost::SelectToolBarBitDepth(int bitDepth) {
  if (IDEToolbar* bar = ide_.toolBar()) bar->activeBitDepth()->setCurrentIndex(bar->activeBitDepth()->findData(bitDepth));
}

void ShellWorkspaceHost::RedrawProjectView() {
  if (view()) view()->Redraw();
}

void ShellWorkspaceHost::ExpandRowsToRoot(ProjectNode& node) {
  if (view()) view()->ExpandRowsToRoot(node);
}

void ShellWorkspaceHost::UpdateDebugMenus() { ide_.UpdateDebugMenus(); }

// The folder is kept here even when `remember` is false. A string_view need not end in a null
// character, hence the explicit length in the conversion.
void ShellWorkspaceHost::UpdateFileDialogsLocation(std::string_view folder, bool remember) {
  fileDialogsFolder_ = folder;
  ide_.UpdateFileDialogsLocation(QString::fromUtf8(folder.data(), static_cast<qsizetype>(folder.size())), remember);
}

// An installed prompter takes the place of the message box, and its answer is ignored.
void ShellWorkspaceHost::ShowMessage(const std::string& caption, const std::string& text) {
  if (Prompter* p = ide_.prompter()) {
    p->Ask(caption, text, PromptButtons::ok);
    return;
  }
  QMessageBox::information(&ide_, QString::fromStdString(caption), QString::fromStdString(text));
}

// Null means either that nothing opened or that the document is not a code editor, so a null
// result does not prove the file stayed closed. Saved state is restored only to an editor without
// an OpenedFileInfo; one that already has it keeps its present caret and scroll.
CodeEditorIface* ShellWorkspaceHost::OpenFile(std::string_view path, bool noParsing) {
  QWidget* document = ide_.OpenFile(QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size())), false, true,
                                    QString(), OpenCreateIfFails::no, OpenMethod::normal, noParsing);
  auto* editor = dynamic_cast<CodeEditorIface*>(document);
  // A file the workspace knows gets its caret and scroll back.
  if (editor && !editor->openedFileInfo())
    if (Workspace* ws = workspace()) ws->RestorePreviouslyOpenedFileState(*editor);
  return editor;
}

CodeEditorIface* ShellWorkspaceHost::FindEditor(std::string_view absolutePath) {
  return ide_.CodeEditorOfFile(QString::fromUtf8(absolutePath.data(), static_cast<qsizetype>(absolutePath.size())));
}

// Editors hold a plain pointer to the info, so each one pointing at this very object is reset
// before the pointer can go stale. The match is by address, not by path.
void ShellWorkspaceHost::OpenedFileInfoDropped(OpenedFileInfo& info) {
  for (QMdiSubWindow* w : ide_.subWindowList())
    if (auto* editor = dynamic_cast<CodeEditorIface*>(w->widget()); editor && editor->openedFileInfo() == &info)
      editor->setOpenedFileInfo(nullptr);
}

bool ShellWorkspaceHost::debugStart() const { return ide_.debugStart != 0; }
void ShellWorkspaceHost::ClearDebugStart() { ide_.debugStart = 0; }
// Goes through the menu item, so a disabled item starts nothing. The command itself runs from the
// event loop later, so the session is not yet up on return.
void ShellWorkspaceHost::MenuDebugStart() { ide_.debugStartItem->trigger(); }
void ShellWorkspaceHost::SetSourceDirs(const std::vector<std::string>* dirs) { compilerLibrary().SetSourceDirs(dirs); }

Prompter* ShellWorkspaceHost::prompter() { return ide_.prompter(); }
ProjectViewIface* ShellWorkspaceHost::projectView() { return view(); }
bool ShellWorkspaceHost::DebugSessionRunning() const { return ide_.debuggerLink().debugger().isActive(); }
bool ShellWorkspaceHost::IsShuttingDown() const { return ide_.isClosing(); }

void ShellWorkspaceHost::SelectActiveConfigInWorkspace(const std::string& configName) {
  if (WorkspaceModel* m = ide_.workspace()) m->SelectActiveConfig(configName);
}

// Only sets the flag; nothing is saved or redrawn here.
void ShellWorkspaceHost::MarkWorkspaceModified() {
  if (Workspace* ws = workspace()) ws->modified = true;
}

// With no active compiler set, the lookup is made with an empty name instead of returning early.
// The caller does not own the result.
const CompilerConfig* ShellWorkspaceHost::ActiveCompiler() const {
  Workspace* ws = workspace();
  if (!ws) return nullptr;
  const auto& name = ws->activeCompiler();
  return config_.compilers().GetCompilerConfigByName(name ? *name : std::string()).get();
}

// 0 stands for no open workspace.
int ShellWorkspaceHost::BitDepth() const {
  Workspace* ws = workspace();
  return ws ? ws->bitDepth : 0;
}

}  // namespace vide
