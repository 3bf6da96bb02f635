/*
 * Turns the options set along a node's parent chain into make flag texts and numbers them so nodes
 * can share them. The walk starts at the root: each node is merged once per platform, the shared
 * part is split off into index 0, and the result is compared with the parent's. That comparison
 * decides whether the node reuses the parent's set number, refers to the parent's variable with
 * additions, or gets a full text. Parents must be handled before their children, because a child
 * reads the parent's entry in FlagSets. The output functions later write the numbered texts and
 * the references to them.
 */
#include "buildsystem/flagsets.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>

#include "buildsystem/maketext.h"
#include "project/node.h"
#include "runtime/sys/text.h"

namespace vide {

namespace {

using vardo::com::Platform;

// One option of the merge. Non-merging options are taken from the nearest
// level that sets them; merging ones gather the values of every level.
class OptionTools {
 public:
  virtual ~OptionTools() = default;
  // Decides when an option is settled: with false, the first level that sets it ends the search;
  // with true, later levels keep adding to the same temp list.
  virtual bool mergeValues() const { return false; }
  // Whether `options` sets the option (for merging options: with values).
  virtual bool OptionCheck(const ProjectOptions& options) const = 0;
  // Takes the option over from `source` (null: no source, at the project level).
  virtual void LoadOption(const ProjectOptions* source, int priority, std::vector<std::string>& temp,
                          MergedOptions& out) const = 0;
  virtual void FinalizeLoading(std::vector<std::string>& /*temp*/, MergedOptions& /*out*/) const {}
};

// Enumerations: the nearest level's value.
template <typename E, E ProjectOptions::*In, E MergedOptions::*Out>
class EnumOptionTools : public OptionTools {
 public:
  // Zero counts as "not set", so a level holding it is passed over and the search goes on to the
  // parent.
  bool OptionCheck(const ProjectOptions& o) const override { return static_cast<int>(o.*In) != 0; }
  void LoadOption(const ProjectOptions* src, int, std::vector<std::string>&,
                  MergedOptions& out) const override {
    out.*Out = src ? src->*In : E{};
  }
};

// Three-valued flags: a level that sets the flag decides; only true is kept,
// so a nearer false keeps a farther true away.
template <SetBool ProjectOptions::*In, SetBool MergedOptions::*Out>
class SetBoolOptionTools : public OptionTools {
 public:
  bool OptionCheck(const ProjectOptions& o) const override { return o.*In != SetBool::unset; }
  void LoadOption(const ProjectOptions* src, int, std::vector<std::string>&,
                  MergedOptions& out) const override {
    if (src && src->*In == SetBool::true_) out.*Out = SetBool::true_;
  }
};

class NameSpaceOptionTools : public OptionTools {
 public:
  // An empty namespace that is present still counts as set, so it stops the search and hides a
  // namespace set farther up.
  bool OptionCheck(const ProjectOptions& o) const override { return o.defaultNameSpace.has_value(); }
  void LoadOption(const ProjectOptions* src, int, std::vector<std::string>&,
                  MergedOptions& out) const override {
    out.defaultNameSpace = src ? src->defaultNameSpace : std::nullopt;
  }
};

// String arrays: every level's items gathered; with a priority each item is
// stored behind a "%06d\n" prefix that orders it.
class StringArrayOptionTools : public OptionTools {
 public:
  using Getter = const OptStrings& (*)(const ProjectOptions&);
  StringArrayOptionTools(Getter get, std::vector<std::string> MergedOptions::*out)
      : get_(get), out_(out) {}
  bool caseSensitive = true;
  bool mergeValues() const override { return true; }
  bool OptionCheck(const ProjectOptions& o) const override {
    const OptStrings& a = get_(o);
    return a && !a->empty();
  }
  void LoadOption(const ProjectOptions* src, int priority, std::vector<std::string>& temp,
                  MergedOptions&) const override {
    if (!src) return;
    const OptStrings& a = get_(*src);
    if (!a) return;
    for (size_t i = 0; i < a->size(); ++i) {
      std::string item;
      if (priority != 0) {
        char prefix[32];
        // Priority 11 and index 2 give 11 * 1000 + 1 + 2, stored as "011003\n". Compared as text,
        // "010001" sorts before "011001", then "020001", and the project's "9990001" comes last,
        // so a plain string sort restores the level order.
        std::snprintf(prefix, sizeof prefix, "%06d\n", priority * 1000 + 1 + static_cast<int>(i));
        item = prefix;
      }
      item += (*a)[i];
      // The prefix is part of the comparison. A define, which has none, is kept once at its
      // nearest level, while an include folder named by two levels stays in the list under both
      // priorities.
      bool known = std::any_of(temp.begin(), temp.end(), [&](const std::string& s) {
        return caseSensitive ? s == item : vardo::sys::EqualsNoCase(s, item);
      });
      if (!known) temp.push_back(std::move(item));
    }
  }
  void FinalizeLoading(std::vector<std::string>& temp, MergedOptions& out) const override {
    out.*out_ = temp;
  }

