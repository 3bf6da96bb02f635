// The project view's build commands: build, relink, rebuild, install, run,
// makefile regeneration, the cleans and the single-file compiles, the
// preparation they share (compiler files and makefiles), the build state the
// menus and reloads follow, and the pump that gives the GUI its turns while
// make runs.
#include "projectview/projectview.h"

#include <QCoreApplication>

#include <algorithm>
#include <cctype>

#include "buildsystem/compilercf.h"
#include "buildsystem/driver/buildlog.h"
#include "buildsystem/driver/projectbuild.h"
#include "buildsystem/makefile.h"
#include "buildsystem/noderules.h"
#include "buildsystem/objectnames.h"
#include "project/direxpression.h"
#include "project/editor_iface.h"
#include "project/project.h"
#include "project/workspace.h"
#include "runtime/sys/file.h"
#include "runtime/sys/path.h"
#include "settings/compilerconfig.h"
#include "settings/idesettings.h"

namespace vide {

namespace sys = vardo::sys;

namespace {

// The GUI's turn between bursts of make's output; a stop comes from the
// view's stopBuild (set by a Build command that arrives meanwhile).
class ViewPump : public BuildPump {
 public:
  explicit ViewPump(const ProjectView& view) : view_(view) {}
  // Dispatches pending events for up to 10 ms, user input included, so a menu command can run
  // while make is still being read. The Busy() tests at the head of the commands are there for
  // such nested calls.
  bool ProcessInput() override {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return false;
  }
  // Leaves user input in the queue: the display can repaint here, but no click or key press can
  // start a command from inside the update.
  void UpdateDisplay() override { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 5); }
  bool StopRequested() const override { return view_.stopBuild; }
  int WaitTimeoutMs() const override { return 8; }

 private:
  // Held by reference so that StopRequested sees the current stopBuild each time it is asked. The
  // view therefore has to outlive the pump.
  const ProjectView& view_;
};

}  // namespace

std::unique_ptr<BuildPump> ProjectView::MakePump() const { return std::make_unique<ViewPump>(*this); }

// ------------------------------------ the command's project, the build state

Project* ProjectView::ChooseProject(MenuItem item, bool compilingDocument) const {
  // A filled item picks the project of the current row. An empty one goes by the active document,
  // and by the current row only when no document is active. A document that belongs to no node
  // gives null here, so the command falls through to the main project and not to the row.
  Project* p = nullptr;
  if (item) {
    p = CurrentRowProject();
  } else if (Document* doc = host_.ActiveDocument()) {
    ProjectNode* node = compilingDocument ? FindNodeForCompilingDocument(doc->FileName(), true)
                                          : FindNodeForDocument(doc->FileName(), nullptr, true, false);
    p = node ? node->project() : nullptr;
  } else {
    p = CurrentRowProject();
  }
  return p ? p : MainProject();
}

// Gathers what the driver needs for one operation. The context holds plain pointers to the
// workspace's projects and a reference to the pump, so it must not outlive either of them. The
// commands make a new one for each operation instead of keeping one.
std::unique_ptr<WorkspaceBuildContext> ProjectView::MakeBuildContext() {
  auto ctx = std::make_unique<WorkspaceBuildContext>(host_.buildLog(), *pump_);
  if (workspace_) {
    for (auto& p : workspace_->projects) ctx->projects.push_back(p.get());
    ctx->valgrind = workspace_->useValgrind;
    ctx->debugFolder = workspace_->debugDir().value_or(std::string());
  }
  ctx->settings = host_.ideSettings();
  // The refusals that PrepareMakefile collected go along with the context, so the makefile has to
  // be prepared before the context is made.
  ctx->reportedProblems = reportedProblems_;
  return ctx;
}

// Announces the new state first, then lets postponed reloads run. Both conditions are needed:
// ProjectInstall, for example, passes through the state none between its build and its install
// while it still holds pointers to the project and its configuration. A nonzero running_ keeps the
// reloads waiting there.
void ProjectView::SetBuildState(BuildState state) {
  buildInProgress_ = state;
  NoteBuildState();
  if (state == BuildState::none && running_ == 0) ResumePendingReloads();
}

// Compares with the state announced last, so repeated calls without a change do nothing.
void ProjectView::NoteBuildState() {
  const BuildState now = ReportedBuildState();
  if (now == announcedState_) return;
  // Stored before the menus and listeners are told, so a nested call from one of them finds the
  // state already announced and does not announce it again.
  announcedState_ = now;
  host_.UpdateBuildMenus();
  host_.UpdateDebugMenus();
  emit BuildStateChanged(now);
}

