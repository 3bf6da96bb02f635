// From a build-log line to its source: the line's file resolved against the
// projects (a makefile, a resource, a node, an intermediate file's source),
// opened, and the caret put on its line and column; and the lookup of a
// document's node that the compile commands share.
#include "projectview/projectview.h"

#include <array>
#include <cstdio>
#include <set>

#include "buildsystem/driver/projectbuild.h"
#include "buildsystem/noderules.h"
#include "buildsystem/objectnames.h"
#include "project/direxpression.h"
#include "project/editor_iface.h"
#include "project/project.h"
#include "project/workspace.h"
#include "projectview/errorline.h"
#include "runtime/sys/file.h"
#include "runtime/sys/path.h"
#include "settings/compilerconfig.h"

namespace vide {

namespace sys = vardo::sys;

namespace {

// Programs and libraries carry no telling extension on Linux: an ELF file is never opened as text.
bool IsBinaryFile(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  char magic[4] = {};
  const bool elf = std::fread(magic, 1, 4, f) == 4 && magic[0] == 0x7f && magic[1] == 'E' && magic[2] == 'L' &&
                   magic[3] == 'F';
  std::fclose(f);
  return elf;
}

}  // namespace

// Searches the projects in workspace order, or only p when it is given, and returns the first
// acceptable node. isExcluded is written only together with a returned node, so on null the
// caller's value stands.
ProjectNode* ProjectView::FindNodeForDocument(const std::string& fileName, Project* p, bool acceptExcluded,
                                              bool cObjectMode, bool* isExcluded) const {
  if (fileName.empty()) return nullptr;
  const std::string path = sys::MakeSlashPath(fileName);
  // In C-object mode only the last path component is kept: obj/form1.c is searched as form1.vx,
  // wherever in the project that node lies.
  const std::string key = cObjectMode ? sys::ChangeExtension(sys::GetLastDirectory(path), "vx") : path;
  std::vector<Project*> projects;
  if (p) projects.push_back(p);
  else if (workspace_)
    for (auto& wp : workspace_->projects) projects.push_back(wp.get());
  for (Project* candidate : projects) {
    ProjectNode* node = cObjectMode ? candidate->topNode().FindByFileName(key, false)
                                    : candidate->topNode().FindByFullPath(key, false);
    if (!node) continue;
    const bool excluded = node->IsExcludedOnAllPlatforms(candidate->config());
    // An excluded node here does not end the search; a later project may hold the same file
    // included.
    if (!acceptExcluded && excluded) continue;
    if (isExcluded) *isExcluded = excluded;
    return node;
  }
  return nullptr;
}

ProjectNode* ProjectView::FindNodeForCompilingDocument(const std::string& fileName, bool includedFirst,
                                                       bool* isExcluded, bool* isCObject) const {
  // Each pair is acceptExcluded and cObjectMode, tried in order: included nodes by path, then
  // excluded ones as well, and after that the same two steps by the Vx name.
  static constexpr std::array<std::pair<bool, bool>, 4> withIncluded{
      {{false, false}, {true, false}, {false, true}, {true, true}}};
  // Excluded nodes are accepted at once here, so the first project that holds the file wins, even
  // over a later one that includes it.
  static constexpr std::array<std::pair<bool, bool>, 2> without{{{true, false}, {true, true}}};
  auto attempt = [&](bool accept, bool cObject) -> ProjectNode* {
    ProjectNode* node = FindNodeForDocument(fileName, nullptr, accept, cObject, isExcluded);
    // Set only to true; a caller that passes isCObject must start it at false.
    if (node && cObject && isCObject) *isCObject = true;
    return node;
  };
  if (includedFirst) {
    for (auto [accept, cObject] : withIncluded)
      if (ProjectNode* n = attempt(accept, cObject)) return n;
  } else {
    for (auto [accept, cObject] : without)
      if (ProjectNode* n = attempt(accept, cObject)) return n;
  }
  return nullptr;
}

// Tries the text's shape first, then a node of that name in the main project, then the name of an
// intermediate file. The first step that matches gives the path; a shape that matches no file
// falls through with the whole text.
std::optional<std::string> ProjectView::ResolveNamedFile(const std::string& fileText,
                                                         const std::string& objectFileExt) {
  if (!workspace_) return std::nullopt;
  std::optional<std::string> resolved;
  std::string text = fileText;
  if (const std::size_t dash = text.find(" - "); dash != std::string::npos) {
    // A makefile line of the build: "<makefile> - ...".
    const std::string name = text.substr(0, dash);
    for (auto& p : workspace_->projects) {
      const std::string candidate = sys::PathCat(p->projectDir(), name);
      if (sys::FileExists(candidate) & sys::isFile) {
        resolved = candidate;
        break;
      }
    }
  } else if (const std::size_t dots = text.find("..."); dots != std::string::npos) {
    const std::string head = text.substr(0, dots);
    // The name starts after the first space, so it may hold spaces itself: "Compiling my
    // logo.png..." gives my logo.png.
    const std::size_t space = head.find(' ');
    if (space != std::string::npos && space + 1 < head.size()) {
      const std::string name = head.substr(space + 1);
      for (auto& p : workspace_->projects) {
        ProjectNode* res = p->resourcesNode();
        ProjectNode* node = res ? res->FindByFileName(name, true) : nullptr;
        if (node) {
          resolved = node->GetFullFilePath();
          break;
        }
      }
    }
  }
  if (resolved) return resolved;
  Project* main = MainProject();
  if (ProjectNode* node = main ? main->topNode().FindByFileName(text, false) : nullptr)
    return node->GetFullFilePath();
  const IntermediateFileType type = IntermediateFileTypeFromExtension(sys::GetExtension(text));
  if (type == IntermediateFileType::none) return std::nullopt;
  const bool dotMain = DotMainFromFileName(text);
  for (auto& p : workspace_->projects) {
    // The configuration is the one named by buildConfigName; a project without it is skipped.
    ProjectConfig* config = p->FindConfig(p->buildConfigName);
    if (!config) continue;
    ProjectNode* node = FindNodeByIntermediateFileName(*p, text, type, dotMain, config, objectFileExt);
    if (!node) continue;
    std::shared_ptr<CompilerConfig> compiler;
    if (const CompilerConfigs* list = host_.compilers()) compiler = list->GetCompilerConfigByName(p->buildCompilerName);
    auto objExpr = p->GetObjDirExpression(compiler.get(), config, BitDepth(), host_.ideSettings());
    if (!objExpr) continue;
    const std::string objDir = objExpr->dir();
    NameCollisionMap& map = NameCollisions(*p, config);
    // The name is composed, not looked up on disk; GoToError finds out whether it opens. Without a
    // compiler the caller's object extension stands in.
    return sys::PathCat(sys::PathCat(p->projectDir(), objDir),
                        ComposeIntermediateFileName(*node, map, type, dotMain,
                                                    compiler ? compiler->objectFileExt() : objectFileExt));
  }
  return std::nullopt;
}

// Works through a chain of ever looser lookups, each run only while no editor is open. True means
// a file was opened, even if the caret could not be placed.
bool ProjectView::GoToError(const std::string& line, bool noParsing, const std::string& objectFileExt) {
  ErrorLineLocation where = ParseErrorLine(line);
  std::optional<std::string> resolved;
  if (!where.hasLocation) resolved = ResolveNamedFile(where.fileText, objectFileExt);
  const std::string fileText = sys::MakeSlashPath(where.fileText);
  const std::string ext = sys::GetExtension(fileText);
  static const std::set<std::string> binaries{"a", "o", "lib", "dll", "exe", "mo", "so"};
  // The extension is checked on the line's own text, before a resolved path is used; programs
  // without an extension are caught later by IsBinaryFile.
  if (fileText.empty() || binaries.count(ext) || (!objectFileExt.empty() && ext == objectFileExt)) return false;

  Project* main = MainProject();
  CodeEditorIface* editor = nullptr;
  auto open = [&](const std::string& path) {
    // Once an editor is open further calls change nothing, and the result tells whether there is
    // one, not whether this path opened.
    if (!editor && !path.empty() && !IsBinaryFile(path)) editor = host_.OpenFile(path, noParsing);
    return editor != nullptr;
  };
  if (auto found = host_.FindFilePath(fileText, main, objectFileExt)) open(*found);
  const std::string direct = resolved ? *resolved : (main ? sys::PathCat(main->projectDir(), fileText) : fileText);
  if (!editor) open(direct);
  if (!editor && ext == "c") open(sys::ChangeExtension(direct, "vx"));
  if (!editor && workspace_) {
    for (auto& p : workspace_->projects) {
      const std::string relative = sys::MakePathRelative(direct, p->projectDir());
      if (ProjectNode* node = relative.empty() ? nullptr : p->topNode().FindByRelativePath(relative, true))
        if (open(node->GetFullFilePath())) break;
    }
  }
  // A path with folders in it may be relative to another project than the main one, so it is tried
  // in the projects as written.
  if (!editor && workspace_ && fileText.find('/') != std::string::npos) {
    for (auto& p : workspace_->projects)
      if (ProjectNode* node = p->topNode().FindByRelativePath(fileText, true))
        if (open(node->GetFullFilePath())) break;
  }
  // The last resort drops the folders and takes the first node of that file name that opens.
  if (!editor && workspace_) {
    const std::string name = sys::GetLastDirectory(fileText);
    for (auto& p : workspace_->projects)
      if (ProjectNode* node = p->topNode().FindByFileName(name, true))
        if (open(node->GetFullFilePath())) break;
  }
  if (!editor) return false;
  if (where.line <= 0) return true;
  if (editor->GoToLineNum(where.line - 1)) editor->GoToPosition(where.line - 1, where.column > 0 ? where.column - 1 : 0);
  return true;
}

bool ProjectView::GoToError(const std::string& line, bool noParsing) {
  auto compiler = CurrentCompiler();
  return GoToError(line, noParsing, compiler ? compiler->objectFileExt() : std::string("o"));
}

bool ProjectView::GoToCodeLocation(const std::string& line) { return GoToError(line, false); }

}  // namespace vide
