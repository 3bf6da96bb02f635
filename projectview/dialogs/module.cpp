/*
 * Registers the classes of the project dialogs and the NodePropertiesMode enum by name with the
 * object model, and owns the folder dialog that the new project dialog borrows to browse. The
 * register functions share no state with one another. The folder dialog sits in a file-level
 * pointer that the create call fills and the destroy call empties, so the getter returns null
 * before the first and after the second.
 */
#include "projectview/dialogs/module.h"

#include <QCoreApplication>
#include <QFileDialog>

#include <memory>

#include "projectview/dialogs/newproject.h"
#include "projectview/dialogs/nodeproperties.h"
#include "projectview/dialogs/optionbox.h"
#include "projectview/dialogs/projectsettings.h"
#include "runtime/com/objectmodel.h"
#include "settings/dialogs/dialogcommon.h"

namespace vide::pdialogs {

namespace com = vardo::com;

namespace {

// Owned here, while callers of the getter hold a plain pointer that dangles once the dialog is
// destroyed. BrowseLocation fetches it anew for each browse.
std::unique_ptr<QFileDialog> projectDirectoryDialog;

}  // namespace

// The windows are known by name; their owners make them, never the registry.
void RegisterNewProjectDialogModule() {
  com::ClassBuilder<NewProjectDialog>("NewProjectDialog").Register();
  com::ClassBuilder<QuickProjectDialog>("QuickProjectDialog").Register();
}

void RegisterNodePropertiesModule() {
  // The strings are the registered names of the values. They are separate from the C++
  // enumerators, so renaming an enumerator does not change them.
  com::RegisterEnum<NodePropertiesMode>("NodePropertiesMode", {{"normal", NodePropertiesMode::normal},
                                                               {"newFile", NodePropertiesMode::newFile},
                                                               {"newFolder", NodePropertiesMode::newFolder}});
  com::ClassBuilder<NodeProperties>("NodeProperties").Register();
}

void RegisterWorkspaceTabModule() { com::ClassBuilder<WorkspaceTab>("WorkspaceTab").Register(); }

void RegisterProjectTabModule() { com::ClassBuilder<ProjectTab>("ProjectTab").Register(); }

void RegisterProjectSettingsModule() {
  com::ClassBuilder<dialogs::StringListBox>("StringListBox").Register();
  com::ClassBuilder<ProjectSettings>("ProjectSettings").Register();
  com::ClassBuilder<OptionBox>("OptionBox").Register();
  com::ClassBuilder<StringOptionBox>("StringOptionBox").Register();
  com::ClassBuilder<PathOptionBox>("PathOptionBox").Register();
  com::ClassBuilder<MultiStringOptionBox>("MultiStringOptionBox").Register();
  com::ClassBuilder<StringArrayOptionBox>("StringArrayOptionBox").Register();
  com::ClassBuilder<StringsArrayOptionBox>("StringsArrayOptionBox").Register();
  com::ClassBuilder<DirsArrayOptionBox>("DirsArrayOptionBox").Register();
  com::ClassBuilder<BoolOptionBox>("BoolOptionBox").Register();
  com::ClassBuilder<CheckBoxForEnumOptionBox>("CheckBoxForEnumOptionBox").Register();
  com::ClassBuilder<BuildBitDepthOptionBox>("BuildBitDepthOptionBox").Register();
  com::ClassBuilder<DropOptionBox>("DropOptionBox").Register();
  com::ClassBuilder<TargetTypeDB>("TargetTypeDB").Register();
  com::ClassBuilder<OptimizationDB>("OptimizationDB").Register();
  com::ClassBuilder<WarningsDB>("WarningsDB").Register();
  com::ClassBuilder<BuildTab>("BuildTab").Register();
  com::ClassBuilder<CompilerTab>("CompilerTab").Register();
  com::ClassBuilder<LinkerTab>("LinkerTab").Register();
  com::ClassBuilder<BuilderTab>("BuilderTab").Register();
}

// Needs a running QApplication, as any widget does. A second call deletes the earlier dialog and
// puts a new one in its place.
void CreateNewProjectDialogModuleInstances() {
  auto dialog = std::make_unique<QFileDialog>(nullptr, QCoreApplication::translate("vardo-ide", "Select project directory"));
  dialog->setFileMode(QFileDialog::Directory);
  dialog->setOption(QFileDialog::ShowDirsOnly);
  projectDirectoryDialog = std::move(dialog);
}

// Does nothing when no dialog exists. Otherwise it must run while QApplication is still alive,
// because the dialog is a widget.
void DestroyNewProjectDialogModuleInstances() { projectDirectoryDialog.reset(); }

QFileDialog* ProjectDirectoryDialog() { return projectDirectoryDialog.get(); }

}  // namespace vide::pdialogs
