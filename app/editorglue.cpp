/*
 * Joins the code editor to the shell in both directions. The host answers an editor's calls by
 * forwarding them to the workspace window, the project view or the debugger, and mostly does
 * nothing or gives a neutral value when there is no workspace or view. The installer hangs
 * callbacks on the workspace window and the debugger link, through which files are opened as
 * editors and the debugger finds, holds and releases them. Editors are looked up by path at each
 * call, so no editor pointer is kept between calls.
 */
#include "app/editorglue.h"

#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>

#include "editor/codeeditor.h"
#include "editor/editbox.h"
#include "editor/editormargin.h"
#include "project/workspace.h"
#include "shell/idemainframe.h"
#include "shell/ideapp.h"
#include "shell/ideworkspace.h"
#include "debugger/engine/eval/classservices.h"
#include "debugger/engine/eval/watch.h"
#include "debugger/engine/evaltarget_adapter.h"
#include "editor/codeparser.h"
#include "shell/debuggerlink.h"
#include "shell/workspacehost.h"
#include <QMdiSubWindow>

namespace vide {

ShellEditorHost::ShellEditorHost(IDEApp& app) : app_(app) {}

IDEWorkSpace& ShellEditorHost::ide() const { return app_.ide(); }

// A fresh copy of the settings at each call: options an editor has already taken do not follow a
// later change, which is why the settings follower below calls every open editor.
EditorOptions ShellEditorHost::options() const {
  EditorOptions o;
  const IDESettings& s = app_.ideSettings();
  o.showLineNumbers = s.showLineNumbers;
  o.useFreeCaret = s.useFreeCaret;
  o.caretFollowsScrolling = s.caretFollowsScrolling;
  o.font = *app_.shell().editorFont;
  o.colorScheme = app_.settingsContext().colorScheme();
  return o;
}

QWidget* ShellEditorHost::dialogParent() const { return &app_.mainFrame(); }
Prompter* ShellEditorHost::prompter() { return ide().prompter(); }

void ShellEditorHost::ShowMessage(const std::string& caption, const std::string& text) {
  // With a prompter the message goes there and its answer is dropped, as OK is the one choice;
  // without one a modal box is shown.
  if (Prompter* p = ide().prompter()) {
    p->Ask(caption, text, PromptButtons::ok);
    return;
  }
  QMessageBox::warning(dialogParent(), QString::fromStdString(caption), QString::fromStdString(text));
}

std::optional<std::string> ShellEditorHost::AskSaveFileName(CodeEditor&, const std::string& current) {
  const QString path = QFileDialog::getSaveFileName(dialogParent(), QObject::tr("Save As"), QString::fromStdString(current));
  // A cancelled dialog gives an empty path, which becomes nullopt so that the caller can't take it
  // for a file name.
  if (path.isEmpty()) return std::nullopt;
  return path.toStdString();
}

bool ShellEditorHost::IsActiveClient(const CodeEditor& editor) const {
  // Compares identity, not file names. The cast to the Document base gives both pointers the same
  // type before they are compared.
  return ide().ActiveDocument() == static_cast<const Document*>(&editor);
}

void ShellEditorHost::SetCaretPosText(const std::string& text) {
  ide().caretPosField()->setText(QString::fromStdString(text));
}

void ShellEditorHost::SetOvrIndicator(bool on) { ide().SetStatusIndicator(ide().ovrField(), on); }

const QPixmap& ShellEditorHost::MarginBitmap(CodeMark mark) const {
  // The mark's numeric value is the index, so the bitmaps must be stored in the order of the
  // CodeMark values.
  return ide().marginBitmaps[static_cast<size_t>(mark)];
}

bool ShellEditorHost::HasProjectView() const { return ide().projectView() != nullptr; }
BuildState ShellEditorHost::BuildInProgress() const {
  // A build is known through the project view, so without a view the answer is that none is
  // running.
  return ide().projectView() ? ide().projectView()->BuildInProgress() : BuildState::none;
}
bool ShellEditorHost::ParentClosing() const { return ide().isClosing(); }
bool ShellEditorHost::noParsing() const { return ide().noParsing != 0; }

void ShellEditorHost::RecordFileClosed(const std::string& fileName) {
  // Open and closed states are kept in the workspace; a file closed with no workspace leaves no
  // record.
  if (Workspace* ws = app_.workspaceHost().workspace()) ws->UpdateOpenedFileInfo(fileName, OpenedFileState::closed, false);
}

// The tree shows which of its files have unsaved changes in an editor.
void ShellEditorHost::SetProjectNodesModified(const std::string& fileName, bool modified) {
  if (ProjectViewService* view = ide().projectView()) view->SetDocumentNodesModified(fileName, modified);
}

void ShellEditorHost::ClearDocumentNodeModified(const std::string& fileName) {
  // The editor goes while the IDE closes: the tree may be gone already.
  if (ide().isClosing()) return;
  SetProjectNodesModified(fileName, false);
}

bool ShellEditorHost::IsDocumentInProject(const CodeEditor& editor) const {
  const ProjectViewService* view = ide().projectView();
  return view && view->IsDocumentInProject(editor.FileName());
}

void ShellEditorHost::OnDocumentSaved(CodeEditor& editor) { ide().OnDocumentSaved(editor.FileName()); }

void ShellEditorHost::UpdateQuickProjectItem() { ide().UpdateQuickProjectItem(); }
bool ShellEditorHost::areDebugMenusUnavailable() const { return ide().areDebugMenusUnavailable(); }
bool ShellEditorHost::isDebuggerRunning() const { return ide().isDebuggerRunning(); }
bool ShellEditorHost::isDebuggerStopped() const { return ide().isDebuggerStopped(); }
bool ShellEditorHost::isBreakpointTogglingUnavailable() const { return ide().isBreakpointTogglingUnavailable(); }

FileCodeMarks ShellEditorHost::GetFileCodeMarks(const std::string& fileName) const {
  const Debugger::CodeMarks m = ide().debuggerLink().debugger().GetFileCodeMarks(fileName, maxFileCodeMarks);
  // Copies the debugger's marks into the editor's own type, so that the margin needs to know
  // nothing of the debugger's.
  FileCodeMarks marks;
  for (const auto& [line, enabled] : m.breakpoints) marks.marks.push_back({line, enabled});
  marks.error = m.error;
  marks.cursorLine = m.lineCursor;
  marks.topFrameLine = m.lineTopFrame;
  return marks;
}

void ShellEditorHost::RunToCursor(const std::string& fileName, int line, RTCMenuBits bits) {
  Workspace* ws = app_.workspaceHost().workspace();
  // The first project is the main one and gives the configuration to run. With no workspace or an
  // empty one there is nothing to run, and the command ends here without a message.
  if (!ws || ws->projects.empty()) return;
  Project& main = *ws->projects.front();
  ide().debuggerLink().debugger().RunToCursor(app_.workspaceHost().ActiveCompiler(), main.config(), ws->bitDepth,
                                              ws->useValgrind, fileName, line, bits.ignoreBreakpoints,
                                              bits.atSameLevel, bits.oldImplementation);
}

void ShellEditorHost::ToggleBreakpoint(const std::string& fileName, int line) {
  ide().debuggerLink().debugger().ToggleBreakpoint(fileName, line);
}

void ShellEditorHost::ReleaseCodeEditor(CodeEditor& editor) {
  Debugger& d = ide().debuggerLink().debugger();
  // Closing an editor must release only the file the debugger holds. The test for an empty name
  // keeps an unnamed editor from matching a debugger that holds no file, since two empty names
  // would compare equal.
  if (!d.codeEditorFile.empty() && d.codeEditorFile == editor.FileName()) d.ReleaseCodeEditor();
}

void ShellEditorHost::ShiftBreakpointLines(const std::string& fileName, int line, int move, bool atLineStart) {
  ide().debuggerLink().debugger().ShiftBreakpointLines(fileName, line, move, atLineStart);
}

void ShellEditorHost::HideDockedViewsForEditing() { ide().UpdateDockedViewsLayout(true); }

namespace {

// The debugger names the file GDB reported: only that very name is its editor.
CodeEditor* CodeEditorOf(IDEWorkSpace& ide, const std::string& path) {
  return ide.DocumentOfFile<CodeEditor>(QString::fromStdString(path), true);
}

}  // namespace

// The callbacks set here capture `app` and `host` by reference and `parser` as a raw pointer, so
// all three must live as long as a callback can run. Before the host is freed, the document
// factory must be cleared and the editors destroyed, as ~AssembledIDE does.
void InstallCodeEditors(IDEApp& app, ShellEditorHost& host, CodeParser* parser) {
  ShellDebugger& debugger = app.ide().debuggerLink();
  // Watches and conditions are resolved with the held editor's last parse.
  debugger.resolveWatch = [&app](Watch& watch, std::string* type) {
    IDEWorkSpace& ide = app.ide();
    Debugger& d = ide.debuggerLink().debugger();
    eval::EditorParse parse;
    eval::WatchEnvironment env;
    // The parse is handed on only when the debugger holds a file, that file has an editor and its
    // last parse gave a syntax tree. If one of these fails, env.editor stays unset, and the test
    // below decides who evaluates.
    if (CodeEditor* editor = d.codeEditorFile.empty() ? nullptr : CodeEditorOf(ide, d.codeEditorFile))
      if (const ParseResult* r = editor->parseResult(); r && r->ast) {
        parse.ast = static_cast<vx::AST*>(r->ast);
        parse.privateModule = static_cast<vx::Module*>(r->privateModule);
        parse.globalContext = static_cast<vx::Context*>(r->globalContext);
        parse.globalData = static_cast<vx::GlobalData*>(r->globalData);
        // Points at a local of this call, so the environment must not be kept after the watch is
        // resolved.
        env.editor = &parse;
      }
    if (const mi::Frame* frame = d.activeFramePtr()) env.frameLine = frame->line;
    // A frame without a Vx parse (C code, a system library without its
    // source on this machine): GDB's own evaluation.
    if (!env.editor && d.state == DebuggerState::stopped && (!d.codeEditorFile.empty() || !d.activeFrameInVxSource()))
      return d.GdbResolveWatch(watch, type);
    // Reached with a parse, and also without one when the debugger is not stopped, or when it
    // holds no file though the active frame is in Vx source. The watch is then resolved from the
    // runtime classes and the target alone.
    DebuggerEvalTarget target(d);
    return eval::ResolveWatch(watch, &target, env, eval::RuntimeClasses(), type);
  };
  // The debugger holds the active frame's editor (opened hidden when it was
  // not open) and lets it go: a hidden one goes with it.
  debugger.holdEditor = [&app](const std::string& path) {
    IDEWorkSpace& ide = app.ide();
    // A file that is already open is left as it is, so a visible editor is not hidden or reloaded
    // by a debugger stop.
    if (!CodeEditorOf(ide, path))
      ide.OpenFile(QString::fromStdString(path), false, false, QString(), OpenCreateIfFails::no, OpenMethod::normal,
                   false);
    // Looked up again, as the editor may have been made just now. It is still null when the file
    // could not be opened; the debugger is then told that nothing is held.
    CodeEditor* editor = CodeEditorOf(ide, path);
    if (!editor) return false;
    editor->inUseDebug = true;
    return true;
  };
  debugger.releaseEditor = [&app](const std::string& path) {
    CodeEditor* editor = CodeEditorOf(app.ide(), path);
    if (!editor) return;
    QMdiSubWindow* window = IDEWorkSpace::WindowOf(editor);
    editor->inUseDebug = false;
    // Only a window that was never shown, or has been hidden, goes with the debugger's hold; one
    // the user sees stays. deleteLater() puts the deletion off to the event loop, so code still
    // using the editor can finish. While the IDE closes, its documents are destroyed elsewhere.
    if (window && !window->isVisible() && !app.ide().isClosing()) window->deleteLater();
  };
  app.ide().onDebugMenusUpdated = [&app] {
    // The menus belong to the single editors, so each one is told; subwindows with other contents
    // are passed over by the cast.
    for (QMdiSubWindow* w : app.ide().subWindowList())
      if (auto* e = dynamic_cast<CodeEditor*>(w->widget())) e->UpdateDebugMenus();
  };

  // The editor in front shows its own caret: in the status bar and as the margin's highlighted row.
  app.ide().AddActivationFollower([&app](QWidget* document) {
    auto* editor = qobject_cast<CodeEditor*>(document);
    if (!editor) return;
    app.ide().SetCaretPosition(editor->editBox->lineNumber() + 1, editor->editBox->column() + 1);
    editor->margin->update();
  });

  // A settings change reaches every open editor: fonts, colours, line numbers, caret options.
  app.ide().AddSettingsFollower([](QWidget* document) {
    if (auto* editor = qobject_cast<CodeEditor*>(document)) editor->OnPostCreate();
  });

  // The main File and Debug menus stand for the active editor's own items.
  app.ide().AddDocumentItemsLookup([](QWidget* document) -> std::optional<IDEWorkSpace::DocumentItems> {
    auto* editor = qobject_cast<CodeEditor*>(document);
    // Nullopt says that the document is not ours. The form designer registers its own lookup for
    // designer windows.
    if (!editor) return std::nullopt;
    IDEWorkSpace::DocumentItems items;
    items.save = editor->fileSaveItem;
    items.saveAs = editor->fileSaveAsItem;
    items.runToCursor = editor->runToCursorItems;
    items.toggleBreakpoint = editor->toggleBreakpointItem;
    return items;
  });

  // Called for each document the workspace window opens. It returns an editor without a parent, or
  // null when the file can't be read.
  app.ide().SetDocumentFactory([&host, parser](const QString& path, const IDEWorkSpace::DocumentOptions& o) -> QWidget* {
    CodeEditor* editor = CodeEditor::NewCodeEditor(nullptr, Qt::WindowNoState, o.emptyNamed, &host, parser);
    // Plain text is never parsed as code.
    editor->noParsing = o.noParsing || o.plainText;
    // The editor takes the name only, and the file is not read, so a path that does not exist yet
    // is no failure here.
    if (o.emptyNamed) {
      editor->setFileName(path.toStdString());
      return editor;
    }
    // An empty path skips loading and gives an unnamed, empty editor. After a failed load the
    // editor has no owner yet, so it must be deleted here.
    if (!path.isEmpty() && !editor->LoadFile(path.toStdString())) {
      delete editor;
      return nullptr;
    }
    return editor;
  });
}

}  // namespace vide
