// The project view's debug commands: start and restart after a build of the
// main project, the steps (building first while no session runs), resume,
// break and stop. The debugger itself is the host's; these only decide
// when it may start and with what.
#include "projectview/projectview.h"

#include "buildsystem/compilercf.h"
#include "buildsystem/driver/buildlog.h"
#include "buildsystem/driver/projectbuild.h"
#include "project/project.h"
#include "project/workspace.h"
#include "runtime/sys/prompter.h"
#include "settings/compilerconfig.h"

namespace vide {

bool ProjectView::DebugStart() {
  Project* p = MainProject();
  ProjectViewDebugger* d = host_.debugger();
  // A missing debugger is no reason to return yet: the build and the document output below work
  // without one.
  if (!p || Busy()) return false;
  Running running(*this);
  ProjectConfig* config = p->config();
  const TargetTypes target = p->GetTargetType(config);
  // The refusals come before the build, so a target that cannot be debugged costs no compile and
  // leaves a running session alone.
  if (target == TargetTypes::sharedLibrary || target == TargetTypes::staticLibrary) {
    host_.prompter().Ask(Tr("Run"), Tr("Shared and static libraries cannot be run like executables."),
                         PromptButtons::ok);
    return false;
  }
  if (p->GetCompress(config)) {
    host_.prompter().Ask(Tr("Starting Debug"), Tr("Debugging compressed applications is not supported\n"),
                         PromptButtons::ok);
    return false;
  }
  // Any answer but yes, including a closed prompt, cancels the start.
  if (!p->GetDebug(config) &&
      host_.prompter().Ask(Tr("Starting Debug"), Tr("Attempting to debug non-debug configuration\nProceed anyways?"),
                           PromptButtons::yesNo) != PromptAnswer::yes)
    return false;
  auto compiler = CurrentCompiler();
  const int bitDepth = BitDepth();
  // The type start makes the build end whichever session is prepared, even one for another
  // configuration.
  if (!PrepareAndBuild(*p, BuildType::start, compiler.get(), config, bitDepth, BuildOutputMode::normal)) return false;
  if (compiler && CompilerTypeIsVC(compiler->type)) {
    // The external debugger of those tool chains does not exist on this host.
    Logf(host_.buildLog(), "%s\n", Tr("Debugging Visual Studio builds is not available on this system.").c_str());
    return false;
  }
  // Such a compiler produces a document, not a program to debug, so the result is run instead.
  // False tells the caller that no session was started.
  if (compiler && compiler->hasDocumentOutput()) {
    auto ctx = MakeBuildContext();
    vide::ProjectRun(*p, std::string_view(), *compiler, config, bitDepth, true, *ctx, host_.ideSettings());
    return false;
  }
  // A successful build does not prove that the program is at the expected path, so this is checked
  // before the debugger gets it.
  if (!d || (compiler && !TargetExists(*p, *compiler, config, bitDepth, "debug"))) return false;
  d->Start(compiler.get(), config, bitDepth, workspace_ && workspace_->useValgrind);
  return true;
}

bool ProjectView::DebugRestart() {
  Project* p = MainProject();
  ProjectViewDebugger* d = host_.debugger();
  if (!p || Busy()) return false;
  Running running(*this);
  auto compiler = CurrentCompiler();
  // Unlike DebugStart, a restart does not ask again about the target type, compression or debug
  // settings. It still builds first and requires the program to exist.
  if (!PrepareAndBuild(*p, BuildType::restart, compiler.get(), p->config(), BitDepth(), BuildOutputMode::normal) ||
      (compiler && !TargetExists(*p, *compiler, p->config(), BitDepth(), "debug")))
    return false;
  if (d) d->Restart(compiler.get(), p->config(), BitDepth(), workspace_ && workspace_->useValgrind);
  return true;
}

// True means a step may go ahead: either a session is active, and nothing is built under it, or
// the main project was just built and its program exists. A busy view, no main project or a failed
// build gives false.
bool ProjectView::DebugBuildFirst() {
  ProjectViewDebugger* d = host_.debugger();
  if (d && d->isActive()) return true;
  if (Busy()) return false;
  Running running(*this);
  Project* p = MainProject();
  if (!p) return false;
  auto compiler = CurrentCompiler();
  return PrepareAndBuild(*p, BuildType::start, compiler.get(), p->config(), BitDepth(), BuildOutputMode::normal) &&
         (!compiler || TargetExists(*p, *compiler, p->config(), BitDepth(), "debug"));
}

bool ProjectView::DebugStepInto() {
  ProjectViewDebugger* d = host_.debugger();
  // The order matters: the build runs even when the host has no debugger. True is returned in any
  // case, so it does not tell whether a step was made.
  if (!DebugBuildFirst() || !d) return true;
  // Can be null here, because DebugBuildFirst does not look for a project while a session is
  // active.
  Project* p = MainProject();
  d->StepInto(CurrentCompiler().get(), p ? p->config() : nullptr, BitDepth(), workspace_ && workspace_->useValgrind);
  return true;
}

bool ProjectView::DebugStepOver(bool skipBreakpoints) {
  ProjectViewDebugger* d = host_.debugger();
  // Same path as stepping into: build first while no session is active, then hand over the current
  // compiler and configuration.
  if (!DebugBuildFirst() || !d) return true;
  Project* p = MainProject();
  d->StepOver(CurrentCompiler().get(), p ? p->config() : nullptr, BitDepth(), workspace_ && workspace_->useValgrind,
              skipBreakpoints);
  return true;
}

bool ProjectView::DebugStepOut(bool skipBreakpoints) {
  // Builds nothing, unlike the other two steps; without a debugger the command does nothing.
  if (ProjectViewDebugger* d = host_.debugger()) d->StepOut(skipBreakpoints);
  return true;
}

bool ProjectView::DebugResume() {
  if (ProjectViewDebugger* d = host_.debugger()) d->Resume();
  return true;
}

bool ProjectView::DebugBreak() {
  if (ProjectViewDebugger* d = host_.debugger()) d->Break();
  return true;
}

bool ProjectView::DebugStop() {
  // Also called by StopDebuggingForBuild before a build or clean, so it must work while a command
  // is running and does not test Busy().
  if (ProjectViewDebugger* d = host_.debugger()) d->Stop();
  return true;
}

}  // namespace vide
