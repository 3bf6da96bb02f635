/*
 * Answers the project view's requests by passing them to the application and its workspace,
 * converting std::string to QString where the shell wants it. The debugger's calls go the same
 * way, through the adapter, to the debugger found at the moment of the call. InstallProjectView
 * stores the callbacks by which the shell makes a view for a workspace, adds project nodes, and
 * finds a view's main project and workspace. Those callbacks keep a reference to the host, so the
 * host has to outlive them. Without VARDO_HAVE_CODE_EDITOR, renames are ignored and no new form is
 * opened.
 */
#include "app/projectviewglue.h"

#include <QCoreApplication>
#include <QMdiSubWindow>
#include <QStatusBar>

#include "project/openedfile.h"
#include "project/workspace.h"
#include "runtime/sys/path.h"
#include "projectview/projectview.h"
#include "shell/idemainframe.h"
#include "shell/ideapp.h"
#include "shell/ideworkspace.h"
#include "shell/logbox.h"
#include "shell/debuggerlink.h"
#include "shell/formdocks.h"
#include "shell/plaineditor.h"
#include "shell/workspacehost.h"
#if VARDO_HAVE_CODE_EDITOR
#include "app/editorglue.h"
#include "editor/codeeditor.h"
#endif

namespace vide {

// Both members merely store the reference to app, so constructing the host asks nothing of the
// workspace or the debugger yet.
ShellProjectViewHost::ShellProjectViewHost(IDEApp& app) : app_(app), debugger_(app) {}

IDEWorkSpace& ShellProjectViewHost::ide() const { return app_.ide(); }

LogSink& ShellProjectViewHost::buildLog() { return *ide().outputView->buildBox(); }

// With clear false nothing here empties the build log, so the earlier output stays readable when
// the tab comes up.
void ShellProjectViewHost::ShowBuildTab(bool clear) {
  if (clear)
    ide().outputView->ShowClearSelectTab(OutputViewTab::build);
  else {
    ide().outputView->Show();
    ide().outputView->SelectTab(OutputViewTab::build);
  }
}

// An empty text removes the current message. A shown message has no timeout, so it stays until
// something replaces or clears it.
void ShellProjectViewHost::SetStatusText(const std::string& text) {
  if (text.empty())
    app_.mainFrame().statusBar()->clearMessage();
  else
    app_.mainFrame().statusBar()->showMessage(QString::fromStdString(text));
  // repaint() draws at once instead of waiting for the event loop, so the text appears even if the
  // caller then keeps the GUI thread busy.
  app_.mainFrame().statusBar()->repaint();
}

// Browse Project Folder and the documents the desktop opens say on the status bar when they cannot.
bool ShellProjectViewHost::ShellOpen(const std::string& target) { return ide().ShellOpen(QString::fromStdString(target)); }

Prompter& ShellProjectViewHost::prompter() { return *ide().prompter(); }

std::vector<Document*> ShellProjectViewHost::Documents() { return ide().Documents(); }

Document* ShellProjectViewHost::ActiveDocument() { return ide().ActiveDocument(); }

// The result is the editor's own answer for the two editor types. A document of another type is
// not saved here and counts as success.
bool ShellProjectViewHost::SaveDocument(Document& document) {
#if VARDO_HAVE_CODE_EDITOR
  if (auto* editor = dynamic_cast<CodeEditor*>(&document)) return editor->MenuFileSave();
#endif
  if (auto* plain = dynamic_cast<PlainCodeEditor*>(&document)) return plain->Save();
  return true;
}

// Null means either that nothing opened or that the opened widget is no code editor, so a caller
// cannot conclude from null that the file is not open.
CodeEditorIface* ShellProjectViewHost::OpenFile(const std::string& path, bool noParsing) {
  QWidget* document = ide().OpenFile(QString::fromStdString(path), false, true, QString(), OpenCreateIfFails::no,
                                     OpenMethod::normal, noParsing);
  return dynamic_cast<CodeEditorIface*>(document);
}

// Differs from OpenFile only in passing OpenCreateIfFails::something instead of no; the null
// result has the same two meanings.
CodeEditorIface* ShellProjectViewHost::OpenNodeFile(const std::string& path, bool noParsing) {
  QWidget* document = ide().OpenFile(QString::fromStdString(path), false, true, QString(),
                                     OpenCreateIfFails::something, OpenMethod::normal, noParsing);
  return dynamic_cast<CodeEditorIface*>(document);
}

void ShellProjectViewHost::DocumentRenamed(const std::string& from, const std::string& to) {
#if VARDO_HAVE_CODE_EDITOR
  // The lookup needs the old name, so it has to come before setFileName. If no code editor has the
  // file, the workspace record is left alone too.
  auto* editor = dynamic_cast<CodeEditor*>(ide().CodeEditorOfFile(QString::fromStdString(from)));
  if (!editor) return;
  editor->setFileName(to);
  // Its record in the workspace follows, so that it reopens under the new name.
  if (OpenedFileInfo* info = editor->openedFileInfo(); info && info->workspace) {
    // The record holds the path relative to the workspace's directory, not the full path that the
    // editor was given above.
    info->path = vardo::sys::CopyUnixPath(vardo::sys::MakePathRelative(to, info->workspace->workspaceDir()));
    info->workspace->modified = true;
  }
#else
  (void)from, (void)to;
#endif
}

void ShellProjectViewHost::DestroyTemporaryProjectDir() { ide().DestroyTemporaryProjectDir(); }

const IDEColorScheme* ShellProjectViewHost::colorScheme() const { return app_.settingsContext().colorScheme().get(); }

// Gives the focus back to the current document window, or, when there is none, changes the docked
// views instead.
void ShellProjectViewHost::EscapeFromTree() {
  if (QMdiSubWindow* w = ide().CurrentWindow()) {
    ide().ShowAndFocus(w, false);
  } else {
    ide().UpdateDockedViewsLayout(true);  // hides the output panel and the debug views
  }
}
void ShellProjectViewHost::UpdateBuildMenus() { ide().UpdateBuildMenus(); }
void ShellProjectViewHost::UpdateDebugMenus() { ide().UpdateDebugMenus(); }
void ShellProjectViewHost::UpdateMenus() { ide().UpdateMenus(); }
void ShellProjectViewHost::UpdateToolBarActiveConfigs(bool selectionOnly) {
  ide().UpdateToolBarActiveConfigs(selectionOnly);
}
bool ShellProjectViewHost::DontTerminateDebugSession(const std::string& title) {
  return ide().DontTerminateDebugSession(QString::fromStdString(title));
}
// update() only schedules a paint, so several calls in a row can end in one redraw, unlike the
// immediate repaint in SetStatusText.
void ShellProjectViewHost::Repaint() { ide().viewport()->update(); }

// Leaves the panels untouched once the IDE is closing. Otherwise the find tab comes last, so that
// is the tab left selected.
void ShellProjectViewHost::ClearViewsOnDestroy() {
  if (ide().isClosing()) return;
  ide().outputView->buildBox()->Clear();
  ide().outputView->debugBox()->Clear();
  ide().ClearDebugViews();
  ide().outputView->ShowClearSelectTab(OutputViewTab::find);
}

// Points into this host: never null, not the caller's to delete, and valid only as long as the
// host.
ProjectViewDebugger* ShellProjectViewHost::debugger() { return &debugger_; }

void ShellProjectViewHost::NewCodeEditor(const std::string& path) {
  bool wasOpen = false;
  // Has to run before OpenFile, after which the document would be in the list in either case. If
  // the file was already open with unsaved edits, wasOpen is true and the modified flag below is
  // left alone, so those edits still count as unsaved.
  for (Document* d : Documents()) wasOpen = wasOpen || d->FileName() == path;
  QWidget* opened = ide().OpenFile(QString::fromStdString(path), false, true, QString(), OpenCreateIfFails::yes,
                                   OpenMethod::normal, false);
  // The file was just named in the tree: nothing in it to save yet.
  if (auto* document = dynamic_cast<Document*>(opened); document && !wasOpen) document->SetModifiedDocument(false);
}

void ShellProjectViewHost::UpdateDockedViewsLayout() { ide().UpdateDockedViewsLayout(false); }

CodeEditorIface* ShellProjectViewHost::OpenNewForm(const std::string& path, const std::string& className,
                                                   const std::string& baseClass) {
#if VARDO_HAVE_CODE_EDITOR
  // The vide:: prefix is needed: inside this method the bare name would find the method itself,
  // not the free function.
  return vide::OpenNewForm(app_, path, className, baseClass);
#else
  (void)path, (void)className, (void)baseClass;
  return nullptr;
#endif
}

void ShellProjectViewHost::FinishNewForm(CodeEditorIface& editor) {
#if VARDO_HAVE_CODE_EDITOR
  // The editor is brought up to date before the docked views are laid out; the layout step runs
  // for other editor types as well.
  if (auto* e = dynamic_cast<CodeEditor*>(&editor)) e->EnsureUpToDate();
#endif
  (void)editor;
  ide().UpdateDockedViewsLayout(false);
}

// The project view drives the IDE's debugger: every call goes on unchanged.
bool ProjectViewDebuggerAdapter::isActive() const { return d().isActive(); }
bool ProjectViewDebuggerAdapter::isPrepared() const { return d().isPrepared(); }
const ProjectConfig* ProjectViewDebuggerAdapter::config() const { return d().config(); }
void ProjectViewDebuggerAdapter::Start(const CompilerConfig* compiler, const ProjectConfig* config, int bitDepth,
                                       bool useValgrind) {
  d().Start(compiler, config, bitDepth, useValgrind);
}
void ProjectViewDebuggerAdapter::Restart(const CompilerConfig* compiler, const ProjectConfig* config, int bitDepth,
                                         bool useValgrind) {
  d().Restart(compiler, config, bitDepth, useValgrind);
}
void ProjectViewDebuggerAdapter::StepInto(const CompilerConfig* compiler, const ProjectConfig* config, int bitDepth,
                                          bool useValgrind) {
  d().StepInto(compiler, config, bitDepth, useValgrind);
}
void ProjectViewDebuggerAdapter::StepOver(const CompilerConfig* compiler, const ProjectConfig* config, int bitDepth,
                                          bool useValgrind, bool skipBreakpoints) {
  d().StepOver(compiler, config, bitDepth, useValgrind, skipBreakpoints);
}
void ProjectViewDebuggerAdapter::StepOut(bool skipBreakpoints) { d().StepOut(skipBreakpoints); }
void ProjectViewDebuggerAdapter::Resume() { d().Resume(); }
void ProjectViewDebuggerAdapter::Break() { d().Break(); }
void ProjectViewDebuggerAdapter::Stop() { d().Stop(); }
// Looked up again on every call and never stored, so the adapter holds no debugger reference that
// could go stale.
Debugger& ProjectViewDebuggerAdapter::d() const { return app_.ide().debuggerLink().debugger(); }

std::string ShellProjectViewHost::crossPlatformMkFile() const { return app_.crossPlatformMkFile(); }
// This and ideSettings return addresses of objects the application holds, so they are never null
// and stay the application's property.
const CompilerConfigs* ShellProjectViewHost::compilers() const { return &app_.ideConfig().compilers(); }
const IDESettings* ShellProjectViewHost::ideSettings() const { return &app_.ideSettings(); }

// Assigns the callbacks, so a second call replaces the first one's. The factory captures host by
// reference and may run at each later opening of a workspace.
void InstallProjectView(IDEApp& app, ShellProjectViewHost& host) {
  IDEWorkSpace::DocumentServices& services = app.ide().documentServices();
  services.projectViewFactory = [&host](std::unique_ptr<Workspace> workspace) -> std::unique_ptr<ProjectViewService> {
    auto view = std::make_unique<ProjectView>(host);
    // The main project is the workspace's first.
    Project* main = workspace && !workspace->projects.empty() ? workspace->projects.front().get() : nullptr;
    // main had to be read first, because the move leaves the local pointer empty. It stays valid
    // afterwards since the project object itself does not move, only the ownership of its
    // workspace. A null or empty workspace gives a view whose project is null.
    view->setWorkspace(std::move(workspace));
    view->project = main;
    return view;
  };
  services.addProjectNode = [](ProjectViewService& view, Project& project) {
    // A view of another type is silently ignored.
    if (auto* v = dynamic_cast<ProjectView*>(&view)) v->AddNode(project.topNode());
  };
  services.currentProjectOf = [](ProjectViewService& view) -> Project* {
    auto* v = dynamic_cast<ProjectView*>(&view);
    return v ? v->project : nullptr;
  };
  app.workspaceHost().SetWorkspaceAccessor([](ProjectViewService* view) -> Workspace* {
    // dynamic_cast turns a null view into null, so the accessor can be asked without a view and
    // then answers null.
    auto* v = dynamic_cast<ProjectView*>(view);
    return v ? v->workspace() : nullptr;
  });
}

}  // namespace vide