void ProjectView::ResumePendingReloads() {
  if (!workspace_) return;
  for (auto& p : workspace_->projects)
    if (p->reloadPending()) p->ResumePendingReload();
}

// Only the main project can have a session. The configuration is compared by address, so a project
// without configurations matches a debugger whose configuration is null.
bool ProjectView::IsDebugSessionPrepared(const Project& p, const ProjectConfig* config) const {
  ProjectViewDebugger* d = host_.debugger();
  return d && &p == project && d->isPrepared() && d->config() == config;
}

// ------------------------------------------------------------ build driver

void ProjectView::ShowBuildLog(bool clear) { host_.ShowBuildTab(clear); }

bool ProjectView::DisplayCompilerLine(const CompilerConfig* compiler) {
  // Without a compiler the log reads "{problem with compiler selection} Compiler", and the command
  // goes on.
  const std::string name = compiler ? std::string(compiler->nameText()) : "{problem with compiler selection}";
  Logf(host_.buildLog(), "%s Compiler\n", name.c_str());
  return true;
}

// Writes the cross-platform make file and, only if that worked, the compiler's own file; a null
// compiler counts as a failure of the second step. The result is true either way: a failure shows
// in the log alone, and not there either when silent is set.
bool ProjectView::PrepareCompiler(Project& p, const CompilerConfig* compiler, bool silent) {
  const std::string mk = host_.crossPlatformMkFile();
  // An empty path is passed as null, not as a pointer to an empty string.
  bool ok = GenerateCrossPlatformMk(p, mk.empty() ? nullptr : &mk, host_.ideSettings());
  if (ok) {
    ok = compiler && GenerateCompilerCf(p, *compiler, p.topNode().ContainsFilesWithExtension("vx", p.config()),
                                        host_.ideSettings(), &host_.buildLog());
  }
  if (!ok && !silent) Logf(host_.buildLog(), "%s\n", Tr(kCompilerConfigErrorMessage).c_str());
  return true;
}

// Marks the makefiles that depend on the default objects folder once that folder changes in the
// settings. The first call only records the value. If it was "obj" then and is "out" on a later
// call, the projects and configurations that take the default are marked.
void ProjectView::FollowDefaultFolders() {
  const IDESettings* settings = host_.ideSettings();
  const std::string now = settings ? std::string(settings->projectDefaultIntermediateObjDir()) : std::string();
  // Opening a workspace marks every makefile for regeneration; what counts
  // is a change after that.
  const bool changed = defaultObjDir_ && *defaultObjDir_ != now;
  // Recorded even when no workspace is open, so a change made in that time is not applied to a
  // workspace opened later.
  defaultObjDir_ = now;
  if (!changed || !workspace_) return;
  for (auto& p : workspace_->projects) {
    // A project without configurations has no makefileModified flag to set. It is remembered by
    // address in this set, which PrepareMakefile consults and empties again.
    if (p->configurations.empty() && TakesDefaultBuildFolder(*p, nullptr)) followDefaultFolder_.insert(p.get());
    for (auto& c : p->configurations)
      if (c && TakesDefaultBuildFolder(*p, c.get())) c->makefileModified = true;
  }
}

