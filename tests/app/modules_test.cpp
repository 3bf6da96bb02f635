// The assembled IDE's start: every module's classes and enumerations are
// found by name once it has started, and the modules' shared instances live
// from their places in the order to the same places going back.
#include <QFileDialog>
#include <QTemporaryDir>

#include <cstdlib>

#include <gtest/gtest.h>

#include "app/assembly.h"
#include "editor/editfiledialog.h"
#include "projectview/dialogs/module.h"
#include "projectview/module.h"
#include "runtime/com/objectmodel.h"
#include "shell/ideapp.h"
#include "vx/compilerlibrary.h"

namespace vide {
namespace {

namespace com = vardo::com;

// Init is never called: building the AssembledIDE alone must register the names and make the
// shared instances. The object stays alive to the end of the test, because the instances checked
// last belong to its modules.
TEST(Modules, TheRegisteredClassesAndEnumerationsAreFoundByNameAtStartUp) {
  QTemporaryDir settings;
  setenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit().constData(), 1);
  // The compiler library is loaded before the IDE is built, in both tests; keep that order when
  // adding another.
  compilerLibrary().Load();
  AssembledIDE ide({"vardo-ide"});
  // Each name is checked with an expectation that does not stop the test, so one run lists all the
  // classes that are not registered.
  const char* classes[] = {
      // the project view and its dialogs
      "NewProjectDialog", "QuickProjectDialog", "NodeProperties", "WorkspaceTab", "ProjectTab", "ProjectView",
      "ProjectSettings", "StringListBox", "OptionBox", "StringOptionBox", "PathOptionBox", "MultiStringOptionBox",
      "StringArrayOptionBox", "StringsArrayOptionBox", "DirsArrayOptionBox", "BoolOptionBox",
      "CheckBoxForEnumOptionBox", "BuildBitDepthOptionBox", "DropOptionBox", "TargetTypeDB", "OptimizationDB",
      "WarningsDB", "BuildTab", "CompilerTab", "LinkerTab", "BuilderTab",
      // the project model
      "Project", "ProjectOptions", "PlatformOptions", "ProjectConfig", "ProjectNode", "OpenedFileInfo",
      "WorkspaceFile", "AddedProjectInfo", "Workspace",
      // the code editor and the form designer
      "EditFileDialog", "CodeEditor", "CodeObject", "Designer", "Sheet", "PropertyInfo", "Category", "ToolBox"};
  for (const char* name : classes) EXPECT_NE(com::FindClass(name), nullptr) << name;
  ASSERT_NE(com::FindClass("ProjectView"), nullptr);
  // Finding a property shows that the class was registered with its members and not just by name.
  // The check above stops the test on null because this line uses the result.
  EXPECT_NE(com::FindClass("ProjectView")->FindProperty("workspace"), nullptr);

  struct Enumeration {
    const char* name;
    // Names and numbers in the order of registration. An empty list means that just the
    // enumeration's presence is checked.
    std::vector<std::pair<std::string, int>> values;
  };
  const Enumeration enumerations[] = {
      {"BuildState", {{"none", 0}, {"buildingMainProject", 1}, {"buildingSecondaryProject", 2}, {"compilingFile", 3}}},
      {"BuildType",
       {{"build", 0}, {"rebuild", 1}, {"relink", 2}, {"run", 3}, {"start", 4}, {"restart", 5}, {"clean", 6},
        {"install", 7}}},
      {"BuildOutputMode", {{"normal", 0}, {"raw", 1}, {"verbose", 2}, {"justPrint", 3}}},
      {"CleanType", {{"clean", 0}, {"realClean", 1}, {"cleanTarget", 2}}},
      {"PrepareMakefileMethod", {{"normal", 0}, {"force", 1}, {"forceExists", 2}}},
      {"NodePropertiesMode", {{"normal", 0}, {"newFile", 1}, {"newFolder", 2}}},
      {"SheetType", {{"methods", 0}, {"properties", 1}}},
      {"MethodAction", {}},
      {"RTCMenuBits", {}},
      {"CodeObjectType", {}},
      {"NodeTypes", {}},
      {"TargetTypes", {}},
      {"OpenedFileState", {}},
  };
  for (const Enumeration& e : enumerations) {
    const com::EnumInfo* info = com::FindEnum(e.name);
    ASSERT_NE(info, nullptr) << e.name;
    if (!e.values.empty()) {
      // The lists are compared whole, so an added, renamed, renumbered or moved value fails until
      // the table follows. For CleanType, for instance, cleanTarget must come third and be 2.
      EXPECT_EQ(info->values, e.values) << e.name;
    }
  }

