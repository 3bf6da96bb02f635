/*
 * Holds the open working set in memory, answers path questions about it and writes it back to its
 * workspace file. Projects are owned by one list, while entries, breakpoints and callers refer to
 * them by raw pointer, so removal code detaches those pointers before a project is destroyed. Path
 * lookups go through the project trees, the workspace folder and the source folders, and
 * breakpoint parsing relies on the same lookups through the location context. Edits either call
 * Save directly or set the modified flag, which the timer and the destructor act on. The host is
 * optional, and calls to it are guarded.
 */
#include "project/workspace.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "project/debuggeriface.h"
#include "project/editor_iface.h"
#include "project/nodetypes.h"
#include "project/workspace_host.h"
#include "project/workspacefile.h"
#include "runtime/com/notation.h"
#include "runtime/com/objectmodel.h"
#include "runtime/sys/format.h"
#include "runtime/sys/file.h"
#include "runtime/sys/filemonitor.h"
#include "runtime/sys/path.h"
#include "runtime/sys/translate.h"
#include "runtime/sys/text.h"
#include "settings/compilerconfig.h"

namespace vide {

namespace sys = vardo::sys;
using vardo::com::ClassBuilder;
using vardo::com::ClassInfo;
using vardo::com::Json;

namespace {

std::string Tr(const char* text) { return sys::GetTranslatedString(text); }

// FileExists returns a set of flags, so the mask makes a path that exists but is not a file count
// as missing.
bool IsExistingFile(std::string_view path) { return (sys::FileExists(path) & sys::isFile) != 0; }

// One flag for the whole process: the first expiry after program start.
bool firstTimerExpiry = true;

}  // namespace

// The function-local static registers the names once, on the first call, and later calls return
// the same table.
const vardo::com::EnumInfo& EnumInfoOf(ValgrindLeakCheck) {
  static const vardo::com::EnumInfo& info = vardo::com::RegisterEnum<ValgrindLeakCheck>(
      "ValgrindLeakCheck", {{"no", ValgrindLeakCheck::no},
                            {"summary", ValgrindLeakCheck::summary},
                            {"yes", ValgrindLeakCheck::yes},
                            {"full", ValgrindLeakCheck::full}});
  return info;
}

const char* ValgrindLeakCheckText(ValgrindLeakCheck value) { return EnumInfoOf(value).NameOf(static_cast<int>(value)); }

// ------------------------------------------------------------------ lifecycle

Workspace::Workspace(WorkspaceEnv env) { SetEnvironment(std::move(env)); }

// The host receives a pointer to the sourceDirs member itself, not a copy made here, which is why
// the destructor passes null before the member goes away.
void Workspace::SetEnvironment(WorkspaceEnv env) {
  env_ = std::move(env);
  if (!host()) return;
  host()->ClearLogsAndDebugViews();
  host()->SetSourceDirs(&sourceDirs);
}

// The order matters: Save needs the path and the lists that Free clears, the timer callback holds
// a raw pointer to this object, and Free still reports dropped records to the host.
Workspace::~Workspace() {
  // Everything that changed was either saved at once or marked modified;
  // a workspace nobody changed (a load given up half-way) writes nothing.
  if (modified) Save();
  StopTimer();
  if (host()) host()->SetSourceDirs(nullptr);
  Free();
}

TimeStamp Workspace::Now() const { return env_.clock ? env_.clock() : GetLocalTimeStamp(); }

// Entries and breakpoints point at projects, so the projects are cleared last. The host hears of
// each opened-file record while that record is still alive. With the file path cleared, a later
// Save returns false until a new path is set.
void Workspace::Free() {
  name_.reset();
  workspaceFile_.clear();
  workspaceDir_.clear();
  commandLineArgs_.reset();
  debugDir_.reset();
  activeCompiler_.reset();
  addedProjects.clear();
  sourceDirs.clear();
  environmentVars.clear();
  breakpoints.clear();
  watches.clear();
  if (host())
    for (auto& info : openedFiles) host()->OpenedFileInfoDropped(*info);
  openedFiles.clear();
  recentFiles.Free();
  projects.clear();
}

void Workspace::setWorkspaceFile(std::string_view path) {
  workspaceFile_ = std::string(path);
  workspaceDir_ = sys::MakeSlashPath(sys::StripLastDirectory(path));
}

// A first project with an empty directory also falls back to the workspace folder.
std::string Workspace::projectDir() const {
  if (!projects.empty() && !projects.front()->projectDir().empty()) return projects.front()->projectDir();
  return workspaceDir_;
}

// --------------------------------------------------------------------- saving

bool Workspace::Save() {
  // Without a path nothing is attempted or reported, and the modified flag keeps its value.
  if (workspaceFile_.empty()) return false;
  std::string error;
  WorkspaceFile file(this);
  if (!vardo::com::WriteObjectFile(workspaceFile_, file, vardo::com::Notation::vxon, &error)) {
    // Whatever asked for the save, the timer tries again.
    modified = true;
    lastSaveError_ = error.empty() ? Tr("the file could not be written") : error;
    // The timer retries about once a second, so without this flag a lasting failure would show a
    // message on each attempt. It is set before the message appears, so a save that runs meanwhile
    // does not show a second one. Without a host it stays clear, and a host attached later can
    // still report the failure.
    if (!saveFailureReported_ && host()) {
      saveFailureReported_ = true;
      host()->ShowMessage(Tr("Workspace Save Error"),
                          sys::StringPrintf(Tr("The workspace could not be saved to %s:\n%s").c_str(), workspaceFile_.c_str(),
                                 lastSaveError_.c_str()));
    }
    return false;
  }
  // A success re-arms the report, so the next failure is shown again.
  lastSaveError_.clear();
  saveFailureReported_ = false;
  modified = false;
  return true;
}

void Workspace::StartTimer() {
  // The timer is created on the first start and reused afterwards; its callback captures this
  // object, so it must not run once the workspace is gone.
  if (!timer_) timer_ = std::make_unique<sys::Timer>(1.0, [this] { OnTimerExpiry(); }, true);
  timer_->Start();
}

void Workspace::StopTimer() {
  if (timer_) timer_->Stop();
}

bool Workspace::OnTimerExpiry() {
  // Only the save is skipped on the first expiry: a change made before it is written one expiry
  // later, while a pending debug start is handled even then. A workspace opened later in the same
  // process finds the flag already cleared, so its own first expiry can save.
  if (firstTimerExpiry) firstTimerExpiry = false;
  else if (modified) Save();
  if (host() && host()->debugStart()) {
    // Cleared first: the start runs a build that turns the event loop, and
    // this timer must not start a second session meanwhile.
    host()->ClearDebugStart();
    host()->MenuDebugStart();
  }
  return true;
}

// The flag outlives each workspace, so a test that depends on the first expiry has to set it
// again.
void Workspace::ResetFirstExpiryForTesting() { firstTimerExpiry = true; }

// ------------------------------------------------------------------ projects

void Workspace::SelectActiveConfig(std::string_view configName) {
  bool changed = false;
  for (auto& project : projects) {
    for (auto& config : project->configurations) {
      if (config->name != configName) continue;
      // Comparing pointers means that choosing the configuration already in use causes no save and
      // no redraw.
      if (project->config() != config.get()) {
        project->setConfig(config.get());
        changed = true;
      }
      // The first configuration with the name wins; later ones with the same name in that project
      // are not looked at.
      break;
    }
  }
  if (changed) {
    // Save leaves this flag alone when there is no file path, so setting it first keeps the change
    // pending in that case.
    modified = true;
    if (host()) {
      host()->UpdateToolBarActiveConfigs(true);
      host()->RedrawProjectView();
    }
    Save();
  }
  if (host()) host()->UpdateDebugMenus();
}

// Takes ownership of a project that must not be null. The returned reference stays valid because
// only the owning pointer moves into the list, not the project object. An entry passed in is taken
// to be in addedProjects already and is not appended. Nothing is saved or marked modified here;
// that is left to the caller.
Project& Workspace::AddProject(std::unique_ptr<Project> project, AddedProjectInfo* entry) {
  Project& p = *project;
  if (entry) {
    // When the remembered configuration no longer exists in the project, the project keeps the one
    // it has.
    if (std::optional<std::string> name = entry->activeConfig())
      if (ProjectConfig* config = p.FindConfig(*name)) p.setConfig(config);
    entry->project = &p;
    entry->unavailableReason.clear();
  } else {
    auto info = std::make_unique<AddedProjectInfo>();
    // A project without a directory, or a workspace without a folder, gives no relative path, and
    // the entry is then added with its path unset.
    if (std::optional<std::string> path = GetRelativePathForProject(p)) info->setPath(*path);
    info->project = &p;
    addedProjects.push_back(std::move(info));
  }
  projects.push_back(std::move(project));
  return p;
}

void Workspace::RemoveProject(Project& project) {
  std::erase_if(addedProjects, [&](const auto& e) { return e->project == &project; });
  auto it = std::find_if(projects.begin(), projects.end(), [&](const auto& p) { return p.get() == &project; });
  if (it == projects.end()) return;
  // Holding the project here keeps it alive to the end of the method: breakpoints still carry its
  // address and the host is passed the object after it has left the list.
  std::unique_ptr<Project> removed = std::move(*it);
  projects.erase(it);
  DropInvalidBreakpoints(removed.get());
  modified = true;
  if (host()) {
    host()->RemoveFindInFilesProjectItem(*removed);
    host()->UpdateToolBarActiveConfigs(false);
  }
  Save();
}

// After a true result the entry is destroyed, so the caller must not use its reference again. An
// entry that is loaded, or that is not in this workspace's list, gives false and changes nothing.
bool Workspace::ForgetUnavailableProject(const AddedProjectInfo& entry) {
  if (entry.available()) return false;
  if (std::erase_if(addedProjects, [&](const auto& e) { return e.get() == &entry; }) == 0) return false;
  modified = true;
  Save();
  return true;
}

// The pointers stay valid when addedProjects grows, since each entry has its own allocation, but
// not once the entry is removed.
std::vector<const AddedProjectInfo*> Workspace::UnavailableProjects() const {
  std::vector<const AddedProjectInfo*> out;
  for (const auto& e : addedProjects)
    if (!e->available()) out.push_back(e.get());
  return out;
}

// --------------------------------------------------------------------- paths

std::optional<std::string> Workspace::MakeRelativePath(std::string_view path) const {
  if (path.empty() || workspaceDir_.empty()) return std::nullopt;
  return sys::MakePathRelative(sys::MakeSlashPath(path), workspaceDir_);
}

std::optional<std::string> Workspace::GetRelativePathForProject(const Project& project) const {
  if (project.projectDir().empty() || workspaceDir_.empty()) return std::nullopt;
  std::string dir = sys::MakePathRelative(sys::MakeSlashPath(project.projectDir()), workspaceDir_);
  std::string file = sys::GetLastDirectory(project.filePath());
  // A relative directory "lib" with the file "lib.prj" gives "lib/lib.prj"; an empty one, for a
  // project in the workspace folder itself, gives just "lib.prj".
  return dir.empty() ? file : dir + "/" + file;
}

std::string Workspace::CopyUnixPathWorkspaceRelativeOrAbsolute(std::string_view path) const {
  std::string rest;
  // For a path inside the workspace folder only the remainder is returned; other paths are
  // returned whole, both in Unix form.
  if (sys::IsPathInsideOf(path, workspaceDir_, &rest)) return sys::CopyUnixPath(rest);
  return sys::CopyUnixPath(path);
}

// Without a workspace folder there is nothing to resolve against, so a relative path comes back
// still relative.
std::string Workspace::AbsoluteFromWorkspace(std::string_view path) const {
  std::string p = sys::MakeSlashPath(path);
  if (sys::IsAbsolutePath(p) || workspaceDir_.empty()) return p;
  return sys::PathCatSlash(workspaceDir_, p);
}

std::optional<std::string> Workspace::CopyAbsolutePathFromRelative(std::string_view relative) const {
  if (relative.empty()) return std::nullopt;
  std::string rel = sys::MakeSlashPath(relative);
  // The exact path under a project comes first: a same-named file elsewhere
  // in the tree is only the fallback.
  for (const auto& p : projects) {
    if (p->projectDir().empty()) continue;
    std::string full = sys::PathCatSlash(p->projectDir(), rel);
    if (IsExistingFile(full)) return full;
  }
  // From here only the last component counts, so "src/a.vx" may be answered by a file "a.vx" in
  // another folder. If the node found in one project has no file on disk, the search goes on with
  // the next project.
  std::string fileName = sys::GetLastDirectory(rel);
  for (const auto& p : projects) {
    if (ProjectNode* node = p->topNode().FindByFileName(fileName, false)) {
      std::string full = node->GetFullFilePath(true, true);
      if (IsExistingFile(full)) return full;
    }
  }
  if (!workspaceDir_.empty()) {
    std::string full = sys::PathCatSlash(workspaceDir_, rel);
    if (IsExistingFile(full)) return full;
  }
  for (const std::string& dir : sourceDirs) {
    std::string full = sys::PathCatSlash(dir, rel);
    if (IsExistingFile(full)) return full;
  }
  return std::nullopt;
}

// Checks the node itself and then its children, depth first. Only nodes of type file are compared,
// ignoring case, but children are searched under a node of any type.
bool Workspace::FindPath(const ProjectNode& node, std::string_view path) {
  if (node.type == NodeTypes::file && vardo::sys::EqualsNoCase(node.GetFullFilePath(true, false), path)) return true;
  for (const auto& child : node.files)
    if (FindPath(*child, path)) return true;
  return false;
}

// Gives at most one node per project, in project order, so a file shared by two projects yields
// two nodes.
std::vector<ProjectNode*> Workspace::GetAllProjectNodes(std::string_view fullPath, bool skipExcluded) const {
  std::vector<ProjectNode*> nodes;
  for (const auto& p : projects) {
    ProjectNode* node = p->topNode().FindByFullPath(fullPath, false);
    if (!node) continue;
    if (skipExcluded && node->IsExcludedOnAllPlatforms(p->config())) continue;
    nodes.push_back(node);
  }
  return nodes;
}

// Maps an intermediate file back to the source node it came from. The project output is written
// only on a hit, so callers that read it after a miss must have initialised it.
ProjectNode* Workspace::GetObjectFileNode(std::string_view filePath, Project** project, std::string* fullPath,
                                          std::string_view objectFileExt) const {
  if (IntermediateFileTypeFromExtension(sys::GetExtension(filePath), objectFileExt) == IntermediateFileType::none)
    return nullptr;
  if (sys::StripExtension(sys::GetLastDirectory(filePath)).empty()) return nullptr;
  if (!env_.objectFiles) return nullptr;
  for (const auto& p : projects) {
    if (ProjectNode* node = env_.objectFiles->FindNodeByIntermediateFile(*p, filePath, objectFileExt, bitDepth, fullPath)) {
      if (project) *project = p.get();
      return node;
    }
  }
  return nullptr;
}

// Source trees of all projects are searched before intermediate files, so a file listed in a later
// project wins over a generated-file match in an earlier one.
Project* Workspace::GetFileOwner(std::string_view absolutePath, std::string_view objectFileExt) const {
  for (const auto& p : projects)
    if (p->topNode().FindByFullPath(absolutePath, false)) return p.get();
  // Stays null when the lookup below finds nothing, which makes null the answer for a file without
  // an owner.
  Project* owner = nullptr;
  GetObjectFileNode(absolutePath, &owner, nullptr, objectFileExt);
  return owner;
}

std::string Workspace::GetRelativePath(std::string_view absolutePath, Project** owner,
                                       std::string_view objectFileExt) const {
  Project* o = GetFileOwner(absolutePath, objectFileExt);
  // The caller gets the real owner, possibly null, before the main project is substituted for
  // computing the path.
  if (owner) *owner = o;
  if (!o) o = projects.empty() ? nullptr : projects.front().get();
  if (!o) return std::string();
  return sys::MakePathRelative(sys::MakeSlashPath(absolutePath), o->projectDir());
}

// --------------------------------------------------------------- breakpoints

std::string Workspace::AddedProjectNameOf(std::string_view absoluteFilePath) const {
  // Starts at 1 because files of the main project need no project name; an empty result therefore
  // means either the main project or no match.
  for (std::size_t i = 1; i < projects.size(); ++i)
    if (projects[i]->topNode().FindByFullPath(absoluteFilePath, false)) return projects[i]->name();
  return std::string();
}

// With a project name, only projects of that name are tried, in order, and there is no fallback to
// the main one. Without a name only the main project is tried. The output path is written only
// when a project resolves the file.
Project* Workspace::ResolveRelativePath(std::optional<std::string_view> projectName, std::string_view relativePath,
                                        std::string& absolutePath) const {
  // An intermediate file (the C file of a Vx source, an object file) stands
  // for its source; its names follow the active compiler.
  std::string objectFileExt = objectDefaultFileExt;
  // The default extension stays in force when no compiler list was given or the active compiler is
  // not in it.
  if (env_.compilers)
    if (auto compiler = env_.compilers->GetCompilerConfigByName(activeCompiler().value_or(std::string())))
      objectFileExt = compiler->objectFileExt();
  auto tryProject = [&](Project& p) {
    if (std::optional<std::string> full = p.GetAbsoluteFromRelativePath(relativePath, objectFileExt, env_.objectFiles)) {
      absolutePath = *full;
      return true;
    }
    return false;
  };
  if (projectName) {
    for (const auto& p : projects)
      if (p->name() == *projectName && tryProject(*p)) return p.get();
    return nullptr;
  }
  if (!projects.empty() && tryProject(*projects.front())) return projects.front().get();
  return nullptr;
}

// Without a breakpoint a given location only triggers a save; a null location changes nothing.
void Workspace::ChangeBreakpoint(Breakpoint* breakpoint, std::optional<std::string_view> location) {
  if (!breakpoint) {
    if (location) Save();
    return;
  }
  if (!location) return;
  std::string old = breakpoint->MakeUserLocation(this);
  if (*location == old) return;
  breakpoint->ParseLocationText(*location, this);
  // The comparison is repeated after parsing because a differently written text can end up as the
  // same location, and then neither the row nor the file needs an update.
  if (breakpoint->MakeUserLocation(this) != old) {
    if (host()) host()->UpdateBreakpointRow(*breakpoint);
    Save();
  }
}

// A null or empty text removes the condition. Text equal to the current expression returns early
// and keeps the existing Watch object instead of replacing it.
void Workspace::ChangeBreakpointCondition(Breakpoint& breakpoint, std::optional<std::string_view> condition) {
  if (!condition || condition->empty()) {
    breakpoint.condition.reset();
    Save();
    return;
  }
  if (breakpoint.condition && breakpoint.condition->expression && *breakpoint.condition->expression == *condition)
    return;
  breakpoint.condition = std::make_unique<Watch>(*condition);
  Save();
}

void Workspace::ChangeBreakpointIgnore(Breakpoint& breakpoint, int ignore) {
  breakpoint.ignore = ignore;
  Save();
}

void Workspace::ChangeBreakpointLevel(Breakpoint& breakpoint, int level) {
  breakpoint.level = level;
  Save();
}

// Neither saves nor marks the workspace modified, so that callers can remove several breakpoints
// and do it once. The view and the debugger are told while the breakpoint is still alive; it is
// freed on return, and the reference must not be used afterwards.
void Workspace::TakeOutBreakpoint(Breakpoint& breakpoint) {
  // Breakpoints read from a file were never counted.
  if (breakpointCount > 0) --breakpointCount;
  if (host()) {
    host()->RemoveBreakpointRow(breakpoint);
    if (DebuggerIface* debugger = host()->debugger()) debugger->DeleteBreakpoint(breakpoint);
  }
  auto it = std::find_if(breakpoints.begin(), breakpoints.end(), [&](const auto& b) { return b.get() == &breakpoint; });
  if (it == breakpoints.end()) return;
  // Ownership is kept until after the repaint, because the file path is still needed to find the
  // editor.
  std::unique_ptr<Breakpoint> taken = std::move(*it);
  breakpoints.erase(it);
  // The editor asks for its marks again and no longer finds this one.
  if (host() && !taken->absoluteFilePath.empty())
    if (CodeEditorIface* editor = host()->FindEditor(taken->absoluteFilePath)) editor->RepaintMarginStrip();
}

void Workspace::RemoveBreakpoint(Breakpoint& breakpoint) {
  TakeOutBreakpoint(breakpoint);
  Save();
}

// Turns the raw location text of loaded breakpoints into resolved ones. It has to run after the
// projects are attached, since parsing looks paths up through this workspace.
void Workspace::ParseLoadedBreakpoints() {
  for (auto& bp : breakpoints) {
    if (!bp->location) continue;
    // The text is moved out and the field emptied first, so parsing does not read from a string it
    // may itself be changing.
    std::string text = std::move(*bp->location);
    bp->location.reset();
    bp->ParseLocationText(text, this);
    if (host()) host()->UpdateBreakpointRow(*bp);
  }
}

// Works in two modes. Given a project, it drops just the breakpoints that point at it, so it must
// be called before that address becomes stale. Given null, it examines breakpoints without a
// project and keeps those whose file is in a project tree, is the main file of a project's module,
// or lies under a source folder.
void Workspace::DropInvalidBreakpoints(const Project* removedProject) {
  // Candidates are collected first because TakeOutBreakpoint erases from the list that the loop
  // walks.
  std::vector<Breakpoint*> drop;
  for (auto& bp : breakpoints) {
    if (removedProject) {
      if (bp->project == removedProject) drop.push_back(bp.get());
      continue;
    }
    if (bp->project) continue;
    const std::string& path = bp->absoluteFilePath;
    bool keep = false;
    for (const auto& p : projects)
      if (FindPath(p->topNode(), path)) keep = true;
    std::string fileName = sys::GetLastDirectory(path);
    // For "app.main.vx" the match is at 3, so the module is "app", and the breakpoint stays if a
    // project has that module name in any letter case.
    std::size_t main = fileName.find(".main.vx");
    if (!keep && main != std::string::npos) {
      std::string_view module(fileName.data(), main);
      for (const auto& p : projects)
        if (vardo::sys::EqualsNoCase(module, p->moduleName)) keep = true;
    }
    if (!keep)
      for (const std::string& dir : sourceDirs)
        if (sys::IsPathInsideOf(path, dir)) keep = true;
    if (!keep) drop.push_back(bp.get());
  }
  for (Breakpoint* bp : drop) TakeOutBreakpoint(*bp);
  if (!drop.empty()) modified = true;
  if (host()) host()->RedrawBreakpointsView();
}

void Workspace::UpdateSourceDirsArray(std::vector<std::string> dirs) {
  sourceDirs = std::move(dirs);
  // The compiler library looks sources up through them.
  if (host()) host()->SetSourceDirs(&sourceDirs);
  // Must follow the assignment, as breakpoints outside the projects are kept or dropped according
  // to the new folders.
  DropInvalidBreakpoints(nullptr);
}

// -------------------------------------------------------------- opened files

void Workspace::InsertOpenedFile(std::size_t at, std::unique_ptr<OpenedFileInfo> info) {
  info->workspace = this;
  // A position past the end is clamped: 9 in a list of three records inserts at 3, which appends.
  openedFiles.insert(openedFiles.begin() + static_cast<std::ptrdiff_t>(std::min(at, openedFiles.size())),
                     std::move(info));
}

bool Workspace::MoveOpenedFileToEnd(OpenedFileInfo& info) {
  auto it = std::find_if(openedFiles.begin(), openedFiles.end(), [&](const auto& r) { return r.get() == &info; });
  // A record that is already last also gives false, since nothing moves.
  if (it == openedFiles.end() || it + 1 == openedFiles.end()) return false;
  // Moving b in [a, b, c, d] gives [a, c, d, b]. Only the owning pointers shift, so pointers to
  // the records stay valid.
  std::rotate(it, it + 1, openedFiles.end());
  return true;
}

// An exact match anywhere in the list is preferred to one that ignores case, so two files whose
// names differ only in case can keep separate records.
OpenedFileInfo* Workspace::FindOpenedFileInfo(std::string_view relativePath, std::string_view absolutePath) {
  auto find = [&](bool ignoreCase) -> OpenedFileInfo* {
    for (auto& r : openedFiles) {
      bool byAbsolute = ignoreCase ? vardo::sys::EqualsNoCase(r->path, absolutePath) : r->path == absolutePath;
      if (byAbsolute) {
        // A record stored under its absolute path is switched to the relative form as soon as it
        // is found, so this lookup can change the list's contents.
        r->path = std::string(relativePath);
        return r.get();
      }
      if (ignoreCase ? vardo::sys::EqualsNoCase(r->path, relativePath) : r->path == relativePath) return r.get();
    }
    return nullptr;
  };
  if (OpenedFileInfo* r = find(false)) return r;
  return find(true);
}

// The state decides the outcome: unknown deletes the record, and other states update it or create
// one. With fileOpen set, an existing record moves to the front, so opening b in [a, b] gives [b,
// a]; otherwise it keeps its place. New records go to the front in both cases.
OpenedFileInfo* Workspace::UpdateOpenedFileInfo(std::string_view fileName, OpenedFileState state, bool fileOpen) {
  std::string absolute = AbsoluteFromWorkspace(fileName);
  std::string relative = MakeRelativePath(absolute).value_or(absolute);
  OpenedFileInfo* info = FindOpenedFileInfo(relative, absolute);

  std::unique_ptr<OpenedFileInfo> taken;  // out of the list, to go back in at the front
  if (fileOpen && info) {
    auto it = std::find_if(openedFiles.begin(), openedFiles.end(), [&](const auto& r) { return r.get() == info; });
    taken = std::move(*it);
    openedFiles.erase(it);
  }
  if (state != OpenedFileState::unknown) {
    if (!info) {
      taken = std::make_unique<OpenedFileInfo>();
      taken->path = relative;
      info = taken.get();
    }
    info->state = state;
    info->modified = Now();
    // While tracking is held the record is still updated; only the modified mark is left out.
    if (!holdTracking) modified = true;
  } else if (info) {
    // The record goes for good, whether it was still in the list or already
    // taken out above; it is never put back.
    if (host()) host()->OpenedFileInfoDropped(*info);
    if (!taken) {
      auto it = std::find_if(openedFiles.begin(), openedFiles.end(), [&](const auto& r) { return r.get() == info; });
      openedFiles.erase(it);
    }
    taken.reset();
    info = nullptr;
    if (!holdTracking) modified = true;
  }
  // Filled only for a record that was created or lifted out above; one updated in place never left
  // the list.
  if (taken) InsertOpenedFile(0, std::move(taken));
  return info;
}

void Workspace::LoadOpenedFileInfo(std::string_view path, OpenedFileState state, int lineNumber, int position,
                                   Point scroll, TimeStamp stamp, std::vector<std::string>& openedFilesNotFound) {
  constexpr TimeStamp keepExisting = 33177599;  // 384 days less one second
  // This comes to 31449599 seconds, 364 days less one second, so records of missing files expire
  // sooner than those of existing ones.
  constexpr TimeStamp keepMissing = keepExisting - 1728000;  // 20 days less
  std::string absolute = AbsoluteFromWorkspace(path);
  std::string relative = MakeRelativePath(absolute).value_or(absolute);
  TimeStamp now = Now();
  if (sys::FileExists(absolute)) {
    // The comparison is strict: a record exactly at the limit is kept, one a second older is
    // dropped.
    if (stamp < now - keepExisting) return;
  } else {
    if (stamp < now - keepMissing) return;
    // A closed file that is missing keeps its record until the shorter limit; one that was open is
    // reported to the caller and not recorded.
    if (state != OpenedFileState::closed) {
      openedFilesNotFound.push_back(absolute);
      return;
    }
  }
  // Of two records for the same file, the one loaded first stays.
  if (FindOpenedFileInfo(relative, absolute)) return;
  auto info = std::make_unique<OpenedFileInfo>();
  info->path = relative;
  info->state = state;
  info->lineNumber = lineNumber;
  info->position = position;
  info->scroll = scroll;
  info->modified = stamp;
  // Appending keeps the order in which the records are loaded.
  InsertOpenedFile(openedFiles.size(), std::move(info));
}

void Workspace::OpenPreviouslyOpenedFiles(bool noParsing) {
  holdTracking = true;
  // The paths are copied before any file is opened, because restoring an editor's state moves
  // records within openedFiles and would upset a loop over it.
  std::vector<std::string> paths;
  for (const auto& r : openedFiles)
    if (r->state != OpenedFileState::closed) paths.push_back(AbsoluteFromWorkspace(r->path));
  if (host()) {
    for (const std::string& path : paths) {
      if (!host()->OpenFile(path, noParsing)) continue;
      for (const auto& p : projects)
        if (ProjectNode* node = p->topNode().FindByFullPath(path, true)) host()->ExpandRowsToRoot(*node);
    }
  }
  holdTracking = false;
}

// An editor without a file name gets no record. Otherwise the editor receives a raw pointer to a
// record the workspace owns, which is why the host is told before such a record is destroyed.
void Workspace::RestorePreviouslyOpenedFileState(CodeEditorIface& editor) {
  std::string fileName = editor.fileName();
  if (fileName.empty()) return;
  OpenedFileInfo* info = UpdateOpenedFileInfo(fileName, OpenedFileState::opened, true);
  editor.setOpenedFileInfo(info);
  if (info) info->ApplyToEditor(editor);
}

// -------------------------------------------------------------- registration

const ClassInfo& Workspace::Class() {
  using W = Workspace;
  using vardo::com::whenNotEmpty;
  // Built once, on the first call. Entries with whenNotEmpty are left out when empty, while
  // bitDepth and the valgrind settings carry no such condition. The recent files need their own
  // conversion and their own emptiness test. Loaded projects, breakpointCount and the modified and
  // holdTracking flags are not registered, so they remain run-time state.
  static const ClassInfo& info =
      ClassBuilder<W>("Workspace")
          .Property("name", &W::name, &W::setName, whenNotEmpty)
          .Property("activeCompiler", &W::activeCompiler, &W::setActiveCompiler, whenNotEmpty)
          .Member("bitDepth", &W::bitDepth)
          .Property("commandLineArgs", &W::commandLineArgs, &W::setCommandLineArgs, whenNotEmpty)
          .Property("debugDir", &W::debugDir, &W::setDebugDir, whenNotEmpty)
          .Member("addedProjects", &W::addedProjects, whenNotEmpty)
          .Member("sourceDirs", &W::sourceDirs, whenNotEmpty)
          .Member("environmentVars", &W::environmentVars, whenNotEmpty)
          .Member("breakpoints", &W::breakpoints, whenNotEmpty)
          .Member("watches", &W::watches, whenNotEmpty)
          .Member("openedFiles", &W::openedFiles, whenNotEmpty)
          .Custom(
              "recentFiles", [](const W& w) { return RecentToJson(w.recentFiles); },
              [](W& w, const Json& v) { return RecentFromJson(w.recentFiles, v); },
              [](const W& w) { return !w.recentFiles.empty(); })
          .Member("useValgrind", &W::useValgrind)
          .Member("vgLeakCheck", &W::vgLeakCheck)
          .Member("vgTrackOrigins", &W::vgTrackOrigins)
          .Member("vgRedzoneSize", &W::vgRedzoneSize)
          .Register();
  return info;
}

}  // namespace vide