bool ProjectView::PrepareMakefile(Project& p, PrepareMakefileMethod method, const CompilerConfig* compiler,
                                  ProjectConfig* config) {
  // Has to come before the choice below: it sets the marks that the normal method reads.
  FollowDefaultFolders();
  if (compiler && CompilerTypeIsVC(compiler->type)) {
    host_.SetStatusText(Tr("Generating Visual Studio Solution..."));
    host_.SetStatusText(Tr("Generating Visual Studio Project..."));
    host_.SetStatusText("");
    return true;
  }
  const std::string path = MakefilePath(p, config);
  // FileExists answers with flag bits. Only a regular file counts, so a folder with the makefile's
  // name is treated as a missing makefile.
  const bool exists = (sys::FileExists(path) & sys::isFile) != 0;
  bool write = false;
  switch (method) {
    case PrepareMakefileMethod::force: write = true; break;
    // Refreshes a makefile that is already there but does not create one; UpdateMakefiles relies
    // on this when it goes through the configurations.
    case PrepareMakefileMethod::forceExists: write = exists; break;
    case PrepareMakefileMethod::normal:
      // A missing makefile is written in any case. An existing one is written only when marked: by
      // the configuration's flag or, without a configuration, by the project's entry in the set.
      write = !exists || (config ? config->makefileModified : followDefaultFolder_.count(&p) > 0);
      break;
  }
  // False means the makefile was left as it is. After this point the result is true even if the
  // generator fails, so it says that writing was attempted, not that it succeeded.
  if (!write) return false;
  // The mark is dropped before generating, so a failed attempt is not repeated on account of the
  // same folder change. The flag of a configuration is not reset in this method.
  if (!config) followDefaultFolder_.erase(&p);
  host_.SetStatusText(Tr("Generating Makefile & Dependencies..."));
  std::string reason, action;
  if (!exists) {
    reason = Tr("Makefile doesn't exist. ");
    action = Tr("Generating ");
  } else {
    // The reason stays empty when the project itself is unchanged. A forced run on an unmodified
    // project logs "Regenerating makefile for ... config...", a normal one on a modified project
    // "Project has been modified. Updating makefile for ... config...".
    if (p.topNode().modified) reason = Tr("Project has been modified. ");
    action = method == PrepareMakefileMethod::force ? Tr("Regenerating ") : Tr("Updating ");
  }
  Logf(host_.buildLog(), "%s - %s%smakefile for %s config...\n", sys::GetLastDirectory(path).c_str(), reason.c_str(),
       action.c_str(), GetConfigName(config).c_str());
  std::string error;
  // The generator's refusals are kept: the command does not log them again.
  FilteringLogSink log(host_.buildLog(), [this](std::string_view text) {
    // Only lines that begin with exactly this prefix are remembered; other lines of the generator
    // do not reach the list.
    if (text.starts_with("error: ")) reportedProblems_.emplace_back(text);
    return true;
  });
  if (!GenerateMakefile(p, nullptr, false, nullptr, config, host_.ideSettings(), &log, &error))
    Logf(host_.buildLog(), "%s\n", Tr(kMakefileErrorMessage).c_str());
  host_.SetStatusText("");
  return true;
}

// Runs the shared preparation in a fixed order: the log is shown and possibly cleared before
// anything is written to it, and the compiler files come before the makefile. The results of the
// steps are not passed on, so callers go ahead in any case.
bool ProjectView::PrepareBuild(Project& p, PrepareMakefileMethod method, bool clearLog, bool displayCompiler,
                               const CompilerConfig* compiler, ProjectConfig* config) {
  // Emptied first, so the list holds only the refusals of this preparation and none from an
  // earlier command.
  reportedProblems_.clear();
  ShowBuildLog(clearLog);
  if (displayCompiler) DisplayCompilerLine(compiler);
  PrepareCompiler(p, compiler, false);
  PrepareMakefile(p, method, compiler, config);
  return true;
}

void ProjectView::NoteMissingVxTools(Project& p, const CompilerConfig* compiler) {
  if (!compiler) return;
  auto ctx = MakeBuildContext();
  if (auto why = WhyVxToolsAreMissing(p, *compiler, p.config(), BitDepth(), ctx.get())) {
    std::string text = *why;
    // Capitalises the reason because it opens the log line. The cast to unsigned char is required:
    // toupper is undefined for negative values, which a plain char can hold for non-ASCII text.
    text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    Logf(host_.buildLog(), "%s: the project's forms cannot be built until then.\n", text.c_str());
  }
}

bool ProjectView::TargetExists(Project& p, const CompilerConfig& compiler, ProjectConfig* config, int bitDepth,
                               const char* what) {
  // The verb in what completes the message, as in "Cannot debug the program: ... does not exist."
  // When no target path can be worked out, the project's name stands in for it. A folder at the
  // path does not count as the program.
  const std::string target = ProjectTargetPath(p, compiler, config, bitDepth, host_.ideSettings());
  if (!target.empty() && (sys::FileExists(target) & sys::isFile)) return true;
  Logf(host_.buildLog(), Tr("Cannot %s the program: %s does not exist.\n").c_str(), what,
       target.empty() ? p.name().c_str() : target.c_str());
  return false;
}

// Decides by build type whether a session must end. A run leaves it alone. Start and restart end
// whichever session is prepared, as a new one follows. The other types end it only if it belongs
// to this project and this configuration. The result tells whether a session was stopped, not
// whether the build may go on.
bool ProjectView::StopDebuggingForBuild(Project& p, BuildType type, const CompilerConfig*,
                                        const ProjectConfig* config) {
  bool stopped = false;
  ProjectViewDebugger* d = host_.debugger();
  if (type != BuildType::run && d) {
    const bool applies = type == BuildType::start || type == BuildType::restart
                             ? true
                             : (&p == project && d->config() == config);
    if (applies && d->isPrepared()) {
      DebugStop();
      stopped = true;
    }
  }
  // Gives events queued by the stop a short turn before the build continues, then brings the build
  // tab to the front with its text kept.
  QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  ShowBuildLog(false);
  return stopped;
}

