/*
 * Implements the tree of folders, files and resources inside a project, together with the build
 * settings hung on each node. A parent owns its children through `files`, while `parent` is a
 * plain back pointer that every insertion or removal has to keep in step. The top node stores no
 * settings itself: its accessors forward to the owning Project, so code walking the tree can treat
 * all levels alike. After loading, FixupLoadedTree must run before types, indents and inherited
 * paths can be relied on. Exclusion queries first gather a map from the root down to the node,
 * then decide from that map alone.
 */
#include "project/node.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <unordered_map>

#include "project/project.h"
#include "project/projecthost.h"
#include "runtime/sys/file.h"
#include "runtime/sys/path.h"
#include "runtime/sys/pathtext.h"
#include "settings/compilerconfig.h"
#include "runtime/sys/text.h"

namespace com = vardo::com;
namespace sys = vardo::sys;

namespace vide {

namespace {

// Incremented before use, so the first node gets 1 and 0 stays free to mean "not a snapshot" in
// IndexSnapshot. Being atomic, it hands out distinct ids even when nodes are created on several
// threads.
std::atomic<std::uint64_t> lastNodeId{0};

// Three-way order for sorting; when one text is a prefix of the other the shorter comes first, so
// "ab" sorts before "ABC".
int CompareNoCase(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    // The cast matters: tolower is undefined for negative values, which a plain char holding a
    // non-ASCII byte can have.
    const int ca = std::tolower(static_cast<unsigned char>(a[i]));
    const int cb = std::tolower(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// Exact comparison, or ignoring case: the two passes of every look-up.
bool NameMatches(std::string_view a, std::string_view b, bool exact) {
  return exact ? a == b : vardo::sys::EqualsNoCase(a, b);
}

// The joining of the project file's entry texts: plain, no "../" folding.
std::string JoinSlash(std::string_view a, std::string_view b) {
  if (a.empty()) return std::string(b);
  std::string r(a);
  if (r.back() != '/') r += '/';
  r += b;
  return r;
}

// An open folder differs from a closed one in `type` only, so code that asks about folders in
// general should test through here.
bool IsFolderType(NodeTypes t) { return t == NodeTypes::folder || t == NodeTypes::folderOpen; }

// Folder path that a node's parent implies for it.
std::string_view ParentFolderPath(const ProjectNode& node) {
  if (!node.parent || node.parent->type == NodeTypes::project) return {};
  return node.parent->path();
}

// "dir/name" split at the last '/'. A directory part of "." means the empty path.
void SplitEntryText(const std::string& text, std::string& name, std::optional<std::string>& dir) {
  // "src/ui/a.c" gives the name "a.c" and the directory "src/ui"; "a.c" gives no directory, and
  // "./a.c" an empty one. The callers depend on the last two differing: no directory leaves the
  // stored path alone, an empty one sets it to the project's root.
  const std::size_t slash = text.rfind('/');
  if (slash == std::string::npos) {
    name = text;
    dir.reset();
    return;
  }
  name = text.substr(slash + 1);
  // "/b.c" lies in the root folder, and "a//b.c" in "a": the folder keeps
  // its leading slash and loses the repeated ones, so the name reads back as written.
  dir = text.substr(0, std::max<std::size_t>(slash, 1));
  while (dir->size() > 1 && dir->back() == '/') dir->pop_back();
  // "." is how folder() and fileName() write an empty path, so turning it back here makes the
  // round trip exact.
  if (*dir == ".") dir->clear();
}

// Sort rank of a node type: folders first, open or closed alike, then files, resources and the
// project.
int TypeRank(NodeTypes t) {
  switch (t) {
    case NodeTypes::folder:
    case NodeTypes::folderOpen: return 0;
    case NodeTypes::file: return 1;
    case NodeTypes::resources: return 2;
    case NodeTypes::project: return 3;
  }
  return 4;
}

// Depth first over the children of `start`; the resources node and what it
// holds are skipped unless asked for.
template <class Pred>
ProjectNode* SearchBelow(const ProjectNode& start, bool includeResources, const Pred& pred) {
  for (const auto& child : start.files) {
    if (!includeResources && child->type == NodeTypes::resources) continue;
    // The child is tested before its own children, so a match higher up a branch wins over one
    // beneath it. A child that fails the test is still descended into.
    if (pred(*child)) return child.get();
    if (ProjectNode* found = SearchBelow(*child, includeResources, pred)) return found;
  }
  return nullptr;
}

// Exact pass over the whole tree, then the pass ignoring case.
template <class Pred>
ProjectNode* SearchExactFirst(const ProjectNode& start, bool includeResources, const Pred& pred) {
  // Finishing the exact pass first means that a search for "a.c" returns the node "a.c" even when
  // "A.c" stands earlier in the tree.
  if (ProjectNode* n = SearchBelow(start, includeResources, [&](const ProjectNode& c) { return pred(c, true); }))
    return n;
  return SearchBelow(start, includeResources, [&](const ProjectNode& c) { return pred(c, false); });
}

bool PlatformIsSet(const ExclusionMap& map, int key) {
  auto it = map.find(key);
  return it != map.end() && it->second != SetBool::unset;
}

// Name of the make variable that GetExclusionCondition tests for a platform; other platforms give
// an empty text.
const char* PlatformTargetVariable(int platform) {
  switch (static_cast<com::Platform>(platform)) {
    case com::Platform::win32: return "WINDOWS_TARGET";
    case com::Platform::linux_: return "LINUX_TARGET";
    case com::Platform::macos: return "OSX_TARGET";
    default: return "";
  }
}

// GetBuildPlatforms and FindSameNameConflict step through every integer from the first to the last
// of these, so the range has to stay contiguous when platforms are added.
constexpr int firstPlatform = static_cast<int>(com::Platform::win32);
constexpr int lastPlatform = static_cast<int>(com::Platform::macos);

// An unset list adds nothing. Include directories pass through CopySystemPath on the way,
// definitions are copied as they stand.
void AppendCopies(StringArray& to, const OptStrings& from, bool systemPaths) {
  if (!from) return;
  for (const std::string& s : *from) to.push_back(systemPaths ? sys::CopySystemPath(s) : s);
}

// Keys each snapshot node by the id of the node it was taken from. The pointers refer into the
// snapshot, which must outlive the index.
void IndexSnapshot(const ProjectNode& snapshot, std::unordered_map<std::uint64_t, const ProjectNode*>& index) {
  if (snapshot.snapshotOf()) index.emplace(snapshot.snapshotOf(), &snapshot);
  for (const auto& child : snapshot.files) IndexSnapshot(*child, index);
}

}  // namespace

// A missing key reads as unset, so callers need not tell "no entry" from "no decision"; unlike
// operator[], the look-up adds nothing to the map.
SetBool ExclusionValue(const ExclusionMap& map, int key) {
  auto it = map.find(key);
  return it == map.end() ? SetBool::unset : it->second;
}

// Deep copy: the options and platform records are duplicated, so later edits on either side stay
// apart. Parts that are absent in the source are left absent in the copy.
std::unique_ptr<ProjectConfig> CopyProjectConfig(const ProjectConfig& config) {
  auto copy = std::make_unique<ProjectConfig>();
  copy->name = config.name;
  if (config.options()) copy->setOptions(config.options()->Copy());
  if (config.platforms()) copy->platforms() = CopyPlatformList(*config.platforms());
  return copy;
}

// Null entries are left out, so the copy can be shorter than the source and positions in the two
// lists need not correspond.
ConfigList CopyConfigList(const ConfigList& list) {
  ConfigList copy;
  copy.reserve(list.size());
  for (const auto& c : list)
    if (c) copy.push_back(CopyProjectConfig(*c));
  return copy;
}

PlatformList CopyPlatformList(const PlatformList& list) {
  PlatformList copy;
  copy.reserve(list.size());
  for (const auto& p : list)
    if (p) copy.push_back(p->Copy());
  return copy;
}

// Decides whether a configuration is worth keeping on a node: setConfigurations drops those that
// fail this test, and the writer skips a list in which none passes it.
bool ConfigHasSettings(const ProjectConfig& config) {
  return OptionsSet(config.options()) || AnyPlatformOptionsSet(config.platforms());
}

// ------------------------------------------------------------ ProjectNode

ProjectNode::ProjectNode() : id_(++lastNodeId) {}
ProjectNode::~ProjectNode() = default;

// Returns a reference to one lasting string, so it can be handed on where a reference is expected
// without dangling.
const std::string& ProjectNode::EmptyText() {
  static const std::string empty;
  return empty;
}

// Gives the shortest text that setFolder and FixupLoadedTree turn back into the same path. Below a
// folder with path "src", a folder "ui" with path "src/ui" is written "ui"; with path "lib" it is
// written "lib/ui", and with an empty path "./ui".
std::string ProjectNode::folder() const {
  const std::string_view parentPath = ParentFolderPath(*this);
  if (path() == JoinSlash(parentPath, name)) return name;
  return JoinSlash(path().empty() ? std::string_view(".") : std::string_view(path()), name);
}

void ProjectNode::setFolder(std::string_view text) {
  const std::string copy(text);  // `text` may be this node's own name
  kind = ProjectNodeType::folder;
  std::optional<std::string> dir;
  SplitEntryText(copy, name, dir);
  // Without a directory part the path keeps its earlier state. On a freshly loaded node that is
  // unset, which lets FixupLoadedTree derive it from the parent.
  if (dir) path_ = std::move(dir);
}

// A file's path is the directory that holds it, without its name, so it is compared with the
// parent's path directly. In folder "src", "a.c" with path "src" is written "a.c"; with an empty
// path it becomes "./a.c", since a bare name would read back as "src".
std::string ProjectNode::fileName() const {
  const std::string_view parentPath = ParentFolderPath(*this);
  if (path() == parentPath) return name;
  return JoinSlash(path().empty() ? std::string_view(".") : std::string_view(path()), name);
}

void ProjectNode::setFileName(std::string_view text) {
  // The view may point into this node's own name or path, both of which are assigned below.
  const std::string copy(text);
  kind = ProjectNodeType::file;
  std::string n;
  std::optional<std::string> dir;
  SplitEntryText(copy, n, dir);
  name = sys::CopyValidateMakefilePath(std::string_view(n));
  if (dir) path_ = sys::CopyValidateMakefilePath(std::string_view(*dir));
}

// The result has no parent, and without a directory in `text` its path is unset.
std::unique_ptr<ProjectNode> ProjectNode::FromString(std::string_view text) {
  auto node = std::make_unique<ProjectNode>();
  node->setFileName(text);
  return node;
}

// On the top node this reaches the project's own options, so a change made through the pointer
// changes the project. The result may be null on other nodes.
const ProjectOptions* ProjectNode::options() const { return IsTopNode() ? owner->options() : options_.get(); }
ProjectOptions* ProjectNode::options() { return IsTopNode() ? owner->options() : options_.get(); }

void ProjectNode::setOptions(std::unique_ptr<ProjectOptions> options) {
  if (IsTopNode()) owner->setOptions(std::move(options));
  else options_ = std::move(options);
}

const std::optional<PlatformList>& ProjectNode::platforms() const {
  return IsTopNode() ? owner->platforms() : platforms_;
}
std::optional<PlatformList>& ProjectNode::platforms() { return IsTopNode() ? owner->platforms() : platforms_; }

void ProjectNode::setPlatforms(std::optional<PlatformList> platforms) {
  if (IsTopNode()) owner->setPlatforms(std::move(platforms));
  else StorePlatforms(platforms_, std::move(platforms));
}

// Null means that the node has no list of its own. The top node never returns null, though the
// project's list may be empty.
const ConfigList* ProjectNode::configurations() const {
  if (IsTopNode()) return &owner->configurations;
  return configurations_ ? &*configurations_ : nullptr;
}
ConfigList* ProjectNode::configurations() {
  if (IsTopNode()) return &owner->configurations;
  return configurations_ ? &*configurations_ : nullptr;
}

void ProjectNode::setConfigurations(std::optional<ConfigList> configurations) {
  if (IsTopNode()) {
    // The project holds a plain list rather than an optional one, so "none" is passed on as an
    // empty list.
    owner->setConfigurations(configurations ? std::move(*configurations) : ConfigList());
    return;
  }
  // Below the top node a configuration is just a set of overrides, so entries without settings are
  // removed. A list emptied this way is still stored, and PlainEntryText then counts it as
  // present.
  if (configurations)
    std::erase_if(*configurations, [](const std::unique_ptr<ProjectConfig>& c) { return !c || !ConfigHasSettings(*c); });
  configurations_ = std::move(configurations);
}

ProjectNode* ProjectNode::root() {
  ProjectNode* n = this;
  while (n->parent) n = n->parent;
  return n;
}
const ProjectNode* ProjectNode::root() const {
  const ProjectNode* n = this;
  while (n->parent) n = n->parent;
  return n;
}

// Null for a subtree that is not attached to a project node, for example one just detached.
Project* ProjectNode::project() const {
  for (const ProjectNode* n = this; n; n = n->parent)
    if (n->type == NodeTypes::project) return n->owner;
  return nullptr;
}

bool ProjectNode::isInResources() const {
  for (const ProjectNode* n = this; n; n = n->parent)
    if (n->type == NodeTypes::resources) return true;
  return false;
}

// Looks through nested folders but not into resources, so a tree whose only files are resources
// counts as having none.
bool ProjectNode::containsFile() const {
  for (const auto& child : files) {
    if (child->type == NodeTypes::file) return true;
    if (IsFolderType(child->type) && child->containsFile()) return true;
  }
  return false;
}

// A node counts as within itself, because the walk starts at this node and not at its parent.
bool ProjectNode::IsWithin(const ProjectNode& other) const {
  for (const ProjectNode* n = this; n; n = n->parent)
    if (n == &other) return true;
  return false;
}

// Names are compared only within the same rank, so the folder "z" still comes before the file "a".
// Names differing in case alone compare equal.
int ProjectNode::OnCompare(const ProjectNode& a, const ProjectNode& b) {
  const int ra = TypeRank(a.type), rb = TypeRank(b.type);
  if (ra != rb) return ra < rb ? -1 : 1;
  return CompareNoCase(a.name, b.name);
}

// A file can be written as a bare text only if nothing else would be lost. Even an empty options
// object rules it out, and the "fileName" setter in Class() uses that to keep object entries as
// objects.
std::optional<std::string> ProjectNode::PlainEntryText() const {
  if (kind != ProjectNodeType::file || options_ || platforms_ || configurations_ || name.empty())
    return std::nullopt;
  return fileName();
}

std::optional<std::string> ProjectNode::OnGetString(bool nameOnly) const {
  if (nameOnly) return name;
  if (std::optional<std::string> text = PlainEntryText()) return "\"" + *text + "\"";
  return std::nullopt;
}

// ---------------------------------------------------------------- lookups

ProjectNode* ProjectNode::FindByFullPath(std::string_view fullPath, bool includeResources) const {
  // The name is compared first because building the full path may evaluate a directory expression,
  // which is far more work than rejecting a different name.
  if (files.empty()) return nullptr;
  const std::string fileName = sys::GetLastDirectory(fullPath);
  return SearchExactFirst(*this, includeResources, [&](const ProjectNode& n, bool exact) {
    return n.type == NodeTypes::file && NameMatches(n.name, fileName, exact) &&
           NameMatches(n.GetFullFilePath(true, true), fullPath, exact);
  });
}

ProjectNode* ProjectNode::FindByFileName(std::string_view fileName, bool includeResources) const {
  return SearchExactFirst(*this, includeResources, [&](const ProjectNode& n, bool exact) {
    return n.type == NodeTypes::file && NameMatches(n.name, fileName, exact);
  });
}

// Compares with the stored path as it is, so a path holding a "$" expression matches only when the
// caller passes that same expression.
ProjectNode* ProjectNode::FindByRelativePath(std::string_view relativePath, bool includeResources) const {
  return SearchExactFirst(*this, includeResources, [&](const ProjectNode& n, bool exact) {
    return n.type == NodeTypes::file && !n.name.empty() &&
           NameMatches(JoinSlash(n.path(), n.name), relativePath, exact);
  });
}

ProjectNode* ProjectNode::FindChildByName(std::string_view childName, bool recursive, bool includeResources,
                                          bool includeFolders) const {
  // With folders left out a folder cannot be the result, but a recursive search still looks inside
  // it.
  auto matches = [&](const ProjectNode& n, bool exact) {
    if (IsFolderType(n.type) && !includeFolders) return false;
    return NameMatches(n.name, childName, exact);
  };
  if (recursive) return SearchExactFirst(*this, includeResources, matches);
  for (bool exact : {true, false})
    for (const auto& child : files) {
      if (!includeResources && child->type == NodeTypes::resources) continue;
      if (matches(*child, exact)) return child.get();
    }
  return nullptr;
}

// Nodes hold their own ProjectConfig objects, so the project's active configuration is matched to
// a node's by name and never by address.
ProjectConfig* ProjectNode::FindConfigByName(const ProjectConfig* config) const {
  if (!config) return nullptr;
  return FindConfigByName(std::string_view(config->name));
}

ProjectConfig* ProjectNode::FindConfigByName(std::string_view configName) const {
  const ConfigList* list = configurations();
  if (!list) return nullptr;
  // Configuration names are compared with case, unlike the second pass of the file look-ups.
  for (const auto& c : *list)
    if (c && c->name == configName) return c.get();
  return nullptr;
}

// With project directory "/p", path "src" and name "a.c" the parts join to "/p/src/a.c". The top
// node gets no prefix, since its own path already is that directory.
std::string ProjectNode::GetFullFilePath(bool withProjectDir, bool evaluatePath) const {
  std::string result;
  // Only a project's top node holds a project directory.
  if (withProjectDir && this != root() && root()->type == NodeTypes::project) result = root()->path();
  std::string folderPath = path();
  if (evaluatePath && folderPath.find('$') != std::string::npos) {
    // Evaluation needs the project; a node outside any project keeps its raw path.
    if (const Project* p = project()) {
      const ProjectHost* host = GetProjectHost();
      folderPath = p->EvaluateDirExpression(folderPath, host ? host->ActiveCompiler() : nullptr, p->config(),
                                            host ? host->BitDepth() : 0);
    }
  }
  result = sys::PathCatSlash(result, folderPath);
  return sys::PathCatSlash(result, name);
}

// Climbs from this node through folders to the project and returns the first directory present on
// disk. It stops at a node of another type, so calling it on a file gives an empty result.
std::string ProjectNode::GetNearestExistingDirectory() const {
  const ProjectNode* top = root();
  for (const ProjectNode* n = this; n && (n->type == NodeTypes::project || n->type == NodeTypes::folder);
       n = n->parent) {
    const std::string dir = n == top ? top->path() : sys::PathCatSlash(top->path(), n->path());
    // FileExists returns flags, hence the bit test: a plain file of that name does not count.
    if (!dir.empty() && (sys::FileExists(dir) & sys::isDirectory)) return dir;
  }
  return {};
}

// -------------------------------------------------------- tree operations

ProjectNode* ProjectNode::AppendChild(std::unique_ptr<ProjectNode> child, const ProjectNode* after) {
  // Takes ownership and returns a pointer that stays valid while the child remains in the tree. If
  // `after` is null or not a child of this node, the new child goes to the end.
  child->parent = this;
  auto pos = files.end();
  if (after) {
    auto it = std::find_if(files.begin(), files.end(), [&](const auto& c) { return c.get() == after; });
    if (it != files.end()) pos = it + 1;
  }
  return files.insert(pos, std::move(child))->get();
}

ProjectNode* ProjectNode::Add(Project& project, std::string_view fullPath, const ProjectNode* after, NodeTypes type,
                              NodeIcons icon, bool projectWideCheck) {
  ProjectNode& top = project.topNode();
  // The file may already be listed anywhere, resources included; adding it again yields null, as
  // the name conflicts below do.
  if (top.FindByFullPath(fullPath, true)) return nullptr;
  const std::string newName = sys::GetLastDirectory(fullPath);
  ExclusionMap exclusion;
  // Gathered from this node, the future parent, so it holds the exclusions the new file will
  // inherit. A same-named file is acceptable if the two never build for the same platform.
  CollectExclusionInfo(exclusion, project.config());
  if (!projectWideCheck || type == NodeTypes::folder) {
    for (const auto& child : files)
      if (vardo::sys::EqualsNoCase(child->name, newName)) return nullptr;
  } else if (top.FindSameNameConflict(newName, false, exclusion, project.config())) {
    return nullptr;
  }

  auto node = std::make_unique<ProjectNode>();
  node->indent = indent + 1;
  node->type = type;
  node->icon = icon;
  node->name = newName;
  if (type == NodeTypes::folder) {
    node->kind = ProjectNodeType::folder;
    // Children of the top node live at the project's root: their path is
    // relative, never the project's absolute directory.
    node->path_ = JoinSlash(this->type == NodeTypes::project ? std::string_view() : std::string_view(path()),
                            newName);
  } else {
    node->kind = type == NodeTypes::resources ? ProjectNodeType::resources : ProjectNodeType::file;
    // Stored relative to the project directory with the file name stripped, matching what
    // fileName() and GetFullFilePath expect of a file's path.
    node->path_ = sys::CopyUnixPath(sys::MakePathRelative(sys::StripLastDirectory(fullPath), project.projectDir()));
  }
  ProjectNode* added = nullptr;
  if (after) {
    added = AppendChild(std::move(node), after);
  } else {
    // Without `after` the node goes to the front, whereas AppendChild would have put it at the
    // end.
    node->parent = this;
    added = files.insert(files.begin(), std::move(node))->get();
  }
  return added;
}

// Hands ownership to the caller, with the subtree intact. Null when the node is a root.
std::unique_ptr<ProjectNode> ProjectNode::DetachFromParent() {
  if (!parent) return nullptr;
  NodeList& siblings = parent->files;
  auto it = std::find_if(siblings.begin(), siblings.end(), [&](const auto& c) { return c.get() == this; });
  if (it == siblings.end()) return nullptr;
  std::unique_ptr<ProjectNode> self = std::move(*it);
  siblings.erase(it);
  // The project keeps a raw pointer to its resources node, so it is cleared before the caller can
  // destroy the node. This has to precede resetting `parent`, through which the project is found.
  if (Project* p = parent->project(); p && p->resourcesNode_ == this) p->resourcesNode_ = nullptr;
  parent = nullptr;
  return self;
}

// Dropping the returned pointer destroys this node and everything below it, so nothing may use the
// node after the call. A root is left alone.
void ProjectNode::DeleteFromParent() { DetachFromParent(); }

// Works from the top down, because each child reads its parent's type and indent. A folder "src"
// at the project's root gets path "src", a nested "ui" gets "src/ui", and a file "a.c" in that one
// gets "src/ui".
void ProjectNode::FixupLoadedTree(const std::string& pathBuffer) {
  if (!parent) {
    type = NodeTypes::project;
    indent = 0;
    icon = NodeIcons::vpjFile;
  } else {
    indent = parent->indent + 1;
    const bool inFolder = parent->type == NodeTypes::folder || parent->type == NodeTypes::resources;
    const std::string& folderPath = inFolder ? pathBuffer : EmptyText();
    switch (kind) {
      case ProjectNodeType::file:
        type = NodeTypes::file;
        // Only an unset path is filled in; one that was set, even to empty, came from the entry's
        // text and has to survive.
        if (!path_) path_ = folderPath;
        break;
      case ProjectNodeType::folder:
        type = NodeTypes::folder;
        if (!path_) path_ = JoinSlash(folderPath, name);
        break;
      case ProjectNodeType::resources: break;
    }
    icon = type == NodeTypes::file ? SelectFileIcon(name) : SelectNodeIcon(type);
  }
  const bool passesPath = type == NodeTypes::folder || type == NodeTypes::resources;
  for (auto& child : files) {
    // The link must be in place before the recursive call, which treats a node without a parent as
    // the project.
    child->parent = this;
    if (type == NodeTypes::project) child->FixupLoadedTree(EmptyText());
    else child->FixupLoadedTree(passesPath ? path() : pathBuffer);
  }
}

// Removes unusable entries together with their subtrees and reports each as written text, kind and
// number of nodes lost below it. A folder ".." with path "src" is reported as "src/..". Resources
// may be nameless, so they are kept.
void ProjectNode::DropUnnamedEntries(std::vector<UnnamedEntry>& dropped) {
  std::erase_if(files, [&](const std::unique_ptr<ProjectNode>& child) {
    // "." and ".." name no file or folder of their own: a folder of that name
    // is its parent's folder (or the one above), a file of it a folder.
    const std::string& n = child->name;
    if (child->kind == ProjectNodeType::resources || !(n.empty() || n == "." || n == "..")) return false;
    std::string text = child->hasPath() ? child->path() : std::string();
    if (!text.empty() && text != "/") text += '/';
    text += n;
    auto count = [](auto& self, const ProjectNode& node) -> std::size_t {
      std::size_t n = node.files.size();
      for (const auto& f : node.files) n += self(self, *f);
      return n;
    };
    dropped.push_back({std::move(text), child->kind == ProjectNodeType::folder, count(count, *child)});
    return true;
  });
  // Runs after the erase, so entries inside a dropped folder are covered by its count instead of
  // being reported one by one.
  for (auto& child : files) child->DropUnnamedEntries(dropped);
}

void ProjectNode::RenameConfig(std::string_view oldName, std::string_view newName) {
  for (auto& child : files)
    if (child->configurations() || !child->files.empty()) child->RenameConfig(oldName, newName);
  const std::string from(oldName), to(newName);  // either may be a configuration's own name
  if (ConfigList* list = configurations())
    for (auto& c : *list)
      if (c && c->name == from) c->name = to;
  // The top node shows the active configuration's name.
  if (IsTopNode()) owner->setConfig(owner->config());
}

void ProjectNode::DeleteConfig(std::string_view configName) {
  const std::string nameCopy(configName);  // may be the name of the configuration freed below
  for (auto& child : files)
    if (child->configurations() || !child->files.empty()) child->DeleteConfig(nameCopy);
  ConfigList* list = configurations();
  if (!list) return;
  auto it = std::find_if(list->begin(), list->end(), [&](const auto& c) { return c && c->name == nameCopy; });
  if (it == list->end()) return;
  if (IsTopNode()) {
    // The project may have it active: hand the removal to the project, which reselects.
    const std::string active = owner->config() ? owner->config()->name : std::string();
    const bool wasActive = owner->config() == it->get();
    list->erase(it);
    // When the active configuration is removed the first remaining one takes over, or none if the
    // list is empty. Otherwise the previous one is selected again by name.
    if (wasActive) owner->setConfig(list->empty() ? nullptr : list->front().get());
    else owner->ReselectConfig(active);
    return;
  }
  list->erase(it);
  // An empty list would still count as a setting of the node, so it is removed and a plain file
  // can again be written as a bare text.
  if (list->empty()) configurations_.reset();
}

// Copies settings and tree shape but no names or paths: a snapshot node is tied to its source by
// id alone. On the top node the accessors fetch the project's settings, so these are included.
std::unique_ptr<ProjectNode> ProjectNode::SnapshotSettings() const {
  auto snap = std::make_unique<ProjectNode>();
  snap->snapshotOf_ = id_;
  snap->files.reserve(files.size());
  for (const auto& child : files) snap->files.push_back(child->SnapshotSettings());
  if (const ProjectOptions* o = options()) snap->options_ = o->Copy();
  if (const auto& p = platforms()) snap->platforms_ = CopyPlatformList(*p);
  if (const ConfigList* c = configurations()) snap->configurations_ = CopyConfigList(*c);
  return snap;
}

void ProjectNode::RestoreSettings(const ProjectNode& snapshot) {
  std::unordered_map<std::uint64_t, const ProjectNode*> index;
  IndexSnapshot(snapshot, index);
  auto restore = [&](auto& self, ProjectNode& node) -> void {
    // Matching by id finds nodes that were moved or renamed since the snapshot. Nodes added later
    // have no entry and keep their settings; entries of removed nodes are ignored.
    if (auto it = index.find(node.id_); it != index.end()) {
      const ProjectNode& s = *it->second;
      // Copies are handed out so that the snapshot remains whole and can be restored again. A node
      // that had no options loses those it gained since.
      node.setOptions(s.options_ ? s.options_->Copy() : nullptr);
      if (s.platforms_) node.setPlatforms(CopyPlatformList(*s.platforms_));
      if (s.configurations_) node.setConfigurations(CopyConfigList(*s.configurations_));
    }
    for (auto& child : node.files) self(self, *child);
  };
  restore(restore, *this);
}

// ----------------------------------------------------- exclusion from build

void ProjectNode::CollectExclusionInfo(ExclusionMap& map, const ProjectConfig* config) const {
  // Ancestors write first and nearer levels overwrite them, so the closest explicit value wins.
  // The root seeds key 0, which stands for all platforms and is therefore present in every
  // collected map.
  if (parent) parent->CollectExclusionInfo(map, config);
  else map[0] = SetBool::unset;
  const ProjectConfig* c = FindConfigByName(config);
  auto put = [&](int key, const ProjectOptions* o) {
    // An unset value is not written, because it would wipe out what an ancestor decided.
    if (o && o->excludeFromBuild != SetBool::unset) map[key] = o->excludeFromBuild;
  };
  auto putPlatforms = [&](const std::optional<PlatformList>& list) {
    if (!list) return;
    for (const auto& p : *list) {
      if (!p) continue;
      const int key = static_cast<int>(p->platform());
      if (key != 0) put(key, p->options());
    }
  };
  // Within a level the configuration's value follows the general one and so overrides it, both for
  // key 0 and for each platform.
  put(0, options());
  if (c) put(0, c->options());
  putPlatforms(platforms());
  if (c) putPlatforms(c->platforms());
}

// True only if every entry says excluded: {0: true} qualifies, {0: true, linux: false} does not,
// as Linux still builds.
bool ProjectNode::IsExcludedOnAllPlatforms(const ExclusionMap& map) {
  if (map.empty()) return false;
  const SetBool first = map.begin()->second;
  if (first != SetBool::true_) return false;
  return std::all_of(map.begin(), map.end(), [&](const auto& e) { return e.second == first; });
}

bool ProjectNode::IsExcludedForCompiler(const ExclusionMap& map, const CompilerConfig* compiler) {
  const SetBool all = ExclusionValue(map, 0);
  const SetBool platform = compiler ? ExclusionValue(map, static_cast<int>(compiler->targetPlatform)) : SetBool::unset;
  // A platform's explicit value beats the general one: with {0: true, win32: false} a Windows
  // compiler builds the file and a Linux one does not. Without a compiler only key 0 decides.
  return platform == SetBool::true_ || (all == SetBool::true_ && platform == SetBool::unset);
}

std::vector<int> ProjectNode::GetBuildPlatforms(const ExclusionMap& map) {
  std::vector<int> result;
  if (ExclusionValue(map, 0) != SetBool::true_) {
    const bool someExcluded = std::any_of(map.begin(), map.end(),
                                          [](const auto& e) { return e.first != 0 && e.second == SetBool::true_; });
    // A result of {0} means one build for all platforms, so the platforms are listed singly only
    // if some differ. With {0: unset, linux: true} the result is win32 and macos.
    if (!someExcluded) return {0};
    for (int p = firstPlatform; p <= lastPlatform; ++p)
      if (ExclusionValue(map, p) != SetBool::true_) result.push_back(p);
  } else {
    // Excluded in general, so just the platforms that explicitly say "not excluded" remain; with
    // none of them the result is empty.
    for (const auto& [key, value] : map)
      if (value == SetBool::false_) result.push_back(key);
  }
  return result;
}

// Returns the text to put before and after a makefile item. If only Linux is excluded, the pair
// "$(if $(LINUX_TARGET),," and ")" puts the item in the else branch; if only Linux builds, "$(if
// $(LINUX_TARGET)," and ",)" put it in the then branch. Both are empty when no platform deviates.
TwoStrings ProjectNode::GetExclusionCondition(const ExclusionMap& map) {
  TwoStrings condition;
  const bool allExcluded = ExclusionValue(map, 0) == SetBool::true_;
  // Only platforms that go against the general value need a test; those that agree are covered by
  // the other branch.
  const SetBool differing = allExcluded ? SetBool::false_ : SetBool::true_;
  std::vector<int> platforms;
  for (const auto& [key, value] : map)
    if (key != 0 && value == differing) platforms.push_back(key);
  if (platforms.empty()) return condition;
  if (platforms.size() == 1) {
    condition.first = std::string("$(if $(") + PlatformTargetVariable(platforms[0]) + "),";
  } else {
    condition.first = "$(if $(or ";
    for (std::size_t i = 0; i < platforms.size(); ++i) {
      if (i) condition.first += ',';
      condition.first += std::string("$(") + PlatformTargetVariable(platforms[i]) + ")";
    }
    condition.first += "),";
  }
  if (allExcluded) {
    condition.second = ",)";
  } else {
    condition.first += ',';
    condition.second = ")";
  }
  return condition;
}

bool ProjectNode::IsExcludedOnAllPlatforms(const ProjectConfig* config) const {
  ExclusionMap map;
  CollectExclusionInfo(map, config);
  return IsExcludedOnAllPlatforms(map);
}

bool ProjectNode::IsExcludedForCompiler(const ProjectConfig* config, const CompilerConfig* compiler) const {
  ExclusionMap map;
  CollectExclusionInfo(map, config);
  return IsExcludedForCompiler(map, compiler);
}

std::vector<int> ProjectNode::GetBuildPlatforms(const ProjectConfig* config) const {
  ExclusionMap map;
  CollectExclusionInfo(map, config);
  return GetBuildPlatforms(map);
}

TwoStrings ProjectNode::GetExclusionCondition(const ProjectConfig* config) const {
  ExclusionMap map;
  CollectExclusionInfo(map, config);
  return GetExclusionCondition(map);
}

ProjectNode* ProjectNode::FindSameNameConflict(std::string_view fileName, bool includeResources,
                                               const ExclusionMap& exclusion, const ProjectConfig* config) const {
  ProjectNode* found = SearchBelow(*this, includeResources, [&](const ProjectNode& n) {
    return n.type == NodeTypes::file && vardo::sys::EqualsNoCase(n.name, fileName);
  });
  if (!found) return nullptr;
  ExclusionMap existing;
  found->CollectExclusionInfo(existing, config);
  const SetBool a0 = ExclusionValue(exclusion, 0), b0 = ExclusionValue(existing, 0);
  auto onlyAll = [](const ExclusionMap& m) {
    return std::all_of(m.begin(), m.end(), [](const auto& e) { return e.first == 0; });
  };
  // Without platform entries the general values settle it: the two files clash unless at least one
  // of them is excluded.
  if (onlyAll(exclusion) && onlyAll(existing))
    return (a0 == SetBool::true_ || b0 == SetBool::true_) ? nullptr : found;
  for (int p = firstPlatform; p <= lastPlatform; ++p) {
    // Each side falls back to its general value when the platform has none. A file built only for
    // win32 and another built only for linux never both reach the return, so they may share a
    // name.
    const SetBool a = PlatformIsSet(exclusion, p) ? ExclusionValue(exclusion, p) : a0;
    const SetBool b = PlatformIsSet(existing, p) ? ExclusionValue(existing, p) : b0;
    if (a != SetBool::true_ && b != SetBool::true_) return found;
  }
  return nullptr;
}

bool ProjectNode::ContainsFilesWithExtension(std::string_view extension, const ProjectConfig* config) const {
  // A named file answers for itself and its children are not searched; other nodes answer for what
  // they hold.
  if (type == NodeTypes::file && !name.empty()) return vardo::sys::EqualsNoCase(sys::GetExtension(name), extension);
  for (const auto& child : files) {
    if (child->type == NodeTypes::resources) continue;
    // Folders are searched even if excluded, because a file inside may override the exclusion it
    // inherits.
    if (config && !IsFolderType(child->type) && child->IsExcludedOnAllPlatforms(config)) continue;
    if (child->ContainsFilesWithExtension(extension, config)) return true;
  }
  return false;
}

void ProjectNode::CollectDefinesAndIncludeDirs(const ProjectConfig* config, StringArray& defines,
                                               StringArray& includeDirs) const {
  std::vector<const ProjectNode*> levels;
  // Stops below the project node, so project-level settings are not part of the result; called on
  // the project itself it adds nothing.
  for (const ProjectNode* n = this; n && n->type != NodeTypes::project; n = n->parent) levels.push_back(n);
  // Walking in reverse puts the outermost folder first and this node last. For a file in "src" the
  // order is src, src's configuration, the file, the file's configuration.
  for (auto it = levels.rbegin(); it != levels.rend(); ++it) {
    const ProjectNode& level = **it;
    // Each level contributes its own configuration's settings.
    const ProjectConfig* c = level.FindConfigByName(config);
    const ProjectOptions* own = level.options();
    const ProjectOptions* conf = c ? c->options() : nullptr;
    if (own) AppendCopies(defines, own->preprocessorDefinitions, false);
    if (conf) AppendCopies(defines, conf->preprocessorDefinitions, false);
    if (own) AppendCopies(includeDirs, own->includeDirs(), true);
    if (conf) AppendCopies(includeDirs, conf->includeDirs(), true);
  }
}

// ------------------------------------------------------------ registration

const com::ClassInfo& ProjectNode::Class() {
  using N = ProjectNode;
  // A static local, so the class is built and registered on the first call and later calls return
  // the same record. The property functions use the node's own fields instead of the forwarding
  // accessors, except that configurations are set through setConfigurations to have empty ones
  // dropped.
  static const com::ClassInfo& info =
      com::ClassBuilder<N>("ProjectNode")
          .Property("folder", &N::folder, &N::setFolder,
                    [](const N& n) { return n.kind == ProjectNodeType::folder; })
          .Property(
              "fileName", &N::fileName,
              [](N& n, std::string_view text) {
                n.setFileName(text);
                // An entry written as an object reads back as one: it keeps
                // an (empty) options object, so a second save writes it alike.
                if (!n.options_ && !n.platforms_ && !n.configurations_) n.options_ = std::make_unique<ProjectOptions>();
              },
              [](const N& n) { return n.kind == ProjectNodeType::file; })
          .Member("files", &N::files, [](const N& n) { return !n.files.empty(); })
          .Property(
              "options", [](const N& n) { return n.options_.get(); },
              [](N& n, std::unique_ptr<ProjectOptions> o) { n.options_ = std::move(o); },
              [](const N& n) { return OptionsSet(n.options_.get()); })
          .Property(
              "platforms", [](const N& n) -> const std::optional<PlatformList>& { return n.platforms_; },
              [](N& n, std::optional<PlatformList> p) { StorePlatforms(n.platforms_, std::move(p)); },
              [](const N& n) { return AnyPlatformOptionsSet(n.platforms_); })
          .Property(
              "configurations", [](const N& n) -> const std::optional<ConfigList>& { return n.configurations_; },
              [](N& n, std::optional<ConfigList> c) { n.setConfigurations(std::move(c)); },
              [](const N& n) {
                return n.configurations_ &&
                       std::any_of(n.configurations_->begin(), n.configurations_->end(),
                                   [](const auto& c) { return c && ConfigHasSettings(*c); });
              })
          .TextForm([](const N& n) { return n.PlainEntryText(); },
                    [](N& n, std::string_view text) {
                      // No options object is created here, unlike in the "fileName" setter, so an
                      // entry read as a bare text is saved as one.
                      n.setFileName(text);
                      return true;
                    })
          .Register();
  return info;
}

}  // namespace vide
