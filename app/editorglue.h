// Puts the code editor into the shell: the shell's side of what an editor
// needs (status bar, margin bitmaps, questions, the workspace and project
// view), and the document factory that makes an editor for each opened file.
#pragma once

#include <QString>

#include "editor/editorhost.h"

namespace vide {

class IDEApp;
class IDEWorkSpace;

class ShellEditorHost : public CodeEditorHost {
public:
  explicit ShellEditorHost(IDEApp& app);

  EditorOptions options() const override;
  QWidget* dialogParent() const override;
  Prompter* prompter() override;
  void ShowMessage(const std::string& caption, const std::string& text) override;
  std::optional<std::string> AskSaveFileName(CodeEditor& editor, const std::string& current) override;
  bool IsActiveClient(const CodeEditor& editor) const override;
  void SetCaretPosText(const std::string& text) override;
  void SetOvrIndicator(bool on) override;
  const QPixmap& MarginBitmap(CodeMark mark) const override;
  bool HasProjectView() const override;
  BuildState BuildInProgress() const override;
  bool ParentClosing() const override;
  bool noParsing() const override;
  void RecordFileClosed(const std::string& fileName) override;
  void SetProjectNodesModified(const std::string& fileName, bool modified) override;
  void ClearDocumentNodeModified(const std::string& fileName) override;
  bool IsDocumentInProject(const CodeEditor& editor) const override;
  void UpdateQuickProjectItem() override;
  void OnDocumentSaved(CodeEditor& editor) override;
  bool areDebugMenusUnavailable() const override;
  bool isDebuggerRunning() const override;
  bool isDebuggerStopped() const override;
  bool isBreakpointTogglingUnavailable() const override;
  FileCodeMarks GetFileCodeMarks(const std::string& fileName) const override;
  void RunToCursor(const std::string& fileName, int line, RTCMenuBits bits) override;
  void ToggleBreakpoint(const std::string& fileName, int line) override;
  void ReleaseCodeEditor(CodeEditor& editor) override;
  void ShiftBreakpointLines(const std::string& fileName, int line, int move, bool atLineStart) override;
  void HideDockedViewsForEditing() override;

  // The form designer (formglue.cpp).
  bool SheetLinkedTo(const CodeEditor& editor) const override;
  void SheetSelectObject(CodeEditor& editor, ObjectInfo* object) override;
  void UnlinkSheetAndToolBox(CodeEditor& editor) override;
  Sheet* sheet() const override;
  ToolBox* toolBox() const override;
  void ShowDesigner(CodeEditor& editor, QWidget* designer) override;
  void ActivateEditor(CodeEditor& editor) override;
  ParseSettings FormParseSettings(const std::string& fileName) const override;

private:
  IDEWorkSpace& ide() const;
  IDEApp& app_;
};

class CodeParser;

// Makes the workspace window open files in code editors, parsing Vx sources
// with `parser` (which must outlive them) when one is given.
void InstallCodeEditors(IDEApp& app, ShellEditorHost& host, CodeParser* parser = nullptr);

// Puts the form designer into the shell: the runtime's designable classes
// for the parse, and the property sheet and the toolbox in their docks.
void InstallFormDesigner(IDEApp& app, CodeParser* parser);

// A new form in the file `path` (already in the project): the open editor
// of that path, else the file opened and the class `className` derived from
// `baseClass` written into it by that class's designer and saved; then the
// sheet shown and the editor's designer in front. Null when no editor was
// obtained.
CodeEditor* OpenNewForm(IDEApp& app, const std::string& path, const std::string& className,
                        const std::string& baseClass);

}  // namespace vide
