/*
 * Turns the text of a project file into a completed Project and writes one back as JSON. Loading
 * from disk reads the text and hands it to the text loader, which offers it to the binary reader
 * first, then to either the JSON reader or the legacy text reader. JSON projects get an extra pass
 * that sets the path, links the nodes and collects warnings; then whatever reader succeeded, the
 * same completion fills in options, active configuration and target name. The two legacy readers
 * are shared by all loads, so they have to be set before the first file that needs them.
 */
#include "project/projectfile.h"

#include <cctype>

#include "runtime/com/notation.h"
#include "runtime/sys/file.h"
#include "runtime/sys/format.h"
#include "runtime/sys/path.h"
#include "runtime/sys/translate.h"

namespace com = vardo::com;
namespace sys = vardo::sys;

namespace vide {

namespace {

// Stamped on the project at each write, replacing whatever version was read.
constexpr float fileVersion = 0.2f;

// A function-local static is constructed on first use, so readers can be set even during static
// initialization. Until then the function is empty and tests false, which the loader takes as "no
// such reader".
LegacyProjectReader& BinaryReader() {
  static LegacyProjectReader reader;
  return reader;
}
LegacyProjectReader& TextReader() {
  static LegacyProjectReader reader;
  return reader;
}

// A JSON project file starts with '{' (after blanks and a byte-order mark).
bool LooksLikeJson(std::string_view text) {
  // The mark is three bytes that isspace would not skip; left in place, it would make a JSON file
  // look like the old text format.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  for (char c : text) {
    // The cast matters: passing isspace a negative char, as bytes above 127 can be, is undefined.
    if (std::isspace(static_cast<unsigned char>(c))) continue;
    return c == '{';
  }
  return true;  // an empty file is a broken JSON file, not an old format
}

void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

}  // namespace

// Stays outside the unnamed namespace because Project befriends vide::ProjectFileAccess; a local
// type of the same name would not get at the private resources entries.
struct ProjectFileAccess {
  // What only the JSON reader leaves to do: the file path, the tree's links
  // and the resources node with what was read for it.
  static void FinishJsonRead(Project& project, std::string_view filePath, const std::vector<std::string>& readWarnings) {
    // Comes first because the top node's name and path derive from it, and the warnings below
    // quote the path.
    project.setFilePath(sys::PathCatSlash(sys::MakeSlashPath(sys::GetWorkingDir()), filePath));
    std::vector<ProjectNode::UnnamedEntry> dropped;
    project.topNode().DropUnnamedEntries(dropped);
    project.topNode().FixupLoadedTree();
    ProjectNode& resources = project.EnsureResourcesNode(project.readResourcesPath_.value_or(std::string()));
    resources.files = std::move(project.readResources_);
    // A moved-from list is not guaranteed to be empty, so it is cleared explicitly.
    project.readResources_.clear();
    project.readResourcesPath_.reset();
    resources.DropUnnamedEntries(dropped);
    resources.FixupLoadedTree(resources.path());
    // An entry without a name names nothing to build or open; it is left out
    // (and so not written back), and the user is told.
    for (const ProjectNode::UnnamedEntry& entry : dropped) {
      const char* text =
          !entry.folder ? "The project file %s lists a file entry without a file name (\"%s\"); it was left out."
          : entry.entriesBelow == 0
              ? "The project file %s lists a folder entry without a folder name (\"%s\"); it was left out."
              : "The project file %s lists a folder entry without a folder name (\"%s\"); it was left out with the "
                "%zu entries it holds.";
      // The count is passed for all three texts; printf-style formatting ignores the surplus
      // argument where a text has no %zu.
      project.loadWarnings.push_back(sys::StringPrintf(sys::GetTranslatedString(text).c_str(),
                                                       project.filePath().c_str(), entry.text.c_str(),
                                                       entry.entriesBelow));
    }
    // A value of the wrong kind (a null or a number where a file, folder or
    // configuration belongs, a text where a flag does) was not taken.
    for (const std::string& what : readWarnings)
      project.loadWarnings.push_back(
          sys::StringPrintf(sys::GetTranslatedString("The project file %s: %s; it was left out.").c_str(),
                            project.filePath().c_str(), what.c_str()));
  }
};

// Replaces both readers at once; passing an empty function switches that format off.
void SetLegacyProjectReaders(LegacyProjectReader binaryReader, LegacyProjectReader textReader) {
  BinaryReader() = std::move(binaryReader);
  TextReader() = std::move(textReader);
}