// Does the work behind the build commands once the makefile is prepared: saves the project's
// documents, ends the debug session, deletes what is out of date, runs the driver and resets the
// change flags. The result is the driver's, and false without a compiler or when a document could
// not be saved.
bool ProjectView::PerformBuild(Project& p, BuildType type, const CompilerConfig* compiler, ProjectConfig* config,
                               int bitDepth, BuildOutputMode mode) {
  // Forgets a stop meant for an earlier command; the pump would otherwise end this build at once.
  stopBuild = false;
  for (Document* doc : host_.Documents()) {
    if (!doc->IsModified() || !FindNodeForDocument(doc->FileName(), &p, true, false)) continue;
    // A failed save ends the command before the session is stopped or a file is deleted, and the
    // change flags stay set for the next attempt.
    if (!host_.SaveDocument(*doc)) return false;
  }
  // Comes before the cleans, which may delete the very program being debugged.
  StopDebuggingForBuild(p, type, compiler, config);
  auto ctx = MakeBuildContext();
  const IDESettings* settings = host_.ideSettings();
  auto clean = [&](CleanType t) {
    if (compiler) vide::ProjectClean(p, *compiler, config, bitDepth, t, mode, *ctx, settings);
  };
  // The widest clean that applies wins. A rebuild or changed compiler settings remove all that a
  // clean covers. A relink or changed linker settings remove only the target. Without a
  // configuration there are no flags to read, so the build type alone decides.
  if (type == BuildType::rebuild) {
    clean(CleanType::clean);
  } else if (!config) {
    if (type == BuildType::relink) clean(CleanType::cleanTarget);
  } else if (config->compilerModified) {
    clean(CleanType::clean);
  } else {
    if (type == BuildType::relink || config->linkerModified) clean(CleanType::cleanTarget);
    // A refused objects folder has no files to delete; the build says why.
    auto objExpr = config->mainFileModified ? p.GetObjDirExpression(compiler, config, bitDepth, settings) : nullptr;
    if (objExpr) {
      const std::string objDir = sys::PathCat(p.projectDir(), objExpr->dir());
      const std::string objExt = compiler ? compiler->objectFileExt() : std::string("o");
      // Changed main file settings make only the generated main module stale. Its file is deleted
      // at each stage, vx, c and object, so that no later stage is taken as up to date; the other
      // modules keep their objects.
      for (IntermediateFileType t : {IntermediateFileType::vx, IntermediateFileType::c, IntermediateFileType::o}) {
        const std::string file = sys::PathCat(objDir, MainModuleFileName(p.moduleName, t, objExt));
        if (sys::FileExists(file) & sys::isFile) sys::DeleteFile(file);
      }
    }
  }
  // From here until the state returns to none, the menus show a build. The two values tell the
  // main project from the others.
  SetBuildState(&p == project ? BuildState::buildingMainProject : BuildState::buildingSecondaryProject);
  bool result = false;
  if (compiler)
    result = vide::ProjectBuild(p, type, nullptr, *compiler, config, bitDepth, mode, SingleFileCompileMode::normal,
                                *ctx, settings);
  if (config) {
    config->compilerModified = false;
    // After a stop the link may not have happened, so the flag stays and the next build cleans the
    // target again. The other two flags can go: the files they concern were deleted before the
    // driver ran.
    if (!stopBuild) config->linkerModified = false;
    config->mainFileModified = false;
  }
  SetBuildState(BuildState::none);
  // Set whether or not the build succeeded.
  if (workspace_) workspace_->modified = true;
  return result;
}

bool ProjectView::PrepareAndBuild(Project& p, BuildType type, const CompilerConfig* compiler,
                                  ProjectConfig* config, int bitDepth, BuildOutputMode mode) {
  return AnnounceAndBuild(p, type, compiler, config, bitDepth, mode,
                          "Building project %s using the %s configuration...\n", true);
}

// The format is used printf-style and must take exactly two strings, first the project's name,
// then the configuration's. freshLog both clears the log and prints the compiler line; false
// continues the log of the step before.
bool ProjectView::AnnounceAndBuild(Project& p, BuildType type, const CompilerConfig* compiler, ProjectConfig* config,
                                   int bitDepth, BuildOutputMode mode, const char* format, bool freshLog) {
  PrepareBuild(p, PrepareMakefileMethod::normal, freshLog, freshLog, compiler, config);
  Logf(host_.buildLog(), format, p.name().c_str(), GetConfigName(config).c_str());
  return PerformBuild(p, type, compiler, config, bitDepth, mode);
}

