// Visual Studio solution (.sln) and Visual C++ project (.vcproj / .vcxproj)
// files written from a project, for the compiler configurations of the
// Visual Studio kinds. One project, one "Win32" platform, one solution
// configuration per project configuration, and the project's files sorted
// into the source, header and resource filters.
//
// This is text generation only: it works on any host, although the solution
// builder that consumes the files only runs on Windows. Files are written
// through the atomic writer. Texts from the model are XML-escaped in the
// project file; a name that cannot be written into a solution file (a quote
// or a line break) is refused instead of producing a broken one.
#pragma once

#include <string>
#include <string_view>

#include "buildsystem/objectnames.h"
#include "project/options.h"

namespace vide {

class CompilerConfig;
class IDESettings;
class Project;
class ProjectNode;

enum class FilesFilter : int { source = 0, header = 1, resource = 2, other = 3 };
const vardo::com::EnumInfo& EnumInfoOf(FilesFilter);

// The group of a file by its extension, ignoring case.
FilesFilter FilesFilterOf(std::string_view fileName);

// Fixed identifiers: the Visual C++ project type and the one project GUID
// every exported project carries.
inline constexpr const char* vcProjectTypeGuid = "8BC9CEB8-8B4A-11D0-8D11-00A0C91BC942";
inline constexpr const char* vcProjectGuid = "3A1E5467-4EE2-4299-8F0C-7D26CC8C24BA";

// The project file's lines: the indentation (tabs), the text and "\n".
// Opening a level adds a tab, closing one removes it. The indentation grows
// as deep as the tree needs.
class VCProjectWriter {
 public:
  void Line(std::string_view text);
  // indentation + name="value" with the value XML-escaped.
  void Attribute(std::string_view name, std::string_view value);
  void Open() { indentation_ += '\t'; }
  void Close() {
    if (!indentation_.empty()) indentation_.pop_back();
  }
  // A tool element without settings.
  void Tool(std::string_view name);

  const std::string& text() const { return text_; }
  const std::string& indentation() const { return indentation_; }

 private:
  std::string text_;
  std::string indentation_;
};

// "&", "<", ">", '"' as entities; every other byte as it is.
std::string XmlEscape(std::string_view text);

// ---- the solution file ----------------------------------------------------

// <project dir>/<project name>.sln
std::string VSSolutionFilePath(const Project& project);
// The solution's text, lines ended by CR LF. False, with `error` set, when a
// project or configuration name cannot be written into it.
bool VSSolutionFileText(const Project& project, const CompilerConfig& compiler, std::string& text,
                        std::string* error = nullptr);
bool GenerateVSSolutionFile(const Project& project, const CompilerConfig& compiler, std::string* error = nullptr);

// ---- the project file -----------------------------------------------------

// <project dir>/<project name>.<vcproj or vcxproj>
std::string VCProjectFilePath(const Project& project, const CompilerConfig& compiler);
// `settings` supplies the IDE's default folders (the host's when null).
std::string VCProjectFileText(const Project& project, const CompilerConfig& compiler, int bitDepth,
                              const IDESettings* settings = nullptr);
bool GenerateVCProjectFile(const Project& project, const CompilerConfig& compiler, int bitDepth,
                           std::string* error = nullptr, const IDESettings* settings = nullptr);

// One Configuration element; leaves the indentation as it found it.
void PrintConfiguration(VCProjectWriter& f, const Project& project, const CompilerConfig& compiler,
                        const ProjectConfig& config, int bitDepth, bool usePrecompiledHeaders,
                        const IDESettings* settings = nullptr);
// What the "win32" platform records of the project and then of the
// configuration add; a null list is skipped. Static libraries get no
// library folders or libraries.
void CollectPlatformSpecificDirs(const Project& project, const ProjectConfig& config, StringArray* defs,
                                 StringArray* includeDirs, StringArray* libraryDirs, StringArray* libraries);

// Writes the files of `filter`'s group at and below `node`, each folder that
// holds some of them as a Filter element. With `justHasChild` nothing is
// written and the answer says whether some file of the group is there.
bool PrintNodes(VCProjectWriter& f, const Project& prj, const ProjectNode& node, const NameCollisionMap& namesInfo,
                FilesFilter filter, bool justHasChild, bool usePrecompiledHeaders);
void PrintFile(VCProjectWriter& f, const Project& prj, const ProjectNode& node, const NameCollisionMap& namesInfo,
               bool usePrecompiledHeaders);
void PrintFileConfiguration(VCProjectWriter& f, const Project& prj, const ProjectNode& node,
                            const NameCollisionMap& namesInfo, const ProjectConfig& config,
                            const StringArray& perFilePreprocessorDefs, const StringArray& perFileIncludeDirs,
                            bool isPrecompiledSource);

}  // namespace vide