 private:
  Getter get_;
  std::vector<std::string> MergedOptions::*out_;
};

const OptStrings& GetDefines(const ProjectOptions& o) { return o.preprocessorDefinitions; }
const OptStrings& GetIncludeDirs(const ProjectOptions& o) { return o.includeDirs(); }

// The tools in merge order (the order of the ProjectOptions members).
const std::vector<std::unique_ptr<OptionTools>>& MergeTools() {
  // Built once and shared by every merge. The tools hold no merge state; what a merge gathers
  // lives in the temp lists and the result passed to them.
  static const std::vector<std::unique_ptr<OptionTools>> tools = [] {
    std::vector<std::unique_ptr<OptionTools>> t;
    t.push_back(std::make_unique<EnumOptionTools<WarningsOption, &ProjectOptions::warnings,
                                                 &MergedOptions::warnings>>());
    t.push_back(std::make_unique<SetBoolOptionTools<&ProjectOptions::debug, &MergedOptions::debug>>());
    t.push_back(std::make_unique<
                SetBoolOptionTools<&ProjectOptions::memoryGuard, &MergedOptions::memoryGuard>>());
    t.push_back(
        std::make_unique<SetBoolOptionTools<&ProjectOptions::profile, &MergedOptions::profile>>());
    t.push_back(std::make_unique<
                SetBoolOptionTools<&ProjectOptions::noLineNumbers, &MergedOptions::noLineNumbers>>());
    t.push_back(std::make_unique<EnumOptionTools<OptimizationStrategy, &ProjectOptions::optimization,
                                                 &MergedOptions::optimization>>());
    t.push_back(std::make_unique<StringArrayOptionTools>(&GetDefines,
                                                         &MergedOptions::preprocessorDefinitions));
    t.push_back(std::make_unique<NameSpaceOptionTools>());
    t.push_back(std::make_unique<SetBoolOptionTools<&ProjectOptions::strictNameSpaces,
                                                    &MergedOptions::strictNameSpaces>>());
    t.push_back(
        std::make_unique<SetBoolOptionTools<&ProjectOptions::fastMath, &MergedOptions::fastMath>>());
    t.push_back(std::make_unique<StringArrayOptionTools>(&GetIncludeDirs, &MergedOptions::includeDirs));
    return t;
  }();
  return tools;
}
// Must stay the index of the includeDirs tool in MergeTools, counted from 0. Adding or moving a
// tool before it without changing this number would give the priority prefix to another option and
// leave the folders unordered.
constexpr size_t kIncludeDirsTool = 10;

// Null when the list is absent or has no entry for the platform. Null entries are skipped, and the
// first entry whose name maps to the platform is used, even if its options are null.
const ProjectOptions* PlatformEntry(const std::optional<PlatformList>* platforms, Platform p) {
  if (!platforms || !*platforms) return nullptr;
  for (const auto& entry : **platforms)
    if (entry && vardo::com::PlatformFromName(entry->name) == p) return entry->options();
  return nullptr;
}

// Text after the priority prefix.
std::string_view Unprefixed(std::string_view s) {
  // Text without a newline comes back whole, so defines, which carry no prefix, can go through the
  // same code as include folders.
  size_t nl = s.find('\n');
  return nl == std::string_view::npos ? s : s.substr(nl + 1);
}

// Leaves out the two lists, which Additions compares. An absent and an empty namespace count as
// equal, since neither produces a flag.
bool ScalarsDiffer(const MergedOptions& a, const MergedOptions& b) {
  return a.debug != b.debug || a.memoryGuard != b.memoryGuard || a.profile != b.profile ||
         a.noLineNumbers != b.noLineNumbers || a.strictNameSpaces != b.strictNameSpaces ||
         a.fastMath != b.fastMath || a.warnings != b.warnings || a.optimization != b.optimization ||
         a.defaultNameSpace.value_or("") != b.defaultNameSpace.value_or("");
}

// Additions of `a` over `b`; false when `b` holds an item `a` lacks.
bool Additions(const std::vector<std::string>& a, const std::vector<std::string>& b,
               std::vector<std::string>& added) {
  if (a.empty()) return b.empty();
  if (b.empty()) {
    added = a;
    return true;
  }
  // Keys are compared without their priority, because a parent's folder has another prefix when
  // seen from the child: a parent's own "011001" becomes "021001" one level down. The views point
  // into `a` and `b`, while the added items keep their prefix for sorting later.
  std::map<std::string_view, const std::string*> keysOfA;
  for (const auto& s : a) keysOfA.emplace(Unprefixed(s), &s);
  std::set<std::string_view> keysOfB;
  for (const auto& s : b) {
    if (!keysOfA.count(Unprefixed(s))) return false;
    keysOfB.insert(Unprefixed(s));
  }
  for (const auto& [key, item] : keysOfA)
    if (!keysOfB.count(key)) added.push_back(*item);
  return true;
}

template <typename T>
void UnsetIfEqual(T& value, const T& common) {
  if (static_cast<int>(value) != 0 && value == common) value = T{};
}

}  // namespace

// Levels must come nearest first and end with the project level. A single-valued option is
// finished by the first source that sets it; the lists collect from every source and are copied to
// the result at the end.
MergedOptions MergeLevelOptions(std::span<const OptionLevel> levels, Platform p) {
  const auto& tools = MergeTools();
  MergedOptions out;
  std::vector<bool> finished(tools.size(), false);
  std::vector<std::vector<std::string>> temp(tools.size());
  int priority = 0;
  auto load = [&](size_t i, const ProjectOptions* src, int pri) {
    tools[i]->LoadOption(src, i == kIncludeDirsTool ? pri : 0, temp[i], out);
    if (!tools[i]->mergeValues()) finished[i] = true;
  };
  for (const OptionLevel& level : levels) {
    // Each level gets a step of ten: a file 10, its folder 20, the next folder 30, and the project
    // 9990. The gap leaves room for the +1 that puts a level's own items behind those of its
    // configuration.
    priority = level.isProject ? 9990 : (priority / 10) * 10 + 10;
    const ProjectConfig* config = level.config;
    if (config) {
      // Within one level the order of precedence is the configuration's platform entry, the
      // level's platform entry, the configuration's options, then the level's own options. The
      // nearer level still wins over all of these: a folder's plain setting beats the project's
      // platform entry.
      const ProjectOptions* entry = PlatformEntry(&config->platforms(), p);
      if (entry) {
        for (size_t i = 0; i < tools.size(); ++i)
          if (!finished[i] && tools[i]->OptionCheck(*entry)) load(i, entry, priority);
      }
    }
    const ProjectOptions* platformEntry = PlatformEntry(level.platforms, p);
    const ProjectOptions* configOptions = config ? config->options() : nullptr;
    for (size_t i = 0; i < tools.size(); ++i) {
      // The check is repeated after each source because load may have just finished a
      // single-valued option; without it a weaker source of the same level would overwrite the
      // value. List options are not finished here and take all the sources.
      if (finished[i]) continue;
      if (platformEntry && tools[i]->OptionCheck(*platformEntry)) load(i, platformEntry, priority + 1);
      if (finished[i]) continue;
      if (configOptions && tools[i]->OptionCheck(*configOptions)) load(i, configOptions, priority);
      if (finished[i]) continue;
      // At the project level a missing value is loaded as null, which settles single-valued
      // options at their unset value and adds nothing to a list.
      if (level.options && tools[i]->OptionCheck(*level.options))
        load(i, level.options, priority + 1);
      else if (level.isProject)
        load(i, nullptr, priority + 1);
    }
  }
  // List options are the ones that still need their gathered items moved out of temp; for an
  // unfinished single-valued option the call does nothing.
  for (size_t i = 0; i < tools.size(); ++i)
    if (!finished[i]) tools[i]->FinalizeLoading(temp[i], out);
  return out;
}

void GetPlatformsCommonOptions(PerPlatformOptions& o) {
  // The Windows values are only the starting candidate for the common part; comparing with Linux
  // and macOS removes what they do not share. The lists are cleared because they are intersected
  // separately below.
  MergedOptions common = o[1];
  common.includeDirs.clear();
  common.preprocessorDefinitions.clear();
  for (int k = 2; k <= 3; ++k) {
    const MergedOptions& p = o[k];
    // Debug set to true on Windows and Linux but unset on macOS is cleared here, so it stays in
    // entries 1 and 2 and does not reach macOS through the common part.
    auto unsetDiffering = [](auto& c, const auto& v) {
      if (static_cast<int>(c) != 0 && c != v) c = {};
    };
    unsetDiffering(common.debug, p.debug);
    unsetDiffering(common.memoryGuard, p.memoryGuard);
    unsetDiffering(common.profile, p.profile);
    unsetDiffering(common.noLineNumbers, p.noLineNumbers);
    unsetDiffering(common.strictNameSpaces, p.strictNameSpaces);
    unsetDiffering(common.fastMath, p.fastMath);
    unsetDiffering(common.warnings, p.warnings);
    unsetDiffering(common.optimization, p.optimization);
    if (common.defaultNameSpace.value_or("") != p.defaultNameSpace.value_or(""))
      common.defaultNameSpace.reset();
  }
  // Strings every platform holds (each platform counted once per string).
  auto commonStrings = [&](std::vector<std::string> MergedOptions::*member) {
    // Include folders are counted with their prefix, so a folder is common only if all three
    // platforms have it at the same priority. The map also returns the strings sorted, which the
    // binary_search below depends on.
    std::map<std::string, int> counts;
    for (int k = 1; k <= 3; ++k) {
      std::set<std::string> seen((o[k].*member).begin(), (o[k].*member).end());
      for (const auto& s : seen)
        if (!s.empty()) ++counts[s];
    }
    std::vector<std::string> result;
    for (const auto& [s, n] : counts)
      if (n == 3) result.push_back(s);
    return result;
  };
  common.includeDirs = commonStrings(&MergedOptions::includeDirs);
  common.preprocessorDefinitions = commonStrings(&MergedOptions::preprocessorDefinitions);
  // What moved to the common part is taken out of each platform, otherwise the flag would be
  // written twice. Items that stay keep their order.
  for (int k = 1; k <= 3; ++k) {
    MergedOptions& p = o[k];
    UnsetIfEqual(p.debug, common.debug);
    UnsetIfEqual(p.memoryGuard, common.memoryGuard);
    UnsetIfEqual(p.profile, common.profile);
    UnsetIfEqual(p.noLineNumbers, common.noLineNumbers);
    UnsetIfEqual(p.strictNameSpaces, common.strictNameSpaces);
    UnsetIfEqual(p.fastMath, common.fastMath);
    UnsetIfEqual(p.warnings, common.warnings);
    UnsetIfEqual(p.optimization, common.optimization);
    if (p.defaultNameSpace && common.defaultNameSpace && *p.defaultNameSpace == *common.defaultNameSpace)
      p.defaultNameSpace.reset();
    auto remove = [](std::vector<std::string>& from, const std::vector<std::string>& what) {
      std::erase_if(from, [&](const std::string& s) {
        return std::binary_search(what.begin(), what.end(), s);
      });
    };
    remove(p.includeDirs, common.includeDirs);
    remove(p.preprocessorDefinitions, common.preprocessorDefinitions);
  }
  // Index 0 is an output: whatever the caller had there is overwritten.
  o[0] = std::move(common);
}

ParentRelation CompareWithParent(const PerPlatformOptions& node, const PerPlatformOptions& parent,
                                 PerPlatformOptions& additions) {
  bool anyAdded = false;
  bool anyFailed = false;
  for (int k = 0; k <= 3; ++k) {
    additions[k] = MergedOptions{};
    // Any differing single value rules out extending, since a parent's flag cannot be taken back
    // once its variable is referenced. The additions are then only partly filled and must not be
    // used.
    if (ScalarsDiffer(node[k], parent[k])) return ParentRelation::differs;
    bool incOk = Additions(node[k].includeDirs, parent[k].includeDirs, additions[k].includeDirs);
    bool defOk = Additions(node[k].preprocessorDefinitions, parent[k].preprocessorDefinitions,
                           additions[k].preprocessorDefinitions);
    if (!additions[k].includeDirs.empty() || !additions[k].preprocessorDefinitions.empty())
      anyAdded = true;
    if (!incOk || !defOk) anyFailed = true;
  }
  // An addition outweighs a missing item because an item can move between keys. If the parent
  // defines X for Windows only and the node for all platforms, X is added at key 0 and missing at
  // key 1, yet the node still extends its parent.
  if (anyAdded) return ParentRelation::extends;
  return anyFailed ? ParentRelation::differs : ParentRelation::equal;
}

void AppendCFlags(const MergedOptions* o, bool common, bool additionsOnly, std::string& out) {
  if (!o) return;
  // With additionsOnly these flags are left out, because the parent's variable referenced by
  // BuildFlagTexts already supplies them.
  if (!additionsOnly) {
    bool debug = IsTrue(o->debug);
    bool optimizing = o->optimization == OptimizationStrategy::speed ||
                      o->optimization == OptimizationStrategy::size;
    if (optimizing || IsTrue(o->fastMath)) {
      // Without a debug setting the choice is left to make: speed gives "$(if $(DEBUG), -g, -O2)",
      // so a debug build drops the optimization. With debug set, the result is " -O2 -g" whatever
      // DEBUG holds.
      if (!debug) out += " $(if $(DEBUG), -g,";
      if (o->optimization == OptimizationStrategy::speed) out += " -O2";
      if (o->optimization == OptimizationStrategy::size) out += " -Os";
      if (IsTrue(o->fastMath)) out += " -ffast-math";
      out += debug ? " -g" : ")";
      if (common) out += " $(FPIC)";
    } else if (!debug && common) {
      out += " $(if $(DEBUG),-g) $(FPIC)";
    } else if (debug) {
      out += " -g";
      if (common) out += " $(FPIC)";
    }
    if (o->warnings == WarningsOption::none) out += " -w";
    if (o->warnings == WarningsOption::all) out += " -Wall";
    if (IsTrue(o->profile)) out += " -pg";
    // One shell word whatever a tag name holds: inside double quotes the
    // shell would run a `...` or $(...) of the repository's tags.
    if (common) out += " $(call shell_word,-DREPOSITORY_VERSION=\"$(REPOSITORY_VER)\")";
  }
  // Defines are quoted for the shell; inside a platform's $(if ...) their
  // commas and parentheses are protected as well.
  for (const std::string& d : o->preprocessorDefinitions) {
    out += " \\\n\t\t\t -D";
    out += common ? QuoteFlagForShell(d) : QuoteFlagForFunctionArgument(d);
  }
  // Sorting by prefix puts the folders of nearer levels first, and so first in the compiler's
  // search order. The sort works on a copy, and the prefix is cut off only when the folder is
  // written.
  std::vector<std::string> dirs = o->includeDirs;
  std::sort(dirs.begin(), dirs.end());
  dirs.erase(std::unique(dirs.begin(), dirs.end()), dirs.end());
  for (const std::string& d : dirs) {
    out += " \\\n\t\t\t -I$(call quote_path,";
    out += EscapeDirExpressionForMake(Unprefixed(d));
    out += ')';
  }
}

// Flags are written only for true values. The default namespace needs the stronger quoting inside
// $(if ...), where a comma or parenthesis would be read by make.
void AppendVxFlags(const MergedOptions& o, bool insideCondition, std::string& out) {
  if (IsTrue(o.memoryGuard)) out += " -memguard";
  if (IsTrue(o.noLineNumbers)) out += " -nolinenumbers";
  if (IsTrue(o.strictNameSpaces)) out += " -strictns";
  if (o.defaultNameSpace && !o.defaultNameSpace->empty()) {
    out += " -defaultns ";
    out += insideCondition ? QuoteFlagForFunctionArgument(*o.defaultNameSpace)
                           : QuoteFlagForShell(*o.defaultNameSpace);
  }
}

std::string FlagsVariableReference(int n, std::string_view name) {
  std::string s = " $(";
  if (n >= 2) {
    s += "CUSTOM";
    s += std::to_string(n - 1);
    s += '_';
  }
  s += name;
  s += ')';
  return s;
}

void BuildFlagTexts(const PerPlatformOptions& o, bool extending, int parentCSet, std::string& cText,
                    std::string& vxText) {
  // Both texts are rebuilt from nothing. Platform parts come first, each wrapped in a condition on
  // its target variable, and the common part follows them.
  cText.clear();
  vxText.clear();
  for (int k = 1; k <= 3; ++k) {
    const char* var = PlatformToMakefileTargetVariable(k);
    std::string c;
    AppendCFlags(&o[k], false, extending, c);
    if (!c.empty()) cText += " \\\n\t $(if $(" + std::string(var) + ")," + c + ",)";
    if (!extending) {
      std::string v;
      AppendVxFlags(o[k], true, v);
      if (!v.empty()) vxText += " \\\n\t $(if $(" + std::string(var) + ")," + v + ",)";
    }
  }
  std::string c;
  AppendCFlags(&o[0], true, extending, c);
  if (!c.empty()) {
    // Additions begin with their own line continuation from AppendCFlags, so only a full text
    // needs one here.
    if (!extending) cText += " \\\n\t";
    cText += c;
  }
  // The parent's variable goes last, so the node's added folders are searched before the inherited
  // ones. With parent set 3 the text ends in " $(CUSTOM2_PRJ_CFLAGS)".
  if (extending) {
    cText += " \\\n\t";
    cText += FlagsVariableReference(parentCSet, "PRJ_CFLAGS");
  } else {
    std::string v;
    AppendVxFlags(o[0], false, v);
    if (!v.empty()) vxText += " \\\n\t" + v;
  }
}

int FlagSetMap::AddProjectText(const std::string& text) {
  if (!text.empty()) {
    // Recording the text under 1 lets a later node with the same text fall back to the project's
    // variable instead of getting a custom one.
    numbers_[text] = 1;
    byNumber_[1] = text;
  }
  return 1;
}

int FlagSetMap::AddText(const std::string& text) {
  if (text.empty()) return 1;
  auto it = numbers_.find(text);
  if (it != numbers_.end()) return it->second;
  // Numbers follow the order in which nodes are visited, so the same project tree yields the same
  // variable names each time.
  int n = next_++;
  numbers_.emplace(text, n);
  byNumber_.emplace(n, text);
  return n;
}

void OutputCustomFlags(std::string& f, std::string_view name, const FlagSetMap& sets) {
  for (const auto& [n, text] : sets.byNumber()) {
    // Set 1 is appended, which keeps what the makefile has already put into the variable. The
    // custom sets use a recursive "=", so DEBUG, the platform conditions and a referenced parent
    // set are expanded when the variable is used.
    if (n == 1) {
      f += name;
      f += " +=";
    } else {
      f += "CUSTOM";
      f += std::to_string(n - 1);
      f += '_';
      f += name;
      f += " =";
    }
    f += text;
    f += "\n\n";
  }
}

void OutputFlagsVariableReference(const FlagSetOfNode& map, const void* node, std::string_view name,
                                  std::string& f) {
  auto it = map.find(node);
  f += FlagsVariableReference(it == map.end() ? 0 : it->second, name);
}

// The levels point into the nodes, so the tree must stay alive and unchanged while they are used.
// The last level is marked as the project even if the chain ends at a node of another type, which
// gives MergeLevelOptions its closing level.
std::vector<OptionLevel> OptionLevelsOf(const ProjectNode& node, const ProjectConfig* config) {
  std::vector<OptionLevel> levels;
  for (const ProjectNode* n = &node; n; n = n->parent) {
    bool top = n->type == NodeTypes::project || n->parent == nullptr;
    levels.push_back({n->options(), &n->platforms(), n->FindConfigByName(config), top});
    if (top) break;
  }
  return levels;
}

namespace {

// A folder or file that sets nothing itself takes its parent's sets.
bool HasOwnOptions(const ProjectNode& node) {
  if (node.type == NodeTypes::project) return true;
  if (node.type != NodeTypes::folder && node.type != NodeTypes::file) return true;
  if (OptionsSet(node.options())) return true;
  // Settings of any configuration count, not just the one being built. That costs a merge at most:
  // if nothing applies to this build, CompareWithParent reports equal and the parent's sets are
  // used anyway.
  if (const ConfigList* configs = node.configurations())
    for (const auto& c : *configs)
      if (c && ConfigHasSettings(*c)) return true;
  return AnyPlatformOptionsSet(node.platforms());
}

int SetOf(const FlagSetOfNode& map, const void* node) {
  auto it = map.find(node);
  return it == map.end() ? 0 : it->second;
}

}  // namespace

void CollectPerFileAndDirOptions(const ProjectNode& node, const ProjectConfig* config, FlagSets& sets,
                                 const PerPlatformOptions* parentOptions) {
  const ProjectNode* parent = node.parent;
  const PerPlatformOptions* childrenParent = parentOptions;
  PerPlatformOptions own;
  // The shortcut skips the merge and passes the grandparent's options on unchanged as the
  // children's basis, which is correct because this node contributes nothing.
  if (parentOptions && parent && !HasOwnOptions(node)) {
    sets.cFlagSetOfNode[&node] = SetOf(sets.cFlagSetOfNode, parent);
    sets.vxFlagSetOfNode[&node] = SetOf(sets.vxFlagSetOfNode, parent);
  } else {
    std::vector<OptionLevel> levels = OptionLevelsOf(node, config);
    // Indices 1 to 3 must match the numbering BuildFlagTexts passes to
    // PlatformToMakefileTargetVariable; swapping two would put flags under the wrong platform's
    // condition.
    own[1] = MergeLevelOptions(levels, vardo::com::Platform::win32);
    own[2] = MergeLevelOptions(levels, vardo::com::Platform::linux_);
    own[3] = MergeLevelOptions(levels, vardo::com::Platform::macos);
    // Must run before the comparison, because the parent's options are already split into common
    // and platform parts.
    GetPlatformsCommonOptions(own);
    childrenParent = &own;
    // The top node has nothing to compare with and keeps the relation "differs", so it gets a full
    // text as set 1.
    bool isTop = node.type == NodeTypes::project || !parentOptions || !parent;
    ParentRelation relation = ParentRelation::differs;
    PerPlatformOptions additions;
    if (!isTop) relation = CompareWithParent(own, *parentOptions, additions);
    int parentC = parent ? SetOf(sets.cFlagSetOfNode, parent) : 0;
    int parentVx = parent ? SetOf(sets.vxFlagSetOfNode, parent) : 0;
    if (relation == ParentRelation::equal) {
      sets.cFlagSetOfNode[&node] = parentC;
      sets.vxFlagSetOfNode[&node] = parentVx;
    } else {
      bool extending = relation == ParentRelation::extends;
      std::string cText, vxText;
      // A node that differs writes out its whole option set. If a folder turns fastMath off under
      // a project that has it on, a reference to the project's variable would bring -ffast-math
      // back.
      BuildFlagTexts(extending ? additions : own, extending, parentC, cText, vxText);
      if (isTop) {
        sets.cFlagSetOfNode[&node] = sets.cFlagSets.AddProjectText(cText);
        sets.vxFlagSetOfNode[&node] = sets.vxFlagSets.AddProjectText(vxText);
      } else {
        sets.cFlagSetOfNode[&node] = sets.cFlagSets.AddText(cText);
        // Extending concerns only defines and include folders, which the Vx flags do not contain.
        // In the other case equal text still shares a number: if only strictNameSpaces differs
        // from the project, the C text matches the project's and gets 1.
        sets.vxFlagSetOfNode[&node] = extending ? parentVx : sets.vxFlagSets.AddText(vxText);
      }
    }
  }
  // The children run after this node's numbers are stored, since they look them up. `own` stays
  // valid for them because it lives in this call's frame until the loop ends.
  for (const auto& child : node.files) {
    if (child->type == NodeTypes::resources) continue;
    CollectPerFileAndDirOptions(*child, config, sets, childrenParent);
  }
}

}  // namespace vide
