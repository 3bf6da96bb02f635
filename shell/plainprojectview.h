// The shell's own project view when none is linked: it shows the open
// workspace's node trees, serves the tool bar's configuration, compiler and
// bit-depth boxes, and opens a file node on double-click. Build and debug
// commands say in the build log that this program cannot run them.
#pragma once

#include <QTreeWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "project/projectview_iface.h"
#include "project/workspace.h"
#include "shell/services.h"

namespace vide {

class LogSink;

class PlainProjectView : public QTreeWidget,
                           public ProjectViewService,
                           public WorkspaceModel,
                           public ProjectViewIface {
  Q_OBJECT
public:
  explicit PlainProjectView(std::unique_ptr<vide::Workspace> workspace);
  ~PlainProjectView() override;

  void SetBuildLog(LogSink* log) { buildLog_ = log; }
  void SetOpenDocument(std::function<void(const QString& path)> open) { openDocument_ = std::move(open); }
  vide::Workspace& workspace() { return *workspace_; }
  // Fills the tree again from the workspace.
  void Fill();

  // ProjectViewService
  QWidget* Widget() override { return this; }
  bool HasProject() const override { return !workspace_->projects.empty(); }
  WorkspaceModel* Workspace() override { return this; }
  BuildState BuildInProgress() const override { return BuildState::none; }
  void SetStopBuild(bool) override {}
  bool IsTargetExecutable() const override;
  void ShowBuildLog(bool clear) override;
  void DisplayCompiler(const std::string* compiler) override;
  bool PrepareCompiler(size_t, const std::string*, bool) override { return true; }
  bool CloseConfirmation(bool) override { return true; }
  void SetModifiedDocument(bool) override {}
  void Run(Command command, bool selection) override;
  bool DebugStart() override;
  std::optional<std::string> CompileNodeName(const std::string& fileName) override;
  void CompileDocument(const std::string& fileName) override;
  bool GoToError(const std::string&, bool) override { return false; }
  bool GoToCodeLocation(const std::string&) override { return false; }

  // WorkspaceModel
  std::vector<ProjectConfigs> Projects() const override;
  std::optional<std::string> ActiveCompiler() const override { return workspace_->activeCompiler(); }
  void SetActiveCompiler(const std::string& name) override;
  int BitDepth() const override { return workspace_->bitDepth; }
  void SetBitDepth(int bits) override;
  void SelectActiveConfig(const std::string& name) override;
  bool Save() override { return workspace_->Save(); }
  void StopAutosave() override { workspace_->StopTimer(); }

  // ProjectViewIface (what the project model calls)
  BuildState buildInProgress() const override { return BuildState::none; }
  bool CloseSettingsDialog() override { return true; }
  void DeleteNode(ProjectNode&) override { Fill(); }
  void AddNode(ProjectNode&) override { Fill(); }
  void DisplayCompiler(const CompilerConfig* compiler) override;
  void UpdateMakefiles(Project&) override {}
  void Redraw() override { Fill(); }

  std::function<void()> onShowBuildLog;

private:
  void NotAvailable(const char* what);

  std::unique_ptr<vide::Workspace> workspace_;
  LogSink* buildLog_ = nullptr;
  std::function<void(const QString&)> openDocument_;
};

}  // namespace vide
