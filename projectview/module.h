// The project view's module: what it registers with the object model, and
// its shared instances (the Add Files and Add Resources dialogs' filters and
// the build items' texts), made at start-up and released at shut-down.
#pragma once

#include <string>
#include <vector>

#include "projectview/buildtexts.h"

namespace vide {

// One row of a file dialog's filter list.
struct FileFilterRow {
  std::string name;        // translated
  std::string extensions;  // "vx, vxh, c"; empty: every file
};

struct ProjectViewModuleInstances {
  std::vector<FileFilterRow> fileFilters;
  std::vector<FileFilterRow> resourceFilters;
  BuildMenuTexts buildMenuTexts;
};

// Registers the view's enumerations (BuildState, BuildType, BuildOutputMode,
// CleanType, PrepareMakefileMethod) and the ProjectView class.
void RegisterProjectViewModule();

void CreateProjectViewModuleInstances();
void DestroyProjectViewModuleInstances();
// The instances made at start-up; a view is only ever shown between the two.
const ProjectViewModuleInstances& ProjectViewModule();

// The rows as Qt's file dialogs take them ("Name (*.vx *.vxh);;All files (*)"):
// the part in brackets of a row's name is its extensions' patterns.
std::string QtFilterText(const std::vector<FileFilterRow>& rows);

}  // namespace vide
