// The project dialogs' modules: what each registers with the object model,
// and the new project dialog's shared instance (its "Select project
// directory" folder dialog), made at start-up and released at shut-down.
#pragma once

class QFileDialog;

namespace vide::pdialogs {

// NewProjectDialog, QuickProjectDialog.
void RegisterNewProjectDialogModule();
// NodePropertiesMode, NodeProperties.
void RegisterNodePropertiesModule();
// WorkspaceTab.
void RegisterWorkspaceTabModule();
// ProjectTab.
void RegisterProjectTabModule();
// ProjectSettings, its Build, Compiler, Linker and Builder tabs and the option boxes.
void RegisterProjectSettingsModule();

void CreateNewProjectDialogModuleInstances();
void DestroyNewProjectDialogModuleInstances();
// The folder dialog the location box browses with; null outside the two.
QFileDialog* ProjectDirectoryDialog();

}  // namespace vide::pdialogs
