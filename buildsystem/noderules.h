// The per-node half of makefile generation: file-list entries, resource
// archive commands, the symbol, C and object rules of each source (wrapped
// in the node's platform condition), the make targets of selected files and
// the deletion of their intermediate files.
//
// Walking rule of every writer: at a node that is not a file the children
// are visited in order; the resources node is skipped, folders are always
// visited, files only when they are not excluded on all platforms.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "buildsystem/flagsets.h"
#include "buildsystem/maketext.h"
#include "buildsystem/objectnames.h"

namespace vide {

class CompilerConfig;
class LogSink;
class Project;
class ProjectConfig;
class ProjectNode;

// ---- names of a project's makefile ----------------------------------------------

// "<project>-<configuration>.Makefile" (names as they are), "<project>.Makefile" without one.
std::string GetMakefileName(const Project& project, const ProjectConfig* config);
// The target's file name as make text: "$(LP)" for libraries, the target
// file name, "$(OUT)".
std::string GetMakefileTargetFileName(const Project& project, TargetTypes targetType,
                                      const ProjectConfig* config);
// The project's and the configuration's entries for `platform` (null when absent),
// names compared ignoring case.
void FindPlatformOptions(const Project& project, const ProjectConfig* config,
                         vardo::com::Platform platform, const PlatformOptions*& projectEntry,
                         const PlatformOptions*& configEntry);
// The target type `platform` builds when it differs from the effective one
// (GetTargetType): the configuration entry's when set and different, else
// the project entry's under the same condition; unset otherwise. The
// makefile's TARGET_TYPE chain and the driver's target file name both use it.
TargetTypes PlatformTargetTypeOverride(const Project& project, const ProjectConfig* config,
                                       vardo::com::Platform platform);
// Some platform (Windows, Linux, Apple) builds another target type.
bool HasPlatformTargetTypeOverride(const Project& project, const ProjectConfig* config);

// C-like sources: s, c, cpp, cc, cxx, m, mm (any case).
bool IsCLikeSource(std::string_view extension);
// C-like sources plus rc and vx.
bool IsObjectRuleSource(std::string_view extension);
// cpp, cc, cxx: compiled with the C++ compiler.
bool IsCxxSource(std::string_view extension);

// Module name and module path of a file as make text: the escaped name
// without its extension, and the escaped folder followed by '/' (empty for
// a file at the top).
std::string MakeModuleName(const ProjectNode& file);
std::string MakeModulePath(const ProjectNode& file);

// Checks every file that the makefile would name: names make cannot express
// (WhyMakeCannotExpress) are refused, each with a build-log error naming
// the file and the reason. Returns true when all can be written.
bool CheckFileNamesForMake(const ProjectNode& node, const ProjectConfig* config, LogSink* log);

// Appends the entries of `type` for the files at and below `node` to
// `listEntries` and returns how many counted entries it added. With
// `noPrint`, only sets `*containsCxx` when a C++ source is found.
int PrintMakefileFileList(const ProjectNode& node, const Project& project, GenMakefilePrintTypes type,
                          const NameCollisionMap& nameCollisions, std::vector<std::string>& listEntries,
                          const ProjectConfig* config, bool* containsCxx = nullptr);

// The resource-archive commands of a folder (at most 10 files each; a file
// restricted to some platforms gets a command of its own), then of its
// sub-folders. `varName` names the archive: "RESOURCES_VAK" or "TARGET".
void PrintResourceArchiveCommands(const ProjectNode& folder, std::string& f,
                                  std::string_view resourcesPath, const ProjectConfig* config,
                                  std::string_view varName);

// Opens "ifneq (...,)" over the platform variables of `platforms` and
// raises `*counter`; nothing (counter 0) when the list holds 0 (all).
void OutputPlatformsCondition(std::string& f, int* counter, const std::vector<int>& platforms);

void PrintMakefileSymbolRules(const ProjectNode& node, std::string& f, const Project& project,
                              const ProjectConfig* config, const FlagSetOfNode& cFlagSetOfNode,
                              const FlagSetOfNode& vxFlagSetOfNode);
void PrintMakefileCRules(const ProjectNode& node, std::string& f, const Project& project,
                         const ProjectConfig* config, const FlagSetOfNode& cFlagSetOfNode,
                         const FlagSetOfNode& vxFlagSetOfNode);
void PrintMakefileObjectRules(const ProjectNode& node, std::string& f, const Project& project,
                              const NameCollisionMap& nameCollisions, const ProjectConfig* config,
                              const FlagSetOfNode& cFlagSetOfNode, const FlagSetOfNode& vxFlagSetOfNode);

// The make targets that compile the selected node: the object of a file (a
// header's source file instead, with log lines), the generated main module
// of a project with Vx sources, or the targets of the files below a folder.
// Each target is one make goal (an argument of its own on make's command line).
void AppendMakeTargets(const ProjectNode& node, const ProjectConfig* config,
                       const NameCollisionMap& nameCollisions, std::string_view objectsDir,
                       std::string_view objectFileExt, std::vector<std::string>& targets,
                       LogSink* log);
// The targets as the build log shows them: each as a space and the target in double quotes.
std::string QuotedTargetsText(const std::vector<std::string>& targets);

// Deletes the intermediate files of the sources at and below `node` (only
// the objects with `objectOnly`). Only regular files and links are removed,
// never a file of the project tree itself; missing files are skipped.
void DeleteIntermediateFiles(const ProjectNode& node, const CompilerConfig* compiler,
                             const ProjectConfig* config, int bitDepth,
                             const NameCollisionMap& nameCollisions, bool objectOnly);

}  // namespace vide
