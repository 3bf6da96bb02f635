// The user's breakpoints and watches as records: the workspace owns, saves
// and loads them; the debugger inserts, evaluates and shows them. Only what
// a record is and how its location text reads and writes lives here; the
// GDB session adds its own state around them.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>


namespace vardo::com {
struct ClassInfo;
struct EnumInfo;
}  // namespace vardo::com

namespace vide {

class Project;

namespace mi {
// GDB's description of an inserted breakpoint: what -break-insert and
// =breakpoint-modified report. Plain data; the MI parser fills it.
struct GdbDataBreakpoint {
  int id = 0;  // the number as an integer; 0 for sub-locations ("2.1")
  std::string number;
  std::string type;
  std::string disp;
  bool enabled = false;
  std::string addr;
  std::string func;
  std::string file;
  std::string fullname;
  int line = 0;
  std::string at;
  int count = 0;  // "times"
  std::vector<GdbDataBreakpoint> multipleBPs;  // the locations of a "<MULTIPLE>" breakpoint

  void Free() { *this = GdbDataBreakpoint(); }
};
}  // namespace mi

enum class BreakpointType : int {
  none = 0,
  internalMain = 1,
  internalWinMain = 2,
  internalModulesLoaded = 3,
  user = 4,
  runToCursor = 5,
  internalModuleLoad = 6,
  internalEntry = 7,
};
const vardo::com::EnumInfo& EnumInfoOf(BreakpointType);

inline bool IsInternal(BreakpointType t) {
  return t == BreakpointType::internalMain || t == BreakpointType::internalWinMain ||
         t == BreakpointType::internalModulesLoaded || t == BreakpointType::internalModuleLoad ||
         t == BreakpointType::internalEntry;
}
inline bool IsUser(BreakpointType t) { return t == BreakpointType::user || t == BreakpointType::runToCursor; }

// A watch expression, or the condition of a breakpoint. Only `expression`
// is kept in the workspace file; the rest belongs to the last evaluation.
struct Watch {
  std::optional<std::string> expression;
  std::optional<std::string> value;  // value text or error message of the last evaluation
  void* row = nullptr;               // the watches view's row; null for a condition

  Watch() = default;
  explicit Watch(std::string_view text) : expression(std::string(text)) {}

  // Drops the expression and what the last evaluation left.
  void Free() {
    expression.reset();
    value.reset();
  }

  static const vardo::com::ClassInfo& Class();
};

// What location texts are resolved against: the projects of the workspace
// that owns the breakpoint (never "whichever workspace is open").
class BreakpointLocationContext {
 public:
  virtual ~BreakpointLocationContext() = default;
  // The name of the first project after the main one whose tree holds
  // `absoluteFilePath`; "" when none does.
  virtual std::string AddedProjectNameOf(std::string_view absoluteFilePath) const = 0;
  // The project that resolves the project-relative `relativePath`: with a
  // name, the first project of exactly that name that holds the file;
  // without one, the main project. Null when none resolves it; otherwise
  // `absolutePath` receives the file's full path.
  virtual Project* ResolveRelativePath(std::optional<std::string_view> projectName,
                                       std::string_view relativePath, std::string& absolutePath) const = 0;
};

class Breakpoint {
 public:
  Breakpoint() = default;
  Breakpoint(const Breakpoint&) = delete;
  Breakpoint& operator=(const Breakpoint&) = delete;

  int line = 0;
  std::unique_ptr<Watch> condition;
  std::string function;          // "" when the breakpoint is not on a function
  std::string relativeFilePath;  // relative to its project
  std::string absoluteFilePath;  // '/' separators
  bool enabled = true;
  int ignore = 0;
  // -1 is "no level". A record read from a file without a level key keeps
  // -1, so that what is written reads back the same.
  int level = -1;
  // A location text read from an older file, resolved later by the workspace.
  std::optional<std::string> location;
  int hits = 0;
  int breaks = 0;
  bool inserted = false;
  BreakpointType type = BreakpointType::none;
  void* row = nullptr;         // its row in the breakpoints view (not owned)
  Project* project = nullptr;  // the project owning the file (not owned)
  std::optional<std::string> address;
  // GDB's description after insertion (this session only).
  std::optional<mi::GdbDataBreakpoint> bp;
  // GDB's numbers of the locations other than the own file's, when GDB
  // found several; they are disabled in each run of the program.
  std::vector<std::string> otherLocations;
  int otherLocationsProcess = 0;  // the process they were disabled in

  bool disabled() const { return !enabled; }
  void setDisabled(bool d) { enabled = !d; }

  // The text used to insert the breakpoint: path:line, path:function or
  // function; with `removePath` only the path's last component.
  std::string CopyLocationString(bool removePath) const;
  // The location shown and edited in the breakpoints view: CopyLocationString
  // with the path, "(project)" in front for a file of a project other than
  // the main one.
  std::string MakeUserLocation(const BreakpointLocationContext* context) const;
  // Reads a location text as the view's user typed it into paths, project
  // and line.
  void ParseLocationText(std::string_view text, const BreakpointLocationContext* context);

  // Forgets what the current GDB session knew of the breakpoint.
  void Reset() {
    inserted = false;
    address.reset();
    bp.reset();
    otherLocations.clear();
    otherLocationsProcess = 0;
  }

  static const vardo::com::ClassInfo& Class();
};

}  // namespace vide
