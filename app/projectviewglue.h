// Puts the project view into the shell: the shell's side of what the view
// needs (build log, status bar, documents, menus, questions, compilers),
// and the factory that makes a view for each opened workspace.
#pragma once

#include "projectview/viewhost.h"

namespace vide {

// Forward declarations are enough here, as the classes below hold and return these types only by
// reference.
class IDEApp;
class IDEWorkSpace;

class Debugger;

// Gives the project view the debugger through the ProjectViewDebugger interface. It keeps no
// debugging state of its own: each query and command goes straight to the debugger that d() finds.
class ProjectViewDebuggerAdapter : public ProjectViewDebugger {
public:
  // Keeps a reference, so app must outlive the adapter.
  explicit ProjectViewDebuggerAdapter(IDEApp& app) : app_(app) {}
  bool isActive() const override;
  bool isPrepared() const override;
  const ProjectConfig* config() const override;
  void Start(const CompilerConfig* compiler, const ProjectConfig* config, int bitDepth, bool useValgrind) override;
  void Restart(const CompilerConfig* compiler, const ProjectConfig* config, int bitDepth, bool useValgrind) override;
  void StepInto(const CompilerConfig* compiler, const ProjectConfig* config, int bitDepth, bool useValgrind) override;
  void StepOver(const CompilerConfig* compiler, const ProjectConfig* config, int bitDepth, bool useValgrind,
                bool skipBreakpoints) override;
  void StepOut(bool skipBreakpoints) override;
  void Resume() override;
  void Break() override;
  void Stop() override;

private:
  // Const although it returns a mutable Debugger, since constness does not pass through the app_
  // reference.
  Debugger& d() const;
  IDEApp& app_;
};

// The shell's implementation of what the view asks for. It owns only the debugger adapter;
// documents, logs and settings belong to the application and are handed out as references or plain
// pointers.
class ShellProjectViewHost : public ProjectViewHost {
public:
  explicit ShellProjectViewHost(IDEApp& app);

  LogSink& buildLog() override;
  void ShowBuildTab(bool clear) override;
  void SetStatusText(const std::string& text) override;
  bool ShellOpen(const std::string& target) override;
  Prompter& prompter() override;
  std::vector<Document*> Documents() override;
  Document* ActiveDocument() override;
  // Also true for a document that is neither of the known editor types, which is not saved.
  bool SaveDocument(Document& document) override;
  // Null also when the file opened in something other than a code editor.
  CodeEditorIface* OpenFile(const std::string& path, bool noParsing) override;
  CodeEditorIface* OpenNodeFile(const std::string& path, bool noParsing) override;
  void DocumentRenamed(const std::string& from, const std::string& to) override;
  void DestroyTemporaryProjectDir() override;
  const IDEColorScheme* colorScheme() const override;
  void EscapeFromTree() override;
  void UpdateBuildMenus() override;
  void UpdateDebugMenus() override;
  void UpdateMenus() override;
  void UpdateToolBarActiveConfigs(bool selectionOnly) override;
  bool DontTerminateDebugSession(const std::string& title) override;
  void Repaint() override;
  void ClearViewsOnDestroy() override;
  std::string crossPlatformMkFile() const override;
  const CompilerConfigs* compilers() const override;
  const IDESettings* ideSettings() const override;
  ProjectViewDebugger* debugger() override;
  void NewCodeEditor(const std::string& path) override;
  void UpdateDockedViewsLayout() override;
  // Null when built without the code editor, so check the result before passing it to
  // FinishNewForm, which takes a reference.
  CodeEditorIface* OpenNewForm(const std::string& path, const std::string& className,
                               const std::string& baseClass) override;
  void FinishNewForm(CodeEditorIface& editor) override;

private:
  IDEWorkSpace& ide() const;
  IDEApp& app_;
  // Built from the same app as the host, and returned by address from debugger().
  ProjectViewDebuggerAdapter debugger_;
};

// Makes opened workspaces show in the project view.
void InstallProjectView(IDEApp& app, ShellProjectViewHost& host);

}  // namespace vide
