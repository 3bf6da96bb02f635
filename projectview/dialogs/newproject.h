// The new project and quick project dialogs. Both make the same project: a
// "Debug" and a "Release" configuration, all warnings, the chosen target
// type, the runtime library for programs and shared libraries, and a
// resources node. The new project goes where the user says; the quick one
// into a temporary folder with the open code editors' files, and is built
// at once.
#pragma once

#include <QDialog>
#include <memory>
#include <string>
#include <string_view>

#include "project/options.h"
#include "projectview/dialogs/dialogshost.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace vide::dialogs {
class PathBox;
}

namespace vide::pdialogs {

// The input trimmed, without the characters a project name cannot hold
// ( * | : " , < > ? \ / & . and spaces, control characters), without
// leading '-' (a file name must not read as a switch), at most 200 bytes.
std::string ValidProjectNameBufCopy(std::string_view input);

// A new project whose file is `projectFile`, named `name`.
std::unique_ptr<Project> MakeNewProject(const std::string& projectFile, const std::string& name, TargetTypes type);

class NewProjectDialog : public QDialog {
  Q_OBJECT
 public:
  explicit NewProjectDialog(ProjectDialogsHost& host, QWidget* parent = nullptr);
  ~NewProjectDialog() override;

  std::string location;
  std::string lastValidName;
  std::string createdLocation;
  bool createForm = false;
  // The project made by OK (until CreateAndOpenProject hands it on).
  std::unique_ptr<Project> project;
  std::string projectFile;

  dialogs::PathBox* locationEditBox = nullptr;
  QComboBox* targetType = nullptr;
  QPushButton* okButton = nullptr;
  QCheckBox* createFormCheck = nullptr;
  QLineEdit* projectName = nullptr;

  bool OnLocationModified();
  void OnProjectNameModified();
  void OnOK();
  // After OK: writes the project and its workspace and opens them. False
  // when nothing was opened (a refusal or a failed write, each reported).
  bool CreateAndOpenProject();
  // The location box's browse: the module's "Select project directory" dialog.
  void BrowseLocation();

 private:
  void UpdateOK();
  ProjectDialogsHost& host_;
};

class QuickProjectDialog : public QDialog {
  Q_OBJECT
 public:
  explicit QuickProjectDialog(ProjectDialogsHost& host, QWidget* parent = nullptr);
  QComboBox* targetType = nullptr;
  QPushButton* okButton = nullptr;
  // Makes, opens and builds the temporary project; false when it stopped.
  bool OnOK();
  // The temporary folder and project file of the last OK.
  std::string folder;
  std::string projectFile;

 private:
  ProjectDialogsHost& host_;
};

// The shell's New Project command after its debug-session question: runs
// the dialog modally and, after OK, creates and opens the project. With
// `name` and `location` (the command line's project path) they are filled in.
bool RunNewProjectDialog(ProjectDialogsHost& host, QWidget* parent, const std::string& name = {},
                         const std::string& location = {});
// The Quick Project command: true when a project was made and built.
bool RunQuickProjectDialog(ProjectDialogsHost& host, QWidget* parent);

}  // namespace vide::pdialogs
