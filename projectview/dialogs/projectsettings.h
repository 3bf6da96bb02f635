// The project settings dialog: the Project tab (identity), the Build tab
// (options per node, configuration and platform, edited in place with a
// snapshot to put back) and the Workspace tab (how the programs run).
//
// The Build tab writes into the project's records at once; leaving it
// settles the changes (kept: the configurations are told what changed;
// dropped: the snapshot is put back exactly). The Project and Workspace
// tabs hold their edits in their controls until saved. OK settles the tab
// on view and writes the project file when the project changed.
#pragma once

#include <QDialog>
#include <QWidget>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "projectview/dialogs/dialogshost.h"
#include "projectview/dialogs/optionbox.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace vide::dialogs {
class DirectoriesBox;
class NamedStringsBox;
class PathBox;
}  // namespace vide::dialogs

namespace vide::pdialogs {

class BuildTab;

// Gives a list editor's table room for `rows` rows in its own font.
void ShowRows(QWidget* editor, int rows);

// A page of option boxes.
class OptionsPage : public QWidget {
  Q_OBJECT
 public:
  OptionsPage(BuildTab& tab, QWidget* parent);
  std::vector<OptionBox*> boxes;
  // The box that edits `member`; null when the page has none.
  OptionBox* Box(std::string_view member) const;
  // Loads every box in order; the focused editor keeps the focus.
  void ReloadOptionBoxes();

 protected:
  // Names and wires a box made for this page: a check box shows the text
  // itself, any other editor gets a label (returned) unless `labelled` is
  // false. The page's layout places both.
  QLabel* Setup(OptionBox* box, const char* text, char hotKey, bool labelled = true);
  BuildTab& tab_;
};

class CompilerTab : public OptionsPage {
  Q_OBJECT
 public:
  CompilerTab(BuildTab& tab, QWidget* parent);
  QTreeWidget* fileList = nullptr;
  QLabel* nodeCaption = nullptr;
  QWidget* rightPane = nullptr;
  QSplitter* splitter = nullptr;

  // Adds the node's row and its subtree.
  void AddNodeRow(ProjectNode& node, QTreeWidgetItem* parentRow);
  QTreeWidgetItem* RowOf(const ProjectNode& node) const;
  void ClearRows();
  // Repaints the rows (their look follows the selected level).
  void RedrawRows();
  void OnFileListSelect();

 private:
  std::map<const ProjectNode*, QTreeWidgetItem*> rows_;
};

class LinkerTab : public OptionsPage {
  Q_OBJECT
 public:
  LinkerTab(BuildTab& tab, QWidget* parent);
  // ReloadOptionBoxes and the Compress rule.
  void ReloadOptions();
};

class BuilderTab : public OptionsPage {
  Q_OBJECT
 public:
  // The three lists share the height.
  BuilderTab(BuildTab& tab, QWidget* parent);
};

// A configuration button: "Common" (no configuration) or a renameable one.
class ConfigButton;

class BuildTab : public QWidget {
  Q_OBJECT
 public:
  BuildTab(SettingsLevel& level, ProjectDialogsHost& host, QWidget* parent);
  ~BuildTab() override;

  SettingsLevel& level;
  ProjectDialogsHost& host;
  bool modifiedDocument = false;
  // Set once changes of this dialog were kept (ApplyChanges).
  bool changesKept = false;
  std::optional<std::string> initialConfigName;
  ProjectNode* lastSelectedNode = nullptr;
  // Told after every change of node, configuration or platform (the title).
  std::function<void()> onSelectionChanged;

  CompilerTab* compilerTab = nullptr;
  LinkerTab* linkerTab = nullptr;
  BuilderTab* builderTab = nullptr;
  QTabWidget* tabControl = nullptr;
  QToolButton* newConfigButton = nullptr;
  QToolButton* delConfigButton = nullptr;
  QWidget* configSelector = nullptr;
  QWidget* platformSelector = nullptr;

  // The snapshot taken when the tab came on view.
  const ProjectNode* backupNode() const { return backup_.get(); }

  // Fills the tree and the bars for the current project.
  void LoadProject();
  void AddConfigButtons();
  // Makes a node current (null: the project node).
  void SelectNode(ProjectNode* node, bool keepRemembered);
  // The tab came on view: takes the snapshot and selects the active configuration.
  void OnPostCreate();
  // Leaving the tab: asks to keep or drop modified settings. False: stay.
  bool OnClose();
  // After leaving: the snapshot goes, the active configuration is chosen again.
  void OnDestroy();
  // Puts the snapshot back exactly.
  void RestoreSettings();
  // Keeps the changes: the configurations learn what changed.
  void ApplyChanges();

  // Configuration and platform bars.
  void ClickConfig(const std::optional<std::string>& name, bool withModifiers = false);
  void ClickPlatform(Platform platform);
  void OnNewConfigClicked();
  void OnDelConfigClicked();
  // The rename rule; returns the name the configuration got.
  std::string OnConfigRename(ProjectConfig& config, const std::string& typed);
  std::string FindUnusedConfigName(const std::string& base, const ProjectConfig* ignore = nullptr) const;
  std::vector<std::string> ConfigButtonTexts() const;
  std::string selectedConfigName() const;
  std::string selectedPlatformName() const;
  void ReloadAll();
  void MarkModified() { modifiedDocument = true; }
  std::vector<OptionBox*> AllBoxes() const;

