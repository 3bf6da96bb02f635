// The shell's side of the workspace and project model: what a workspace or
// a project changes in the GUI (logs, tool bar, project view, documents,
// messages) and the IDE services they ask for.
#pragma once

#include <functional>
#include <string>

#include "project/projecthost.h"
#include "project/workspace_host.h"

namespace vide {

class IDESettings;
class IDEConfigHolder;
class IDEWorkSpace;
class ProjectViewService;
class Workspace;

class ShellWorkspaceHost : public WorkspaceHost, public ProjectHost {
public:
  ShellWorkspaceHost(IDEWorkSpace& ide, const IDESettings& settings, IDEConfigHolder& config);

  // The open project view as the model sees it, and its workspace; null when none.
  ProjectViewIface* view() const;
  Workspace* workspace() const;
  // How to reach the workspace of a project view the shell does not know.
  void SetWorkspaceAccessor(std::function<Workspace*(ProjectViewService*)> accessor) {
    workspaceAccessor_ = std::move(accessor);
  }

  // WorkspaceHost
  void ClearLogsAndDebugViews() override;
  void UpdateBreakpointRow(Breakpoint& breakpoint) override;
  void RemoveBreakpointRow(Breakpoint& breakpoint) override;
  void RedrawBreakpointsView() override;
  void UpdateToolBarActiveConfigs(bool selectionOnly) override;
  void SelectToolBarBitDepth(int bitDepth) override;
  void RedrawProjectView() override;
  void UpdateDebugMenus() override;
  void RemoveFindInFilesProjectItem(Project& project) override {
    if (removeFindProject) removeFindProject(project);
  }
  // Takes a project out of the find dialog's rows.
  std::function<void(Project&)> removeFindProject;
  void UpdateFileDialogsLocation(std::string_view folder, bool remember) override;
  // A file the workspace reopened is shown in the tree.
  void ExpandRowsToRoot(ProjectNode& node) override;
  void ShowMessage(const std::string& caption, const std::string& text) override;
  CodeEditorIface* OpenFile(std::string_view path, bool noParsing) override;
  CodeEditorIface* FindEditor(std::string_view absolutePath) override;
  void OpenedFileInfoDropped(OpenedFileInfo& info) override;
  bool debugStart() const override;
  void ClearDebugStart() override;
  void MenuDebugStart() override;
  void SetSourceDirs(const std::vector<std::string>* dirs) override;
  DebuggerIface* debugger() override;

  // ProjectHost
  Prompter* prompter() override;
  ProjectViewIface* projectView() override;
  bool DebugSessionRunning() const override;
  bool IsShuttingDown() const override;
  void SelectActiveConfigInWorkspace(const std::string& configName) override;
  void MarkWorkspaceModified() override;
  void UpdateToolBarActiveConfigs() override { UpdateToolBarActiveConfigs(false); }
  const CompilerConfig* ActiveCompiler() const override;
  int BitDepth() const override;
  const IDESettings* ideSettings() const override { return &settings_; }

  const std::string& fileDialogsFolder() const { return fileDialogsFolder_; }

private:
  IDEWorkSpace& ide_;
  const IDESettings& settings_;
  IDEConfigHolder& config_;
  std::string fileDialogsFolder_;
  std::function<Workspace*(ProjectViewService*)> workspaceAccessor_;
};

}  // namespace vide
