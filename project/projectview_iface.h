// What the project model needs of the project view (the project tree window).
// The real view implements ProjectViewIface; the model holds it only through
// this interface so that it builds and tests without any GUI.
#pragma once

#include <string>

namespace vide {

class Project;
class ProjectNode;
class CompilerConfig;

// Whether and what the project view is building; converts to "building" for
// every value but `none`.
enum class BuildState : int {
  none = 0,
  buildingMainProject = 1,
  buildingSecondaryProject = 2,
  compilingFile = 3,
};
inline bool IsBuilding(BuildState s) { return s != BuildState::none; }

enum class BuildType : int {
  build = 0,
  rebuild = 1,
  relink = 2,
  run = 3,
  start = 4,
  restart = 5,
  clean = 6,
  install = 7,
};

enum class BuildOutputMode : int { normal = 0, raw = 1, verbose = 2, justPrint = 3 };

enum class CleanType : int { clean = 0, realClean = 1, cleanTarget = 2 };

enum class PrepareMakefileMethod : int { normal = 0, force = 1, forceExists = 2 };

class ProjectViewIface {
 public:
  virtual ~ProjectViewIface() = default;

  // The view's build state (buildInProgress).
  virtual BuildState buildInProgress() const = 0;

  // Asks an open project settings dialog to close (CloseConfirmation(true))
  // and destroys it when it agrees. True when no dialog is open afterwards;
  // false when the dialog refused, which abandons a reload.
  virtual bool CloseSettingsDialog() = 0;

  // Drops the rows of `node`'s subtree, children first. The nodes themselves
  // belong to the model, which frees them afterwards.
  virtual void DeleteNode(ProjectNode& node) = 0;
  // Adds the rows of `node`'s subtree below its parent's row; for a project
  // node the view puts the project's row back at the place it had.
  virtual void AddNode(ProjectNode& node) = 0;

  // Selects the Build tab of the output panel and shows it, emptied first with `clear`.
  virtual void ShowBuildLog(bool clear) = 0;
  // Writes "<name> Compiler\n" (or "{problem with compiler selection}") into the build log.
  virtual void DisplayCompiler(const CompilerConfig* compiler) = 0;
  // Regenerates the existing makefiles of every configuration of `project`.
  virtual void UpdateMakefiles(Project& project) = 0;

  // Marks the view's window as holding a modified document (modifiedDocument).
  virtual void SetModifiedDocument(bool modified) = 0;
  // Redraws the tree (after the active configuration changed).
  virtual void Redraw() = 0;
  // Makes `node`'s row visible: the rows above it are expanded.
  virtual void ExpandRowsToRoot(const ProjectNode& node) { (void)node; }
};

}  // namespace vide
