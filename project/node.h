// The project tree: one project node at the top (owned by its Project),
// folders, files and one resources node. Every node can carry its own
// options, per-platform options and per-configuration options.
//
// Paths: a file's `path` is the project-relative folder that holds it; a
// folder's `path` is its own project-relative path; the project node's path
// is the project's directory. Resources are relative to the resources path.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "project/nodetypes.h"
#include "project/options.h"

namespace vide {

class CompilerConfig;
class Project;
class ProjectNode;

using ConfigList = std::vector<std::unique_ptr<ProjectConfig>>;
using NodeList = std::vector<std::unique_ptr<ProjectNode>>;

// Platform -> excluded from the build. Key 0 stands for all platforms; the
// other keys are vardo::com::Platform values. A missing key reads as unset.
using ExclusionMap = std::map<int, SetBool>;
SetBool ExclusionValue(const ExclusionMap& map, int key);

// A copy with the name, the options and the platforms; the out-of-date flags start cleared.
std::unique_ptr<ProjectConfig> CopyProjectConfig(const ProjectConfig& config);
ConfigList CopyConfigList(const ConfigList& list);
PlatformList CopyPlatformList(const PlatformList& list);

// True when the options are present and not empty.
inline bool OptionsSet(const ProjectOptions* o) { return o && !o->isEmpty(); }
// True when a configuration's options or one of its platforms' options are set.
bool ConfigHasSettings(const ProjectConfig& config);

class ProjectNode {
 public:
  ProjectNode();
  ~ProjectNode();
  ProjectNode(const ProjectNode&) = delete;
  ProjectNode& operator=(const ProjectNode&) = delete;

  // Children in display order; always empty for file nodes.
  NodeList files;
  ProjectNodeType kind = ProjectNodeType::file;
  ProjectNode* parent = nullptr;  // null for the project node and detached trees
  std::string name;
  std::string info;  // project node only: the active configuration's name
  NodeTypes type = NodeTypes::file;
  NodeIcons icon = NodeIcons::genFile;
  int indent = 0;
  bool modified = false;    // the node's document has unsaved changes
  Project* owner = nullptr;  // set on a project's top node only

  // Unique for the life of the program; a snapshot remembers the nodes it
  // was taken from by it.
  std::uint64_t id() const { return id_; }

  const std::string& path() const { return path_ ? *path_ : EmptyText(); }
  bool hasPath() const { return path_.has_value(); }
  void setPath(std::string p) { path_ = std::move(p); }
  void clearPath() { path_.reset(); }

  // The entry texts of the project file. Set: the last component becomes the
  // name and the rest, when the text has a '/', the path. Get: the bare name
  // when the path is what the parent implies, else path/name ("." for an
  // empty path). Paths are compared exactly: on Linux "Src" and "src" are
  // different folders.
  std::string folder() const;
  void setFolder(std::string_view text);
  std::string fileName() const;
  void setFileName(std::string_view text);  // name and path pass CopyValidateMakefilePath
  // A new file node whose fileName is `text` (a plain string in a file list).
  static std::unique_ptr<ProjectNode> FromString(std::string_view text);

  // On a project's top node these reach the project's own members.
  const ProjectOptions* options() const;
  ProjectOptions* options();
  void setOptions(std::unique_ptr<ProjectOptions> options);
  bool hasOptionsObject() const { return options() != nullptr; }

  const std::optional<PlatformList>& platforms() const;
  std::optional<PlatformList>& platforms();
  // Keeps only the elements whose options are set.
  void setPlatforms(std::optional<PlatformList> platforms);

  // Null when the node has no configuration list.
  const ConfigList* configurations() const;
  ConfigList* configurations();
  // Keeps only the configurations that hold settings (on the top node the
  // list is stored as it is).
  void setConfigurations(std::optional<ConfigList> configurations);
  // The node's own list as the project file reads and writes it.
  const std::optional<ConfigList>& ownConfigurations() const { return configurations_; }

  ProjectNode* root();
  const ProjectNode* root() const;
  // The project the node belongs to; null for a node outside any project.
  Project* project() const;
  bool isInResources() const;
  bool containsFile() const;
  bool IsWithin(const ProjectNode& other) const;

  // Sorting order: folders first, then files, then the rest; within one
  // group by name ignoring case. A strict weak order (negative: a first).
  static int OnCompare(const ProjectNode& a, const ProjectNode& b);
  static bool SortsBefore(const ProjectNode& a, const ProjectNode& b) { return OnCompare(a, b) < 0; }
  // With `nameOnly` the name; otherwise the quoted fileName of a plain file
  // entry (a named file with no options, platforms or configurations), else nullopt.
  std::optional<std::string> OnGetString(bool nameOnly) const;
  // The text that stands for the node in a file list, or nullopt when it needs an object.
  std::optional<std::string> PlainEntryText() const;

