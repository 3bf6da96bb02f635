// What the project dialogs need of the IDE around them: questions, the
// project view's modified mark and redraw, the tool bar, saving a project,
// and for the new-project dialogs the steps that open a created project.
// The project view implements it; tests fake it. Every call but prompter()
// has a default so that a host gives only what it has.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/sys/prompter.h"
#include "project/workspace.h"

namespace vide {
class IDESettings;
}

namespace vide::pdialogs {

class ProjectDialogsHost {
 public:
  virtual ~ProjectDialogsHost() = default;

  virtual Prompter& prompter() = 0;
  virtual const IDESettings* ideSettings() const { return nullptr; }
  // The open workspace (the Workspace tab edits it); null when none.
  virtual Workspace* workspace() { return nullptr; }

  // The project view: its window holds a modified document; redraw it.
  virtual void SetProjectViewModified() {}
  virtual void RedrawProjectView() {}
  // A line in the IDE's status bar.
  virtual void ShowStatus(const std::string& /*text*/) {}
  virtual void UpdateToolBarActiveConfigs(bool /*selectionOnly*/) {}

  // Writes the project file. The project view stops the file monitor around
  // the write so that its own save is not taken for an outside change. The
  // default writes through Project::Save.
  virtual bool SaveProject(Project& project, std::string* error);

  // ------------------------------------------------- node properties window
  // Removes a node's rows and the node itself (a new node taken back).
  virtual void DeleteNode(ProjectNode& node);
  // Opens an existing file of a node.
  virtual void OpenNode(ProjectNode& /*node*/, bool /*noParsing*/) {}
  // A new, unmodified code editor for a file that does not exist yet.
  virtual void NewCodeEditor(const std::string& /*path*/) {}
  // A node's file renamed in its properties window is renamed on disk (over
  // `to` when that exists: the window has asked), and back again when the
  // project cannot be saved with the new name; false with the reason.
  virtual bool RenameFile(const std::string& from, const std::string& to, std::string* error);

  // ------------------------------------------------- new and quick project
  virtual WorkspaceEnv workspaceEnv() { return {}; }
  // Shows `workspace` in a new project view; false when no view was made.
  virtual bool CreateProjectView(std::unique_ptr<Workspace> /*workspace*/, const std::string& /*projectFile*/) {
    return false;
  }
  virtual void AddFindInFilesProject(Project& /*project*/) {}
  virtual void UpdateFileDialogsLocation(const std::string& /*folder*/, bool /*remember*/) {}
  virtual void UpdateProjectFileDialogLocation(const std::string& /*folder*/) {}
  virtual void ShowToolBox() {}
  // Adds a first form file to the project and writes its class and instance
  // into the editor; false when no form was made.
  virtual bool AddNewForm(Project& /*project*/) { return false; }
  // After a project was created: the build log cleared, the compiler shown
  // and prepared, the makefile generated; with `build` the project is built.
  virtual void PrepareCreatedProject(Project& /*project*/, bool /*build*/) {}

  // The files of the open code editors in window order ("" for an untitled one).
  virtual std::vector<std::string> CodeEditorFiles() { return {}; }
  // Saves the document of the given index as `path`; the editor takes the
  // new name. False when it could not be saved.
  virtual bool SaveCodeEditorAs(size_t /*index*/, const std::string& /*path*/) { return false; }
  // The quick project's folder: remembered so that it is removed with the view.
  virtual void SetTemporaryProjectDir(const std::optional<std::string>& /*dir*/) {}
  virtual void DestroyTemporaryProjectDir() {}
};

}  // namespace vide::pdialogs
