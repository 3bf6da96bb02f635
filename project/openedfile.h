// The workspace's records of opened files and of its project entries.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vardo::com {
struct ClassInfo;
struct EnumInfo;
}  // namespace vardo::com

namespace vide {

class CodeEditorIface;
class Project;
class Workspace;

// Local date and time in seconds since 1970.
using TimeStamp = std::int64_t;
// The current local time (the UTC offset added) as a TimeStamp.
TimeStamp GetLocalTimeStamp();

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
  static const vardo::com::ClassInfo& Class();
};

enum class OpenedFileState : int { unknown = 0, opened = 1, closed = 2 };
const vardo::com::EnumInfo& EnumInfoOf(OpenedFileState);

// The remembered state of one file opened in an editor.
class OpenedFileInfo {
 public:
  std::string path;  // relative to the workspace folder, '/' separators
  OpenedFileState state = OpenedFileState::unknown;
  int lineNumber = 0;  // caret line, from 1
  int position = 0;    // caret column, from 1
  Point scroll;
  TimeStamp modified = 0;  // last activation or state change

  // The workspace whose list holds the record (set when it is inserted).
  Workspace* workspace = nullptr;

  // True when neither the record nor its own workspace holds tracking.
  bool trackingAllowed() const;

  // Reports from the editor; each marks the workspace modified when it
  // changes something.
  void SetCaretPosition(int line, int column);
  void SetScrollPosition(Point scroll);
  // Moves the record to the end of the list (most recently activated) and stamps it.
  void Activate();
  // Puts caret and scroll back into the editor without reporting them.
  void ApplyToEditor(CodeEditorIface& editor);

  static const vardo::com::ClassInfo& Class();

 private:
  bool holdTracking_ = false;
};

// A project entry of the workspace file, with the project loaded from it.
// An entry whose project could not be loaded (its file missing or broken)
// stays, so that a later load finds it again: it is "unavailable".
class AddedProjectInfo {
 public:
  const std::optional<std::string>& path() const { return path_; }
  void setPath(std::optional<std::string_view> v);
  // The loaded project's active configuration when there is one, else the stored text.
  std::optional<std::string> activeConfig() const;
  void setActiveConfig(std::optional<std::string_view> v);

  Project* project = nullptr;  // not owned; null while unavailable
  bool available() const { return project != nullptr; }
  // Why the project is not loaded ("" while available or not yet tried).
  std::string unavailableReason;

  static const vardo::com::ClassInfo& Class();

 private:
  std::optional<std::string> path_;
  std::optional<std::string> activeConfig_;
};

}  // namespace vide
