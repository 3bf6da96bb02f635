/*
 * Loads two older project file formats, one binary and one plain text, into a Project with its
 * node tree, options and configurations, and turns a node tree back into the text form. The binary
 * loader pulls numbers and strings through a bounds-checked cursor: first the tree, then an
 * optional block of target options. The text loader cuts its input into trimmed lines and walks
 * them with a current section, subsection and folder, handing configuration entries to a helper
 * that advances the same line cursor. Afterwards it splits platform libraries off and, if the file
 * had a Configurations section, lifts values the configurations share to the project level. A
 * failed load returns null.
 */
#include "project/legacyproject.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "project/projectfile.h"
#include "runtime/sys/path.h"
#include "runtime/sys/translate.h"
#include "runtime/sys/text.h"

namespace sys = vardo::sys;
namespace com = vardo::com;

namespace vide {

namespace {

std::string Tr(const char* text) { return sys::GetTranslatedString(text); }

// A newline is not in the set because SplitLines has already cut there; '\r' is, so lines ending
// in "\r\n" come out the same as those ending in "\n".
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

// The result is a view into the caller's text, not a copy, so it is valid only as long as that
// text is.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Joins without folding "../": the stored form of node paths.
std::string JoinSlash(std::string_view a, std::string_view b) {
  // With nothing in front no slash is added, which keeps top-level paths relative: "" and "src"
  // give "src", while "src" and "gui" give "src/gui".
  if (a.empty()) return std::string(b);
  std::string r(a);
  if (r.back() != '/') r += '/';
  r += b;
  return r;
}

// Callers may pass a null `error` when they want no message.
void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

// "<file>: <what>: " for the messages of a refused file.
std::string MessagePrefix(std::string_view filePath, const char* what) {
  std::string p;
  if (!filePath.empty()) p = std::string(filePath) + ": ";
  return p + Tr(what) + ": ";
}

// An empty file path, as when loading from memory, leaves the project without a path instead of
// giving it the working directory.
void SetFilePathFromWorkingDir(Project& project, std::string_view filePath) {
  if (filePath.empty()) return;
  project.setFilePath(sys::PathCatSlash(sys::MakeSlashPath(sys::GetWorkingDir()), filePath));
}

// Creates the options on first use, so a reader can assign through the result at once. The
// reference dies when setOptions replaces the object.
ProjectOptions& ProjectLevelOptions(Project& project) {
  if (!project.options()) project.setOptions(std::make_unique<ProjectOptions>());
  return *project.options();
}

ProjectOptions& ConfigOptions(ProjectConfig& config) {
  if (!config.options()) config.setOptions(std::make_unique<ProjectOptions>());
  return *config.options();
}

// The directory lists are reached through accessors, so the list is copied out, extended and set
// again. An absent list becomes a list of one.
void AppendToArrayProperty(ProjectOptions& o, bool library, std::string_view text) {
  OptStrings dirs = library ? o.libraryDirs() : o.includeDirs();
  if (!dirs) dirs.emplace();
  dirs->emplace_back(text);
  if (library) o.setLibraryDirs(std::move(dirs));
  else o.setIncludeDirs(std::move(dirs));
}

// Appends rather than replaces, so a key that occurs twice adds up. A value with no items, such as
// " , ", leaves an absent list absent, because an empty list would count as set.
void AppendItems(OptStrings& array, std::string_view value) {
  StringArray items;
  ParseArrayValue(items, value);
  if (items.empty()) return;
  if (!array) array.emplace();
  for (auto& item : items) array->push_back(std::move(item));
}

// Any other text, an empty one included, means an executable, so a setting read from the file
// never leaves the type unset.
TargetTypes TargetTypeFromText(std::string_view value) {
  if (vardo::sys::EqualsNoCase(value, "Shared")) return TargetTypes::sharedLibrary;
  if (vardo::sys::EqualsNoCase(value, "Static")) return TargetTypes::staticLibrary;
  return TargetTypes::executable;
}

// "True" is accepted as speed, which matches how the binary reader treats a nonzero optimization
// number.
OptimizationStrategy OptimizationFromText(std::string_view value) {
  if (vardo::sys::EqualsNoCase(value, "Speed") || vardo::sys::EqualsNoCase(value, "True")) return OptimizationStrategy::speed;
  if (vardo::sys::EqualsNoCase(value, "Size")) return OptimizationStrategy::size;
  return OptimizationStrategy::none;
}

// A setting that is present gives an explicit true or false, never unset: "TRUE" is true, while
// "1" and "yes" are false.
SetBool TrueFalse(std::string_view value) { return ParseTrueFalseValue(value) ? SetBool::true_ : SetBool::false_; }

// `path` is the directory that holds the file, without the file's name. `indent` is the node's own
// level, one more than its folder's.
std::unique_ptr<ProjectNode> MakeFileNode(std::string name, std::string path, int indent) {
  auto node = std::make_unique<ProjectNode>();
  node->kind = ProjectNodeType::file;
  node->type = NodeTypes::file;
  // The icon is chosen before the name is moved into the node; after the move `name` could no
  // longer be relied on.
  node->icon = SelectFileIcon(name);
  node->name = std::move(name);
  node->setPath(std::move(path));
  node->indent = indent;
  return node;
}

// Unlike a file's, a folder's `path` includes its own name: folder "gui" inside "src" has the path
// "src/gui".
std::unique_ptr<ProjectNode> MakeFolderNode(std::string name, std::string path, int indent) {
  auto node = std::make_unique<ProjectNode>();
  node->kind = ProjectNodeType::folder;
  node->type = NodeTypes::folder;
  node->icon = SelectNodeIcon(NodeTypes::folder);
  node->name = std::move(name);
  node->setPath(std::move(path));
  node->indent = indent;
  return node;
}

// Appends a node to a folder of the tree being read. On the top node the
// resources node stays the last child, whatever order the file has.
ProjectNode* AppendToFolder(ProjectNode& folder, std::unique_ptr<ProjectNode> node) {
  // Having no parent identifies the top node. The new node goes in just before the resources node,
  // and its parent is set by hand because this route does not pass through AppendChild. The
  // insertion shifts owning pointers, not the nodes, so node pointers held elsewhere stay valid.
  if (!folder.files.empty() && folder.files.back()->type == NodeTypes::resources && !folder.parent) {
    node->parent = &folder;
    return folder.files.insert(folder.files.end() - 1, std::move(node))->get();
  }
  return folder.AppendChild(std::move(node));
}

// Takes the first resources-type child of the top node out of the tree and
// makes the project's own resources node (the last child) out of it. Any
// other node marked as resources is an ordinary folder.
void AdoptResourcesNode(Project& project) {
  ProjectNode& top = project.topNode();
  std::unique_ptr<ProjectNode> found;
  for (std::size_t i = 0; i < top.files.size(); ++i) {
    if (top.files[i]->type != NodeTypes::resources) continue;
    if (!found) {
      found = std::move(top.files[i]);
      top.files.erase(top.files.begin() + static_cast<std::ptrdiff_t>(i));
      // The next child has moved into slot i, so the index steps back to visit it. At i = 0 the
      // unsigned index wraps around and the loop's increment brings it back to 0.
      --i;
    } else {
      top.files[i]->type = NodeTypes::folder;
      top.files[i]->icon = SelectNodeIcon(NodeTypes::folder);
    }
  }
  if (found) {
    // By now the old node is out of the tree. Its path and children pass to the project's own
    // node, and the children's parent pointers must follow, since the old node is destroyed on
    // return.
    ProjectNode& res = project.EnsureResourcesNode(found->path());
    res.files = std::move(found->files);
    for (auto& child : res.files) child->parent = &res;
  }
}

// ------------------------------------------------------------ option equality

bool OptionsEqual(const ProjectOptions* a, const ProjectOptions* b);

// An absent list equals an empty one. Records are compared position by position, so the same
// platforms in a different order count as different.
bool PlatformsEqual(const std::optional<PlatformList>& a, const std::optional<PlatformList>& b) {
  const std::size_t na = a ? a->size() : 0;
  const std::size_t nb = b ? b->size() : 0;
  if (na != nb) return false;
  for (std::size_t i = 0; i < na; ++i) {
    const PlatformOptions& pa = *(*a)[i];
    const PlatformOptions& pb = *(*b)[i];
    // Names are compared ignoring case, the same way SplitLibraries looks up a record.
    if (!vardo::sys::EqualsNoCase(pa.name, pb.name) || !OptionsEqual(pa.options(), pb.options())) return false;
  }
  return true;
}

bool OptionsEqual(const ProjectOptions* a, const ProjectOptions* b) {
  // Missing options and empty options are the same thing here. If either side is empty the answer
  // depends only on whether both are, which also means neither pointer is null below.
  const bool ea = !a || a->isEmpty();
  const bool eb = !b || b->isEmpty();
  if (ea || eb) return ea == eb;
  // A field added to ProjectOptions needs a comparison here too. Otherwise platform records
  // differing only in that field would pass as equal, and CombineIdenticalConfigOptions would drop
  // one of them.
  return a->warnings == b->warnings && a->debug == b->debug && a->memoryGuard == b->memoryGuard &&
         a->profile == b->profile && a->noLineNumbers == b->noLineNumbers && a->optimization == b->optimization &&
         a->preprocessorDefinitions == b->preprocessorDefinitions && a->includeDirs() == b->includeDirs() &&
         a->defaultNameSpace == b->defaultNameSpace && a->strictNameSpaces == b->strictNameSpaces &&
         a->targetType == b->targetType && a->targetFileName() == b->targetFileName() &&
         a->targetDirectory() == b->targetDirectory() && a->objectsDirectory() == b->objectsDirectory() &&
         a->libraries == b->libraries && a->compilerOptions == b->compilerOptions &&
         a->linkerOptions == b->linkerOptions && a->libraryDirs() == b->libraryDirs() && a->console == b->console &&
         a->compress == b->compress && a->excludeFromBuild == b->excludeFromBuild &&
         a->buildBitDepth == b->buildBitDepth && a->fastMath == b->fastMath &&
         a->prebuildCommands() == b->prebuildCommands() && a->postbuildCommands() == b->postbuildCommands() &&
         a->installCommands() == b->installCommands();
}

// ------------------------------------------------------------- binary reader

class BinaryInput {
 public:
  // Keeps a view of the bytes, so the buffer must outlive the reader. Strings read from it are
  // copied out.
  explicit BinaryInput(std::string_view bytes) : bytes_(bytes) {}

