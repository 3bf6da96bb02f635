// The environment of the children a build, a clean or a run starts, the
// look-up of the IDE's installed files and the deletion of folders the IDE
// made. A child gets its own environment block; the IDE's own environment
// (PATH included) is never changed to start one.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/sys/environment.h"

namespace vide {

class CompilerConfig;

// What the build environment needs of the open workspace.
class BuildEnvironmentSource {
 public:
  virtual ~BuildEnvironmentSource() = default;
  // The target folders of the workspace's projects after the first (the main
  // project), each evaluated with that project's own current configuration
  // for `compiler` and `bitDepth` and joined to the project's folder; a
  // project whose target folder expression gives no folder is left out.
  virtual std::vector<std::string> OtherProjectTargetDirs(const CompilerConfig& compiler, int bitDepth) const = 0;
};

// The environment block one child is started with. Made from the IDE's
// environment at construction; the variables a build changes (PATH,
// LD_LIBRARY_PATH, DISTCC_HOSTS) are changed in the block only, so there is
// nothing to restore afterwards and the IDE's PATH is never shortened.
class PathBackup {
 public:
  PathBackup();
  explicit PathBackup(vardo::sys::Environment base);

  const std::string& savedPath() const { return savedPath_; }
  const std::string& savedLibraryPath() const { return savedLibraryPath_; }
  vardo::sys::Environment& environment() { return env_; }
  const vardo::sys::Environment& environment() const { return env_; }

 private:
  vardo::sys::Environment env_;
  std::string savedPath_;
  std::string savedLibraryPath_;
};

// Sets the child's PATH to the other projects' target folders (with
// `targetDirs`), then the compiler's executable folders, then the old PATH,
// each folder once (exact comparison) in first-seen order. With `targetDirs`
// the other projects' target folders also go in front of LD_LIBRARY_PATH so
// that the started program finds their shared libraries. With distcc on and
// hosts set, DISTCC_HOSTS is set for the child. `workspace` may be null.
void SetBuildEnvironment(PathBackup& child, bool targetDirs, const CompilerConfig& compiler, int bitDepth,
                         const BuildEnvironmentSource* workspace);

// The folder that holds the IDE program ("" when unknown). Taken from
// /proc/self/exe unless set (the settings container records it at start-up).
std::string GetProgramFolder();
void SetProgramFolder(std::string folder);

// Finds an installed item: beside the IDE's installation (the program
// folder's parent), in $VARDO_SDK_SRC, then in "Vardo SDK" below the user's
// and the system's data folders ($XDG_DATA_HOME or ~/.local/share, each of
// $XDG_DATA_DIRS or /usr/local/share:/usr/share, /opt). `attribs` is a set of
// vardo::sys::FileAttribs kinds (isFile, isDirectory) that count. The path
// found, or nullopt.
std::optional<std::string> GetInstalledFileOrFolder(std::string_view subDir, std::string_view name, unsigned attribs);
// The candidates GetInstalledFileOrFolder tries, in order.
std::vector<std::string> InstalledCandidates(std::string_view subDir, std::string_view name);
// Open an installed folder / file with the desktop's program; nothing when absent.
void FindAndShellOpenInstalledFolder(std::string_view name);
void FindAndShellOpenInstalledFile(std::string_view subDir, std::string_view name);

// Folders the IDE made itself (the temporary project folder); only these
// may be destroyed.
void RegisterCreatedFolder(std::string_view path);
bool IsCreatedFolder(std::string_view path);
// Makes a fresh folder below the system's temporary folder, registered as
// made by the IDE. nullopt when it cannot be made.
std::optional<std::string> MakeTemporaryFolder(std::string_view namePrefix);

// Deletes the folder `path` with everything in it, files before their
// folder, the deepest folders first. A symbolic link inside is removed as a
// link; what it points to is never touched. Refuses (false, nothing deleted)
// a path that is not a folder, is itself a symbolic link, or was not made by
// the IDE. Items that cannot be deleted are left; the result is true when
// the folder is gone.
bool DestroyDir(std::string_view path, bool keepRootFolder = false);

// Deletes the temporary project folder `tmpPrjDir` when it names an existing
// folder, and clears it in every case.
void DestroyTemporaryProjectDir(std::string& tmpPrjDir);

}  // namespace vide