  // --------------------------------------------------------------- lookups
  // Each look-up tries an exact match over the whole tree first and falls
  // back to a match ignoring case. Resources are skipped unless asked for.
  ProjectNode* FindByFullPath(std::string_view fullPath, bool includeResources) const;
  ProjectNode* FindByFileName(std::string_view fileName, bool includeResources) const;
  ProjectNode* FindByRelativePath(std::string_view relativePath, bool includeResources) const;
  ProjectNode* FindChildByName(std::string_view childName, bool recursive, bool includeResources,
                               bool includeFolders) const;
  // The configuration of this node (the project's on the top node) named like `config`.
  ProjectConfig* FindConfigByName(const ProjectConfig* config) const;
  ProjectConfig* FindConfigByName(std::string_view configName) const;

  // The node's file path: the project directory (with `withProjectDir`),
  // the node's path (evaluated as a directory expression with `evaluatePath`
  // when the node belongs to a project) and the name.
  std::string GetFullFilePath(bool withProjectDir = true, bool evaluatePath = false) const;
  // The first existing folder on the way up through folders to the project
  // directory; "" when none exists.
  std::string GetNearestExistingDirectory() const;

  // ------------------------------------------------------- tree operations
  // Adds a node below this one, after `after` (at the front for null).
  // Null, changing nothing, when the path is already in the project, a
  // sibling has the same name, or (project-wide check) a same-named file
  // would be built together with the new one.
  ProjectNode* Add(Project& project, std::string_view fullPath, const ProjectNode* after, NodeTypes type,
                   NodeIcons icon, bool projectWideCheck);
  // Takes the node out of its parent's list; null when it has no parent.
  std::unique_ptr<ProjectNode> DetachFromParent();
  // Takes the node out of its parent's list and frees it. `this` is gone afterwards.
  void DeleteFromParent();
  // Inserts `child` after `after` (at the end for null) and links it.
  ProjectNode* AppendChild(std::unique_ptr<ProjectNode> child, const ProjectNode* after = nullptr);

  // Completes a tree just read: parents, depths, node types, icons and the
  // paths the file did not give. `pathBuffer` is the folder path of this
  // node's direct children.
  void FixupLoadedTree(const std::string& pathBuffer = std::string());
  // An entry of a file just read that names no file or folder: its text as
  // written, whether it was a folder entry, and how many entries it held.
  struct UnnamedEntry {
    std::string text;
    bool folder = false;
    std::size_t entriesBelow = 0;
  };
  // Takes out the entries below that name no file or folder ("", "/", "a/",
  // ".", ".."), with everything they hold, and appends each to `dropped`.
  void DropUnnamedEntries(std::vector<UnnamedEntry>& dropped);

  void RenameConfig(std::string_view oldName, std::string_view newName);
  void DeleteConfig(std::string_view configName);
  void DeleteConfig(const ProjectConfig& config) { DeleteConfig(std::string_view(config.name)); }

  // A detached tree of the same shape holding copies of every node's
  // settings (the project's on the top node).
  std::unique_ptr<ProjectNode> SnapshotSettings() const;
  // Puts the settings of a snapshot back, node by node identity: nodes
  // added since keep theirs, nodes removed since are skipped.
  void RestoreSettings(const ProjectNode& snapshot);
  // The id of the node a snapshot node was taken from (0 for live nodes).
  std::uint64_t snapshotOf() const { return snapshotOf_; }

  // -------------------------------------------------- exclusion from build
  void CollectExclusionInfo(ExclusionMap& map, const ProjectConfig* config) const;
  bool IsExcludedOnAllPlatforms(const ProjectConfig* config) const;
  bool IsExcludedForCompiler(const ProjectConfig* config, const CompilerConfig* compiler) const;
  // Platforms the node is built on; {0} means all of them.
  std::vector<int> GetBuildPlatforms(const ProjectConfig* config) const;
  TwoStrings GetExclusionCondition(const ProjectConfig* config) const;
  ProjectNode* FindSameNameConflict(std::string_view fileName, bool includeResources,
                                    const ExclusionMap& exclusion, const ProjectConfig* config) const;

  static bool IsExcludedOnAllPlatforms(const ExclusionMap& map);
  static bool IsExcludedForCompiler(const ExclusionMap& map, const CompilerConfig* compiler);
  static std::vector<int> GetBuildPlatforms(const ExclusionMap& map);
  static TwoStrings GetExclusionCondition(const ExclusionMap& map);

  bool ContainsFilesWithExtension(std::string_view extension, const ProjectConfig* config) const;
  // Definitions and include folders of the levels from the topmost folder
  // down to this node (the project level not included).
  void CollectDefinesAndIncludeDirs(const ProjectConfig* config, StringArray& defines,
                                    StringArray& includeDirs) const;

  static const vardo::com::ClassInfo& Class();

 private:
  friend class Project;
  static const std::string& EmptyText();
  bool IsTopNode() const { return owner != nullptr; }

  std::uint64_t id_;
  std::uint64_t snapshotOf_ = 0;
  std::optional<std::string> path_;
  std::unique_ptr<ProjectOptions> options_;
  std::optional<PlatformList> platforms_;
  std::optional<ConfigList> configurations_;
};

}  // namespace vide
