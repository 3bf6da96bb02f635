// Option boxes: the editors of the project settings' Build tab. A box edits
// one member of ProjectOptions at the level the tab has selected (a node,
// optionally one of the project's configurations, optionally a platform),
// shows the effective value there and, by its look, where that value comes
// from. Every edit is written straight into the selected level's record,
// which is created on demand; Ctrl+Del or the "Clear" menu reverts the level.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "project/options.h"
#include "runtime/com/types.h"
#include "settings/dialogs/dialogcommon.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QWidget;

namespace vide {
class Project;
class ProjectNode;
}  // namespace vide

namespace vide::dialogs {
class DirectoriesBox;
class StringsBox;
}  // namespace vide::dialogs

namespace vide::pdialogs {

using vardo::com::Platform;

// The level the Build tab edits. One per dialog; every box of the dialog
// reads it and it only changes between loads.
struct SettingsLevel {
  Project* currentProject = nullptr;
  ProjectNode* currentNode = nullptr;
  // Selected configuration's name (one of the project's); empty for "Common".
  std::optional<std::string> currentConfig;
  Platform currentPlatform = Platform::unknown;  // unknown: "Common"

  bool hasConfig() const { return currentConfig.has_value(); }
  bool hasPlatform() const { return currentPlatform != Platform::unknown; }
  std::string platformName() const { return vardo::com::PlatformName(currentPlatform); }
};

bool EqualsNoCase(std::string_view a, std::string_view b);
// The configuration of `node` named `name` (ignoring case; the first match).
ProjectConfig* FindNodeConfig(ProjectNode& node, std::string_view name);
// The record of `platforms` named `name` (ignoring case; the first match).
PlatformOptions* FindPlatformRecord(std::optional<PlatformList>& platforms, std::string_view name);

enum class OptionStyle : int { unset = 0, setHere = 1, inherited = 2 };

// The background of a box whose value comes from a broader level.
inline constexpr unsigned inheritedBackground = 0xE7EBEF;

class OptionBox : public QObject {
  Q_OBJECT
 public:
  OptionBox(SettingsLevel& level, QWidget* editor);
  ~OptionBox() override;

  bool mergeValues = false;
  bool configReplaces = false;

  QWidget* editor() const { return editor_; }
  // The label that names the box; its font follows the style.
  QLabel* label = nullptr;
  OptionStyle style() const { return style_; }
  SettingsLevel& level() const { return level_; }

  // Called on every change written into the records (MarkBuildTabModified).
  std::function<void()> onModified;
  // The boxes of the same tab (sibling enum check boxes reload together).
  std::function<std::vector<OptionBox*>()> siblings;

  // Shows the effective value of the level and sets the look.
  void Load();
  // Stores the editor's value into the level's record (creating it).
  void Retrieve();
  // Removes the level's value; then reloads.
  void Unset();
  // The "Clear" menu item.
  virtual void OnClearSelect() { Unset(); }
  void SetStyle(OptionStyle style);
  // The values of every level but the one being edited (list boxes).
  void LoadInherited();

  bool visible() const;
  void setVisible(bool v);
  void setEnabled(bool e);
  bool isEnabled() const;

  // Which member the box edits: a short identifier used to pair enum check boxes.
  std::string optionMember;

 protected:
  virtual void FinalizeLoading() {}
  virtual void LoadOption(const ProjectOptions* options) = 0;
  virtual void RetrieveOption(ProjectOptions& options, bool isCfgOrPlt) = 0;
  virtual void UnsetOption(ProjectOptions& options) = 0;
  virtual bool OptionSet(const ProjectOptions& options) const = 0;
  virtual bool OptionCheck(const ProjectOptions& options) const { return OptionSet(options); }

  // Takes Ctrl+Del and the right button on `w` (the editor or a part of it).
  void WatchEditorPart(QWidget* w);
  bool eventFilter(QObject* watched, QEvent* event) override;

  // While a load runs, editor signals are not edits.
  bool loading_ = false;

 private:
  ProjectOptions& EnsureLevelRecord();
  void OpenClearMenu(QWidget* from, const QPoint& pos);

