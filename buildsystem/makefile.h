// The GNU make makefile of one configuration of a project. Everything a
// build does is expressed in it; it names no compiler, platform or bit
// depth itself: make gets COMPILER, TARGET_PLATFORM, ARCH and CF_DIR on its
// command line and includes crossplatform.mk and the compiler's .cf file
// from the compiler configurations folder.
#pragma once

#include <optional>
#include <string>

namespace vide {

class IDESettings;
class LogSink;
class Project;
class ProjectConfig;

struct MakefileOptions {
  // The resources list stays empty and no resource archive is made.
  bool withoutResources = false;
  // Written after "include " instead of "$(_CF_DIR)crossplatform.mk".
  const char* crossPlatformMkPath = nullptr;
  // The IDE settings (default folders, configurations folder); null means
  // the project host's.
  const IDESettings* settings = nullptr;
  // Receives the reasons a makefile cannot be written.
  LogSink* log = nullptr;
  // Where the makefile is written (MakefilePath's `makefilePath`): a make
  // of the project's pre-build commands starts another make on it.
  const char* makefilePath = nullptr;
};

// Whether the makefile of `config` can express the project: names make
// cannot carry (file, folder, module, version and target names, the
// configuration name where a folder uses it), two sources that would be
// compiled to one object file, option texts with a line break. Each problem
// goes to `log` as one error line naming it and why. The generator writes no
// such makefile, and the build driver does not run make on such a project.
bool CheckProjectForMakefile(const Project& project, const ProjectConfig* config, const IDESettings* settings,
                             LogSink* log);

// The makefile's text, or nullopt when CheckProjectForMakefile refuses the
// project; the reasons go to `options.log`.
std::optional<std::string> MakefileText(const Project& project, const ProjectConfig* config,
                                        const MakefileOptions& options = {});

// The makefile's path: `makefilePath` when given, else the project folder
// joined with "<project>-<configuration>.Makefile" ("<project>.Makefile"
// without a configuration).
std::string MakefilePath(const Project& project, const ProjectConfig* config, const char* makefilePath = nullptr);

// Writes the makefile through the atomic writer. On success the
// configuration's makefileModified flag is cleared; on any failure it stays
// set, the old makefile stays as it was, false is returned and `error`
// says why.
bool GenerateMakefile(const Project& project, const char* makefilePath, bool withoutResources,
                      const char* crossPlatformMkPath, ProjectConfig* config, const IDESettings* settings = nullptr,
                      LogSink* log = nullptr, std::string* error = nullptr);

// The message the project view logs when generation fails; the reason is
// in the build log above it (GenerateMakefile logs it).
inline constexpr const char* kMakefileErrorMessage = "Error generating makefile";

}  // namespace vide
