// The project view's side of the project dialogs: the node properties window
// and the project settings dialog run over the view, whose rows, modified
// mark and file opening they use.
#include "projectview/dialogs/nodeproperties.h"
#include "projectview/dialogs/projectsettings.h"
#include "project/project.h"
#include "projectview/projectview.h"

namespace vide {

namespace {

class ViewDialogsHost : public pdialogs::ProjectDialogsHost {
 public:
  explicit ViewDialogsHost(ProjectView& view) : view_(view) {}

  Prompter& prompter() override { return view_.host().prompter(); }
  const IDESettings* ideSettings() const override { return view_.host().ideSettings(); }
  Workspace* workspace() override { return view_.workspace(); }
  void SetProjectViewModified() override { view_.SetModifiedDocument(true); }
  void RedrawProjectView() override { view_.Redraw(); }
  void UpdateToolBarActiveConfigs(bool selectionOnly) override {
    view_.host().UpdateToolBarActiveConfigs(selectionOnly);
  }
  bool SaveProject(Project& project, std::string* error) override { return view_.SaveProjectFile(project, error); }
  void ShowStatus(const std::string& text) override { view_.host().SetStatusText(text); }
  void DeleteNode(ProjectNode& node) override { view_.RemoveNode(node); }
  void OpenNode(ProjectNode& node, bool noParsing) override { view_.OpenNode(node, noParsing); }
  void NewCodeEditor(const std::string& path) override { view_.host().NewCodeEditor(path); }
  // The open document of the file follows it to its new name.
  bool RenameFile(const std::string& from, const std::string& to, std::string* error) override {
    if (!ProjectDialogsHost::RenameFile(from, to, error)) return false;
    view_.host().DocumentRenamed(from, to);
    return true;
  }

 private:
  ProjectView& view_;
};

}  // namespace

bool ProjectViewHost::ShowNodeProperties(ProjectView& view, ProjectNode& node, NodePropertiesMode mode) {
  ViewDialogsHost host(view);
  pdialogs::ShowNodeProperties(host, node, static_cast<pdialogs::NodePropertiesMode>(mode), view.parentWidget());
  return true;
}

bool ProjectViewHost::ShowProjectSettings(ProjectView& view, Project& project, ProjectNode* node) {
  ViewDialogsHost host(view);
  pdialogs::ShowProjectSettings(host, project, node, view.parentWidget(), view.projectSettingsDialogSlot());
  return true;
}

}  // namespace vide

namespace vide {

bool ProjectView::CloseSettingsDialog() {
  return !projectSettingsDialog_ || projectSettingsDialog_->CloseConfirmation(true);
}

}  // namespace vide
