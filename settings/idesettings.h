#pragma once
// The IDE's per-user preferences, the holder of the live compiler and recent
// lists, and the settings module's shared objects.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/colorscheme.h"
#include "settings/compilerconfig.h"
#include "settings/recentpaths.h"

namespace vide {

inline constexpr const char* settingsDir = "VardoIDE";
inline constexpr const char* ideSettingsName = "VardoIDE";
// The code editor's face until the user chooses one: the system's
// fixed-pitch face (fontconfig's alias).
inline constexpr const char* defaultCodeEditorFont = "monospace";
inline constexpr const char* defaultObjDirExpression = "obj/$(CONFIG).$(PLATFORM)$(COMPILER_SUFFIX)$(DEBUG_SUFFIX)";

enum class GlobalSettingsChange : int { none = 0, editorSettings = 1, projectOptions = 2, compilerSettings = 3 };

class IDESettings {
 public:
  static const vardo::com::ClassInfo& Class();

  // Set rule S1 (non-empty copy, else unset) ------------------------------
#define VIDE_S1_PROPERTY(member, Setter)                                    \
 public:                                                                    \
  std::string_view member() const { return member##_ ? std::string_view(*member##_) : std::string_view(); } \
  void Setter(TextArg v) { member##_ = CompilerConfig::StoreNonEmpty(v); } \
  bool member##IsSet() const { return member##_.has_value(); }            \
  OptText& member##Ref() { return member##_; }                            \
                                                                            \
 private:                                                                   \
  OptText member##_;

  // 1-3: filled only while older single-file or INI settings are converted;
  // never written (S3: the setter takes the list over, a list set to itself
  // stays as it is).
 public:
  CompilerConfigs& compilerConfigs() { return compilerConfigs_; }
  const CompilerConfigs& compilerConfigs() const { return compilerConfigs_; }
  void setCompilerConfigs(CompilerConfigs v) { compilerConfigs_ = std::move(v); }
  RecentFiles& recentFiles() { return recentFiles_; }
  const RecentFiles& recentFiles() const { return recentFiles_; }
  void setRecentFiles(RecentFiles v) { recentFiles_ = std::move(v); }
  RecentWorkspaces& recentProjects() { return recentProjects_; }
  const RecentWorkspaces& recentProjects() const { return recentProjects_; }
  void setRecentProjects(RecentWorkspaces v) { recentProjects_ = std::move(v); }

 private:
  CompilerConfigs compilerConfigs_;
  RecentFiles recentFiles_;
  RecentWorkspaces recentProjects_;

  VIDE_S1_PROPERTY(docDir, setDocDir)
  VIDE_S1_PROPERTY(ideFileDialogLocation, setIdeFileDialogLocation)
  VIDE_S1_PROPERTY(ideProjectFileDialogLocation, setIdeProjectFileDialogLocation)

 public:
  bool useFreeCaret = false;
  bool showLineNumbers = false;
  bool caretFollowsScrolling = false;
  std::optional<std::string> displayDriver;

  // S2: as S1, with the older make variable names rewritten
  std::string_view projectDefaultTargetDir() const { return OptView(projectDefaultTargetDir_); }
  void setProjectDefaultTargetDir(TextArg v);
  bool projectDefaultTargetDirIsSet() const { return projectDefaultTargetDir_.has_value(); }
  OptText& projectDefaultTargetDirRef() { return projectDefaultTargetDir_; }
  std::string_view projectDefaultIntermediateObjDir() const { return OptView(projectDefaultIntermediateObjDir_); }
  void setProjectDefaultIntermediateObjDir(TextArg v);
  bool projectDefaultIntermediateObjDirIsSet() const { return projectDefaultIntermediateObjDir_.has_value(); }
  OptText& projectDefaultIntermediateObjDirRef() { return projectDefaultIntermediateObjDir_; }

 private:
  OptText projectDefaultTargetDir_;
  OptText projectDefaultIntermediateObjDir_;

  VIDE_S1_PROPERTY(compilerConfigsDir, setCompilerConfigsDir)

 public:
  // 14: reads "Default" when unset
  std::string_view defaultCompiler() const { return defaultCompiler_ ? std::string_view(*defaultCompiler_) : std::string_view(defaultCompilerName); }
  void setDefaultCompiler(TextArg v) { defaultCompiler_ = CompilerConfig::StoreNonEmpty(v); }
  bool defaultCompilerIsSet() const { return defaultCompiler_.has_value(); }

  // S4: a copy of the value, the empty text included
  const OptText& language() const { return language_; }
  void setLanguage(TextArg v) { language_ = Store(v); }
  bool languageIsSet() const { return language_.has_value(); }
  const OptText& codeEditorFont() const { return codeEditorFont_; }
  void setCodeEditorFont(TextArg v) { codeEditorFont_ = Store(v); }

  float codeEditorFontSize = 12.0f;
  bool showFixedPitchFontsOnly = true;

  // S5: the array is shared; setting it to itself keeps it
  const std::optional<ColorSchemeList>& colorSchemes() const { return colorSchemes_; }
  std::optional<ColorSchemeList>& colorSchemesRef() { return colorSchemes_; }
  void setColorSchemes(std::optional<ColorSchemeList> v) { colorSchemes_ = std::move(v); }
  const OptText& activeColorScheme() const { return activeColorScheme_; }
  void setActiveColorScheme(TextArg v) { activeColorScheme_ = Store(v); }

  // true: every '\' becomes '/', false: the other way round, in the stored
  // folders and paths.
  void SetPathSeparators(bool unixStyle);

  // Settings for a first start, with no file at all.
  static std::unique_ptr<IDESettings> MakeFresh();

 private:
  static std::string_view OptView(const OptText& t) { return t ? std::string_view(*t) : std::string_view(); }
  static OptText Store(TextArg v) { return v ? OptText(std::string(*v)) : std::nullopt; }

  OptText defaultCompiler_;
  OptText language_;
  OptText codeEditorFont_ = std::string(defaultCodeEditorFont);
  std::optional<ColorSchemeList> colorSchemes_;
  OptText activeColorScheme_;
#undef VIDE_S1_PROPERTY
};

// Completes the colour schemes of freshly loaded settings: the built-ins when
// there are none, and an active scheme that exists. Returns the active scheme.
std::shared_ptr<IDEColorScheme> CompleteColorSchemes(IDESettings& settings, const ColorSchemeList& builtIns);

// The live lists: compiler configurations and the two recent lists, which
// live in files of their own and follow changes by other running instances.
// The recent lists are shared so that a file watcher that refills one never
// outlives it.
class IDEConfigHolder {
 public:
  IDEConfigHolder();

  CompilerConfigs& compilers() { return compilers_; }
  const CompilerConfigs& compilers() const { return compilers_; }
  void setCompilers(CompilerConfigs v) { compilers_ = std::move(v); }

  RecentFiles& recentFiles() { return *recentFiles_; }
  const RecentFiles& recentFiles() const { return *recentFiles_; }
  const std::shared_ptr<RecentFiles>& recentFilesPtr() const { return recentFiles_; }
  void setRecentFiles(std::shared_ptr<RecentFiles> v);

  RecentWorkspaces& recentProjects() { return *recentProjects_; }
  const RecentWorkspaces& recentProjects() const { return *recentProjects_; }
  const std::shared_ptr<RecentWorkspaces>& recentProjectsPtr() const { return recentProjects_; }
  void setRecentProjects(std::shared_ptr<RecentWorkspaces> v);

  void SetPathSeparators(bool unixStyle);

 private:
  CompilerConfigs compilers_;
  std::shared_ptr<RecentFiles> recentFiles_;
  std::shared_ptr<RecentWorkspaces> recentProjects_;
};

// What the settings module creates at start-up and drops at shut-down.
struct IDESettingsModuleInstances {
  IDESettingsModuleInstances();
  ColorSchemeList builtInSchemes;  // Classic Dark, Classic Light, Green, Gray & Orange
  std::vector<std::string> compilerTypeLongNames;  // translated, indexed by CompilerType
  std::shared_ptr<IDEColorScheme> classicDarkScheme() const { return builtInSchemes[0]; }
  std::shared_ptr<IDEColorScheme> classicLightScheme() const { return builtInSchemes[1]; }
  std::shared_ptr<IDEColorScheme> greenScheme() const { return builtInSchemes[2]; }
  std::shared_ptr<IDEColorScheme> grayOrangeScheme() const { return builtInSchemes[3]; }
};

// The translated long name of a compiler type.
std::string TranslatedCompilerTypeLongName(CompilerType t);

}  // namespace vide
