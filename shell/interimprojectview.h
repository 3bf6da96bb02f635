// The project view the shell uses until the real one comes: it opens a
// workspace (.vws) or a project (.vpj) read-only, shows the projects' node
// trees, lets the tool bar switch configurations and compilers for the
// session, and opens a file node in a document on double-click. Build and
// debug commands say in the build log that they are not available yet.
#pragma once

#include <QTreeWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/services.h"

namespace vide {

class LogSink;
class Project;

class InterimProjectView : public QTreeWidget, public ProjectViewService, public WorkspaceModel {
  Q_OBJECT
public:
  // Null, with `error` set, when nothing could be loaded.
  static std::unique_ptr<InterimProjectView> Open(const std::string& path, std::string* error);
  ~InterimProjectView() override;

  void SetBuildLog(LogSink* log) { buildLog_ = log; }
  void SetOpenDocument(std::function<void(const QString& path)> open) { openDocument_ = std::move(open); }
  const std::vector<std::unique_ptr<Project>>& projects() const { return projects_; }
  const std::string& filePath() const { return filePath_; }
  // The workspace's files that were open when it was last used, absolute.
  const std::vector<std::string>& openedFiles() const { return openedFiles_; }

  // ProjectViewService
  QWidget* Widget() override { return this; }
  bool HasProject() const override { return !projects_.empty(); }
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
  void GoToError(const std::string&, bool) override {}
  void GoToCodeLocation(const std::string&) override {}

  // WorkspaceModel
  std::vector<ProjectConfigs> Projects() const override;
  std::optional<std::string> ActiveCompiler() const override { return activeCompiler_; }
  void SetActiveCompiler(const std::string& name) override { activeCompiler_ = name; }
  int BitDepth() const override { return bitDepth_; }
  void SetBitDepth(int bits) override { bitDepth_ = bits; }
  void SelectActiveConfig(const std::string& name) override;
  // Nothing of the session is written back to the workspace file.
  bool Save() override { return true; }
  void StopAutosave() override {}

  std::function<void()> onShowBuildLog;

private:
  InterimProjectView();
  void Fill();
  void NotAvailable(const char* what);

  std::string filePath_;
  std::vector<std::unique_ptr<Project>> projects_;
  std::optional<std::string> activeCompiler_;
  std::vector<std::string> openedFiles_;
  int bitDepth_ = 0;
  LogSink* buildLog_ = nullptr;
  std::function<void(const QString&)> openDocument_;
};

}  // namespace vide
