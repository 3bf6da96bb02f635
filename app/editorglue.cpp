#include "app/editorglue.h"

#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>

#include "editor/codeeditor.h"
#include "project/workspace.h"
#include "shell/idemainframe.h"
#include "shell/ideapp.h"
#include "shell/ideworkspace.h"
#include "shell/workspacehost.h"

namespace vide {

ShellEditorHost::ShellEditorHost(IDEApp& app) : app_(app) {}

IDEWorkSpace& ShellEditorHost::ide() const { return app_.ide(); }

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
  if (Prompter* p = ide().prompter()) {
    p->Ask(caption, text, PromptButtons::ok);
    return;
  }
  QMessageBox::warning(dialogParent(), QString::fromStdString(caption), QString::fromStdString(text));
}

std::optional<std::string> ShellEditorHost::AskSaveFileName(CodeEditor&, const std::string& current) {
  const QString path = QFileDialog::getSaveFileName(dialogParent(), QObject::tr("Save As"), QString::fromStdString(current));
  if (path.isEmpty()) return std::nullopt;
  return path.toStdString();
}

bool ShellEditorHost::IsActiveClient(const CodeEditor& editor) const {
  return ide().ActiveDocument() == static_cast<const Document*>(&editor);
}

void ShellEditorHost::SetCaretPosText(const std::string& text) {
  ide().caretPosField()->setText(QString::fromStdString(text));
}

void ShellEditorHost::SetOvrIndicator(bool on) { ide().SetStatusIndicator(ide().ovrField(), on); }

const QPixmap& ShellEditorHost::MarginBitmap(CodeMark mark) const {
  return ide().marginBitmaps[static_cast<size_t>(mark)];
}

bool ShellEditorHost::HasProjectView() const { return ide().projectView() != nullptr; }
BuildState ShellEditorHost::BuildInProgress() const {
  return ide().projectView() ? ide().projectView()->BuildInProgress() : BuildState::none;
}
bool ShellEditorHost::ParentClosing() const { return ide().isClosing(); }
bool ShellEditorHost::noParsing() const { return ide().noParsing != 0; }

void ShellEditorHost::RecordFileClosed(const std::string& fileName) {
  if (Workspace* ws = app_.workspaceHost().workspace()) ws->UpdateOpenedFileInfo(fileName, OpenedFileState::closed, false);
}

void ShellEditorHost::OnDocumentSaved(CodeEditor& editor) { ide().OnDocumentSaved(editor.FileName()); }

void ShellEditorHost::UpdateQuickProjectItem() { ide().UpdateQuickProjectItem(); }
bool ShellEditorHost::areDebugMenusUnavailable() const { return ide().areDebugMenusUnavailable(); }
bool ShellEditorHost::isDebuggerRunning() const { return ide().isDebuggerRunning(); }
bool ShellEditorHost::isDebuggerStopped() const { return ide().isDebuggerStopped(); }
bool ShellEditorHost::isBreakpointTogglingUnavailable() const { return ide().isBreakpointTogglingUnavailable(); }

void InstallCodeEditors(IDEApp& app, ShellEditorHost& host) {
  app.ide().SetDocumentFactory([&host](const QString& path, const IDEWorkSpace::DocumentOptions& o) -> QWidget* {
    CodeEditor* editor = CodeEditor::NewCodeEditor(nullptr, Qt::WindowNoState, o.emptyNamed, &host);
    editor->noParsing = o.noParsing;
    if (o.plainText) editor->updatingCode = 1;
    if (o.emptyNamed) {
      editor->setFileName(path.toStdString());
      return editor;
    }
    if (!path.isEmpty() && !editor->LoadFile(path.toStdString())) {
      delete editor;
      return nullptr;
    }
    return editor;
  });
}

}  // namespace vide