  std::size_t pos() const { return pos_; }
  // Relies on pos_ never passing the end; otherwise the unsigned subtraction would wrap to a huge
  // number and defeat the length checks built on it.
  std::size_t remaining() const { return bytes_.size() - pos_; }
  bool atEnd() const { return pos_ == bytes_.size(); }
  // Does no check of its own: the caller must already know that n bytes are there, as the project
  // loader does after matching the signature.
  void Skip(std::size_t n) { pos_ += n; }
  const std::string& error() const { return error_; }

  // Numbers are four bytes, lowest byte first: 01 02 00 00 is 513. Building the value by shifts
  // makes the result independent of the host's byte order, and the cast to unsigned char keeps
  // bytes from 0x80 up from being sign-extended over the others.
  bool Int(std::int32_t& value, const char* what) {
    if (remaining() < 4) return Fail(std::string(what) + ": " + Tr("the file ends inside a number"));
    std::uint32_t u = 0;
    for (int i = 3; i >= 0; --i) u = (u << 8) | static_cast<unsigned char>(bytes_[pos_ + static_cast<std::size_t>(i)]);
    // Copies the bit pattern, so FF FF FF FF becomes -1 and the callers' tests for negative
    // lengths and counts can catch it.
    std::memcpy(&value, &u, sizeof value);
    pos_ += 4;
    return true;
  }

