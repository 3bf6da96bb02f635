// Per-file option merging and numbered flag sets. Every folder and file of a
// project gets its effective compile options per platform (node, parent, ...
// up to the project; per configuration and per platform at each level); the
// options are turned into make flag text and every distinct text gets a set
// number. Set 1 is appended to PRJ_CFLAGS / VXFLAGS, set n > 1 is the
// variable CUSTOM<n-1>_PRJ_CFLAGS / CUSTOM<n-1>_VXFLAGS. A node that adds
// nothing reuses its parent's set.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "project/options.h"
#include "runtime/com/types.h"

namespace vide {

class ProjectNode;

// The compile options that take part in the merge. An array is empty when
// no level sets it (empty and absent mean the same here). includeDirs items
// carry a "%06d\n" priority prefix that orders them: nearer levels first,
// and within a level the configuration's before the level's own.
struct MergedOptions {
  WarningsOption warnings = WarningsOption::unset;
  SetBool debug = SetBool::unset;
  SetBool memoryGuard = SetBool::unset;
  SetBool profile = SetBool::unset;
  SetBool noLineNumbers = SetBool::unset;
  OptimizationStrategy optimization = OptimizationStrategy::unset;
  std::vector<std::string> preprocessorDefinitions;
  std::optional<std::string> defaultNameSpace;
  SetBool strictNameSpaces = SetBool::unset;
  SetBool fastMath = SetBool::unset;
  std::vector<std::string> includeDirs;

  bool operator==(const MergedOptions&) const = default;
};

// One level of the merge: a node (or the project) with the options it holds.
struct OptionLevel {
  const ProjectOptions* options = nullptr;            // the level's own options
  const std::optional<PlatformList>* platforms = nullptr;  // its per-platform options
  const ProjectConfig* config = nullptr;  // its configuration of the name being built
  bool isProject = false;                 // the top level
};

// The effective options on `platform` for the levels given nearest first
// (the node itself, its parent, ..., the project).
MergedOptions MergeLevelOptions(std::span<const OptionLevel> levels, vardo::com::Platform platform);

// Per-platform options of one node: index 0 the part common to all
// platforms, 1 to 3 Windows, Linux, macOS.
using PerPlatformOptions = std::array<MergedOptions, 4>;

// Moves the part common to platforms 1..3 into index 0.
void GetPlatformsCommonOptions(PerPlatformOptions& options);

// How a node's options relate to its parent's.
enum class ParentRelation { equal, extends, differs };

// Compares `node` with `parent` key by key; with `extends`, `additions`
// receives the include folders and defines the node adds per key.
ParentRelation CompareWithParent(const PerPlatformOptions& node, const PerPlatformOptions& parent,
                                 PerPlatformOptions& additions);

// C compiler flags of one key. `commonPart` is the part shared by all
// platforms (it also carries the debug/FPIC/repository-version words);
// otherwise the text is placed inside $(if ...) and is protected for that.
void AppendCFlags(const MergedOptions* options, bool commonPart, bool additionsOnly,
                  std::string& out);
// Vx tool flags of one key.
void AppendVxFlags(const MergedOptions& options, bool insideCondition, std::string& out);

// The C and Vx flag texts of a node from its per-platform options (its
// additions when it extends its parent); `parentCSet` is the parent's C set
// number, referenced when extending. The Vx text is empty when extending
// (the node keeps its parent's Vx set).
void BuildFlagTexts(const PerPlatformOptions& options, bool extending, int parentCSet,
                    std::string& cText, std::string& vxText);

// Text to set number; numbers from 1, new texts from 2 on.
class FlagSetMap {
 public:
  // The project's text: number 1, stored when not empty.
  int AddProjectText(const std::string& text);
  // Any other node's text: empty -> 1; known -> its number; new -> next from 2.
  int AddText(const std::string& text);
  // The stored texts by number (1 only when the project's text was stored).
  const std::map<int, std::string>& byNumber() const { return byNumber_; }

 private:
  std::unordered_map<std::string, int> numbers_;
  std::map<int, std::string> byNumber_;
  int next_ = 2;
};

// Node (by address) to set number; a missing node reads as 0.
using FlagSetOfNode = std::unordered_map<const void*, int>;

// Writes the sets: "<name> +=" for 1, "CUSTOM<n-1>_<name> =" for the others.
void OutputCustomFlags(std::string& f, std::string_view name, const FlagSetMap& sets);

// " $(<name>)" for set 0 or 1, " $(CUSTOM<n-1>_<name>)" otherwise.
void OutputFlagsVariableReference(const FlagSetOfNode& map, const void* node, std::string_view name,
                                  std::string& f);
std::string FlagsVariableReference(int setNumber, std::string_view name);

// The four containers the makefile generator owns.
struct FlagSets {
  FlagSetMap cFlagSets;
  FlagSetOfNode cFlagSetOfNode;
  FlagSetMap vxFlagSets;
  FlagSetOfNode vxFlagSetOfNode;
};

// The merge levels of a node: the node, its parent, ... the project node.
std::vector<OptionLevel> OptionLevelsOf(const ProjectNode& node, const ProjectConfig* config);

// Fills the set maps for `node` and every folder and file below it (the
// resources node is never compiled and is left out). `parentOptions` is
// null for the root.
void CollectPerFileAndDirOptions(const ProjectNode& node, const ProjectConfig* config, FlagSets& sets,
                                 const PerPlatformOptions* parentOptions = nullptr);

}  // namespace vide
