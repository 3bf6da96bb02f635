/*
 * Registers the project model's enumerations and classes with the object model, one function per
 * group, each going through its enumerations before its classes.
 */
#include "project/module.h"

#include "project/node.h"
#include "project/nodetypes.h"
#include "project/openedfile.h"
#include "project/options.h"
#include "project/project.h"
#include "project/workspace.h"
#include "project/workspacefile.h"

namespace vide {

void RegisterProjectModule() {
  RegisterNodeEnums();  // ProjectNodeType among them
  Project::Class();
}

void RegisterProjectOptionsModule() {
  EnumInfoOf(DirExpressionType{});
  EnumInfoOf(TargetTypes{});
  EnumInfoOf(OptimizationStrategy{});
  EnumInfoOf(WarningsOption{});
  EnumInfoOf(BuildBitDepth{});
  ProjectOptions::Class();
  PlatformOptions::Class();
  ProjectConfig::Class();
}

void RegisterProjectNodesModule() {
  // RegisterProjectModule makes the same call, so a start-up that runs all four functions reaches
  // RegisterNodeEnums twice.
  RegisterNodeEnums();
  ProjectNode::Class();
}

void RegisterWorkspaceModule() {
  EnumInfoOf(OpenedFileState{});
  EnumInfoOf(ValgrindLeakCheck{});
  OpenedFileInfo::Class();
  WorkspaceFile::Class();
  AddedProjectInfo::Class();
  Workspace::Class();
}

}  // namespace vide
