/*
 * Remembers caret, scroll position and last activation of a workspace's opened files, and the path
 * and active configuration of its added projects. Changes reach an OpenedFileInfo through its
 * setters, which drop them while tracking is held and otherwise mark the workspace modified.
 * ApplyToEditor goes the other way and puts the remembered state back into an editor. Stored lines
 * and columns count from 1, the editor's from 0.
 */
#include "project/openedfile.h"

#include <algorithm>
#include <ctime>

#include "project/editor_iface.h"
#include "project/workspace.h"
#include "runtime/com/objectmodel.h"

namespace vide {

using vardo::com::ClassBuilder;
using vardo::com::ClassInfo;

// Seconds since the epoch shifted by the local offset from UTC: at UTC+2 a clock of 1000 gives
// 1000 + 7200 = 8200. It must not be compared with plain time() values.
TimeStamp GetLocalTimeStamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return static_cast<TimeStamp>(now) + static_cast<TimeStamp>(local.tm_gmtoff);
}

const ClassInfo& Point::Class() {
  static const ClassInfo& info =
      ClassBuilder<Point>("Point").Member("x", &Point::x).Member("y", &Point::y).Register();
  return info;
}

// The parameter has no name because only its type counts: it selects this overload.
const vardo::com::EnumInfo& EnumInfoOf(OpenedFileState) {
  static const vardo::com::EnumInfo& info = vardo::com::RegisterEnum<OpenedFileState>(
      "OpenedFileState",
      {{"unknown", OpenedFileState::unknown}, {"opened", OpenedFileState::opened}, {"closed", OpenedFileState::closed}});
  return info;
}

// ------------------------------------------------------------ OpenedFileInfo

const ClassInfo& OpenedFileInfo::Class() {
  using O = OpenedFileInfo;
  // `workspace` and `holdTracking_` are not registered, as they matter only at run time.
  static const ClassInfo& info = ClassBuilder<O>("OpenedFileInfo")
                                     .Member("path", &O::path)
                                     .Member("state", &O::state)
                                     .Member("lineNumber", &O::lineNumber)
                                     .Member("position", &O::position)
                                     .Member("scroll", &O::scroll)
                                     .Member("modified", &O::modified)
                                     .Register();
  return info;
}

// The setters dereference `workspace` without a test of their own and rely on the null check here.
bool OpenedFileInfo::trackingAllowed() const { return !holdTracking_ && workspace && !workspace->holdTracking; }

// An unchanged position returns early, so a repeated report does not mark the workspace modified.
void OpenedFileInfo::SetCaretPosition(int line, int column) {
  if (!trackingAllowed() || (line == lineNumber && column == position)) return;
  lineNumber = line;
  position = column;
  workspace->modified = true;
}

void OpenedFileInfo::SetScrollPosition(Point s) {
  if (!trackingAllowed() || s == scroll) return;
  scroll = s;
  workspace->modified = true;
}

// The most recently activated file stands last in the workspace's list. `modified` is a time here,
// and it is renewed even when the order stays the same.
void OpenedFileInfo::Activate() {
  if (!trackingAllowed()) return;
  Workspace* w = workspace;
  if (w->MoveOpenedFileToEnd(*this)) w->modified = true;
  modified = w->Now();
}

void OpenedFileInfo::ApplyToEditor(CodeEditorIface& editor) {
  // Moving the caret below may report back to SetCaretPosition, which would overwrite the values
  // being restored.
  holdTracking_ = true;
  int lineIndex = std::max(0, lineNumber - 1);
  if (editor.GoToLineNum(lineIndex)) {
    // The line may have become shorter: position 9 on a line of 3 characters gives min(3, 8) = 3,
    // the end of the line.
    int column = std::max(0, std::min(editor.LineLength(lineIndex), position - 1));
    editor.GoToPosition(lineIndex, column);
  }
  // Set last, so that scrolling caused by the caret moves does not win.
  editor.SetScroll(Point{std::max(0, scroll.x), std::max(0, scroll.y)});
  holdTracking_ = false;
}

// ---------------------------------------------------------- AddedProjectInfo

namespace {
std::optional<std::string> NonEmpty(std::optional<std::string_view> v) {
  return v && !v->empty() ? std::optional<std::string>(std::string(*v)) : std::nullopt;
}
}  // namespace

void AddedProjectInfo::setPath(std::optional<std::string_view> v) { path_ = NonEmpty(v); }
void AddedProjectInfo::setActiveConfig(std::optional<std::string_view> v) { activeConfig_ = NonEmpty(v); }

// The loaded project's configuration name goes before the stored text, which serves while there is
// no project or no named configuration.
std::optional<std::string> AddedProjectInfo::activeConfig() const {
  if (project && project->config() && !project->config()->name.empty()) return project->config()->name;
  return activeConfig_;
}

const ClassInfo& AddedProjectInfo::Class() {
  using A = AddedProjectInfo;
  static const ClassInfo& info =
      ClassBuilder<A>("AddedProjectInfo")
          .Property("path", &A::path, &A::setPath, vardo::com::whenPresent)
          .Property("activeConfig", &A::activeConfig, &A::setActiveConfig, vardo::com::whenNotEmpty)
          .Register();
  return info;
}

}  // namespace vide
