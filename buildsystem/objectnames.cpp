/*
 * Derives the names of the files generated from each source and detects sources whose objects
 * would get the same name. A NameCollisionMap links the steps: CollectNameCollisionInfo or
 * CountNameCollision fills it and the naming functions read it, so counting must be complete
 * before the first object is named. ObjectStem decides the name both for
 * ComposeIntermediateFileName and for ReportObjectNameClashes, which keeps the check in step with
 * the names in use. The tree functions pass nodes to these string functions or search the tree for
 * a generated name.
 */
#include "buildsystem/objectnames.h"

#include <algorithm>

#include "buildsystem/logsink.h"
#include "buildsystem/maketext.h"
#include "project/node.h"
#include "project/project.h"

namespace vide {

namespace {

// An empty list means built nowhere, 0 means all platforms. The empty test must come first: {}
// against {0} is false, as a source that is not built cannot clash.
bool SharePlatform(const std::vector<int>& a, const std::vector<int>& b) {
  if (a.empty() || b.empty()) return false;
  bool aAll = std::find(a.begin(), a.end(), 0) != a.end();
  bool bAll = std::find(b.begin(), b.end(), 0) != b.end();
  if (aAll || bAll) return true;
  for (int p : a)
    if (std::find(b.begin(), b.end(), p) != b.end()) return true;
  return false;
}

}  // namespace

// Only the part after the last '/' is searched, so the dot in "v1.2/readme" starts no extension. A
// leading dot does not either: ".profile" gives an empty result, as does "a.". The view points
// into the argument's text.
std::string_view FileExtension(std::string_view fileName) {
  size_t slash = fileName.find_last_of('/');
  std::string_view last = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
  size_t dot = last.find_last_of('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return last.substr(dot + 1);
}

std::string_view FileBaseName(std::string_view fileName) {
  size_t slash = fileName.find_last_of('/');
  if (slash != std::string_view::npos) fileName = fileName.substr(slash + 1);
  std::string_view ext = FileExtension(fileName);
  // Also taken for "a.", which therefore keeps its dot.
  if (ext.empty()) return fileName;
  return fileName.substr(0, fileName.size() - ext.size() - 1);
}

bool NameCollisionInfo::IsExtensionColliding(std::string_view e) const {
  if (count < 2) return false;
  if (EqualsNoCase(e, "c")) return vx;
  if (EqualsNoCase(e, "rc")) return vx || c;
  if (EqualsNoCase(e, "s")) return vx || c || rc;
  if (EqualsNoCase(e, "cpp")) return vx || c || rc || s;
  if (EqualsNoCase(e, "cc")) return vx || c || rc || s || cpp;
  if (EqualsNoCase(e, "cxx")) return vx || c || rc || s || cpp || cc;
  if (EqualsNoCase(e, "m")) return vx || c || rc || s || cpp || cc || m;
  if (EqualsNoCase(e, "mm")) return true;
  return false;
}

// A new extension also needs a flag with its branch in CountNameCollision, a rank in
// IsExtensionColliding and an entry in IsObjectRuleSource.
bool IsCollisionCountedExtension(std::string_view e) {
  for (std::string_view k : {"vx", "s", "c", "rc", "cpp", "cc", "cxx", "m", "mm"})
    if (EqualsNoCase(e, k)) return true;
  return false;
}

bool CountNameCollision(NameCollisionMap& map, std::string_view fileName) {
  std::string_view e = FileExtension(fileName);
  if (!IsCollisionCountedExtension(e)) return false;
  std::string_view base = FileBaseName(fileName);
  auto it = map.find(base);
  if (it == map.end()) it = map.emplace(std::string(base), NameCollisionInfo{}).first;
  NameCollisionInfo& info = it->second;
  // A wrap to 0 would look like "no collision" to IsExtensionColliding, which wants at least 2.
  if (info.count < 255) ++info.count;
  if (EqualsNoCase(e, "vx")) info.vx = true;
  else if (EqualsNoCase(e, "s")) info.s = true;
  else if (EqualsNoCase(e, "c")) info.c = true;
  else if (EqualsNoCase(e, "rc")) info.rc = true;
  else if (EqualsNoCase(e, "cpp")) info.cpp = true;
  else if (EqualsNoCase(e, "cc")) info.cc = true;
  else if (EqualsNoCase(e, "cxx")) info.cxx = true;
  else if (EqualsNoCase(e, "m")) info.m = true;
  else if (EqualsNoCase(e, "mm")) info.mm = true;
  return true;
}

// A base name that was never counted has no entry and gives false, hence the plain object name.
bool ObjectKeepsExtension(const NameCollisionMap& map, std::string_view fileName) {
  auto it = map.find(FileBaseName(fileName));
  return it != map.end() && it->second.IsExtensionColliding(FileExtension(fileName));
}

std::string ObjectStem(const NameCollisionMap& map, std::string_view fileName) {
  if (ObjectKeepsExtension(map, fileName)) {
    size_t slash = fileName.find_last_of('/');
    return std::string(slash == std::string_view::npos ? fileName : fileName.substr(slash + 1));
  }
  return std::string(FileBaseName(fileName));
}

std::string ComposeIntermediateFileName(std::string_view fileName, const NameCollisionMap& map,
                                        IntermediateFileType type, std::string_view objectExt) {
  std::string_view objExt = objectExt.empty() ? std::string_view("o") : objectExt;
  auto object = [&] { return ObjectStem(map, fileName) + "." + std::string(objExt); };
  bool isVx = EqualsNoCase(FileExtension(fileName), kVxSourceExtension);
  // The name given back here still has its folder, while the generated names have none.
  if (!isVx) return type == IntermediateFileType::o ? object() : std::string(fileName);
  std::string base(FileBaseName(fileName));
  switch (type) {
    case IntermediateFileType::c: return base + ".c";
    case IntermediateFileType::sym: return base + ".sym";
    case IntermediateFileType::imp: return base + ".imp";
    case IntermediateFileType::bowl: return base + ".bowl";
    case IntermediateFileType::o: return object();
    case IntermediateFileType::none:
    case IntermediateFileType::vx: break;
  }
  return std::string(fileName);
}

// "src/app.vx" gives "app.main.c" for type c; "my.app" gives "my.main.c", since its last part
// counts as an extension.
std::string MainModuleFileName(std::string_view moduleName, IntermediateFileType type,
                               std::string_view objectExt) {
  std::string base = std::string(FileBaseName(moduleName)) + ".main";
  switch (type) {
    case IntermediateFileType::c: return base + ".c";
    case IntermediateFileType::sym: return base + ".sym";
    case IntermediateFileType::imp: return base + ".imp";
    case IntermediateFileType::bowl: return base + ".bowl";
    case IntermediateFileType::o:
      return base + "." + std::string(objectExt.empty() ? std::string_view("o") : objectExt);
    case IntermediateFileType::none:
    case IntermediateFileType::vx: break;
  }
  return base + ".vx";
}

// Takes an extension twice: "x.main.c" has c, its base "x.main" has main. "main.c" gives false
// because its base has no dot.
bool DotMainFromFileName(std::string_view fileName) {
  if (fileName.empty()) return false;
  std::string_view e = FileExtension(fileName);
  if (!EqualsNoCase(e, "c") && !EqualsNoCase(e, "vx")) return false;
  return EqualsNoCase(FileExtension(FileBaseName(fileName)), "main");
}

// The map must come from the same sources and configuration, or the stems compared here differ
// from the real object names.
bool ReportObjectNameClashes(const std::vector<ObjectSource>& sources,
                             const NameCollisionMap& map, std::string_view mainModule,
                             LogSink* log) {
  struct Produced {
    std::string stem;
    const ObjectSource* source;  // null for the generated main module
    std::vector<int> platforms;
  };
  std::vector<Produced> produced;
  produced.reserve(sources.size() + 1);
  // With {0} the main module overlaps every source that is built somewhere. For module "app", a
  // lone app.main.c has the stem "app.main" too and is reported.
  if (!mainModule.empty()) produced.push_back({std::string(FileBaseName(mainModule)) + ".main",
                                               nullptr, {0}});
  for (const ObjectSource& s : sources) {
    std::vector<int> platforms = s.platforms;
    if (EqualsNoCase(FileExtension(s.fileName), "rc")) {
      // Resource scripts are only compiled for Windows targets.
      bool onWindows = SharePlatform(platforms, {1});
      // The empty list never matches in SharePlatform, so two a.rc files built on {0} and {2} do
      // not clash.
      platforms = onWindows ? std::vector<int>{1} : std::vector<int>{};
    }
    produced.push_back({ObjectStem(map, s.fileName), &s, std::move(platforms)});
  }
  // Sorting by name keeps the check near-linear for large projects.
  std::vector<size_t> order(produced.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Equal stems become neighbours and stay in input order, the main module first, so messages come
  // in a repeatable order.
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return produced[a].stem < produced[b].stem; });
  bool ok = true;
  for (size_t i = 0; i < order.size(); ++i) {
    const Produced& a = produced[order[i]];
    // Compares each pair within a run of equal stems: three sources on a common platform give
    // three messages.
    for (size_t j = i + 1; j < order.size() && produced[order[j]].stem == a.stem; ++j) {
      const Produced& b = produced[order[j]];
      if (!SharePlatform(a.platforms, b.platforms)) continue;
      ok = false;
      auto shown = [&](const Produced& p) {
        return p.source ? p.source->displayPath
                        : std::string("the generated main module of ") + std::string(mainModule);
      };
      LogBuildMessage(log, "error: " + shown(a) + " and " + shown(b) +
                               " would both be compiled to the object file " + a.stem +
                               "; rename one of them\n");
    }
  }
  return ok;
}

// ---- over the project tree ---------------------------------------------------

void CollectNameCollisionInfo(const ProjectNode& node, NameCollisionMap& map,
                              const ProjectConfig* config) {
  // Exclusion is tested by the parent's loop, so a file passed in directly is always counted.
  // Counts add up: walking twice over a lone a.mm gives 2 and turns its object into a.mm.o, so
  // start with an empty map.
  if (node.type == NodeTypes::file) {
    CountNameCollision(map, node.name);
    return;
  }
  for (const auto& child : node.files) {
    if (child->type == NodeTypes::resources) continue;
    // Must match the filter in CollectSources: counting an excluded a.vx would rename the object
    // of a.c to a.c.o.
    if (child->type == NodeTypes::file && child->IsExcludedOnAllPlatforms(config)) continue;
    CollectNameCollisionInfo(*child, map, config);
  }
}

std::string ComposeIntermediateFileName(const ProjectNode& node, const NameCollisionMap& map,
                                        IntermediateFileType type, bool dotMain,
                                        std::string_view objectExt) {
  if (dotMain) {
    const Project* project = node.project();
    return MainModuleFileName(project ? std::string_view(project->moduleName) : std::string_view(),
                              type, objectExt);
  }
  return ComposeIntermediateFileName(node.name, map, type, objectExt);
}

namespace {

bool IsObjectRuleSource(std::string_view ext) {
  for (std::string_view k : {"s", "c", "cpp", "cc", "cxx", "m", "mm", "rc", "vx"})
    if (EqualsNoCase(ext, k)) return true;
  return false;
}

// Tests only the children, never `node` itself, and lists sources depth first.
void CollectSources(const ProjectNode& node, const ProjectConfig* config,
                    std::vector<ObjectSource>& out) {
  for (const auto& child : node.files) {
    if (child->type == NodeTypes::resources) continue;
    if (child->type == NodeTypes::file) {
      if (child->IsExcludedOnAllPlatforms(config)) continue;
      if (!IsObjectRuleSource(FileExtension(child->name))) continue;
      out.push_back({child->name, child->GetFullFilePath(false, false),
                     child->GetBuildPlatforms(config)});
    } else {
      CollectSources(*child, config, out);
    }
  }
}

// Composes each file's name until one equals `name`. Unlike CollectSources it does not skip
// excluded files.
const ProjectNode* FindObject(const ProjectNode& node, std::string_view name,
                              IntermediateFileType type, const NameCollisionMap& map,
                              std::string_view objectExt, bool ignoreCase) {
  for (const auto& child : node.files) {
    if (child->type == NodeTypes::resources) continue;
    if (child->type == NodeTypes::file) {
      if (child->name.empty()) continue;
      std::string n = ComposeIntermediateFileName(child->name, map, type, objectExt);
      if (ignoreCase ? EqualsNoCase(n, name) : n == name) return child.get();
    } else if (const ProjectNode* found = FindObject(*child, name, type, map, objectExt, ignoreCase)) {
      return found;
    }
  }
  return nullptr;
}

}  // namespace

std::vector<ObjectSource> CollectObjectSources(const ProjectNode& node, const ProjectConfig* config) {
  std::vector<ObjectSource> out;
  CollectSources(node, config, out);
  return out;
}

const ProjectNode* FindByObjectFileName(const ProjectNode& node, std::string_view name,
                                        IntermediateFileType type, bool dotMain,
                                        const NameCollisionMap& map, std::string_view objectExt) {
  if (dotMain) {
    if (node.type != NodeTypes::project) return nullptr;
    std::string n = ComposeIntermediateFileName(node, map, type, true, objectExt);
    return n == name || EqualsNoCase(n, name) ? &node : nullptr;
  }
  // The exact pass covers the whole tree first, so a later "a.o" wins over an earlier "A.o".
  if (const ProjectNode* exact = FindObject(node, name, type, map, objectExt, false)) return exact;
  return FindObject(node, name, type, map, objectExt, true);
}

}  // namespace vide