  // A string is its length, its characters and a zero byte that the length leaves out: "abc" takes
  // 4 + 3 + 1 = 8 bytes. Errors found after the length was read point at where the string starts,
  // and `value` changes only on success.
  bool String(std::string& value, const char* what) {
    const std::size_t at = pos_;
    std::int32_t n = 0;
    if (!Int(n, what)) return false;
    if (n < 0) return FailAt(at, std::string(what) + ": " + Tr("negative text length"));
    // n characters and the terminating zero byte.
    if (static_cast<std::size_t>(n) >= remaining())
      return FailAt(at, std::string(what) + ": " + Tr("text length runs past the end of the file"));
    std::string_view text = bytes_.substr(pos_, static_cast<std::size_t>(n));
    if (bytes_[pos_ + static_cast<std::size_t>(n)] != '\0')
      return FailAt(at, std::string(what) + ": " + Tr("text is not terminated by a zero byte"));
    // A zero byte inside the text would make the stored name differ from what any code using it as
    // a C string sees, so it is refused.
    if (text.find('\0') != std::string_view::npos)
      return FailAt(at, std::string(what) + ": " + Tr("text holds a zero byte"));
    value.assign(text);
    pos_ += static_cast<std::size_t>(n) + 1;
    return true;
  }

  // A count of records of at least `minRecordSize` bytes each.
  bool Count(std::int32_t& count, std::size_t minRecordSize, const char* what) {
    // Dividing the remaining bytes avoids an overflow that multiplying the count could cause. With
    // 100 bytes left and records of at least 18, up to 5 are possible, so a count of 6 is refused
    // before anything is reserved or looped over.
    const std::size_t at = pos_;
    if (!Int(count, what)) return false;
    if (count < 0) return FailAt(at, std::string(what) + ": " + Tr("negative count"));
    if (static_cast<std::size_t>(count) > remaining() / minRecordSize)
      return FailAt(at, std::string(what) + ": " + Tr("count runs past the end of the file"));
    return true;
  }

