// The workspace file (.vws): a "Vardo IDE Workspace File" record, version
// "0.1", in VXON; and the older line-based text form, read only.
//
// A file that exists but cannot be read, or that is object notation and does
// not parse, is reported and refused: no workspace is made from it, so
// nothing autosaves over it. Only a file that is not there at all may be
// created around a project.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "project/workspace.h"

namespace vide {

class WorkspaceFile {
 public:
  WorkspaceFile() = default;
  explicit WorkspaceFile(const Workspace* w) : workspace_(w) {}

  static constexpr const char* format = "Vardo IDE Workspace File";
  static constexpr const char* version = "0.1";

  const Workspace* workspace() const { return workspace_ ? workspace_ : read_.get(); }
  void setWorkspace(std::unique_ptr<Workspace> w) { read_ = std::move(w); }
  std::unique_ptr<Workspace> TakeWorkspace() { return std::move(read_); }

  static const vardo::com::ClassInfo& Class();

 private:
  const Workspace* workspace_ = nullptr;  // written
  std::unique_ptr<Workspace> read_;       // read
};

// The text Workspace::Save writes (with its final line end).
std::string WorkspaceFileText(const Workspace& workspace);

// What a load ended with, beyond the workspace itself.
struct WorkspaceLoadReport {
  enum class Status { loaded, notFound, unreadable, corrupt, noProject };
  Status status = Status::loaded;
  std::string message;  // one line saying why, for the failures
  bool legacy = false;  // read from the older text form
};

// Loads a workspace file with its projects and opened-file records. When
// the file does not exist and `fromProjectFile` is given, a new workspace
// is made around that project and saved at once. Messages go to the host;
// `report` (optional) tells the caller what happened.
std::unique_ptr<Workspace> LoadWorkspace(std::string_view filePath, std::string_view fromProjectFile,
                                         const WorkspaceEnv& env, WorkspaceLoadReport* report = nullptr);

// Reads the older text form ("VARDO Workspace File"). Missing still-open
// files are appended to `openedFilesNotFound`; projects that cannot be
// loaded stay as unavailable entries. Null only when the file cannot be read.
std::unique_ptr<Workspace> LoadLegacyWorkspace(std::string_view filePath,
                                               std::vector<std::string>& openedFilesNotFound,
                                               const WorkspaceEnv& env);
// `corrections` (when given) receives what was left out: the projects' own
// corrections and each project listed more than once (loaded once).
std::unique_ptr<Workspace> LoadLegacyWorkspaceFromText(std::string_view text, std::string_view filePath,
                                                       std::vector<std::string>& openedFilesNotFound,
                                                       const WorkspaceEnv& env,
                                                       std::vector<std::string>* corrections = nullptr);

// True when `text` is the older text form rather than object notation.
bool LooksLikeLegacyWorkspace(std::string_view text);

// The "File(s) not found" message for missing opened files: at most 15
// names, then "...". Empty caption and text when the list is empty.
void MakeFilesNotFoundMessage(const std::vector<std::string>& names, std::string& caption, std::string& text);

}  // namespace vide
