// The application object: the modules' global instances, created in module
// order and released in exact reverse (owning members declared in creation
// order), and the IDE's own start (Init). Qt's event loop replaces the
// runtime's Cycle: the help viewer's pipe is served by its signals.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "settings/dialogs/language.h"
#include "settings/idesettings.h"
#include "project/workspace.h"
#include "settings/settingscontext.h"
#include "shell/documentkinds.h"
#include "shell/services.h"

class QTranslator;

namespace vide {
class BuildObjectFileLocator;
class FindInFilesDialog;
class ShellFindInFilesHost;
class ShellWorkspaceHost;
class Project;
class Workspace;
}

namespace vide {

class IDEMainFrame;
class IDEWorkSpace;

// Records the creation and release of the global instances: "+name" when
// one is made, "-name" when it is released. Tests install a hook.
using InstanceTraceHook = std::function<void(std::string_view event)>;
void SetInstanceTraceHook(InstanceTraceHook hook);
void TraceInstance(std::string_view event);

// One global instance: made by its factory when constructed, released when
// destroyed, both traced.
template <class T>
class GlobalInstance {
public:
  template <class Make>
  GlobalInstance(const char* name, Make make) : name_(name) {
    ptr_ = make();
    TraceInstance(std::string("+") + name_);
  }
  ~GlobalInstance() {
    ptr_.reset();
    TraceInstance(std::string("-") + name_);
  }
  GlobalInstance(const GlobalInstance&) = delete;
  GlobalInstance& operator=(const GlobalInstance&) = delete;
  T* get() const { return ptr_.get(); }
  T* operator->() const { return ptr_.get(); }
  T& operator*() const { return *ptr_; }

private:
  const char* name_;
  std::unique_ptr<T> ptr_;
};

// What a module of a later part of the IDE makes at its place in the order
// and releases at the same place on the way back; the application's
// assembly gives them by module name.
struct ModuleInstanceSteps {
  std::function<void()> create, destroy;
};
using ModuleInstanceStepsByName = std::map<std::string, ModuleInstanceSteps, std::less<>>;

// A module whose instances come with a later part of the IDE: its place in
// the order, where its steps (when given) run.
struct ModuleMark {
  explicit ModuleMark(const char* name) : name_(name) { TraceInstance(std::string("+") + name_); }
  ModuleMark(const char* name, const ModuleInstanceStepsByName& steps) : ModuleMark(name) {
    if (auto it = steps.find(name_); it != steps.end()) {
      destroy_ = it->second.destroy;
      if (it->second.create) it->second.create();
    }
  }
  ~ModuleMark() {
    if (destroy_) destroy_();
    TraceInstance(std::string("-") + name_);
  }
  ModuleMark(const ModuleMark&) = delete;
  ModuleMark& operator=(const ModuleMark&) = delete;
  const char* name_;
  std::function<void()> destroy_;
};


// The shell module's instances, in creation order. The settings context
// holds ideConfig (the live compiler and recent lists), the settings
// container and ideSettings, which the container alone owns.
struct ShellModuleInstances {
  ShellModuleInstances();
  GlobalInstance<std::set<std::string>> shellOpenExtensions;
  GlobalInstance<QFont> logFont;
  GlobalInstance<QFont> editorFont;
  GlobalInstance<SettingsContext> settingsContainer;
  GlobalInstance<std::vector<FileFilter>> documentFileFilters;
  GlobalInstance<std::vector<FileType>> documentFileTypes;
  GlobalInstance<std::vector<FileFilter>> projectFileFilters;
  GlobalInstance<std::vector<FileType>> projectFileTypes;
  GlobalInstance<std::vector<FileFilter>> findInFilesFileFilters;
  GlobalInstance<QString> documentFileDialog;  // the folder and title the open dialog starts with
  GlobalInstance<QString> projectFileDialog;
  ModuleMark globalSettingsDialog{"globalSettingsDialog"};
  GlobalInstance<IDEMainFrame> ideMainFrame;
};

class IDEApp {
public:
  // `moduleSteps`: the instances of the modules that come with the code
  // editor, the project view and the project dialogs, by module name.
  explicit IDEApp(QStringList arguments, ModuleInstanceStepsByName moduleSteps = {});
  ~IDEApp();

