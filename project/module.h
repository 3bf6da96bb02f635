// The project model's modules: the classes and enumerations each registers
// with the object model (the project and workspace files are read and
// written through them), called once at start-up in the modules' order.
#pragma once

namespace vide {

// ProjectNodeType, Project.
void RegisterProjectModule();
// DirExpressionType, TargetTypes, OptimizationStrategy, WarningsOption,
// BuildBitDepth, ProjectOptions, PlatformOptions, ProjectConfig.
void RegisterProjectOptionsModule();
// NodeTypes, NodeIcons, IntermediateFileType, ComplexComparison, ProjectNode.
void RegisterProjectNodesModule();
// OpenedFileState, ValgrindLeakCheck, OpenedFileInfo, WorkspaceFile,
// AddedProjectInfo, Workspace.
void RegisterWorkspaceModule();

}  // namespace vide