// True means the command has to be dropped. The user is asked only if a session is prepared for
// this project and configuration. If the user agrees, the session is stopped here, and a stop that
// did not happen also counts as keeping it. BuildType::run must not be passed as stopFor, because
// nothing is stopped for that type.
bool ProjectView::KeepsDebugSession(Project& p, ProjectConfig* config, const CompilerConfig* compiler,
                                    BuildType stopFor, const std::string& title) {
  return IsDebugSessionPrepared(p, config) &&
         (host_.DontTerminateDebugSession(title) || !StopDebuggingForBuild(p, stopFor, compiler, config));
}

std::optional<ProjectView::BuildTarget> ProjectView::ChooseBuildTarget(MenuItem item, const std::string& title,
                                                                      BuildType stopFor) {
  // An empty result means there is no project or the debug session stays, and the command ends
  // quietly. Otherwise the session is already stopped, and the returned target keeps its own hold
  // on the compiler until the command is done.
  Project* p = ChooseProject(item, false);
  if (!p) return std::nullopt;
  BuildTarget target{*p, p->config(), CurrentCompiler()};
  if (KeepsDebugSession(*p, target.config, target.compiler.get(), stopFor, title)) return std::nullopt;
  return target;
}

bool ProjectView::ProjectBuild(MenuItem item, unsigned) {
  // A second Build command acts as the stop button of the first: it sets the flag that the pump
  // reports to the driver. The other commands simply return when busy.
  if (Busy()) {
    stopBuild = true;
    return true;
  }
  Running running(*this);
  Project* p = ChooseProject(item, true);
  if (!p) return true;
  ProjectConfig* config = p->config();
  // Only the question is asked here. If the user agrees, PerformBuild stops the session later,
  // after the documents are saved.
  if (IsDebugSessionPrepared(*p, config) && host_.DontTerminateDebugSession(Tr("Project Build"))) return true;
  auto compiler = CurrentCompiler();
  // The menu item carries the output mode; a call without an item uses normal output.
  PrepareAndBuild(*p, BuildType::build, compiler.get(), config, BitDepth(), item.value_or(BuildOutputMode::normal));
  return true;
}

bool ProjectView::ProjectLink(MenuItem item, unsigned) {
  if (Busy()) return true;
  Running running(*this);
  auto t = ChooseBuildTarget(item, Tr("Project Link"), BuildType::relink);
  if (!t) return true;
  // Only the build's clean of the target reads the flag, so it may be set before the makefile is prepared.
  if (t->config) t->config->linkerModified = true;
  // PerformBuild clears linkerModified only if the build was not stopped. A relink that is broken
  // off therefore leaves the flag set, and the next plain build cleans the target and links again.
  AnnounceAndBuild(t->project, BuildType::relink, t->compiler.get(), t->config, BitDepth(),
                   item.value_or(BuildOutputMode::normal), "Relinking project %s using the %s configuration...\n",
                   true);
  return true;
}

bool ProjectView::ProjectRebuild(MenuItem item, unsigned) {
  if (Busy()) return true;
  Running running(*this);
  auto t = ChooseBuildTarget(item, Tr("Project Rebuild"), BuildType::rebuild);
  if (!t) return true;
  AnnounceAndBuild(t->project, BuildType::rebuild, t->compiler.get(), t->config, BitDepth(),
                   item.value_or(BuildOutputMode::normal), "Rebuilding project %s using the %s configuration...\n",
                   true);
  return true;
}

bool ProjectView::ProjectInstall(MenuItem item, unsigned) {
  if (Busy()) return true;
  Running running(*this);
  // The type relink serves only to choose the session rule: a session on this project and
  // configuration has to end first. The steps below use build and install.
  auto t = ChooseBuildTarget(item, Tr("Project Install"), BuildType::relink);
  if (!t) return true;
  const BuildOutputMode mode = item.value_or(BuildOutputMode::normal);
  PrepareAndBuild(t->project, BuildType::build, t->compiler.get(), t->config, BitDepth(), mode);
  // The install follows in the same log.
  AnnounceAndBuild(t->project, BuildType::install, t->compiler.get(), t->config, BitDepth(), mode,
                   "\nInstalling project %s using the %s configuration...\n", false);
  return true;
}

