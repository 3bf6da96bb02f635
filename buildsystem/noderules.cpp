/*
 * Walks the project tree and turns it into makefile pieces: file lists, Vx, C/C++ and rc rules,
 * resource archive commands, make goals for single files, and the deletion of built files. The
 * walks share one shape: a folder or project node recurses into its children, and a file node does
 * the work. Text is appended to strings and vectors that the caller owns, and nothing is kept
 * between calls. A Vx source passes through three rules, .vx to .sym, .sym to .c and .c to object,
 * each written by its own printer. The lists, the rules, the goals and the deletion must derive
 * the same object name from the collision map, or make is asked for files that no rule builds.
 */
#include "buildsystem/noderules.h"

#include <filesystem>
#include <map>
#include <set>

#include "buildsystem/logsink.h"
#include "project/direxpression.h"
#include "project/node.h"
#include "project/project.h"
#include "runtime/sys/path.h"
#include "runtime/sys/translate.h"
#include "settings/compilerconfig.h"

namespace vide {

namespace {

using vardo::sys::GetTranslatedString;

bool ExtIn(std::string_view ext, std::initializer_list<std::string_view> set) {
  for (std::string_view k : set)
    if (EqualsNoCase(ext, k)) return true;
  return false;
}

std::string_view ExtOf(const ProjectNode& n) { return FileExtension(n.name); }

// The children a writer visits: not the resources node, folders always,
// files unless they are excluded on all platforms.
template <typename Fn>
void ForEachVisitedChild(const ProjectNode& node, const ProjectConfig* config, Fn&& fn) {
  // Exclusion is tested on files only, so a folder is entered even when every file in it is
  // excluded. A walk that needs the resources node has to loop over the children itself.
  for (const auto& child : node.files) {
    if (child->type == NodeTypes::resources) continue;
    if (child->type == NodeTypes::file && child->IsExcludedOnAllPlatforms(config)) continue;
    fn(*child);
  }
}

// Why make cannot carry the file's name or folder; nullopt when it can.
std::optional<std::string> WhyNotExpressible(const ProjectNode& file) {
  // The folder is checked before the name, and the first reason found is the one reported. A file
  // at the top has no folder in front of it, so only there does its name begin the path: "~a.c" is
  // refused at the top but can be written as "src/~a.c".
  if (auto why = WhyMakeCannotExpressDirExpression(file.path())) return why;
  // gcc hands the base name of the object to its compilers (-dumpbase),
  // where a leading '@' makes them read a file of options, whatever the path.
  if (!file.name.empty() && file.name[0] == '@' && IsObjectRuleSource(FileExtension(file.name)))
    return std::string("a leading '@', which gcc reads as a file of options in the name of the object");
  return WhyMakeCannotExpress(file.name, file.path().empty());
}

bool NameExpressible(const ProjectNode& file) { return !WhyNotExpressible(file); }

// A file or folder name: text for make.
std::string Escaped(std::string_view name, bool hideSpace = false) { return EscapeNameForMake(name, hideSpace); }
// A node's folder: a directory expression the IDE evaluates too.
std::string EscapedFolder(std::string_view path, bool hideSpace = false) {
  return EscapeDirExpressionForMake(path, hideSpace);
}

// path/name as make text ("name" for a file at the top).
std::string EscapedPathAndName(const ProjectNode& file, bool hideSpace) {
  // Folder and name are escaped differently: the folder may keep references such as $(CONFIG),
  // while a '$' in the file name is always doubled.
  std::string out = EscapedFolder(file.path(), hideSpace);
  if (!file.path().empty()) out += '/';
  out += Escaped(file.name, hideSpace);
  return out;
}

std::string ResourceEntry(const ProjectNode& file, std::string_view resourcesPath) {
  std::string rest;
  // A file inside the resources folder is named relative to $(RES), with only the rest of its path
  // written out. One kept elsewhere, or any file when no resources path is given, falls back to
  // its full project path.
  if (!file.path().empty() && !resourcesPath.empty() &&
      vString_PathInsideOfMore(file.path(), resourcesPath, &rest)) {
    std::string out = "$(RES)" + EscapedFolder(rest);
    out += '/';
    out += Escaped(file.name);
    return out;
  }
  return EscapedPathAndName(file, false);
}

// The folder's path inside the resources tree ("" for the resources node).
std::string PathInResources(const ProjectNode& folder) {
  std::string path;
  // The climb stops at the first node that is not a plain folder, and each parent is put in front.
  // For folder "b" inside folder "a" under the resources node, the path grows from "b" to "a/b".
  for (const ProjectNode* n = &folder; n && n->type == NodeTypes::folder; n = n->parent)
    path = path.empty() ? n->name : n->name + "/" + path;
  return path;
}

bool HasVxBelow(const ProjectNode& node, const ProjectConfig* config) {
  return !node.files.empty() && node.ContainsFilesWithExtension(kVxSourceExtension, config);
}

// `opened` is the count that OutputPlatformsCondition kept, so a rule written without a condition
// gets no stray "endif".
void CloseCondition(std::string& f, int opened) {
  for (int i = 0; i < opened; ++i) f += "endif\n";
}

}  // namespace

std::string GetMakefileName(const Project& project, const ProjectConfig* config) {
  return GetMakefileName(project.name(), config ? &config->name : nullptr);
}

std::string GetMakefileTargetFileName(const Project& project, TargetTypes targetType,
                                      const ProjectConfig* config) {
  // The name is escaped before the text version adds $(LP) and $(OUT). Escaping afterwards would
  // double their '$' and turn them into literal text.
  return GetMakefileTargetFileName(static_cast<int>(targetType), Escaped(project.GetTargetFileName(config)));
}

// Both results are reset first and stay null when there is no list or no entry for the platform.
// The first matching entry wins, and the pointers still belong to the project and the
// configuration.
void FindPlatformOptions(const Project& project, const ProjectConfig* config,
                         vardo::com::Platform platform, const PlatformOptions*& projectEntry,
                         const PlatformOptions*& configEntry) {
  projectEntry = nullptr;
  configEntry = nullptr;
  auto find = [&](const std::optional<PlatformList>& list) -> const PlatformOptions* {
    if (!list) return nullptr;
    for (const auto& e : *list)
      if (e && vardo::com::PlatformFromName(e->name) == platform) return e.get();
    return nullptr;
  };
  projectEntry = find(project.platforms());
  if (config) configEntry = find(config->platforms());
}

TargetTypes PlatformTargetTypeOverride(const Project& project, const ProjectConfig* config,
                                       vardo::com::Platform platform) {
  const PlatformOptions* pe = nullptr;
  const PlatformOptions* ce = nullptr;
  FindPlatformOptions(project, config, platform, pe, ce);
  const TargetTypes effective = project.GetTargetType(config);
  // The configuration's entry is asked before the project's. An entry that leaves the type unset,
  // or repeats the effective type, does not count as an override; when neither entry differs, the
  // result is `unset`.
  for (const PlatformOptions* e : {ce, pe}) {
    const ProjectOptions* o = e ? e->options() : nullptr;
    if (o && o->targetType != TargetTypes::unset && o->targetType != effective) return o->targetType;
  }
  return TargetTypes::unset;
}

bool HasPlatformTargetTypeOverride(const Project& project, const ProjectConfig* config) {
  using vardo::com::Platform;
  for (Platform p : {Platform::win32, Platform::linux_, Platform::macos})
    if (PlatformTargetTypeOverride(project, config, p) != TargetTypes::unset) return true;
  return false;
}

// These three tests decide which files get list entries and rules. Case is ignored, so "CPP"
// counts as "cpp". Files of type rc and vx have object rules without being C-like, which keeps
// them out of the `objects` and `sources` lists.
bool IsCLikeSource(std::string_view e) { return ExtIn(e, {"s", "c", "cpp", "cc", "cxx", "m", "mm"}); }
bool IsObjectRuleSource(std::string_view e) { return IsCLikeSource(e) || ExtIn(e, {"rc", "vx"}); }
bool IsCxxSource(std::string_view e) { return ExtIn(e, {"cpp", "cc", "cxx"}); }

std::string MakeModuleName(const ProjectNode& file) { return Escaped(FileBaseName(file.name)); }

// The result ends in a slash, or is empty for a file at the top, so callers can put the module
// name straight behind it.
std::string MakeModulePath(const ProjectNode& file) {
  if (file.path().empty()) return {};
  return EscapedFolder(file.path()) + "/";
}

// The printers drop a file that make cannot name without a word, so this check is what tells the
// user about it. It goes on after the first bad name so that one run logs them all, and it enters
// the resources node too.
bool CheckFileNamesForMake(const ProjectNode& node, const ProjectConfig* config, LogSink* log) {
  bool ok = true;
  for (const auto& child : node.files) {
    if (child->type == NodeTypes::file) {
      // Names make cannot carry are rare: the exclusion is looked at only for them.
      const auto why = WhyNotExpressible(*child);
      if (!why || child->IsExcludedOnAllPlatforms(config)) continue;
      ok = RefuseMakeName(log, "file name", child->GetFullFilePath(false, false), *why,
                          "rename the file to build it");
    } else if (!CheckFileNamesForMake(*child, config, log)) {
      ok = false;
    }
  }
  return ok;
}

// ---- file lists -----------------------------------------------------------------

int PrintMakefileFileList(const ProjectNode& node, const Project& project, GenMakefilePrintTypes type,
                          const NameCollisionMap& nameCollisions, std::vector<std::string>& listEntries,
                          const ProjectConfig* config, bool* containsCxx) {
  // The result counts the entries added for `objects`, `Vxsources` and `rcSources`. `sources` and
  // `resources` append entries but return 0, so for those look at `listEntries` and not at the
  // count.
  if (node.type != NodeTypes::file) {
    int count = 0;
    // The resources list is asked for on the resources node itself.
    for (const auto& child : node.files) {
      if (child->type == NodeTypes::resources && type != GenMakefilePrintTypes::resources) continue;
      if (child->type == NodeTypes::file && child->IsExcludedOnAllPlatforms(config)) continue;
      count += PrintMakefileFileList(*child, project, type, nameCollisions, listEntries, config,
                                     containsCxx);
    }
    return count;
  }
  if (!NameExpressible(node)) return 0;
  std::string_view ext = ExtOf(node);
  // The two halves of the exclusion condition are wrapped around the item. Both become part of the
  // list entry, so an entry is not always a bare path.
  auto withCondition = [&](const std::string& item) {
    TwoStrings cond = node.GetExclusionCondition(config);
    listEntries.push_back(cond.first + item + cond.second);
  };
  switch (type) {
    // Nothing is listed in this mode; the walk only looks for C++ sources. The flag is set but
    // never cleared, so the caller must start it at false, and it may be null.
    case GenMakefilePrintTypes::noPrint:
      if (IsCxxSource(ext) && containsCxx) *containsCxx = true;
      return 0;
    case GenMakefilePrintTypes::objects:
      if (!IsCLikeSource(ext)) return 0;
      // The stem comes from ObjectStem, as in the target line of PrintMakefileObjectRules. If the
      // two differed, the list would name an object that has no rule.
      withCondition("$(OBJ)" + Escaped(ObjectStem(nameCollisions, node.name)) + "$(O)");
      return 1;
    case GenMakefilePrintTypes::sources:
      if (!IsCLikeSource(ext)) return 0;
      withCondition(EscapedPathAndName(node, false));
      return 0;
    case GenMakefilePrintTypes::Vxsources:
      if (!EqualsNoCase(ext, kVxSourceExtension)) return 0;
      // Unlike the other lists here, this one hides spaces as the byte 0x7F, so whoever uses its
      // words as paths has to turn them back first.
      withCondition(EscapedPathAndName(node, true));
      return 1;
    case GenMakefilePrintTypes::rcSources:
      if (!EqualsNoCase(ext, "rc")) return 0;
      withCondition(EscapedPathAndName(node, false));
      return 1;
    case GenMakefilePrintTypes::resources: {
      const ProjectNode* res = project.resourcesNode();
      withCondition(ResourceEntry(node, res ? std::string_view(res->path()) : std::string_view()));
      return 0;
    }
    case GenMakefilePrintTypes::cObjects:
    case GenMakefilePrintTypes::symbols:
    case GenMakefilePrintTypes::imports:
      return 0;
  }
  return 0;
}

// ---- resource archive ---------------------------------------------------------

void PrintResourceArchiveCommands(const ProjectNode& folder, std::string& f,
                                  std::string_view resourcesPath, const ProjectConfig* config,
                                  std::string_view varName) {
  // Splits a folder's files over several commands so that no recipe line grows without limit. With
  // 23 unconditional files side by side, the commands take 10, 10 and 3 files.
  constexpr int kMaxFilesPerCommand = 10;
  const auto& children = folder.files;
  auto addable = [&](const ProjectNode& n) {
    return n.type == NodeTypes::file && !n.IsExcludedOnAllPlatforms(config) && NameExpressible(n);
  };
  // One command names one folder inside the archive, written after the files as its last argument.
  // It is empty for the files directly under the resources node.
  const std::string folderPath = PathInResources(folder);
  bool open = false;
  int count = 0;
  std::string openerSuffix;
  auto close = [&] {
    f += " $(call quote_path," + Escaped(folderPath) + ")" + openerSuffix + "\n";
    open = false;
  };
  for (size_t i = 0; i < children.size(); ++i) {
    const ProjectNode& child = *children[i];
    bool last = i + 1 == children.size();
    if (!addable(child)) {
      // A last child that is skipped, such as a folder or an excluded file, must still end the
      // command left open by the files before it.
      if (open && last) close();
      continue;
    }
    TwoStrings cond = child.GetExclusionCondition(config);
    if (!open) {
      f += "\t" + cond.first + "$(VAK) aw$(VAKFLAGS) $(call quote_path,$(" + std::string(varName) + "))";
      open = true;
      count = 0;
      // The second half of the opening file's condition is held back until the command is closed,
      // because the file arguments and the folder have to come before it.
      openerSuffix = cond.second;
    }
    f += " $(call quote_path," + ResourceEntry(child, resourcesPath) + ")";
    ++count;
    bool nextConditional = false;
    if (!last && addable(*children[i + 1]))
      nextConditional = !children[i + 1]->GetExclusionCondition(config).first.empty();
    if (count == kMaxFilesPerCommand || !cond.first.empty() || nextConditional || last) close();
  }
  if (open) close();
  // Subfolders come after this folder's own files and start commands of their own, since a command
  // can carry just one folder path.
  for (const auto& child : children)
    if (child->type == NodeTypes::folder)
      PrintResourceArchiveCommands(*child, f, resourcesPath, config, varName);
}

// ---- conditions and rules -------------------------------------------------------

void OutputPlatformsCondition(std::string& f, int* counter, const std::vector<int>& platforms) {
  // A 0 among the platforms stands for all of them: no condition is written and the counter is set
  // to 0, so the caller writes no "endif".
  for (int p : platforms) {
    if (p == 0) {
      if (counter) *counter = 0;
      return;
    }
  }
  f += "ifneq (";
  // $(or ...) calls are nested in pairs. For Windows, Linux and macOS the line becomes "ifneq
  // ($(or $(or $(WINDOWS_TARGET),$(LINUX_TARGET)),$(OSX_TARGET)),)". An empty list gives "ifneq
  // (,)", which is false, so make skips the block.
  for (size_t i = 1; i < platforms.size(); ++i) f += "$(or ";
  for (size_t i = 0; i < platforms.size(); ++i) {
    if (i) f += ',';
    f += "$(";
    f += PlatformToMakefileTargetVariable(platforms[i]);
    f += ')';
    if (i) f += ')';
  }
  f += ",)\n";
  // The caller has to write one "endif" for each count added here; CloseCondition does so.
  if (counter) ++*counter;
}

namespace {

enum class VxRule { symbols, c };

void PrintVxRules(VxRule kind, const ProjectNode& node, std::string& f, const Project& project,
                  const ProjectConfig* config, const FlagSetOfNode& cSets, const FlagSetOfNode& vxSets) {
  if (node.type != NodeTypes::file) {
    // Branches without Vx files are left at once instead of being walked to the bottom.
    if (!HasVxBelow(node, config)) return;
    ForEachVisitedChild(node, config, [&](const ProjectNode& child) {
      PrintVxRules(kind, child, f, project, config, cSets, vxSets);
    });
    return;
  }
  if (!EqualsNoCase(ExtOf(node), kVxSourceExtension) || !NameExpressible(node)) return;
  int opened = 0;
  OutputPlatformsCondition(f, &opened, node.GetBuildPlatforms(config));
  const std::string module = MakeModuleName(node);
  const std::string modulePath = MakeModulePath(node);
  const std::string ext = Escaped(ExtOf(node));
  // Name and extension are escaped separately and joined again. The text serves both as
  // prerequisite and as argument of quote_path, which expects make-escaped text.
  const std::string source = modulePath + module + "." + ext;
  if (kind == VxRule::symbols) {
    f += "$(OBJ)" + module + ".sym: " + source + "\n";
    f += "\t$(VXP) $(CFLAGS) $(CVXFLAGS)";
  } else {
    // $(SYMBOLS) stands behind the '|' as an order-only prerequisite: the symbol files must exist
    // before a module is compiled to C, but a newer one does not by itself rebuild this .c file.
    // The module's own .sym is a normal prerequisite and does.
    f += "$(OBJ)" + module + ".c: " + source + " $(OBJ)" + module + ".sym | $(SYMBOLS)\n";
    f += "\t$(VXC) $(CFLAGS) $(CVXFLAGS)";
  }
  OutputFlagsVariableReference(vxSets, &node, "VXFLAGS", f);
  OutputFlagsVariableReference(cSets, &node, "PRJ_CFLAGS", f);
  if (kind == VxRule::c) f += " $(FVISIBILITY)";
  f += " -c $(call quote_path," + source + ") -o $(call quote_path,$@)";
  if (kind == VxRule::c) f += " -symbols $(call quote_path,$(OBJ))";
  f += "\n";
  CloseCondition(f, opened);
  f += "\n";
}

}  // namespace

void PrintMakefileSymbolRules(const ProjectNode& node, std::string& f, const Project& project,
                              const ProjectConfig* config, const FlagSetOfNode& cFlagSetOfNode,
                              const FlagSetOfNode& vxFlagSetOfNode) {
  PrintVxRules(VxRule::symbols, node, f, project, config, cFlagSetOfNode, vxFlagSetOfNode);
}

// These rules take the .sym files as prerequisites, so the makefile also needs the output of
// PrintMakefileSymbolRules.
void PrintMakefileCRules(const ProjectNode& node, std::string& f, const Project& project,
                         const ProjectConfig* config, const FlagSetOfNode& cFlagSetOfNode,
                         const FlagSetOfNode& vxFlagSetOfNode) {
  PrintVxRules(VxRule::c, node, f, project, config, cFlagSetOfNode, vxFlagSetOfNode);
}

void PrintMakefileObjectRules(const ProjectNode& node, std::string& f, const Project& project,
                              const NameCollisionMap& nameCollisions, const ProjectConfig* config,
                              const FlagSetOfNode& cFlagSetOfNode, const FlagSetOfNode& vxFlagSetOfNode) {
  if (node.type != NodeTypes::file) {
    ForEachVisitedChild(node, config, [&](const ProjectNode& child) {
      PrintMakefileObjectRules(child, f, project, nameCollisions, config, cFlagSetOfNode,
                               vxFlagSetOfNode);
    });
    return;
  }
  std::string_view ext = ExtOf(node);
  if (!IsObjectRuleSource(ext) || !NameExpressible(node)) return;
  const bool isVx = EqualsNoCase(ext, kVxSourceExtension);
  const bool isRc = EqualsNoCase(ext, "rc");
  const std::string module = MakeModuleName(node);
  const std::string modulePath = MakeModulePath(node);
  const std::string escExt = Escaped(ext);
  const std::string source = modulePath + module + "." + escExt;
  int opened = 0;
  // An rc file is tied to Windows directly, and its own platform list is not consulted here.
  // `opened` is set by hand so that the "ifdef" gets its "endif".
  if (isRc) {
    f += "ifdef WINDOWS_TARGET\n\n";
    opened = 1;
  } else {
    OutputPlatformsCondition(f, &opened, node.GetBuildPlatforms(config));
  }
  if (isVx) {
    // The object depends on the generated .c file and not on the .vx source, so make reaches the
    // source through the rules of PrintMakefileCRules.
    f += "$(OBJ)" + module + "$(O): $(OBJ)" + module + ".c\n";
  } else {
    f += "$(OBJ)" + Escaped(ObjectStem(nameCollisions, node.name)) + "$(O): " + source + "\n";
  }
  if (isRc) {
    f += "\t$(WINDRES) $(WINDRES_FLAGS) $(call quote_path,$<) $(call quote_path,$@)\n";
  } else {
    // C++ sources get the C flags too (architecture, include folders, options).
    f += IsCxxSource(ext) ? "\t$(CXX) $(CFLAGS) $(CXXFLAGS)" : "\t$(CC) $(CFLAGS)";
    OutputFlagsVariableReference(cFlagSetOfNode, &node, "PRJ_CFLAGS", f);
    // Only sources written by hand get a header list. It lies beside the object, for instance
    // "a.o.d" for "a.o", and -MP adds an empty rule for each header so that deleting one does not
    // stop make.
    if (isVx)
      f += " $(FVISIBILITY) -c $(call quote_path,$(OBJ)" + module + ".c) -o $(call quote_path,$@)";
    else
      // The compiler names the headers it read beside the object; the
      // makefile reads those lists, so a changed header rebuilds its
      // objects. Their joined copy is stale from now until the next link.
      f += " -MMD -MP -MF $(call quote_path,$@.d) -c $(call quote_path," + source +
           ") -o $(call quote_path,$@) && : >$(call quote_path,$(OBJ)headers.mk)";
    f += "\n";
  }
  CloseCondition(f, opened);
  f += "\n";
}

// ---- single-file targets ----------------------------------------------------------

namespace {

// A goal on make's command line: an argument with '=' would assign a
// variable and one starting with '-' would be an option.
void AddGoal(std::vector<std::string>& targets, std::string goal, LogSink* log) {
  // Escaping would not help here, because the goal is an argument on the command line and not
  // makefile text. The goal is dropped with an error in the log, and the other goals still go
  // ahead.
  if (goal.find('=') != std::string::npos) {
    LogBuildMessage(log, "error: " + goal +
                             " cannot be compiled on its own: make reads a command-line argument with '=' as "
                             "a variable assignment; build the project instead\n");
    return;
  }
  // For example, "-objs/a.o" becomes "./-objs/a.o".
  if (!goal.empty() && goal[0] == '-') goal.insert(0, "./");
  targets.push_back(std::move(goal));
}

}  // namespace

void AppendMakeTargets(const ProjectNode& node, const ProjectConfig* config,
                       const NameCollisionMap& nameCollisions, std::string_view objectsDir,
                       std::string_view objectFileExt, std::vector<std::string>& targets,
                       LogSink* log) {
  // Goals are plain names, not make-escaped text, and an empty extension counts as "o".
  const std::string objExt = objectFileExt.empty() ? std::string("o") : std::string(objectFileExt);
  if (node.type == NodeTypes::file) {
    static const std::pair<std::string_view, std::string_view> headerToSource[] = {
        {"vxh", "vx"}, {"h", "c"}, {"hh", "cc"}, {"hpp", "cpp"}, {"hxx", "cxx"}};
    std::string targetName(FileBaseName(node.name));
    std::string ext(ExtOf(node));
    // A header has no object of its own, so the source of the same name is compiled instead:
    // "a.hpp" looks for "a.cpp" in the whole tree, not just in the header's folder. If none is
    // found, that is logged and no goal is added.
    for (const auto& [header, source] : headerToSource) {
      if (!EqualsNoCase(ext, header)) continue;
      const std::string headerPath = node.GetFullFilePath(true, true);
      LogBuildMessage(log, GetTranslatedString("No compilation required for header file ") +
                               headerPath + "\n");
      const std::string sourceName = targetName + "." + std::string(source);
      const ProjectNode* top = node.root();
      const ProjectNode* found =
          top ? const_cast<ProjectNode*>(top)->FindByFileName(sourceName, false) : nullptr;
      if (!found) {
        LogBuildMessage(log, GetTranslatedString("Unable to locate source file ") + sourceName +
                                 GetTranslatedString(" to compile instead of ") + headerPath + "\n");
        return;
      }
      // Name and extension are taken from the node that was found, so the goal is spelled like the
      // source in the tree and the collision test below sees its real extension.
      ext = std::string(ExtOf(*found));
      targetName = std::string(FileBaseName(found->name));
      LogBuildMessage(log, GetTranslatedString("Compiling source file ") +
                               found->GetFullFilePath(true, true) + GetTranslatedString(" instead") +
                               "\n");
      break;
    }
    std::string target(objectsDir);
    target += '/';
    target += targetName;
    auto it = nameCollisions.find(targetName);
    // When two sources would share an object name, the source extension is kept. With the objects
    // folder "objs", "a.cpp" gives "objs/a.cpp.o" if its extension collides and "objs/a.o" if not.
    if (it != nameCollisions.end() && it->second.IsExtensionColliding(ext)) target += "." + ext;
    target += "." + objExt;
    AddGoal(targets, std::move(target), log);
    return;
  }
  // A project with Vx files is asked for through its main module alone, and its children are not
  // visited. For the module "app" and the folder "objs", the goals are "objs/app.main.vx",
  // "objs/app.main.c" and "objs/app.main.o", in that order.
  if (node.type == NodeTypes::project && node.ContainsFilesWithExtension(kVxSourceExtension, config)) {
    const Project* project = node.project();
    std::string module(project ? project->moduleName : std::string());
    std::string base = std::string(objectsDir) + "/" + std::string(FileBaseName(module)) + ".main";
    for (const std::string& ext : {std::string("vx"), std::string("c"), objExt}) AddGoal(targets, base + "." + ext, log);
    return;
  }
  // Each visited file adds its own goal, so a folder holding both "a.h" and "a.c" can list the
  // same object twice.
  ForEachVisitedChild(node, config, [&](const ProjectNode& child) {
    AppendMakeTargets(child, config, nameCollisions, objectsDir, objectFileExt, targets, log);
  });
}

// Each target brings its own leading space, so the text can be put straight behind a command; an
// empty list gives an empty string.
std::string QuotedTargetsText(const std::vector<std::string>& targets) {
  std::string text;
  for (const auto& t : targets) {
    text += " \"";
    text += t;
    text += '"';
  }
  return text;
}

// ---- deleting intermediates ------------------------------------------------------

namespace {

// The files of the project tree, so that an objects folder that is the
// sources' own folder never costs a source file.
void CollectProjectFiles(const ProjectNode& node, std::set<std::string>& out) {
  // Excluded files and resources are collected too, since they are just as much the user's files.
  // Paths are normalized because DeleteIfIntermediate compares them as text.
  for (const auto& child : node.files) {
    if (child->type == NodeTypes::file)
      out.insert(std::filesystem::path(child->GetFullFilePath(true, true)).lexically_normal().string());
    else
      CollectProjectFiles(*child, out);
  }
}

// `path` must be normalized like the entries of the set, or a project file would not be
// recognized. A symbolic link is not followed: the link itself is removed and its target stays.
// Folders and missing files are left alone, and a failed removal is not reported.
void DeleteIfIntermediate(const std::set<std::string>& projectFiles, const std::string& path) {
  std::error_code ec;
  auto st = std::filesystem::symlink_status(path, ec);
  if (ec || !(std::filesystem::is_regular_file(st) || std::filesystem::is_symlink(st))) return;
  if (projectFiles.count(path)) return;
  std::filesystem::remove(path, ec);
}

void DeleteFiles(const ProjectNode& node, const Project& project, const std::set<std::string>& projectFiles,
                 const std::string& objDir, const std::string& objExt, const ProjectConfig* config,
                 const NameCollisionMap& nameCollisions, bool objectOnly) {
  if (node.type != NodeTypes::file) {
    ForEachVisitedChild(node, config, [&](const ProjectNode& child) {
      DeleteFiles(child, project, projectFiles, objDir, objExt, config, nameCollisions, objectOnly);
    });
    return;
  }
  // Without a name, the path built below would stand for the objects folder itself.
  if (node.name.empty()) return;
  // The node's folder plays no part, since built files of all folders lie together in the objects
  // folder. With the project in "/p" and objects in "objs", "src/a.cpp" gives the base
  // "/p/objs/a.cpp".
  const std::string base = std::filesystem::path(vardo::sys::PathCatSlash(
                                 vardo::sys::PathCatSlash(project.projectDir(), objDir), node.name))
                                 .lexically_normal()
                                 .string();
  std::string_view ext = ExtOf(node);
  // The generated files of a Vx source go as well, unless the caller wants only the object
  // removed, for example to compile again from the existing .c file.
  if (!objectOnly && EqualsNoCase(ext, kVxSourceExtension)) {
    for (const char* e : {"c", "sym", "imp", "bowl"})
      DeleteIfIntermediate(projectFiles, vardo::sys::ChangeExtension(base, e));
  }
  // This is the same choice that names the object in the rules: the base "/p/objs/a.cpp" leads to
  // "/p/objs/a.cpp.o" when the extension is kept, else to "/p/objs/a.o".
  if (ObjectKeepsExtension(nameCollisions, node.name))
    DeleteIfIntermediate(projectFiles, base + "." + objExt);
  else
    DeleteIfIntermediate(projectFiles, vardo::sys::ChangeExtension(base, objExt));
}

}  // namespace

void DeleteIntermediateFiles(const ProjectNode& node, const CompilerConfig* compiler,
                             const ProjectConfig* config, int bitDepth,
                             const NameCollisionMap& nameCollisions, bool objectOnly) {
  const Project* project = node.project();
  if (!project) return;
  const std::string objExt = compiler ? compiler->objectFileExt() : std::string("o");
  // Without an objects folder expression there is no known place to delete from, so nothing is
  // touched.
  auto expr = project->GetObjDirExpression(compiler, config, bitDepth);
  if (!expr) return;
  std::set<std::string> projectFiles;
  // The set is built from the top of the project even when `node` is a single file, because a file
  // to be deleted may have the path of a source anywhere in the tree.
  CollectProjectFiles(project->topNode(), projectFiles);
  DeleteFiles(node, *project, projectFiles, expr->dir(), objExt.empty() ? std::string("o") : objExt, config,
              nameCollisions, objectOnly);
}

}  // namespace vide