  // Keeps the first error, which is closest to the cause. The position is a 0-based offset in the
  // whole file, signature included. Returning false lets callers fail in a single return
  // statement.
  bool FailAt(std::size_t at, const std::string& text) {
    if (error_.empty()) error_ = text + " (" + Tr("at byte") + " " + std::to_string(at) + ")";
    return false;
  }
  bool Fail(const std::string& text) { return FailAt(pos_, text); }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
  std::string error_;
};

// name (4+1), path (4+1), type (4), child count (4).
constexpr std::size_t minNodeRecord = 18;
// A string of the target block's lists: its length and its zero byte.
constexpr std::size_t minStringRecord = 5;

// Reads one node record into `node` and its children below it. The top node
// (depth 0) keeps its project type; below it a file record becomes a file and
// every other record a folder.
bool LegacyBinaryLoadNode(ProjectNode& node, BinaryInput& in, int depth) {
  // The limit bounds the recursion, so a file with extreme nesting yields a message instead of
  // exhausting the stack. The top node is depth 0.
  if (depth > legacyMaxFolderDepth)
    return in.Fail(Tr("folders nested deeper than") + " " + std::to_string(legacyMaxFolderDepth) + " " + Tr("levels"));
  std::string name, path;
  std::int32_t type = 0, count = 0;
  if (!in.String(name, "node name") || !in.String(path, "node path")) return false;
  const std::size_t at = in.pos();
  if (!in.Int(type, "node type")) return false;
  // The file's number is cast straight to NodeTypes further down, so the enumerators' values are
  // part of the file format and must not be renumbered.
  if (type < static_cast<int>(NodeTypes::project) || type > static_cast<int>(NodeTypes::folderOpen))
    return in.FailAt(at, Tr("unknown node type") + " " + std::to_string(type));
  if (!in.Count(count, minNodeRecord, "node children")) return false;

  // The top node's name and path had to be read to move past them, but they are not stored.
  if (depth > 0) {
    const auto nodeType = static_cast<NodeTypes>(type);
    if (nodeType == NodeTypes::project) return in.FailAt(at, Tr("a project node inside the tree"));
    if (nodeType == NodeTypes::file && count > 0) return in.FailAt(at, Tr("a file node with children"));
    node.name = std::move(name);
    node.setPath(std::move(path));
    node.type = nodeType;
    if (nodeType == NodeTypes::file) {
      node.kind = ProjectNodeType::file;
      node.icon = SelectFileIcon(node.name);
    } else {
      // An open folder is a view state, not a kind of node; only a child of
      // the top node can be the resources node.
      if (nodeType == NodeTypes::folderOpen || (nodeType == NodeTypes::resources && depth > 1))
        node.type = NodeTypes::folder;
      node.kind = ProjectNodeType::folder;
      node.icon = SelectNodeIcon(node.type == NodeTypes::resources ? NodeTypes::resources : nodeType);
    }
  }
  for (std::int32_t i = 0; i < count; ++i) {
    auto child = std::make_unique<ProjectNode>();
    child->parent = &node;
    child->indent = node.indent + 1;
    // The child is attached before its record is read, so its parent and indent are in place when
    // its own children are made. A failure leaves a partial tree, which the loader discards with
    // the project.
    ProjectNode* added = node.AppendChild(std::move(child));
    if (!LegacyBinaryLoadNode(*added, in, depth + 1)) return false;
  }
  return true;
}

// A count of zero makes the list absent instead of empty. On failure `list` keeps its earlier
// value.
bool ReadStringList(BinaryInput& in, OptStrings& list, const char* what) {
  std::int32_t count = 0;
  if (!in.Count(count, minStringRecord, what)) return false;
  if (count == 0) {
    list.reset();
    return true;
  }
  StringArray items;
  // Count has already limited the number by the bytes left, so a damaged file cannot ask for a
  // huge reservation.
  items.reserve(static_cast<std::size_t>(count));
  for (std::int32_t i = 0; i < count; ++i) {
    std::string s;
    if (!in.String(s, what)) return false;
    items.push_back(std::move(s));
  }
  list = std::move(items);
  return true;
}

// The block has no keys and no field lengths. Each read must stay in this exact order, since a
// missing or swapped one would shift everything after it.
bool ReadTargetBlock(BinaryInput& in, ProjectOptions& o) {
  std::int32_t v = 0;
  std::string text;
  if (!in.Int(v, "target type")) return false;
  switch (v) {
    case 0: o.targetType = TargetTypes::executable; break;
    case 1: o.targetType = TargetTypes::sharedLibrary; break;
    case 2: o.targetType = TargetTypes::staticLibrary; break;
    // An unknown number leaves the type unset and does not refuse the file, unlike an unknown node
    // type in the tree.
    default: o.targetType = TargetTypes::unset; break;
  }
  if (!in.String(text, "target file name")) return false;
  o.setTargetFileName(text);
  if (!in.String(text, "target directory")) return false;
  o.setTargetDirectory(text);
  if (!in.String(text, "objects directory")) return false;
  o.setObjectsDirectory(text);
  if (!in.Int(v, "debug")) return false;
  // Zero is stored as an explicit false, not as unset; warnings below differ, with zero leaving
  // them unset.
  o.debug = v ? SetBool::true_ : SetBool::false_;
  if (!in.Int(v, "optimization")) return false;
  o.optimization = v ? OptimizationStrategy::speed : OptimizationStrategy::none;
  if (!in.Int(v, "profile")) return false;
  o.profile = v ? SetBool::true_ : SetBool::false_;
  if (!in.Int(v, "warnings")) return false;
  o.warnings = v ? WarningsOption::all : WarningsOption::unset;
  // Reused for both directory lists. ReadStringList resets or assigns it on success, so nothing is
  // carried over from the first list after the move.
  OptStrings list;
  if (!ReadStringList(in, list, "include directories")) return false;
  o.setIncludeDirs(std::move(list));
  if (!ReadStringList(in, list, "library directories")) return false;
  o.setLibraryDirs(std::move(list));
  if (!ReadStringList(in, o.libraries, "libraries")) return false;
  if (!ReadStringList(in, o.preprocessorDefinitions, "preprocessor definitions")) return false;
  if (!in.Int(v, "console")) return false;
  o.console = v ? SetBool::true_ : SetBool::false_;
  return true;
}

}  // namespace

// The signature at the very start decides the format; the text loader uses the same test to turn
// such files away.
bool IsLegacyBinaryProject(std::string_view bytes) { return bytes.starts_with(legacyBinarySignature); }

std::unique_ptr<Project> LegacyBinaryLoadProject(std::string_view bytes, std::string_view filePath,
                                                 std::string* error) {
  // Returns null without touching `error`: the bytes are simply not in this format. Once the
  // signature has matched, a null result comes with a message.
  if (!IsLegacyBinaryProject(bytes)) return nullptr;
  BinaryInput in(bytes);
  in.Skip(legacyBinarySignature.size());
  auto project = std::make_unique<Project>();
  auto options = std::make_unique<ProjectOptions>();
  const std::string prefix = MessagePrefix(filePath, "damaged binary project file");
  if (!LegacyBinaryLoadNode(project->topNode(), in, 0)) {
    SetError(error, prefix + in.error());
    return nullptr;
  }
  // The file may end right after the tree. The options then stay as constructed, and that is not
  // an error.
  if (!in.atEnd()) {
    if (!ReadTargetBlock(in, *options)) {
      SetError(error, prefix + in.error());
      return nullptr;
    }
    // Leftover bytes mean the block was not what the reader took it for, so the load is refused
    // instead of returning options that may be misread.
    if (!in.atEnd()) {
      in.Fail(Tr("unexpected data after the target block"));
      SetError(error, prefix + in.error());
      return nullptr;
    }
  }
  // The top node's path is the project's directory, which the file path gives.
  project->topNode().clearPath();
  SetFilePathFromWorkingDir(*project, filePath);
  project->setOptions(std::move(options));
  // Runs once the tree is complete, because it rearranges the top node's children and repoints
  // their parents.
  AdoptResourcesNode(*project);
  return project;
}

// --------------------------------------------------------------- text reader

namespace {

// Section says which part of the file the lines belong to, Subsection which list or option group
// inside it. Together they decide what a line starting with '-', '=' or '+' means.
enum class Section { none, target, configurations };
enum class Subsection { none, compilerOptions, includeDirs, libraryDirs, files, resources };

struct Line {
  // Points into the text passed to the loader and is never empty, so taking its first character
  // needs no check.
  std::string_view text;  // trimmed
  std::size_t number;     // 1-based, in the file
};

// A cursor over the lines, shared by the main loop and the configuration reader; each continues
// where the other left `next`.
struct Lines {
  std::vector<Line> lines;  // empty ones dropped
  std::size_t next = 0;
  bool atEnd() const { return next >= lines.size(); }
};

Lines SplitLines(std::string_view text) {
  Lines out;
  std::size_t start = 0;
  std::size_t number = 0;
  // The <= lets a last line without a newline through. Text ending in a newline produces one more
  // empty line, which is dropped, and then `start` passes the size and the loop ends.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    ++number;
    std::string_view line = Trim(text.substr(start, end - start));
    if (!line.empty()) out.lines.push_back({line, number});
    start = end + 1;
  }
  return out;
}

// key = value, both trimmed; false when the line has no '='.
bool SplitSetting(std::string_view line, std::string_view& key, std::string_view& value) {
  // Cuts at the first '=', so the value may contain others: "Preprocessor Definitions = A=1" gives
  // the value "A=1".
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) return false;
  key = Trim(line.substr(0, eq));
  value = Trim(line.substr(eq + 1));
  return true;
}