bool ProjectView::ProjectRun(MenuItem, unsigned) {
  if (Busy()) return true;
  Running running(*this);
  Project* p = MainProject();
  if (!p) return true;
  ProjectConfig* config = p->config();
  auto compiler = CurrentCompiler();
  const std::string args = workspace_ ? workspace_->commandLineArgs().value_or(std::string()) : std::string();
  ProjectViewDebugger* d = host_.debugger();
  // With an active debug session the build is skipped and the program is started as it stands.
  // Otherwise the type run makes sure that a session which is merely prepared is not stopped.
  const bool run = (d && d->isActive()) ||
                   PrepareAndBuild(*p, BuildType::run, compiler.get(), config, BitDepth(), BuildOutputMode::normal);
  if (run && compiler) {
    auto ctx = MakeBuildContext();
    vide::ProjectRun(*p, std::string_view(args), *compiler, config, BitDepth(), compiler->hasDocumentOutput(), *ctx,
                     host_.ideSettings());
  }
  return true;
}

bool ProjectView::ProjectRegenerateMakefile(MenuItem item, unsigned) {
  if (Busy()) return true;
  Running running(*this);
  Project* p = ChooseProject(item, false);
  if (!p) return true;
  auto compiler = CurrentCompiler();
  ShowBuildLog(true);
  DisplayCompilerLine(compiler.get());
  // The configuration files belong to the folder of the project regenerated.
  PrepareCompiler(*p, compiler.get(), false);
  // Forced, so the file is written even when nothing is marked as changed.
  PrepareMakefile(*p, PrepareMakefileMethod::force, compiler.get(), p->config());
  return true;
}

void ProjectView::UpdateMakefiles(Project& p) {
  host_.UpdateToolBarActiveConfigs(false);
  auto compiler = CurrentCompiler();
  // Goes through all configurations, not just the active one, but refreshes only makefiles that
  // exist; a configuration without one gets it at its next build.
  for (auto& config : p.configurations) PrepareMakefile(p, PrepareMakefileMethod::forceExists, compiler.get(), config.get());
  host_.Repaint();
}

// ---------------------------------------------------- clean and compile

void ProjectView::PerformClean(const char* title, const char* format, MenuItem item, CleanType cleanType,
                               BuildOutputMode mode) {
  // Shared by the three clean commands, which differ in texts and clean type. The title goes into
  // the question about the debug session; the format must take two strings, project and
  // configuration.
  if (Busy()) return;
  Running running(*this);
  std::vector<Project*> projects;
  if (item) {
    // Several project rows can be cleaned in one go, each project once. Rows that are not projects
    // are passed over: two project rows and a file give two projects. Only if no project row is
    // selected does the current row's project, or else the main project, step in.
    for (ProjectNode* node : SelectedNodes())
      if (node->type == NodeTypes::project && node->project() &&
          std::find(projects.begin(), projects.end(), node->project()) == projects.end())
        projects.push_back(node->project());
    if (projects.empty())
      if (Project* p = CurrentRowProject() ? CurrentRowProject() : MainProject()) projects.push_back(p);
  } else if (Project* p = ChooseProject(std::nullopt, false)) {
    projects.push_back(p);
  }
  auto compiler = CurrentCompiler();
  const int bitDepth = BitDepth();
  for (Project* p : projects) {
    ProjectConfig* config = p->config();
    // Keeping the session skips this project alone; the rest of the selection is still cleaned.
    if (KeepsDebugSession(*p, config, compiler.get(), BuildType::clean, title)) continue;
    PrepareBuild(*p, PrepareMakefileMethod::normal, true, true, compiler.get(), config);
    Logf(host_.buildLog(), format, p->name().c_str(), GetConfigName(config).c_str());
    SetBuildState(p == project ? BuildState::buildingMainProject : BuildState::buildingSecondaryProject);
    stopBuild = false;
    auto ctx = MakeBuildContext();
    if (compiler) vide::ProjectClean(*p, *compiler, config, bitDepth, cleanType, mode, *ctx, host_.ideSettings());
    SetBuildState(BuildState::none);
  }
}

bool ProjectView::ProjectClean(MenuItem item, unsigned) {
  PerformClean("Project Clean", "Cleaning project %s using the %s configuration...\n", item, CleanType::clean,
               item.value_or(BuildOutputMode::normal));
  return true;
}

bool ProjectView::ProjectCleanTarget(MenuItem item, unsigned) {
  PerformClean("Project Clean Target", "Cleaning project %s target using the %s configuration...\n", item,
               CleanType::cleanTarget, item.value_or(BuildOutputMode::normal));
  return true;
}

bool ProjectView::ProjectRealClean(MenuItem item, unsigned) {
  PerformClean("Project Real Clean",
               "Removing intermediate objects directory for project %s using the %s configuration...\n", item,
               CleanType::realClean, item.value_or(BuildOutputMode::normal));
  return true;
}