  // The IDE's own start; false when it cannot run (the main loop is skipped).
  bool Init();
  bool LoadCrossPlatformMk();
  // How a restart in another language starts the new process (tests replace it).
  void SetLanguageLauncher(dialogs::ProgramLauncher launcher) { languageLauncher_ = std::move(launcher); }
  // The Language menu chose the language at `index`: restarts when it differs.
  bool MenuLanguage(size_t index);
  FindInFilesDialog* findInFilesDialog() const { return findDialog_.get(); }
  // Counts the plain command-line arguments.
  static int CountArgFiles(const QStringList& arguments);
  // The command line acted on once the main window exists.
  void OnPostCreate();

  const std::string& crossPlatformMkFile() const { return crossPlatformMkFile_; }
  int argFilesCount() const { return argFilesCount_; }
  const QStringList& arguments() const { return arguments_; }

  ShellModuleInstances& shell() { return *shell_; }
  ShellWorkspaceHost& workspaceHost() { return *workspaceHost_; }
  IDEWorkSpace& ide();
  IDEMainFrame& mainFrame() { return *shell_->ideMainFrame; }
  SettingsContext& settingsContext() { return *shell_->settingsContainer; }
  IDESettings& ideSettings() { return settingsContext().ideSettings(); }
  IDEConfigHolder& ideConfig() { return settingsContext().ideConfig(); }
  IDESettingsContainer& settingsContainer() { return settingsContext().settingsContainer(); }

  // What a workspace of this IDE is made with (host, settings, compilers, object files).
  const WorkspaceEnv& workspaceEnv() const { return workspaceEnv_; }

private:
  void InstallDocumentServices();
  void InstallFindInFiles();
  void ApplyLanguage(const std::string& code);
  void ApplySettingsToWindows();
  void OnGlobalSettingChange(GlobalSettingsChange change);
  void InstallSettingsHooks();

  QStringList arguments_;
  std::string crossPlatformMkFile_;
  int argFilesCount_ = 0;
  dialogs::ProgramLauncher languageLauncher_ = dialogs::LaunchProgram;
  std::unique_ptr<QTranslator> translator_;
  std::unique_ptr<QTranslator> toolkitTranslator_;  // the toolkit's own texts
  // The modules' global instances, in module order; released in reverse.
  ModuleInstanceStepsByName moduleSteps_;
  ModuleMark globalSettingsDialogModule_{"globalSettingsDialogModule", moduleSteps_};
  ModuleMark newProjectDialogModule_{"newProjectDialogModule", moduleSteps_};
  ModuleMark fontPickerModule_{"fontPickerModule", moduleSteps_};
  ModuleMark projectModule_{"projectModule", moduleSteps_};
  ModuleMark projectViewModule_{"projectViewModule", moduleSteps_};
  ModuleMark codeEditorModule_{"codeEditorModule", moduleSteps_};
  ModuleMark debuggerModule_{"debuggerModule", moduleSteps_};
  ModuleMark debugEvaluationModule_{"debugEvaluationModule", moduleSteps_};
  ModuleMark pictureViewerModule_{"pictureViewerModule", moduleSteps_};
  std::unique_ptr<ShellModuleInstances> shell_;
  std::unique_ptr<CompilerContext> compilerContext_;
  std::unique_ptr<CompilerList> compilerList_;
  std::unique_ptr<ShellWorkspaceHost> workspaceHost_;
  std::unique_ptr<BuildObjectFileLocator> objectFiles_;
  WorkspaceEnv workspaceEnv_;
  std::unique_ptr<ShellFindInFilesHost> findHost_;
  std::unique_ptr<FindInFilesDialog> findDialog_;
  // The settings module's instances (colour schemes, compiler type names) live in the settings context.
  ModuleMark settingsModule_{"settingsModule", moduleSteps_};
  ModuleMark projectSettingsDialogModule_{"projectSettingsDialogModule", moduleSteps_};
};

// The running application and its workspace window; null outside a run.
extern IDEApp* app;
extern IDEWorkSpace* ide;

}  // namespace vide