// "Target" alone or followed by a blank and a quoted module name.
bool IsTargetLine(std::string_view line, std::optional<std::string>& moduleName) {
  moduleName.reset();
  if (line == "Target") return true;
  if (!line.starts_with("Target")) return false;
  std::string_view rest = line.substr(6);
  if (rest.empty() || !IsBlank(rest.front())) return false;
  rest = Trim(rest);
  // Requiring the quote is what separates a heading from a setting: "Target Name = app" also
  // begins with "Target" and a blank, but is rejected here and read as key and value later.
  if (rest.size() < 2 || rest.front() != '"') return false;
  const std::size_t close = rest.find('"', 1);
  if (close == std::string_view::npos) return false;
  // Target "gui" yields gui. Anything after the closing quote is ignored.
  moduleName = std::string(rest.substr(1, close - 1));
  return true;
}

// True means the line was a heading and is used up. The match is exact, case included, and `sub`
// keeps its value when the line is something else.
bool SubsectionFromLine(std::string_view line, Subsection& sub) {
  if (line == "Compiler Options") sub = Subsection::compilerOptions;
  else if (line == "IncludeDirs") sub = Subsection::includeDirs;
  else if (line == "LibraryDirs") sub = Subsection::libraryDirs;
  else if (line == "Linker Options") {
    // changes nothing
  } else return false;
  return true;
}

// Reads one configuration of a "Configurations" section, starting at its
// "+ name" line; stops before the next configuration's "+" line or before
// "Files" / "Resources".
void LegacyProjectConfigLoad(ProjectConfig& config, Lines& in) {
  config.setOptions(std::make_unique<ProjectOptions>());
  ProjectOptions& o = *config.options();
  Subsection sub = Subsection::none;
  while (!in.atEnd()) {
    std::string_view line = in.lines[in.next].text;
    if (line.front() == '+') {
      // The name is still empty at the configuration's own "+" line and filled at the next one,
      // which is left unread for the caller.
      if (!config.name.empty()) break;
      config.name = std::string(Trim(line.substr(1)));
      ++in.next;
      continue;
    }
    // Stops without advancing, so the main loop sees the heading and changes its section.
    if (line == "Files" || line == "Resources") break;
    ++in.next;
    if (SubsectionFromLine(line, sub)) continue;
    if (line.front() == '-') {
      std::string_view text = Trim(line.substr(1));
      if (!text.empty() && (sub == Subsection::includeDirs || sub == Subsection::libraryDirs))
        AppendToArrayProperty(o, sub == Subsection::libraryDirs, text);
      continue;
    }
    std::string_view key, value;
    // Lines without '=' and keys not listed below are skipped without an error.
    if (!SplitSetting(line, key, value)) continue;
    if (key == "Target Name") o.setTargetFileName(value);
    else if (key == "Target Type") o.targetType = TargetTypeFromText(value);
    else if (key == "Target Directory") o.setTargetDirectory(value);
    else if (key == "Intermediate Directory") o.setObjectsDirectory(value);
    else if (key == "Console") o.console = TrueFalse(value);
    else if (key == "Debug") o.debug = TrueFalse(value);
    else if (key == "Compress") o.compress = TrueFalse(value);
    else if (key == "Profile") o.profile = TrueFalse(value);
    else if (key == "MemoryGuard") o.memoryGuard = TrueFalse(value);
    else if (key == "Strict Name Spaces") o.strictNameSpaces = TrueFalse(value);
    else if (key == "Optimize") o.optimization = OptimizationFromText(value);
    else if (key == "AllWarnings") o.warnings = WarningsOption::all;
    else if (key == "Default Name Space") {
      // An empty value leaves the name space unset rather than set to an empty text.
      if (!value.empty()) o.defaultNameSpace = std::string(value);
    } else if (key == "Libraries") AppendItems(o.libraries, value);
    else if (key == "Preprocessor Definitions") AppendItems(o.preprocessorDefinitions, value);
  }
  // A configuration that names just an objects folder builds into it too. This waits until after
  // the loop because the two keys may come in either order.
  if (o.objectsDirectory() && !o.targetDirectory()) o.setTargetDirectory(*o.objectsDirectory());
  config.makefileModified = true;
}

}  // namespace