// Needs the file path set beforehand, since the module name falls back to the project's name. For
// app.vpj without a module name or target name, both become "app" and the active configuration is
// set to a debug build without optimization.
void CompleteLoadedProject(Project& project, std::string_view activeConfigName) {
  if (!project.options()) project.setOptions(std::make_unique<ProjectOptions>());
  if (!activeConfigName.empty() && !project.configurations.empty())
    project.setConfig(project.FindConfig(activeConfigName));
  // Also catches a requested name that matched nothing, as FindConfig then returned null.
  if (!project.config() && !project.configurations.empty()) project.setConfig(project.configurations.front().get());
  project.EnsureResourcesNode();
  if (project.moduleName.empty()) project.moduleName = project.name();

  ProjectConfig* config = project.config();
  if (!config) return;
  const bool named = project.options()->targetFileNameIsSet() ||
                     (config->options() && config->options()->targetFileNameIsSet());
  // Only the active configuration receives these defaults, while the target name goes to the
  // project level, where configurations without their own fall back to it.
  if (!named) {
    project.options()->setTargetFileName(project.moduleName);
    // A configuration without options gets some, so that the defaults of a
    // new target have somewhere to live.
    if (!config->options()) config->setOptions(std::make_unique<ProjectOptions>());
    ProjectOptions& o = *config->options();
    o.optimization = OptimizationStrategy::none;
    o.debug = SetBool::true_;
    o.memoryGuard = SetBool::false_;
    config->compilerModified = true;
    config->linkerModified = true;
  } else if (project.topNode().name.empty() && config->options() && config->options()->targetFileNameIsSet()) {
    project.topNode().name = *config->options()->targetFileName();
  }
}

std::unique_ptr<Project> LoadProjectFromText(std::string_view text, std::string_view filePath,
                                             std::string_view activeConfigName, std::string* error) {
  std::unique_ptr<Project> project;
  if (BinaryReader()) {
    std::string binaryError;
    project = BinaryReader()(text, filePath, &binaryError);
    // The local error string tells the two null results apart: empty means the format is foreign
    // and the next reader gets its turn.
    if (!project && !binaryError.empty()) {  // its format, but damaged
      SetError(error, std::move(binaryError));
      return nullptr;
    }
  }
  if (!project) {
    // Without a text reader, even text that is not JSON goes to the JSON reader, so that the
    // failure still produces a message.
    if (LooksLikeJson(text) || !TextReader()) {
      com::ReadReport report;
      report.path = std::string(filePath);
      project = com::GetObject<Project>(text, com::Notation::json, &report);
      if (!project) {
        SetError(error, report.message.empty() ? std::string(filePath) + ": not a project file" : report.message);
        return nullptr;
      }
      ProjectFileAccess::FinishJsonRead(*project, filePath, report.warnings);
    } else {
      std::string textError;
      project = TextReader()(text, filePath, &textError);
      if (!project) {
        SetError(error, textError.empty() ? std::string(filePath) + ": not a project file" : std::move(textError));
        return nullptr;
      }
      // A path the reader set itself is kept.
      if (project->filePath().empty())
        project->setFilePath(sys::PathCatSlash(sys::MakeSlashPath(sys::GetWorkingDir()), filePath));
    }
  }
  CompleteLoadedProject(*project, activeConfigName);
  return project;
}

std::unique_ptr<Project> LoadProject(std::string_view filePath, std::string_view activeConfigName,
                                     std::string* error) {
  com::ReadReport report;
  std::optional<std::string> text = com::ReadTextFile(filePath, &report);
  // Tests for a failed read, not for empty content; an empty file goes on and is handled as JSON.
  if (!text) {
    SetError(error, report.message.empty() ? std::string(filePath) + ": cannot be read" : report.message);
    return nullptr;
  }
  return LoadProjectFromText(*text, filePath, activeConfigName, error);
}

std::string ProjectFileText(Project& project) {
  project.version = fileVersion;
  std::string text = com::WriteJSONObject(Project::Class(), &project, 0);
  text += '\n';
  return text;
}

bool Project::Save(std::string_view filePath, std::string* error) {
  // Set before writing, so the object keeps the new version even if the write fails.
  version = fileVersion;
  return com::WriteObjectFile(filePath, Class(), this, com::Notation::json, error);
}

}  // namespace vide