// Saves the modified documents that the operation touches, then prepares as for a build. Documents
// outside the given nodes stay unsaved, unlike in PerformBuild, which saves those of the whole
// project.
bool ProjectView::PrepareFileOperation(Project& p, const std::vector<ProjectNode*>& nodes, bool cObjectMode) {
  stopBuild = false;
  bool failed = false;
  for (Document* doc : host_.Documents()) {
    if (!doc->IsModified()) continue;
    ProjectNode* docNode = FindNodeForDocument(doc->FileName(), &p, true, cObjectMode);
    if (!docNode) continue;
    for (ProjectNode* n : nodes) {
      // A node may be a folder or a project, so a document counts when it lies anywhere within it.
      if (!docNode->IsWithin(*n)) continue;
      if (!host_.SaveDocument(*doc)) {
        Logf(host_.buildLog(), "Unable to save %s file.\n", n->name.c_str());
        failed = true;
      }
      // One matching node is enough: with a folder and a file inside it both selected, the file is
      // saved once.
      break;
    }
  }
  // The remaining documents are still tried after a failure. Returning before PrepareBuild matters
  // because that clears the log, and the messages about unsaved files with it.
  if (failed) return false;
  PrepareBuild(p, PrepareMakefileMethod::normal, true, true, CurrentCompiler().get(), p.config());
  return true;
}

// Compiles the given nodes with the active configuration. False can mean that the view was busy, a
// save failed, no compiler was found or the compile itself failed.
bool ProjectView::CompileFiles(Project& p, const std::vector<ProjectNode*>& nodes, BuildOutputMode mode,
                               SingleFileCompileMode compileMode) {
  if (Busy()) return false;
  Running running(*this);
  if (!PrepareFileOperation(p, nodes, compileMode == SingleFileCompileMode::cObject)) return false;
  auto compiler = CurrentCompiler();
  const int bitDepth = BitDepth();
  ProjectConfig* config = p.config();
  const char* verb = compileMode == SingleFileCompileMode::normal || compileMode == SingleFileCompileMode::cObject
                         ? "Compiling"
                         : "Debug compiling";
  if (config)
    Logf(host_.buildLog(), "%s specific file(s) in project %s using the %s configuration...\n", verb,
         p.name().c_str(), config->name.c_str());
  else
    Logf(host_.buildLog(), "%s specific file(s) in project %s...\n", verb, p.name().c_str());
  SetBuildState(BuildState::compilingFile);
  bool result = false;
  if (compiler) {
    auto ctx = MakeBuildContext();
    result = vide::ProjectCompile(p, nodes, *compiler, config, bitDepth, mode, compileMode, *ctx, host_.ideSettings());
  }
  SetBuildState(BuildState::none);
  return result;
}

namespace {
// The nodes of one project, or null (with the refusal logged) when they are none or span projects.
Project* SingleProjectOf(const std::vector<ProjectNode*>& nodes, LogSink& log) {
  Project* p = nullptr;
  for (ProjectNode* n : nodes) {
    Project* np = n->project();
    if (!p) p = np;
    // The test for null is needed apart from the comparison: if the first node has no project, p
    // is null too and the two would be equal.
    if (!np || np != p) {
      p = nullptr;
      break;
    }
  }
  if (!p) Logf(log, "%s", Tr("Please select files from a single project.\n").c_str());
  return p;
}
}  // namespace

bool ProjectView::CompileSelectedFiles(MenuItem item, unsigned) {
  const std::vector<ProjectNode*> nodes = SelectedNodes();
  if (Project* p = SingleProjectOf(nodes, host_.buildLog()))
    CompileFiles(*p, nodes, item.value_or(BuildOutputMode::normal), SingleFileCompileMode::normal);
  return true;
}

bool ProjectView::CleanFiles(Project& p, const std::vector<ProjectNode*>& nodes) {
  if (Busy()) return false;
  Running running(*this);
  if (!PrepareFileOperation(p, nodes, false)) return false;
  auto compiler = CurrentCompiler();
  const int bitDepth = BitDepth();
  ProjectConfig* config = p.config();
  NameCollisionMap map;
  // Collected over the whole project tree, not just the selection, since files outside it can
  // share a name with one inside.
  CollectNameCollisionInfo(p.topNode(), map, config);
  bool cleaned = false;
  for (ProjectNode* n : nodes) {
    if (n->IsExcludedOnAllPlatforms(config)) {
      Logf(host_.buildLog(), "File %s is excluded from current build configuration.\n", n->name.c_str());
      continue;
    }
    // Anything that is not a file is called a folder in the log, a project row included.
    const char* kind = n->type == NodeTypes::file ? "single file" : "folder";
    if (config)
      Logf(host_.buildLog(), "Deleting intermediate objects for %s %s in project %s using the %s configuration...\n",
           kind, n->name.c_str(), p.name().c_str(), config->name.c_str());
    else
      Logf(host_.buildLog(), "Deleting intermediate objects for %s %s in project %s...\n", kind, n->name.c_str(),
           p.name().c_str());
    DeleteIntermediateFiles(*n, compiler.get(), config, bitDepth, map, false);
    // Tells that at least one node was not excluded, not that any file was really deleted.
    cleaned = true;
  }
  return cleaned;
}