std::unique_ptr<Project> LegacyAsciiLoadProject(std::string_view text, std::string_view filePath,
                                                std::string* error) {
  const std::string prefix = MessagePrefix(filePath, "not a readable text project file");
  // Leaves `error` untouched, so the message from the binary loader is not overwritten.
  if (IsLegacyBinaryProject(text)) return nullptr;  // the binary reader's, damaged
  if (text.find('\0') != std::string_view::npos) {
    SetError(error, prefix + Tr("it holds a zero byte"));
    return nullptr;
  }
  Lines in = SplitLines(text);
  std::unique_ptr<Project> project;
  Section section = Section::none;
  Subsection sub = Subsection::none;
  // The open folder, its path and its depth describe one position in the tree and have to change
  // together.
  ProjectNode* folder = nullptr;
  std::string folderPath;
  int folderDepth = 0;
  bool sawConfigurations = false;

  // Takes an index into the kept lines, not a file line number; the number is looked up for the
  // message.
  auto fail = [&](std::size_t lineIndex, const std::string& why) {
    SetError(error, prefix + why + " (" + Tr("line") + " " + std::to_string(in.lines[lineIndex].number) + ")");
    return nullptr;
  };

  while (!in.atEnd()) {
    // Remembered because `next` moves on at once: error messages need it, and so does the step
    // back for a configuration.
    const std::size_t index = in.next;
    std::string_view line = in.lines[in.next++].text;
    const char first = line.front();
    if (first == '-' || first == '=') {
      if (!project || section != Section::target) continue;
      std::string_view rest = Trim(line.substr(1));
      if (sub == Subsection::includeDirs || sub == Subsection::libraryDirs) {
        // Null once a Configurations line has been read, since that clears the active
        // configuration; the directory is then skipped.
        ProjectConfig* active = project->config();
        if (active && !rest.empty()) AppendToArrayProperty(ConfigOptions(*active), sub == Subsection::libraryDirs, rest);
      } else if (sub == Subsection::files || sub == Subsection::resources) {
        if (!folder) continue;
        if (!rest.empty()) {
          std::string name, path;
          // A '-' entry lies in the open folder and takes its path, while an '=' entry carries its
          // own: "= src/gui/main.cpp" gives the name "main.cpp" and the path "src/gui".
          if (first == '-') {
            name = std::string(rest);
            path = folderPath;
          } else {
            const std::size_t slash = rest.rfind('/');
            name = std::string(slash == std::string_view::npos ? rest : rest.substr(slash + 1));
            path = slash == std::string_view::npos ? std::string() : std::string(rest.substr(0, slash));
          }
          if (name.empty()) continue;  // "= dir/" names no file
          AppendToFolder(*folder, MakeFileNode(std::move(name), std::move(path), folder->indent + 1));
        } else if (folder->parent) {
          folder = folder->parent;
          folderPath = sys::StripLastDirectory(folderPath);
          --folderDepth;
        }
      }
      continue;
    }
    if (first == '+') {
      if (!project) continue;
      std::string_view name = Trim(line.substr(1));
      if (section == Section::target && (sub == Subsection::files || sub == Subsection::resources)) {
        if (!folder) continue;
        // Counts the folder about to be opened, so exactly legacyMaxFolderDepth levels are
        // accepted.
        if (++folderDepth > legacyMaxFolderDepth)
          return fail(index, Tr("folders nested deeper than") + " " + std::to_string(legacyMaxFolderDepth) + " " +
                                 Tr("levels"));
        // Joined before the node is made, because a folder's path includes its own name. The new
        // folder then becomes the open one.
        folderPath = JoinSlash(folderPath, name);
        folder = AppendToFolder(*folder, MakeFolderNode(std::string(name), folderPath, folder->indent + 1));
      } else if (section == Section::configurations) {
        auto config = std::make_unique<ProjectConfig>();
        config->makefileModified = true;
        // Steps back onto the "+" line, since the configuration reader takes the name from it. It
        // always consumes that line, so this loop still makes progress.
        in.next = index;
        LegacyProjectConfigLoad(*config, in);
        project->configurations.push_back(std::move(config));
      }
      continue;
    }
    if (line == "VARDO Project File" || line.starts_with("Version ")) continue;
    std::optional<std::string> moduleName;
    if (line == "Configurations") {
      if (!project) continue;
      // Discards the "Default" configuration made at the Target line along with what it had
      // gathered. The active pointer is cleared too, as it would otherwise refer to a destroyed
      // object.
      project->setConfigurations({});
      project->setConfig(nullptr);
      section = Section::configurations;
      sawConfigurations = true;
      continue;
    }
    if (IsTargetLine(line, moduleName)) {
      // A file describes one project, so a second heading is an error and does not start the
      // project over.
      if (project) return fail(index, Tr("a second Target line"));
      project = std::make_unique<Project>();
      auto config = std::make_unique<ProjectConfig>();
      config->name = "Default";
      config->setOptions(std::make_unique<ProjectOptions>());
      // Taken before ownership moves into the list. The configuration itself stays at the same
      // address, so the pointer can serve as the active one.
      ProjectConfig* active = config.get();
      ConfigList list;
      list.push_back(std::move(config));
      project->setConfigurations(std::move(list));
      project->setConfig(active);
      SetFilePathFromWorkingDir(*project, filePath);
      folder = &project->topNode();
      folderPath.clear();
      folderDepth = 0;
      section = Section::target;
      if (moduleName) project->moduleName = *moduleName;
      continue;
    }
    if (SubsectionFromLine(line, sub)) continue;
    if (line == "Files") {
      // Returns to the target section because the file list may follow the configurations, where
      // '+' would otherwise start another configuration.
      section = Section::target;
      sub = Subsection::files;
      continue;
    }
    if (line == "Resources") {
      if (!project) continue;
      ProjectNode& res = project->EnsureResourcesNode();
      // Starts with no path; a Path line below the heading supplies it.
      res.setPath(std::string());
      folder = &res;
      folderPath.clear();
      folderDepth = 0;
      section = Section::target;
      sub = Subsection::resources;
      continue;
    }
    std::string_view key, value;
    if (!project || section != Section::target || !SplitSetting(line, key, value)) continue;
    ProjectConfig* active = project->config();
    if (key == "Path") {
      // Path counts only directly under the Resources heading, not inside one of its folders.
      if (sub == Subsection::resources && project->resourcesNode() && folder == project->resourcesNode()) {
        project->resourcesNode()->setPath(std::string(value));
        // Entries that follow inherit this path: after "Path = res", "- logo.png" is stored with
        // the path "res". Those read before the Path line keep the earlier one, so the writer puts
        // Path first.
        folderPath = JoinSlash(folderPath, value);
      }
    } else if (key == "Intermediate Directory") {
      // Build settings from here to Optimize go to the active configuration and are skipped
      // without one. The target's name, type, folder, libraries and similar go to the project
      // level, so every configuration can share them.
      if (active) ConfigOptions(*active).setObjectsDirectory(value);
    } else if (key == "Debug") {
      if (active) ConfigOptions(*active).debug = TrueFalse(value);
    } else if (key == "Profile") {
      if (active) ConfigOptions(*active).profile = TrueFalse(value);
    } else if (key == "MemoryGuard") {
      if (active) ConfigOptions(*active).memoryGuard = TrueFalse(value);
    } else if (key == "Optimize") {
      if (active) ConfigOptions(*active).optimization = OptimizationFromText(value);
    } else if (key == "Target Name") {
      ProjectLevelOptions(*project).setTargetFileName(value);
    } else if (key == "Target Type") {
      ProjectLevelOptions(*project).targetType = TargetTypeFromText(value);
    } else if (key == "Target Directory") {
      ProjectLevelOptions(*project).setTargetDirectory(value);
    } else if (key == "Console") {
      ProjectLevelOptions(*project).console = TrueFalse(value);
    } else if (key == "Libraries") {
      AppendItems(ProjectLevelOptions(*project).libraries, value);
    } else if (key == "AllWarnings") {
      ProjectLevelOptions(*project).warnings = WarningsOption::all;
    } else if (key == "Preprocessor Definitions") {
      if (sub != Subsection::files) AppendItems(ProjectLevelOptions(*project).preprocessorDefinitions, value);
    }
  }
  if (!project) {
    SetError(error, prefix + Tr("it has no Target line"));
    return nullptr;
  }
  // Must come before the combining, so that platform libraries are compared and moved as platform
  // options, not as entries of the plain library list.
  SplitPlatformLibraries(*project);
  if (sawConfigurations) CombineIdenticalConfigOptions(*project);
  return project;
}

