#pragma once
// The modal "Global Settings" dialog. It edits working copies: nothing live
// changes before OK, which applies, saves and notifies only what really
// differs; closing with modified tabs asks first.

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "settings/dialogs/compilerstab.h"
#include "settings/dialogs/fontpicker.h"
#include "settings/idesettings.h"

namespace vide {
class Prompter;
class SettingsContext;
}  // namespace vide

namespace vide::dialogs {

class EditorTab : public GlobalSettingsSubTab {
  Q_OBJECT
 public:
  EditorTab(SettingsContext& context, QWidget* parent, FontLister lister);
  void OnCreate();
  // The scheme named by the selected row, null when none.
  std::shared_ptr<IDEColorScheme> SelectedScheme() const;

  QLabel* colorSchemeLabel = nullptr;
  QComboBox* colorSchemeBox = nullptr;
  QCheckBox* freeCaretBox = nullptr;
  QCheckBox* caretFollowsScrollingBox = nullptr;
  QCheckBox* showLineNumbersBox = nullptr;
  FontPicker* fontPicker = nullptr;

 private:
  SettingsContext& context_;
};

class ProjectOptionsTab : public GlobalSettingsSubTab {
  Q_OBJECT
 public:
  explicit ProjectOptionsTab(QWidget* parent);
  QLabel* targetDirLabel = nullptr;
  PathBox* targetDirBox = nullptr;
  QLabel* intermediateDirLabel = nullptr;
  PathBox* intermediateDirBox = nullptr;
};

class WorkspaceOptionsTab : public GlobalSettingsSubTab {
  Q_OBJECT
 public:
  explicit WorkspaceOptionsTab(QWidget* parent);
  void OnCreate(const CompilerConfigs& live, std::string_view defaultCompiler);
  QLabel* defaultCompilerLabel = nullptr;
  QComboBox* defaultCompilerBox = nullptr;
};

struct GlobalSettingsDialogOptions {
  FontLister fontLister;                     // empty: the installed fonts
  CompilersTab::DetectFunction detect;       // empty: the detection dialog
};

class GlobalSettingsDialog : public QDialog {
  Q_OBJECT
 public:
  GlobalSettingsDialog(SettingsContext& context, Prompter& prompter, QWidget* parent = nullptr,
                       GlobalSettingsDialogOptions options = {});
  ~GlobalSettingsDialog() override;

  // The configuration shown first on the Compilers tab; set before OnCreate.
  std::optional<std::string> preselectedCompiler;
  // Called by OK once per changed group, in the order compilerSettings,
  // editorSettings, projectOptions. May be empty.
  std::function<void(GlobalSettingsChange)> OnGlobalSettingChange;

  // Fills the tabs from the live settings (working copies of the compilers).
  void OnCreate();
  // The OK steps; closes the dialog.
  void OnOk();
  // True when the dialog may close (asks when something was edited).
  bool OnClose();
  // Clears the marks and drops the working copies.
  void OnDestroy();

  bool settingsModified() const;
  // What the last OK sent, in order.
  const std::vector<GlobalSettingsChange>& changes() const { return changes_; }

  QTabWidget* tabControl = nullptr;
  EditorTab* editorTab = nullptr;
  CompilersTab* compilersTab = nullptr;
  ProjectOptionsTab* projectOptionsTab = nullptr;
  WorkspaceOptionsTab* workspaceOptionsTab = nullptr;
  QPushButton* cancel = nullptr;
  QPushButton* ok = nullptr;

  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void Notify(GlobalSettingsChange change);
  void FitSize();

  SettingsContext& context_;
  Prompter& prompter_;
  std::vector<GlobalSettingsChange> changes_;
  bool closing_ = false;
};

// The shell's Global Settings command: rereads the compiler configurations
// from their files into the live list, shows the dialog modally with
// `preselectedCompiler` first (the workspace's active compiler, else the
// stored default; none for the first of the list) and returns what OK
// changed, in notification order; empty after Cancel or an OK that changed
// nothing worth telling. `onChange` is called for each change as it is sent.
std::vector<GlobalSettingsChange> ShowGlobalSettingsDialog(
    QWidget* parent, SettingsContext& context, Prompter& prompter,
    std::optional<std::string> preselectedCompiler = std::nullopt,
    std::function<void(GlobalSettingsChange)> onChange = {}, GlobalSettingsDialogOptions options = {});

}  // namespace vide::dialogs
