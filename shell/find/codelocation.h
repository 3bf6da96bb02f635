// Reading a file, line and column back out of a line of the debug or find
// log (valgrind reports, find results and summaries, file:line:column with
// or without a drive letter, a project name in parentheses, directory
// expressions), and the search for the file it names in the workspace.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vide {

class CompilerConfigs;
class Project;
class ProjectNode;
class Workspace;

// The translated words the find summary form is recognised by.
struct CodeLocationTexts {
  std::string found = "Found";
  std::string replaced = "Replaced";
  std::string match = "match";
  std::string in = "in";
  std::string beforeAborted = " before search was aborted";
  std::string inOpenDocument = " in its open editor (not saved yet)";
  static CodeLocationTexts Translated();
};

struct CodeLocation {
  std::string fileName;
  int line = 0;    // 1-based; 0 for none
  int column = 0;  // 1-based; 0 for none
  // The text of a leading "(name)" that `isProject` accepted; the name then
  // no longer begins the file name.
  std::optional<std::string> projectName;
};

// Tells whether a parenthesised name is one of the workspace's projects.
using IsProjectName = std::function<bool(std::string_view name)>;

// The file, line and column a log line names, as the forms are documented:
// valgrind form, find summary form, general form. Empty fileName: none.
CodeLocation ParseCodeLocation(std::string_view text, const CodeLocationTexts& texts = {},
                               const IsProjectName& isProject = {});

// The readings worth trying, best first: the find result line form
// ("   <path>:<line>:<column><pad>> <text>", found by the first ":<digits>:<digits> *> "
// so that a path holding ':' still reads back), the documented reading, and
// the whole text as a file name without a line (a listed path holding ':').
// Duplicates and empty names are left out.
std::vector<CodeLocation> CodeLocationCandidates(std::string_view text, const CodeLocationTexts& texts = {},
                                                 const IsProjectName& isProject = {});

// What FindFilePath searches: the open workspace as far as file look-ups go.
class FileSearchWorkspace {
 public:
  virtual ~FileSearchWorkspace() = default;
  virtual bool HasWorkspace() const = 0;
  // Workspace order; the first is the main project.
  virtual std::vector<Project*> Projects() const = 0;
  // The project's folder (its top node's path).
  virtual std::string ProjectFolder(const Project& project) const = 0;
  // The first node named `fileName` ignoring case (exact match first),
  // resources not searched; its full path with expressions evaluated.
  virtual ProjectNode* FindByFileName(const Project& project, std::string_view fileName,
                                      std::string* fullPath) const = 0;
  // The node whose object or intermediate file `fileName` is.
  virtual ProjectNode* GetObjectFileNode(std::string_view fileName, Project** project, std::string* fullPath,
                                         std::string_view objectFileExt) const = 0;
  // `text` evaluated as a directory expression for `project` (may be null).
  virtual std::string ExpandDirExpression(std::string_view text, const Project* project) const = 0;
  // The project view's current project; null for none.
  virtual Project* CurrentProject() const = 0;
  // The runtime's file attributes of `path`; 0 when it does not exist.
  virtual unsigned FileAttributes(const std::string& path) const;
};

// The workspace model as a FileSearchWorkspace. `workspace` may be null (no
// workspace open); `compilers` gives the active compiler for expressions.
class WorkspaceFileSearch : public FileSearchWorkspace {
 public:
  WorkspaceFileSearch(const Workspace* workspace, const CompilerConfigs* compilers,
                      std::function<Project*()> currentProject = {});
  bool HasWorkspace() const override { return workspace_ != nullptr; }
  std::vector<Project*> Projects() const override;
  std::string ProjectFolder(const Project& project) const override;
  ProjectNode* FindByFileName(const Project& project, std::string_view fileName,
                              std::string* fullPath) const override;
  ProjectNode* GetObjectFileNode(std::string_view fileName, Project** project, std::string* fullPath,
                                 std::string_view objectFileExt) const override;
  std::string ExpandDirExpression(std::string_view text, const Project* project) const override;
  Project* CurrentProject() const override;

 private:
  const Workspace* workspace_;
  const CompilerConfigs* compilers_;
  std::function<Project*()> currentProject_;
};

struct FoundFile {
  unsigned attributes = 0;  // 0: not found
  std::string path;
  ProjectNode* node = nullptr;  // set by the node look-ups
  explicit operator bool() const { return attributes != 0; }
};

// The documented search: the project's folder (else `dir`) joined with the
// name; each workspace project's folder; a node of that name in each
// project; the node behind an object or intermediate file. Only an existing
// regular file counts.
FoundFile FindFilePath(const FileSearchWorkspace& ws, std::string_view fileName, std::string_view dir,
                       const Project* project, std::string_view objectFileExt);

struct ResolvedLocation {
  std::string path;
  unsigned attributes = 0;
  int line = 0;
  int column = 0;
};

// The whole of CodeLocationParseAndGoTo short of going there: parse, pick the
// project, expand expressions, find the file. `project`/`dir` as the find
// dialog gives them (project mode: its project; directory mode: its folder).
std::optional<ResolvedLocation> ResolveCodeLocation(const FileSearchWorkspace& ws, std::string_view text,
                                                    const Project* project, std::string_view dir,
                                                    std::string_view objectFileExt,
                                                    const CodeLocationTexts& texts = CodeLocationTexts::Translated());

// What GoToCodeLocation / OpenFileAtLocation do with a found path.
struct LocationAction {
  enum class Kind { none, openDocument, shellOpenFile, shellOpenFolder };
  Kind kind = Kind::none;
  std::string path;      // the file, or the folder to open
  std::string fileType;  // openDocument: "txt" for "vpj", else the extension
};
// `shellOpenExtensions`: lower-case extensions opened with the associated program.
LocationAction DecideLocationAction(const std::string& path, unsigned attributes,
                                    const std::vector<std::string>& shellOpenExtensions);
LocationAction DecideLocationAction(const std::string& path, unsigned attributes,
                                    const std::set<std::string>& shellOpenExtensions);

}  // namespace vide