// ------------------------------------------------------------- conversions

namespace {

// Moves name:platform entries of `o.libraries` into `platforms`.
void SplitLibraries(ProjectOptions& o, std::optional<PlatformList>& platforms) {
  // Given "png" and "gdi:Win", "png" stays in the plain list and "gdi" goes to the platform record
  // for "Win".
  if (!o.libraries) return;
  StringArray keep;
  for (std::string& lib : *o.libraries) {
    const std::size_t colon = lib.find(':');
    if (colon == std::string::npos) {
      keep.push_back(std::move(lib));
      continue;
    }
    std::string platformName = lib.substr(colon + 1);
    // Known platforms take the spelling the model uses.
    if (const com::Platform p = com::PlatformFromName(platformName); p != com::Platform::unknown)
      platformName = com::PlatformName(p);
    // The list is created only when an entry needs it, so options without platform libraries leave
    // it absent.
    if (!platforms) platforms.emplace();
    PlatformOptions* record = nullptr;
    // An existing record is reused, whatever its letter case, so several libraries for one
    // platform end up together.
    for (auto& candidate : *platforms)
      if (vardo::sys::EqualsNoCase(candidate->name, platformName)) {
        record = candidate.get();
        break;
      }
    if (!record) {
      auto created = std::make_unique<PlatformOptions>();
      created->name = platformName;
      // The raw pointer is taken before the move and stays valid, since the list takes over
      // ownership without relocating the record.
      record = created.get();
      platforms->push_back(std::move(created));
    }
    if (!record->options()) record->setOptions(std::make_unique<ProjectOptions>());
    ProjectOptions& po = *record->options();
    if (!po.libraries) po.libraries.emplace();
    po.libraries->push_back(lib.substr(0, colon));
  }
  // Nothing left: no list, rather than an empty one that would count as set.
  if (keep.empty()) o.libraries.reset();
  else o.libraries = std::move(keep);
}

// Optional members are set when they hold a value, even an empty list. Other members are enums
// whose zero value counts as unset, so an enum combined below needs its unset state at zero.
template <class T>
bool IsSetValue(const T& v) {
  if constexpr (requires { v.has_value(); }) return v.has_value();
  else return static_cast<int>(v) != 0;
}

// Produces exactly the state that IsSetValue reports as unset: no value for an optional, zero for
// an enum.
template <class T>
void ClearValue(T& v) {
  v = T{};
}

}  // namespace

// Each level keeps its own split: a configuration's entries go to that configuration's platforms,
// the project's to the project's.
void SplitPlatformLibraries(Project& project) {
  for (auto& config : project.configurations)
    if (config && config->options()) SplitLibraries(*config->options(), config->platforms());
  if (project.options()) SplitLibraries(*project.options(), project.platforms());
}