bool ProjectView::CleanSelectedFiles(MenuItem, unsigned) {
  const std::vector<ProjectNode*> nodes = SelectedNodes();
  if (Project* p = SingleProjectOf(nodes, host_.buildLog())) CleanFiles(*p, nodes);
  return true;
}

bool ProjectView::DebugPrecompile(MenuItem item, unsigned modifiers) {
  ProjectNode* node = GetSelectedNode(true);
  if (!node || !node->project()) return true;
  // Reset before the first step, so that the test below sees only a stop that arrives during this
  // command.
  stopBuild = false;
  if (node->type == NodeTypes::project) ProjectBuild(item, modifiers);
  host_.Repaint();
  if (!stopBuild)
    CompileFiles(*node->project(), {node}, item.value_or(BuildOutputMode::normal), SingleFileCompileMode::debugPrecompile);
  return true;
}

bool ProjectView::DebugCompile(MenuItem item, unsigned modifiers) {
  return CompileRowAfterBuild(item, modifiers, SingleFileCompileMode::debugCompile);
}

bool ProjectView::DebugGenerateSymbols(MenuItem item, unsigned modifiers) {
  return CompileRowAfterBuild(item, modifiers, SingleFileCompileMode::debugGenerateSymbols);
}

// Runs two passes: first an ordinary build for a project row, or an ordinary compile for other
// rows, then the same row in the requested debug mode. Only a stop prevents the second pass; the
// result of the first is not consulted.
bool ProjectView::CompileRowAfterBuild(MenuItem item, unsigned modifiers, SingleFileCompileMode compileMode) {
  ProjectNode* node = GetSelectedNode(true);
  if (!node || !node->project()) return true;
  const BuildOutputMode mode = item.value_or(BuildOutputMode::normal);
  stopBuild = false;
  if (node->type == NodeTypes::project) ProjectBuild(item, modifiers);
  else CompileFiles(*node->project(), {node}, mode, SingleFileCompileMode::normal);
  if (!stopBuild) CompileFiles(*node->project(), {node}, mode, compileMode);
  return true;
}

// -------------------------------------------------------- the shell's face

bool ProjectView::IsTargetExecutable() const {
  Project* p = MainProject();
  return p && p->GetTargetType(p->config()) == TargetTypes::executable;
}

void ProjectView::DisplayCompiler(const std::string* compiler) {
  std::shared_ptr<CompilerConfig> c;
  // A missing name or compiler list leaves the pointer null, and the line then reports the problem
  // with the selection.
  if (compiler && host_.compilers()) c = host_.compilers()->GetCompilerConfigByName(*compiler);
  DisplayCompilerLine(c.get());
}

bool ProjectView::PrepareCompiler(size_t projectIndex, const std::string* compiler, bool silent) {
  // False is returned only for a missing workspace or an index past its end; failures in the
  // preparation itself go to the log.
  if (!workspace_ || projectIndex >= workspace_->projects.size()) return false;
  std::shared_ptr<CompilerConfig> c;
  if (compiler && host_.compilers()) c = host_.compilers()->GetCompilerConfigByName(*compiler);
  return PrepareCompiler(*workspace_->projects[projectIndex], c.get(), silent);
}

std::optional<std::string> ProjectView::CompileNodeName(const std::string& fileName) {
  bool cObject = false;
  ProjectNode* node = FindNodeForCompilingDocument(fileName, true, nullptr, &cObject);
  if (!node) return std::nullopt;
  // When the document is the C form of a node's file, the node's name is given with that
  // extension: "form.vx" becomes "form.c".
  return cObject ? sys::ChangeExtension(node->name, "c") : node->name;
}

void ProjectView::CompileDocument(const std::string& fileName) {
  bool cObject = false;
  ProjectNode* node = FindNodeForCompilingDocument(fileName, true, nullptr, &cObject);
  if (!node || !node->project()) return;
  // The mode has to follow the document: with cObject set, the preparation also looks up open
  // documents in that mode.
  CompileFiles(*node->project(), {node}, BuildOutputMode::normal,
               cObject ? SingleFileCompileMode::cObject : SingleFileCompileMode::normal);
}

}  // namespace vide