 private:
  void RemoveConfigButtons();
  void Discard(QToolButton* button);
  void AddConfigButton(ProjectConfig* config);
  void CheckConfigButton(const std::optional<std::string>& name);
  bool eventFilter(QObject* watched, QEvent* event) override;

  std::unique_ptr<ProjectNode> backup_;
  // The out-of-date flags of the project's configurations when the snapshot
  // was taken (the snapshot itself does not keep them).
  struct Flags {
    bool makefile, compiler, linker, mainFile;
  };
  std::map<std::string, Flags> backupFlags_;
  std::string backupActive_;
  QButtonGroup* configGroup_ = nullptr;
  QButtonGroup* platformGroup_ = nullptr;
  std::vector<QToolButton*> configButtons_;
  QToolButton* commonConfigButton_ = nullptr;
  QWidget* configBarInner_ = nullptr;
};

class ProjectTab : public QWidget {
  Q_OBJECT
 public:
  ProjectTab(ProjectDialogsHost& host, QWidget* parent);
  Project* project = nullptr;
  bool modifiedDocument = false;
  bool changesKept = false;  // Save wrote the fields into the project
  QLineEdit* moduleNameBox = nullptr;
  QLineEdit* moduleVersionBox = nullptr;
  dialogs::PathBox* compilerConfigsDirBox = nullptr;
  QPlainTextEdit* descriptionBox = nullptr;
  QPlainTextEdit* licenseBox = nullptr;
  void OnCreate();
  void Save();
  bool OnClose();

 private:
  ProjectDialogsHost& host_;
  bool anyModified() const;
  void ClearModified();
};

class WorkspaceTab : public QWidget {
  Q_OBJECT
 public:
  WorkspaceTab(ProjectDialogsHost& host, QWidget* parent);
  bool needsLoad = true;
  bool modifiedDocument = false;
  dialogs::PathBox* debugDirBox = nullptr;
  QLineEdit* commandLineBox = nullptr;
  dialogs::NamedStringsBox* environmentBox = nullptr;
  dialogs::DirectoriesBox* sourceDirsBox = nullptr;
  void OnCreate();
  void OnDebugDirModified();
  void Save();
  bool OnClose();

 private:
  ProjectDialogsHost& host_;
  bool debugDirModified_ = false;
  bool commandLineModified_ = false;
  bool environmentModified_ = false;
  bool sourceDirsModified_ = false;
};

class ProjectSettings : public QDialog {
  Q_OBJECT
 public:
  explicit ProjectSettings(ProjectDialogsHost& host, QWidget* parent = nullptr);
  ~ProjectSettings() override;

  Project* project() const { return level_.currentProject; }
  void setProject(Project* project);
  ProjectNode* projectNode() const { return level_.currentNode; }
  void setProjectNode(ProjectNode* node);

  ProjectTab* projectTab = nullptr;
  BuildTab* buildTab = nullptr;
  WorkspaceTab* workspaceTab = nullptr;
  QTabWidget* tabs = nullptr;
  QPushButton* okButton = nullptr;
  QPushButton* cancelButton = nullptr;
  SettingsLevel& level() { return level_; }

  void UpdateTitle();
  // Brings a page on view as the user would (leaving the old one first);
  // false when the old page refused to close.
  bool ShowPage(QWidget* page);
  void OnOK();
  void OnCancel();
  // Asked before the project is reloaded or the IDE closes: the page on view
  // settles its changes as when it is left; false when the user cancels.
  // Otherwise the dialog ends (with the cancel result).
  bool CloseConfirmation(bool parentClosing);
  // The message of the last failed save (empty when none).
  const std::string& saveError() const { return saveError_; }

  // OK and Cancel go through OnOK / OnCancel.
  void accept() override { OnOK(); }
  void reject() override { OnCancel(); }

 private:
  void OnPageChanged(int index);
  void Finish(int result);
  ProjectDialogsHost& host_;
  SettingsLevel level_;
  int shownIndex_ = -1;
  bool switching_ = false;
  bool finished_ = false;
  // Some page's changes were kept: the project file is written at OK.
  bool projectChanged_ = false;
  std::string saveError_;
};

// Runs the dialog modally for `project` and, when given, the tree node the
// user chose. Returns the dialog's result (QDialog::Accepted for OK).
// While it runs, `*current` (when given) points at the dialog, so that a
// reload can ask it to close (CloseConfirmation); it is cleared afterwards.
int ShowProjectSettings(ProjectDialogsHost& host, Project& project, ProjectNode* node, QWidget* parent,
                        ProjectSettings** current = nullptr);

// The exact restore of a settings snapshot, by node identity: every node's
// options, platforms and configurations become the snapshot's (records
// added since are dropped); nodes added since keep theirs.
void RestoreSnapshotExactly(ProjectNode& live, const ProjectNode& snapshot);

}  // namespace vide::pdialogs
