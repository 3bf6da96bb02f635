// The breakpoints and watches models over the workspace itself, for a
// shell that has no debugger to ask yet: edits change the workspace's
// lists and save it; what only a debugger can do (opening a location,
// evaluating a watch, its type) is handed to the functions given, and is
// skipped without them. The debugger's own models replace these.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "debugger/views/models.h"

namespace vide {

class Workspace;

// The open workspace; null when none.
using WorkspaceAccessor = std::function<Workspace*()>;

class WorkspaceBreakpointsModel : public BreakpointsModel {
public:
  WorkspaceBreakpointsModel(WorkspaceAccessor workspace, std::function<void(std::string_view location)> goTo = {})
      : workspace_(std::move(workspace)), goTo_(std::move(goTo)) {}

  std::vector<Breakpoint*> UserBreakpoints() override;
  std::string UserLocation(const Breakpoint& breakpoint) override;
  void ChangeBreakpoint(Breakpoint* breakpoint, std::string_view location) override;
  void ChangeBreakpointCondition(Breakpoint& breakpoint, std::optional<std::string_view> condition) override;
  void ChangeBreakpointIgnore(Breakpoint& breakpoint, int ignore) override;
  void ChangeBreakpointLevel(Breakpoint& breakpoint, int level) override;
  void RemoveBreakpoint(Breakpoint& breakpoint) override;
  void GoToCodeLocation(std::string_view location) override;

private:
  WorkspaceAccessor workspace_;
  std::function<void(std::string_view)> goTo_;
};

class WorkspaceWatchesModel : public WatchesModel {
public:
  WorkspaceWatchesModel(WorkspaceAccessor workspace, std::function<void(Watch&)> evaluate = {},
                        std::function<std::string(const Watch&)> type = {})
      : workspace_(std::move(workspace)), evaluate_(std::move(evaluate)), type_(std::move(type)) {}

  std::vector<Watch*> Watches() override;
  Watch* AddWatch(std::string_view expression) override;
  void ChangeWatch(Watch& watch, std::string_view expression) override;
  void RemoveWatch(Watch& watch) override;
  std::string WatchType(const Watch& watch) override;

private:
  WorkspaceAccessor workspace_;
  std::function<void(Watch&)> evaluate_;
  std::function<std::string(const Watch&)> type_;
};

}  // namespace vide
