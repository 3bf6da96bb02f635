/*
 * Serves the breakpoint and watch models straight from the open workspace's lists. The workspace
 * is fetched anew on each use, so with none open the lists are empty and edits do nothing.
 * Breakpoint edits are passed on to the workspace, while watch edits change its list here, save it
 * and then call the evaluate function if one was given. The pointers handed out belong to the
 * workspace and end with their entries.
 */
#include "debugger/views/workspacemodels.h"

#include <algorithm>

#include "project/workspace.h"

namespace vide {

std::vector<Breakpoint*> WorkspaceBreakpointsModel::UserBreakpoints() {
  std::vector<Breakpoint*> out;
  if (Workspace* ws = workspace_())
    for (auto& b : ws->breakpoints)
      if (b->type == BreakpointType::user) out.push_back(b.get());
  return out;
}

std::string WorkspaceBreakpointsModel::UserLocation(const Breakpoint& breakpoint) {
  return breakpoint.MakeUserLocation(workspace_());
}

void WorkspaceBreakpointsModel::ChangeBreakpoint(Breakpoint* breakpoint, std::string_view location) {
  if (Workspace* ws = workspace_()) ws->ChangeBreakpoint(breakpoint, location);
}

void WorkspaceBreakpointsModel::ChangeBreakpointCondition(Breakpoint& breakpoint,
                                                          std::optional<std::string_view> condition) {
  if (Workspace* ws = workspace_()) ws->ChangeBreakpointCondition(breakpoint, condition);
}

void WorkspaceBreakpointsModel::ChangeBreakpointIgnore(Breakpoint& breakpoint, int ignore) {
  if (Workspace* ws = workspace_()) ws->ChangeBreakpointIgnore(breakpoint, ignore);
}

void WorkspaceBreakpointsModel::ChangeBreakpointLevel(Breakpoint& breakpoint, int level) {
  if (Workspace* ws = workspace_()) ws->ChangeBreakpointLevel(breakpoint, level);
}

void WorkspaceBreakpointsModel::RemoveBreakpoint(Breakpoint& breakpoint) {
  if (Workspace* ws = workspace_()) ws->RemoveBreakpoint(breakpoint);
}

void WorkspaceBreakpointsModel::GoToCodeLocation(std::string_view location) {
  if (goTo_) goTo_(location);
}

std::vector<Watch*> WorkspaceWatchesModel::Watches() {
  std::vector<Watch*> out;
  if (Workspace* ws = workspace_())
    for (auto& w : ws->watches) out.push_back(w.get());
  return out;
}

Watch* WorkspaceWatchesModel::AddWatch(std::string_view expression) {
  Workspace* ws = workspace_();
  if (!ws || expression.empty()) return nullptr;
  // The watch has its own allocation, so the returned pointer holds when the list grows later.
  ws->watches.push_back(std::make_unique<Watch>(expression));
  Watch* watch = ws->watches.back().get();
  ws->Save();
  if (evaluate_) evaluate_(*watch);
  return watch;
}

void WorkspaceWatchesModel::ChangeWatch(Watch& watch, std::string_view expression) {
  Workspace* ws = workspace_();
  if (!ws) return;
  watch.expression = std::string(expression);
  watch.value.reset();  // belongs to the old expression
  ws->Save();
  if (evaluate_) evaluate_(watch);
}

// The erase frees the watch, so callers must cut their links to it before, as
// WatchesView::DeleteRow does. A watch that is not in the list is ignored without a save.
void WorkspaceWatchesModel::RemoveWatch(Watch& watch) {
  Workspace* ws = workspace_();
  if (!ws) return;
  auto it = std::find_if(ws->watches.begin(), ws->watches.end(), [&](const auto& w) { return w.get() == &watch; });
  if (it == ws->watches.end()) return;
  ws->watches.erase(it);
  ws->Save();
}

std::string WorkspaceWatchesModel::WatchType(const Watch& watch) { return type_ ? type_(watch) : std::string(); }

}  // namespace vide