  SettingsLevel& level_;
  QPointer<QWidget> editor_;
  OptionStyle style_ = OptionStyle::unset;
  QMenu* clearMenu_ = nullptr;
};

// ---------------------------------------------------------------- members

struct TextMember {
  std::function<const OptText&(const ProjectOptions&)> get;
  std::function<void(ProjectOptions&, OptText)> set;
};
struct ArrayMember {
  std::function<const OptStrings&(const ProjectOptions&)> get;
  std::function<void(ProjectOptions&, OptStrings)> set;
};
struct IntMember {
  std::function<int(const ProjectOptions&)> get;
  std::function<void(ProjectOptions&, int)> set;
};

// The ProjectOptions members the boxes edit, by their property name.
TextMember TextOption(std::string_view name);
ArrayMember ArrayOption(std::string_view name);
IntMember IntOption(std::string_view name);  // SetBool and enumeration members

// ------------------------------------------------------------- the family

// A box over a text member: set when it has a value, in effect when that
// value is not empty.
class TextOptionBox : public OptionBox {
  Q_OBJECT
 public:
  TextOptionBox(SettingsLevel& level, std::string_view member, QWidget* editor);

 protected:
  void UnsetOption(ProjectOptions& options) override;
  bool OptionSet(const ProjectOptions& options) const override;
  bool OptionCheck(const ProjectOptions& options) const override;
  TextMember member_;
};

class StringOptionBox : public TextOptionBox {
  Q_OBJECT
 public:
  StringOptionBox(SettingsLevel& level, std::string_view member, QWidget* parent);
  QLineEdit* edit() const;

 protected:
  void LoadOption(const ProjectOptions* options) override;
  void RetrieveOption(ProjectOptions& options, bool isCfgOrPlt) override;
};

class PathOptionBox : public TextOptionBox {
  Q_OBJECT
 public:
  PathOptionBox(SettingsLevel& level, std::string_view member, QWidget* parent);
  dialogs::PathBox* pathBox() const;
  // The path box's commit: the path made relative to the project, then stored.
  void OnPathModified();

 protected:
  void LoadOption(const ProjectOptions* options) override;
  void RetrieveOption(ProjectOptions& options, bool isCfgOrPlt) override;
};

class MultiStringOptionBox : public OptionBox {
  Q_OBJECT
 public:
  MultiStringOptionBox(SettingsLevel& level, std::string_view member, QWidget* editor);
  bool caseSensitive = true;
  virtual std::vector<std::string> GetStrings() const = 0;
  virtual void SetStrings(const std::vector<std::string>& value) = 0;

 protected:
  void FinalizeLoading() override;
  void LoadOption(const ProjectOptions* options) override;
  void RetrieveOption(ProjectOptions& options, bool isCfgOrPlt) override;
  void UnsetOption(ProjectOptions& options) override;
  bool OptionSet(const ProjectOptions& options) const override;
  bool OptionCheck(const ProjectOptions& options) const override;
  bool Same(const std::string& a, const std::string& b) const;

  ArrayMember member_;
  std::optional<std::vector<std::string>> tempStrings_;
};

// One-line list editor whose items may be typed as command-line switches:
// with switch "l", "-lfoo" is the item "foo" and any other "-x" is dropped.
class SwitchListBox : public dialogs::StringListBox {
  Q_OBJECT
 public:
  explicit SwitchListBox(QWidget* parent = nullptr) : StringListBox(parent) {}
  std::string switchToKeep;
  std::vector<std::string> strings() const;
};
// The switch stripping of one item; nullopt when the item is dropped.
std::optional<std::string> StripSwitch(std::string_view item, std::string_view switchToKeep);

class StringArrayOptionBox : public MultiStringOptionBox {
  Q_OBJECT
 public:
  StringArrayOptionBox(SettingsLevel& level, std::string_view member, QWidget* parent);
  SwitchListBox* listBox() const;
  void setSwitchToKeep(std::string s);
  std::vector<std::string> GetStrings() const override;
  void SetStrings(const std::vector<std::string>& value) override;
};

class StringsArrayOptionBox : public MultiStringOptionBox {
  Q_OBJECT
 public:
  StringsArrayOptionBox(SettingsLevel& level, std::string_view member, QWidget* parent);
  dialogs::StringsBox* stringsBox() const;
  std::vector<std::string> GetStrings() const override;
  void SetStrings(const std::vector<std::string>& value) override;
};

class DirsArrayOptionBox : public MultiStringOptionBox {
  Q_OBJECT
 public:
  DirsArrayOptionBox(SettingsLevel& level, std::string_view member, QWidget* parent);
  dialogs::DirectoriesBox* dirsBox() const;
  std::string switchToKeep;
  std::vector<std::string> GetStrings() const override;
  void SetStrings(const std::vector<std::string>& value) override;
  // The list's change: entries typed as switches are split, paths are made
  // relative to the project, then stored.
  void OnEditorModified();
};

// A box over a SetBool or enumeration member, whose zero is "not set".
class IntOptionBox : public OptionBox {
  Q_OBJECT
 public:
  IntOptionBox(SettingsLevel& level, std::string_view member, QWidget* editor);