void CombineIdenticalConfigOptions(Project& project) {
  ConfigList& configs = project.configurations;
  if (configs.empty()) return;
  std::vector<bool> isStatic;
  // Worked out once, up front: combining targetType clears the configurations' own types, so
  // asking again halfway could give another answer.
  for (auto& c : configs) isStatic.push_back(project.GetTargetType(c.get()) == TargetTypes::staticLibrary);
  // The reference is the first configuration that is not a static library, or the first of all
  // when every one is static.
  std::size_t ref = 0;
  for (std::size_t i = 0; i < configs.size(); ++i)
    if (!isStatic[i]) {
      ref = i;
      break;
    }

  // Moves one member to the project level if the non-static configurations agree on it. It works
  // through a pointer to member, so values behind accessors, such as the include directories, are
  // not combined and stay where they are.
  auto combine = [&](auto member) {
    using T = std::remove_reference_t<decltype(std::declval<ProjectOptions&>().*member)>;
    ProjectOptions* refOptions = configs[ref]->options();
    if (!refOptions) return;
    // A copy, because the clearing loop below also empties the reference configuration's own
    // member.
    const T value = refOptions->*member;
    // Unset everywhere is not a value to move: it would wipe the project's own.
    if (!IsSetValue(value)) return;
    // Checks everything before changing anything. One differing value, or one non-static
    // configuration without options, leaves the member alone at all levels.
    for (std::size_t i = 0; i < configs.size(); ++i) {
      if (isStatic[i]) continue;
      const ProjectOptions* o = configs[i]->options();
      if (!o || !(o->*member == value)) return;
    }
    for (std::size_t i = 0; i < configs.size(); ++i) {
      ProjectOptions* o = configs[i]->options();
      if (!o) continue;
      // Static libraries have no vote, but lose a value equal to the shared one. If Debug and
      // Release both hold speed and a static configuration holds size, speed moves to the project
      // and size stays.
      if (!isStatic[i] || o->*member == value) ClearValue(o->*member);
    }
    ProjectLevelOptions(project).*member = value;
  };
  // The plain members, in registration order.
  combine(&ProjectOptions::warnings);
  combine(&ProjectOptions::debug);
  combine(&ProjectOptions::memoryGuard);
  combine(&ProjectOptions::profile);
  combine(&ProjectOptions::noLineNumbers);
  combine(&ProjectOptions::optimization);
  combine(&ProjectOptions::preprocessorDefinitions);
  combine(&ProjectOptions::defaultNameSpace);
  combine(&ProjectOptions::strictNameSpaces);
  combine(&ProjectOptions::targetType);
  combine(&ProjectOptions::libraries);
  combine(&ProjectOptions::compilerOptions);
  combine(&ProjectOptions::linkerOptions);
  combine(&ProjectOptions::console);
  combine(&ProjectOptions::compress);
  combine(&ProjectOptions::excludeFromBuild);
  combine(&ProjectOptions::buildBitDepth);
  combine(&ProjectOptions::fastMath);

  // Platforms move only onto a project that has none of its own, so nothing
  // the project level already holds is replaced.
  std::optional<PlatformList>& refPlatforms = configs[ref]->platforms();
  if (refPlatforms && !refPlatforms->empty() && !AnyPlatformOptionsSet(project.platforms())) {
    bool allEqual = true;
    // Ends at the first difference. Static configurations are again left out of the decision.
    for (std::size_t i = 0; i < configs.size() && allEqual; ++i)
      if (i != ref && !isStatic[i]) allEqual = PlatformsEqual(configs[i]->platforms(), refPlatforms);
    if (allEqual) {
      for (std::size_t i = 0; i < configs.size(); ++i) {
        // The reference's list has to survive the loop, because the static configurations are
        // still being compared with it.
        if (i == ref) continue;
        if (!isStatic[i] || PlatformsEqual(configs[i]->platforms(), refPlatforms)) configs[i]->setPlatforms(std::nullopt);
      }
      project.setPlatforms(std::move(refPlatforms));
      // Moving from an optional leaves it engaged, so it is reset to make the list truly absent.
      configs[ref]->setPlatforms(std::nullopt);
    }
  }

  // Static configurations end with a list that is present but empty, which counts as set. It
  // replaces entries they had before.
  for (std::size_t i = 0; i < configs.size(); ++i)
    if (isStatic[i]) ConfigOptions(*configs[i]).libraries = StringArray{};
}

bool ParseTrueFalseValue(std::string_view text) { return vardo::sys::EqualsNoCase(text, "True"); }

// Appends to `array` without clearing it and drops empty items: "a, ,b" adds "a" and "b". There is
// no quoting, so an item cannot contain a comma.
void ParseArrayValue(StringArray& array, std::string_view text) {
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    std::string_view item = Trim(text.substr(0, comma));
    if (!item.empty()) array.emplace_back(item);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
}

// ------------------------------------------------------------------- writer

std::string LegacyAsciiSaveNode(const ProjectNode& node, std::string indentation, std::string insidePath) {
  // `insidePath` mirrors the folder path the loader holds at the same point in the file; the two
  // must be built alike, or files would come back with other paths.
  std::string out;
  switch (node.type) {
    case NodeTypes::project:
      // Children are written in order. The resources node has to be the last one, since the loader
      // files every entry after its heading under the resources.
      if (!node.files.empty()) {
        out += "\n   Files\n";
        out += "\n";
        for (const auto& child : node.files) out += LegacyAsciiSaveNode(*child, indentation, insidePath);
      }
      break;
    case NodeTypes::file:
      if (!node.files.empty()) {
        out += "\nError\n\n";
      } else if (node.path() == insidePath) {
        // The short form: the loader gives the file the open folder's path, so none is written.
        out += indentation + " - " + node.name + "\n";
      } else {
        std::string path = node.path();
        // The slash is added even to an empty path. Inside a folder such a file becomes "=
        // /main.cpp", which the loader splits at the slash into an empty path and "main.cpp".
        if (path.empty() || path.back() != '/') path += '/';
        out += indentation + " = " + path + node.name + "\n";
      }
      break;
    case NodeTypes::folder:
    case NodeTypes::folderOpen: {
      // A folder's path is not written, as the loader rebuilds it from the nested names. The
      // deeper indentation is for readers, because the loader trims it away.
      out += indentation + " + " + node.name + "\n";
      const std::string deeper = indentation + "   ";
      const std::string innerPath = JoinSlash(insidePath, node.name);
      for (const auto& child : node.files) out += LegacyAsciiSaveNode(*child, deeper, innerPath);
      // The bare '-' closes the folder. Without it the loader would put the following siblings
      // inside.
      out += deeper + " -\n";
      break;
    }
    case NodeTypes::resources:
      // Without children the whole part is left out, the resources path included.
      if (!node.files.empty()) {
        const std::string innerPath = JoinSlash(insidePath, node.path());
        out += "\n" + indentation + "Resources\n";
        if (!node.path().empty()) out += indentation + "   Path = " + node.path() + "\n";
        out += "\n";
        for (const auto& child : node.files) out += LegacyAsciiSaveNode(*child, indentation, innerPath);
      }
      break;
  }
  return out;
}

// The binary reader is passed first and the text reader second. Both lambdas have the same
// signature, so swapping them would still compile.
void RegisterLegacyProjectReaders() {
  SetLegacyProjectReaders(
      [](std::string_view bytes, std::string_view filePath, std::string* error) {
        return LegacyBinaryLoadProject(bytes, filePath, error);
      },
      [](std::string_view bytes, std::string_view filePath, std::string* error) {
        return LegacyAsciiLoadProject(bytes, filePath, error);
      });
}

}  // namespace vide