  // The shared instances of the project view and the new project dialog.
  const BuildMenuTexts& texts = ProjectViewModule().buildMenuTexts;
  // The four texts follow the order of BuildOutputMode above: normal 0, raw 1, verbose 2,
  // justPrint 3. A change to one order needs the same change to the other.
  EXPECT_EQ(texts.buildTexts,
            (BuildModeTexts{"Build", "Build (Raw Output)", "Build (Verbose)", "Build (Just Print Commands)"}));
  EXPECT_EQ(ProjectViewModule().fileFilters.size(), 4u);
  EXPECT_EQ(ProjectViewModule().resourceFilters.size(), 4u);
  ASSERT_NE(pdialogs::ProjectDirectoryDialog(), nullptr);
  EXPECT_EQ(pdialogs::ProjectDirectoryDialog()->windowTitle(), "Select project directory");
  EXPECT_EQ(pdialogs::ProjectDirectoryDialog()->fileMode(), QFileDialog::Directory);
  EXPECT_NE(codeEditorFileDialog(), nullptr);
}

// Made at their places in the order and released at the same places going back.
TEST(Modules, TheSharedInstancesLiveFromTheirPlaceInTheOrderToTheSamePlaceGoingBack) {
  QTemporaryDir settings;
  setenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit().constData(), 1);
  compilerLibrary().Load();
  std::vector<std::string> seen;  // "<event> <folder dialog> <editor dialog>"
  // At each chosen event the hook looks whether the two dialogs exist at that very moment. With
  // the folder dialog made and the editor dialog not, it notes "+projectViewModule folder -".
  SetInstanceTraceHook([&seen](std::string_view event) {
    // Just the events around the two dialogs are kept, so other modules can come or go without
    // changing the expected list.
    if (event == "+projectViewModule" || event == "+codeEditorModule" || event == "-codeEditorModule" ||
        event == "-projectViewModule" || event == "-newProjectDialogModule" || event == "+newProjectDialogModule")
      seen.push_back(std::string(event) + (pdialogs::ProjectDirectoryDialog() ? " folder" : " -") +
                     (codeEditorFileDialog() ? " editor" : " -"));
  });
  { AssembledIDE ide({"vardo-ide"}); }
  // Cleared as soon as the IDE is gone, because the hook refers to the local list.
  SetInstanceTraceHook({});
  // The folder dialog is missing at both events of newProjectDialogModule and there at all events
  // between, so it is made after the first and released before the last. The editor dialog is
  // missing at both events of codeEditorModule, so its life lies wholly between those two.
  EXPECT_EQ(seen, (std::vector<std::string>{"+newProjectDialogModule - -", "+projectViewModule folder -",
                                            "+codeEditorModule folder -", "-codeEditorModule folder -",
                                            "-projectViewModule folder -", "-newProjectDialogModule - -"}));
  // The accessors must give null after the release, so that a late caller can tell that the
  // dialogs are gone.
  EXPECT_EQ(pdialogs::ProjectDirectoryDialog(), nullptr);
  EXPECT_EQ(codeEditorFileDialog(), nullptr);
}

}  // namespace
}  // namespace vide