 protected:
  void UnsetOption(ProjectOptions& options) override;
  bool OptionSet(const ProjectOptions& options) const override;
  IntMember member_;
};

class BoolOptionBox : public IntOptionBox {
  Q_OBJECT
 public:
  BoolOptionBox(SettingsLevel& level, std::string_view member, QWidget* parent);
  QCheckBox* checkBox() const;

 protected:
  void LoadOption(const ProjectOptions* options) override;
  void RetrieveOption(ProjectOptions& options, bool isCfgOrPlt) override;
  bool OptionCheck(const ProjectOptions& options) const override;
};

// A check box that stands for one value of an enumeration member; the boxes
// of the same member on one tab act together.
class CheckBoxForEnumOptionBox : public IntOptionBox {
  Q_OBJECT
 public:
  CheckBoxForEnumOptionBox(SettingsLevel& level, std::string_view member, QWidget* parent);
  QCheckBox* checkBox() const;
  int enumValue = 0;
  void OnClearSelect() override;

 protected:
  void LoadOption(const ProjectOptions* options) override;
  void RetrieveOption(ProjectOptions& options, bool isCfgOrPlt) override;
};

class BuildBitDepthOptionBox : public CheckBoxForEnumOptionBox {
  Q_OBJECT
 public:
  BuildBitDepthOptionBox(SettingsLevel& level, QWidget* parent)
      : CheckBoxForEnumOptionBox(level, "buildBitDepth", parent) {}
};

class DropOptionBox : public IntOptionBox {
  Q_OBJECT
 public:
  // Rows: (enumeration value, untranslated text).
  DropOptionBox(SettingsLevel& level, std::string_view member, std::vector<std::pair<int, const char*>> rows,
                QWidget* parent);
  QComboBox* dropBox() const;

 protected:
  void LoadOption(const ProjectOptions* options) override;
  void RetrieveOption(ProjectOptions& options, bool isCfgOrPlt) override;
};

class TargetTypeDB : public DropOptionBox {
  Q_OBJECT
 public:
  TargetTypeDB(SettingsLevel& level, QWidget* parent);

 protected:
  bool OptionCheck(const ProjectOptions& options) const override;
};

class OptimizationDB : public DropOptionBox {
  Q_OBJECT
 public:
  OptimizationDB(SettingsLevel& level, QWidget* parent);

 protected:
  bool OptionCheck(const ProjectOptions& options) const override;
};

class WarningsDB : public DropOptionBox {
  Q_OBJECT
 public:
  WarningsDB(SettingsLevel& level, QWidget* parent);

 protected:
  bool OptionCheck(const ProjectOptions& options) const override;
};

// ------------------------------------------------------------ path helpers

// True when both paths share their root and first folder.
bool vString_IsPathRelatedTo(std::string_view path, std::string_view to);
// A path typed into an option's path box, as it is stored: cleaned, and
// relative to the project directory when it lies on the same first folder.
std::string MakeOptionPathRelative(std::string_view typed, std::string_view projectDir);

}  // namespace vide::pdialogs
