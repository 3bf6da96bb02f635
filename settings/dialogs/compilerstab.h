#pragma once
// The "Compilers" page of the global settings dialog: working copies of all
// compiler configurations, one selector tab per configuration, New, Detect,
// Copy and Delete, and four sub-tabs editing the loaded configuration. The
// live list changes only when the dialog's OK copies the working list back.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "settings/compilerconfig.h"
#include "settings/dialogs/dialogcommon.h"
#include "settings/dialogs/stringsbox.h"

namespace vide {
class Prompter;
}

namespace vide::dialogs {

class CompilersTab;

// Base of the dialog's tabs: carries the tab's modified mark.
class GlobalSettingsSubTab : public QWidget {
  Q_OBJECT
 public:
  using QWidget::QWidget;
  bool modifiedDocument = false;
};

class CompilersSubTab : public QWidget {
  Q_OBJECT
 public:
  CompilersSubTab(CompilersTab& tab, QWidget* parent);
  CompilersTab& compilersTab() const { return tab_; }
  CompilerConfig* loadedCompiler() const;
  bool modifiedDocument = false;

 protected:
  // Marks this sub-tab and the compilers tab modified.
  void MarkModified(bool own = true);
  CompilersTab& tab_;
};

class CompilerDirectoriesTab : public CompilersSubTab {
  Q_OBJECT
 public:
  CompilerDirectoriesTab(CompilersTab& tab, QWidget* parent);
  void Load(const CompilerConfig* c);
  void ShowBox(DirTypes t);
  std::array<QRadioButton*, 3> buttons{};
  std::array<DirectoriesBox*, 3> boxes{};
  DirectoriesBox* currentDirsBox = nullptr;
};

class CompilerToolchainTab : public CompilersSubTab {
  Q_OBJECT
 public:
  static constexpr int rows = 13;
  CompilerToolchainTab(CompilersTab& tab, QWidget* parent);
  void Load(const CompilerConfig* c);
  std::array<QLabel*, rows> labels{};
  std::array<QWidget*, rows> boxes{};  // PathBox, except row 4 (a QLineEdit)
  PathBox* pathBox(int row) const;
  QLineEdit* cppBox() const;
};

class CompilerEnvironmentTab : public CompilersSubTab {
  Q_OBJECT
 public:
  CompilerEnvironmentTab(CompilersTab& tab, QWidget* parent);
  void Load(const CompilerConfig* c);
  QLabel* label = nullptr;
  NamedStringsBox* box = nullptr;
};

class CompilerOptionsTab : public CompilersSubTab {
  Q_OBJECT
 public:
  CompilerOptionsTab(CompilersTab& tab, QWidget* parent);
  void Load(const CompilerConfig* c);
  // The jobs box's text is stored when it is a number of at least 1;
  // otherwise the stored value is shown again.
  void CommitJobs();

  QLabel* targetPlatformLabel = nullptr;
  QComboBox* targetPlatformBox = nullptr;
  QLabel* numJobsLabel = nullptr;
  QLineEdit* numJobsBox = nullptr;
  int numJobs = 1;
  QCheckBox* ccacheBox = nullptr;
  QCheckBox* distccBox = nullptr;
  QLabel* distccHostsLabel = nullptr;
  QLineEdit* distccHostsBox = nullptr;
  std::array<StringListBox*, 6> listBoxes{};  // prep, Vx, C, C++, linker, exclude
  QLineEdit* objectFileExtBox = nullptr;
  std::array<QLineEdit*, 3> targetExtBoxes{};  // static, shared, executable
  QCheckBox* stripTargetBox = nullptr;
  QCheckBox* resourcesDotVakBox = nullptr;
};

class CompilersTab : public GlobalSettingsSubTab {
  Q_OBJECT
 public:
  // Produces a configuration found by the detection dialog, or null; the
  // default runs CompilersDetectionDialog modally.
  using DetectFunction = std::function<std::shared_ptr<CompilerConfig>(QWidget* parent)>;

  CompilersTab(Prompter& prompter, QWidget* parent = nullptr, DetectFunction detect = {});

  // Adds a working configuration (the tab owns it from then on).
  void AddCompiler(std::shared_ptr<CompilerConfig> config, bool select);
  void LoadCompiler(const std::shared_ptr<CompilerConfig>& config);
  std::string MakeUniqueCompilerName(std::string_view base, const CompilerConfig* leaveOut) const;
  // Drops every working configuration and selector tab.
  void Clear();

  // The buttons and keys.
  void OnNew();
  void OnDetect();
  void OnCopy();
  void OnDelete();
  // Renames the loaded configuration from its selector tab. False when the
  // text is refused (empty, or not usable as the configuration's file name).
  bool OnRename(const QString& text);

  CompilerConfigs& workingCompilers() { return working_; }
  const CompilerConfigs& workingCompilers() const { return working_; }
  const std::shared_ptr<CompilerConfig>& loadedCompiler() const { return loaded_; }
  int selectedIndex() const { return compilerSelector->currentIndex(); }
  void SelectIndex(int index);

  QLabel* configsDirLabel = nullptr;
  PathBox* configsDirBox = nullptr;
  QLabel* selectorLabel = nullptr;
  QTabBar* compilerSelector = nullptr;
  QTabWidget* compilerTabs = nullptr;
  CompilerDirectoriesTab* directoriesTab = nullptr;
  CompilerToolchainTab* toolchainTab = nullptr;
  CompilerEnvironmentTab* environmentTab = nullptr;
  CompilerOptionsTab* optionsTab = nullptr;
  QToolButton* newButton = nullptr;
  QToolButton* detectButton = nullptr;
  QToolButton* copyButton = nullptr;
  QToolButton* deleteButton = nullptr;

  void MarkModified() { modifiedDocument = true; }
  bool loading() const { return loading_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnSelectorChanged(int index);
  void StartRename(int index);

  Prompter& prompter_;
  DetectFunction detect_;
  CompilerConfigs working_;
  std::shared_ptr<CompilerConfig> loaded_;
  bool loading_ = false;
  bool adding_ = false;
  QLineEdit* renameEditor_ = nullptr;
};

}  // namespace vide::dialogs
