#include "app/modules.h"

#include "editor/editfiledialog.h"
#include "editor/module.h"
#include "project/module.h"
#include "projectview/dialogs/module.h"
#include "projectview/module.h"

namespace vide {

void RegisterModules() {
  // The modules between these (the folder walker, the settings dialogs, the
  // build system, the debugger, the shell and the settings) register their
  // classes where they are first used.
  pdialogs::RegisterNewProjectDialogModule();
  pdialogs::RegisterNodePropertiesModule();
  pdialogs::RegisterWorkspaceTabModule();
  pdialogs::RegisterProjectTabModule();
  RegisterProjectModule();
  RegisterProjectOptionsModule();
  RegisterProjectNodesModule();
  RegisterProjectViewModule();
  RegisterWorkspaceModule();
  RegisterCodeEditorModule();
  RegisterCodeObjectModule();
  RegisterDesignerModule();
  RegisterFindCtxModule();
  RegisterFindExpModule();
  RegisterFindParamsModule();
  RegisterSheetModule();
  RegisterToolBoxModule();
  pdialogs::RegisterProjectSettingsModule();
}

ModuleInstanceStepsByName ModuleInstanceSteps() {
  return {
      {"newProjectDialogModule",
       {pdialogs::CreateNewProjectDialogModuleInstances, pdialogs::DestroyNewProjectDialogModuleInstances}},
      {"projectViewModule", {CreateProjectViewModuleInstances, DestroyProjectViewModuleInstances}},
      {"codeEditorModule", {[] { CreateCodeEditorFileDialogs(); }, DestroyCodeEditorFileDialogs}},
  };
}

}  // namespace vide
