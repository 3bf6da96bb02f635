/*
 * Carries project-level requests to build, compile, clean or run over to BuildDriver, and maps
 * object files back to the project nodes they come from. A request is first checked, then the
 * project, compiler and configuration are flattened into a BuildSubject, which a driver made for
 * that one call works on. Building also refreshes the name collision map that the project stores
 * per configuration; the wrappers around selected nodes refer to it, and the later look-ups by
 * object file name reuse it. The checks have to come before the subject is made, because a refused
 * folder expression shows up there only as an empty folder.
 */
#include "buildsystem/driver/projectbuild.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "buildsystem/compilercf.h"
#include "buildsystem/driver/buildlog.h"
#include "buildsystem/makefile.h"
#include "buildsystem/maketext.h"
#include "buildsystem/noderules.h"
#include "project/direxpression.h"
#include "project/node.h"
#include "project/project.h"
#include "project/projecthost.h"
#include "runtime/sys/environment.h"
#include "runtime/sys/file.h"
#include "runtime/sys/path.h"
#include "runtime/sys/pathtext.h"
#include "settings/compilerconfig.h"
#include "settings/idesettings.h"

namespace vide {

namespace sys = vardo::sys;

// ------------------------------------------------------------ workspace context

void WorkspaceBuildContext::SetWorkspace(const Workspace& workspace) {
  projects.clear();
  // These are bare pointers into the workspace's own list, so SetWorkspace has to be called again
  // once projects are added or removed. The order is kept: the first entry serves as the main
  // project.
  for (const auto& p : workspace.projects) projects.push_back(p.get());
  valgrind = workspace.useValgrind;
  debugFolder = workspace.debugDir().value_or(std::string());
}

std::string WorkspaceBuildContext::MainProjectDir() const {
  // Without a workspace, or with a null first entry, the result is an empty string rather than a
  // failure.
  return projects.empty() || !projects.front() ? std::string() : projects.front()->projectDir();
}

// Evaluates the target folder of the projects after the first, each under its own current
// configuration but with the compiler and bit depth passed in. Starting at index 1 leaves out the
// main project. A refused or empty expression adds nothing, so the result can be shorter than the
// project list and its indexes do not correspond to it.
std::vector<std::string> WorkspaceBuildContext::OtherProjectTargetDirs(const CompilerConfig& compiler,
                                                                       int bitDepth) const {
  std::vector<std::string> dirs;
  for (std::size_t i = 1; i < projects.size(); ++i) {
    const Project* p = projects[i];
    if (!p) continue;
    auto expr = p->GetTargetDirExpression(&compiler, p->config(), bitDepth, settings);
    if (expr && !expr->dir().empty()) dirs.push_back(sys::PathCatSlash(p->projectDir(), expr->dir()));
  }
  return dirs;
}

// Searches in two passes, in workspace order, and the first node whose file exists wins. The first
// pass compares the path relative to each project's folder; the second compares only the file
// name. A node whose file is gone does not end the search, the next project is tried.
std::optional<std::string> WorkspaceBuildContext::FindNodeFile(const std::string& fullPath,
                                                               const std::string& modulePath) const {
  for (Project* p : projects) {
    if (!p) continue;
    std::string relative = sys::MakePathRelative(fullPath, p->projectDir());
    if (relative.empty()) continue;
    if (ProjectNode* node = p->topNode().FindByRelativePath(relative, false)) {
      // The result is composed from the node's own path and name, not from the message's text, so
      // it carries the spelling the project uses.
      std::string file = sys::PathCatSlash(sys::PathCatSlash(p->projectDir(), node->path()), node->name);
      if (sys::FileExists(file)) return file;
    }
  }
  // Only a bare name may match by name alone. "util.c" can be found in any folder of any project,
  // but "lib/util.c" that failed the first pass ends here, as a util.c elsewhere would be a
  // different file. Both kinds of slash count as a folder part.
  if (modulePath.find('/') != std::string::npos || modulePath.find('\\') != std::string::npos) return std::nullopt;
  for (Project* p : projects) {
    if (!p) continue;
    if (ProjectNode* node = p->topNode().FindByFileName(modulePath, false)) {
      std::string file = sys::PathCatSlash(sys::PathCatSlash(p->projectDir(), node->path()), node->name);
      if (sys::FileExists(file)) return file;
    }
  }
  return std::nullopt;
}

// ------------------------------------------------------------------ subject

std::string CompilerConfigsDirMakeForm(const Project& project, const IDESettings* settings) {
  std::string dir;
  GetIDECompilerConfigsDir(project, dir, true, true, settings);
  return dir;
}

// A target type set for the platform wins over the project's general one. A compiler configuration
// that names no platform is taken to build for the host, so the host's override applies to it.
TargetTypes TargetTypeFor(const Project& project, const CompilerConfig& compiler, const ProjectConfig* config) {
  vardo::com::Platform platform = compiler.targetPlatform;
  if (platform == vardo::com::Platform::unknown) platform = vardo::com::HostPlatform();
  TargetTypes t = PlatformTargetTypeOverride(project, config, platform);
  return t != TargetTypes::unset ? t : project.GetTargetType(config);
}

// Flattens what the driver needs into plain values. A refused folder expression is not reported
// here: it leaves objDir or targetDir empty, which reads as the project folder. Callers therefore
// run FoldersEvaluate first, directly or through ReadyForMake.
BuildSubject MakeBuildSubject(const Project& project, const CompilerConfig& compiler, const ProjectConfig* config,
                              int bitDepth, const IDESettings* settings) {
  BuildSubject s;
  s.projectName = project.name();
  s.projectDir = project.projectDir();
  s.configName = GetConfigName(config);
  // The local copy exists so that its address can be passed: GetMakefileName gets a null pointer
  // when there is no configuration, which stays distinct from a configuration with an empty name.
  std::string configName = config ? config->name : std::string();
  s.makefileName = GetMakefileName(project.name(), config ? &configName : nullptr);
  s.cfDirMakeForm = CompilerConfigsDirMakeForm(project, settings);
  if (auto e = project.GetObjDirExpression(&compiler, config, bitDepth, settings)) s.objDir = e->dir();
  if (auto e = project.GetTargetDirExpression(&compiler, config, bitDepth, settings)) s.targetDir = e->dir();
  s.targetType = static_cast<int>(TargetTypeFor(project, compiler, config));
  s.targetFileName = project.GetTargetFileName(config);
  s.moduleVersion = project.moduleVersion();
  return s;
}

// ---------------------------------------------------------- collision maps

namespace {
// No configuration and a configuration with an empty name give the same key and so share one map.
std::string CollisionKey(const ProjectConfig* config) { return config ? config->name : std::string(); }
}  // namespace

// Replaces the configuration's stored map and fills it in place, so the returned reference points
// into the project. The assignment destroys the previous map: a reference kept from an earlier
// call for the same configuration is no longer valid afterwards.
NameCollisionMap& RebuildNameCollisions(Project& project, const ProjectConfig* config) {
  std::any& slot = project.nameCollisionsByConfig[CollisionKey(config)];
  slot = NameCollisionMap();
  auto& map = std::any_cast<NameCollisionMap&>(slot);
  CollectNameCollisionInfo(project.topNode(), map, config);
  return map;
}

NameCollisionMap& NameCollisions(Project& project, const ProjectConfig* config) {
  auto it = project.nameCollisionsByConfig.find(CollisionKey(config));
  // The pointer form of any_cast gives null instead of throwing when the slot is empty or holds
  // another type, and such a slot is rebuilt. A map that is present is returned as it stands,
  // without comparing it with the project's tree.
  if (it == project.nameCollisionsByConfig.end() || !std::any_cast<NameCollisionMap>(&it->second))
    return RebuildNameCollisions(project, config);
  return std::any_cast<NameCollisionMap&>(it->second);
}

// -------------------------------------------------------------------- build

std::optional<std::string> WhyVxToolsAreMissing(const Project& project, const CompilerConfig& compiler,
                                                const ProjectConfig* config, int bitDepth,
                                                const BuildEnvironmentSource* workspace) {
  // An empty result means there is nothing to complain about. A project without Vx sources under
  // this configuration gets it at once, whether the tools are installed or not.
  if (!project.topNode().ContainsFilesWithExtension(kVxSourceExtension, config)) return std::nullopt;
  PathBackup env;
  SetBuildEnvironment(env, false, compiler, bitDepth, workspace);
  // PATH is read after SetBuildEnvironment has run, so the tools are looked for along the path set
  // up for the build.
  const std::string path = env.environment().Get("PATH").value_or("");
  std::vector<std::string> missing;
  const std::pair<const OptText*, const char*> tools[] = {{&compiler.vxpCommand(), vxpDefaultCommand},
                                                          {&compiler.vxcCommand(), vxcDefaultCommand},
                                                          {&compiler.vxsCommand(), vxsDefaultCommand}};
  for (const auto& [command, name] : tools) {
    // make's shell starts the command's first word, from the project folder.
    const std::vector<std::string> words = SplitCommandWords(*command && !(*command)->empty() ? **command : name);
    const std::string program = words.empty() ? name : words.front();
    const std::string file = sys::IsAbsolutePath(program) ? program : sys::PathCat(project.projectDir(), program);
    // This follows the shell's rule: a name with a slash is a file and is not searched on PATH.
    // "bin/tool" is tested below the project folder, "tool" is searched along PATH, and for the
    // latter the joined path in file goes unused.
    const bool found = program.find('/') != std::string::npos ? ::access(file.c_str(), X_OK) == 0
                                                              : !sys::FindProgramInPath(program, path).empty();
    if (!found) missing.push_back(program);
  }
  if (missing.empty()) return std::nullopt;
  std::string names;
  for (const std::string& m : missing) names += (names.empty() ? "" : ", ") + m;
  // The wording follows the count: with only "a" missing the text goes on "a is not on the build
  // PATH", with "a" and "b" missing it reads "(a, b)" and then "they are not on the build PATH".
  return "the Vx tools (" + names + ") are not installed: " +
         (missing.size() == 1 ? names + " is" : std::string("they are")) +
         " not on the build PATH; install them or name them in the compiler configuration (PATH " + path + ")";
}

namespace {

// A refused folder expression would leave an empty folder, which is the
// project folder: objects, target and cleaning would land among the sources.
bool FoldersEvaluate(const Project& project, const CompilerConfig& compiler, const ProjectConfig* config, int bitDepth,
                     const IDESettings* settings, LogSink& log) {
  bool ok = true;
  // The expression is only tested for null. The message quotes the raw text, since a refused
  // expression has no evaluated form. The lambda records the failure instead of returning early,
  // so both folders are reported in one go.
  auto check = [&](const char* what, std::unique_ptr<DirExpression> e, const std::string& raw) {
    if (e) return;
    Logf(log,
         "error: the %s %s is refused: it would be longer than %zu characters evaluated, or a name or an environment "
         "value in it is too long\n",
         what, raw.c_str(), dirExpressionMaxResult);
    ok = false;
  };
  check("objects folder", project.GetObjDirExpression(&compiler, config, bitDepth, settings),
        project.GetRawObjectsDirectory(config, settings));
  check("target folder", project.GetTargetDirExpression(&compiler, config, bitDepth, settings),
        project.GetRawTargetDirectory(config, settings));
  return ok;
}

// make is never run on a project its makefile cannot express: the makefile
// on disk is then not this project's, or not what make would read as it.
// Nor on one whose build runs tools that are not there (`runsTools`).
bool ReadyForMake(const Project& project, const CompilerConfig& compiler, const ProjectConfig* config, int bitDepth,
                  const IDESettings* settings, BuildContext& ctx, bool runsTools) {
  // What the command has logged already is not logged again.
  FilteringLogSink log(ctx.log(), [&reported = ctx.reportedProblems](std::string_view text) {
    // The comparison is on the whole text, and it only quiets the log: a problem that was already
    // reported still sets ok to false below.
    return std::find(reported.begin(), reported.end(), text) == reported.end();
  });
  bool ok = FoldersEvaluate(project, compiler, config, bitDepth, settings, log);
  // The checks do not stop at the first failure, so the user sees the problems together. For a VC
  // compiler the makefile and tool checks are skipped and only the folders are checked.
  if (!CompilerTypeIsVC(compiler.type) && !CheckProjectForMakefile(project, config, settings, &log)) ok = false;
  if (runsTools && !CompilerTypeIsVC(compiler.type))
    if (auto why = WhyVxToolsAreMissing(project, compiler, config, bitDepth, &ctx)) {
      Logf(log, "error: %s\n", why->c_str());
      ok = false;
    }
  // This goes to the context's log directly, past the filter. Even when the problems themselves
  // were logged before and are now suppressed, the user still learns why nothing ran.
  if (!ok)
    Logf(ctx.log(), "%s (%s): make is not run until the problems above are solved.\n", project.name().c_str(),
         GetConfigName(config).c_str());
  return ok;
}

// The files of the project's tree, which a Real Clean never takes with a folder.
BuildProducts ProductsOf(const Project& project, const CompilerConfig& compiler) {
  BuildProducts products;
  products.projectDir = project.projectDir();
  products.objectFileExt = compiler.objectFileExt();
  // Walks the tree with an explicit stack instead of recursion. Nodes that are not files are
  // treated as containers and searched further. The files come out in stack order, not in tree
  // order.
  std::vector<const ProjectNode*> stack = {&project.topNode()};
  while (!stack.empty()) {
    const ProjectNode* node = stack.back();
    stack.pop_back();
    for (const auto& child : node->files) {
      if (child->type == NodeTypes::file)
        products.projectFiles.push_back(child->GetFullFilePath(true, true));
      else
        stack.push_back(child.get());
    }
  }
  return products;
}

// Adapts a project node to the driver's BuildNode interface. It holds references to the node, the
// compiler, the collision map and the log, so it is good only for the duration of one build and
// must not outlive a rebuild of the map.
class ProjectBuildNode : public BuildNode {
 public:
  ProjectBuildNode(ProjectNode& node, const ProjectConfig* config, const CompilerConfig& compiler, int bitDepth,
                   const NameCollisionMap& map, std::string objDir, LogSink& log)
      : node_(node), config_(config), compiler_(compiler), bitDepth_(bitDepth), map_(map),
        objDir_(std::move(objDir)), log_(log) {}
  std::string name() const override { return node_.name; }
  bool isProjectNode() const override { return node_.type == NodeTypes::project; }
  bool IsExcludedForCompiler() const override { return node_.IsExcludedForCompiler(config_, &compiler_); }
  void DeleteIntermediateFiles(bool cObject) override {
    // The vide:: qualifier is needed: inside the class the plain name finds this member, which
    // hides the free function. The same goes for AppendMakeTargets below.
    vide::DeleteIntermediateFiles(node_, &compiler_, config_, bitDepth_, map_, cObject);
  }
  void AppendMakeTargets(std::vector<std::string>& targets) const override {
    vide::AppendMakeTargets(node_, config_, map_, objDir_, compiler_.objectFileExt(), targets, &log_);
  }

 private:
  ProjectNode& node_;
  const ProjectConfig* config_;
  const CompilerConfig& compiler_;
  int bitDepth_;
  const NameCollisionMap& map_;
  std::string objDir_;
  LogSink& log_;
};

}  // namespace

// A null onlyNodes builds the whole project. A list that is empty, or holds only null entries, is
// still passed on as an empty list and does not turn into a whole build.
bool ProjectBuild(Project& project, BuildType buildType, const std::vector<ProjectNode*>* onlyNodes,
                  const CompilerConfig& compiler, const ProjectConfig* config, int bitDepth,
                  BuildOutputMode outputMode, SingleFileCompileMode mode, BuildContext& ctx,
                  const IDESettings* settings) {
  // Both names are recorded before the checks, so a refused build leaves them behind too.
  // BuildObjectFileLocator later uses the compiler's name to find the objects folder.
  project.buildConfigName = GetConfigName(config);
  project.buildCompilerName = std::string(compiler.nameText());
  // An install, and the modes that Vx_ToolsDebug accepts, go ahead even if the Vx tools are
  // missing.
  const bool runsTools = buildType != BuildType::install && !Vx_ToolsDebug(mode);
  if (!ReadyForMake(project, compiler, config, bitDepth, settings, ctx, runsTools)) return false;
  // The rebuild also happens for a whole build, where nothing below reads the map: it brings the
  // project's stored copy up to date for the look-ups by intermediate file name.
  const NameCollisionMap& map = RebuildNameCollisions(project, config);
  BuildSubject subject = MakeBuildSubject(project, compiler, config, bitDepth, settings);
  BuildDriver driver(ctx);
  if (!onlyNodes)
    return driver.Build(buildType, nullptr, compiler, subject, bitDepth, outputMode, mode);
  std::vector<ProjectBuildNode> wrapped;
  wrapped.reserve(onlyNodes->size());
  for (ProjectNode* n : *onlyNodes)
    if (n) wrapped.emplace_back(*n, config, compiler, bitDepth, map, subject.objDir, ctx.log());
  // Addresses are taken in a second loop, when wrapped no longer grows, since a reallocation would
  // invalidate them. Both vectors have to live until driver.Build returns.
  std::vector<BuildNode*> nodes;
  for (auto& w : wrapped) nodes.push_back(&w);
  return driver.Build(buildType, &nodes, compiler, subject, bitDepth, outputMode, mode);
}

bool ProjectCompile(Project& project, const std::vector<ProjectNode*>& nodes, const CompilerConfig& compiler,
                    const ProjectConfig* config, int bitDepth, BuildOutputMode outputMode,
                    SingleFileCompileMode mode, BuildContext& ctx, const IDESettings* settings) {
  // The address of nodes is never null, so compiling an empty selection cannot become a build of
  // the whole project.
  return ProjectBuild(project, BuildType::build, &nodes, compiler, config, bitDepth, outputMode, mode, ctx,
                      settings);
}

bool ProjectClean(Project& project, const CompilerConfig& compiler, const ProjectConfig* config, int bitDepth,
                  CleanType cleanType, BuildOutputMode outputMode, BuildContext& ctx, const IDESettings* settings) {
  // Passes false for runsTools, so a project can be cleaned on a machine that lacks the Vx tools.
  if (!ReadyForMake(project, compiler, config, bitDepth, settings, ctx, false)) return false;
  BuildSubject subject = MakeBuildSubject(project, compiler, config, bitDepth, settings);
  BuildDriver driver(ctx);
  if (cleanType != CleanType::realClean) return driver.Clean(compiler, subject, bitDepth, cleanType, outputMode);
  // The tree is walked only for a Real Clean. The other clean types get no product list.
  const BuildProducts products = ProductsOf(project, compiler);
  return driver.Clean(compiler, subject, bitDepth, cleanType, outputMode, &products);
}

bool ProjectRun(Project& project, const std::vector<std::string>& args, const CompilerConfig& compiler,
                const ProjectConfig* config, int bitDepth, bool shellOpen, BuildContext& ctx,
                const IDESettings* settings) {
  // Only the folders are checked, as they decide where the target is looked for; a project whose
  // makefile check would fail can still be run.
  if (!FoldersEvaluate(project, compiler, config, bitDepth, settings, ctx.log())) return false;
  BuildDriver driver(ctx);
  return driver.Run(args, compiler, MakeBuildSubject(project, compiler, config, bitDepth, settings), bitDepth,
                    shellOpen);
}

// True as soon as one of the two folders is set neither in the configuration nor in the project.
// With an objects folder "obj" in the configuration and no target folder anywhere the result is
// true; with both set, at either level, it is false.
bool TakesDefaultBuildFolder(const Project& project, const ProjectConfig* config) {
  auto own = [&](const OptText& (ProjectOptions::*folder)() const) {
    // Without a configuration the first entry is null and skipped. A folder set to an empty text
    // counts as not set.
    for (const ProjectOptions* o : {config ? config->options() : nullptr, project.options()})
      if (o && (o->*folder)() && !(o->*folder)()->empty()) return true;
    return false;
  };
  return !own(&ProjectOptions::objectsDirectory) || !own(&ProjectOptions::targetDirectory);
}

std::string ProjectTargetPath(const Project& project, const CompilerConfig& compiler, const ProjectConfig* config,
                              int bitDepth, const IDESettings* settings) {
  auto dir = project.GetTargetDirExpression(&compiler, config, bitDepth, settings);
  // An empty result means the folder expression was refused. That differs from an expression that
  // evaluates to nothing, which stands for the project folder itself.
  if (!dir) return {};
  const std::string folder = dir->dir().empty() ? project.projectDir() : sys::PathCatSlash(project.projectDir(), dir->dir());
  return AppendTargetFileName(folder, project, compiler, config);
}

bool ProjectRun(Project& project, std::string_view argsText, const CompilerConfig& compiler,
                const ProjectConfig* config, int bitDepth, bool shellOpen, BuildContext& ctx,
                const IDESettings* settings) {
  return ProjectRun(project, RunArgumentsFromText(argsText), compiler, config, bitDepth, shellOpen, ctx, settings);
}

// ------------------------------------------------------------------ look-ups

int GetBitDepth() {
  const ProjectHost* host = GetProjectHost();
  // Without a project host the bit depth is 0.
  return host ? host->BitDepth() : 0;
}

// Gives null when there is no project host, so callers have to test the result.
const CompilerConfig* GetCompilerConfig() {
  const ProjectHost* host = GetProjectHost();
  return host ? host->ActiveCompiler() : nullptr;
}

std::string AppendTargetFileName(std::string path, const Project& project, const CompilerConfig& compiler,
                                 const ProjectConfig* config) {
  // Only these three fields are filled in; the subject's folders and names stay empty. If the
  // overload called below comes to read another field, it has to be set here as well.
  BuildSubject s;
  s.targetType = static_cast<int>(TargetTypeFor(project, compiler, config));
  s.targetFileName = project.GetTargetFileName(config);
  s.moduleVersion = project.moduleVersion();
  return AppendTargetFileName(std::move(path), compiler, s);
}

namespace {
// Searches depth first and composes the intermediate file name of each candidate node to compare
// it, because the name depends on the collision map and cannot simply be turned back into a source
// name. The project node is a candidate only with dotMain; other nodes that are not files are just
// descended into. An empty composed name never matches.
ProjectNode* FindByObjectFileName(ProjectNode& node, std::string_view fileName, IntermediateFileType type,
                                  bool dotMain, const NameCollisionMap& map, std::string_view ext, bool exact) {
  if (node.type == NodeTypes::file || (dotMain && node.type == NodeTypes::project)) {
    std::string name = ComposeIntermediateFileName(node, map, type, dotMain, ext);
    if (!name.empty() && (exact ? name == fileName : EqualsNoCase(name, fileName))) return &node;
  }
  for (auto& child : node.files)
    if (ProjectNode* found = FindByObjectFileName(*child, fileName, type, dotMain, map, ext, exact)) return found;
  return nullptr;
}
}  // namespace

ProjectNode* FindNodeByIntermediateFileName(Project& project, std::string_view fileName, IntermediateFileType type,
                                            bool dotMain, const ProjectConfig* config,
                                            std::string_view objectFileExt) {
  // A null configuration means the project's current one.
  if (!config) config = project.config();
  const NameCollisionMap& map = NameCollisions(project, config);
  // The whole tree is searched for an exact match before case is ignored. If one node yields
  // "Main.o" and a later one "main.o", a search for "main.o" finds the later node instead of
  // stopping at the first.
  for (bool exact : {true, false})
    if (ProjectNode* n = FindByObjectFileName(project.topNode(), fileName, type, dotMain, map, objectFileExt, exact))
      return n;
  return nullptr;
}

ProjectNode* FindNodeByIntermediateFilePath(Project& project, std::string_view path, std::string_view objectFileExt) {
  std::string ext = sys::GetExtension(path);
  if (ext.empty()) return nullptr;
  const IntermediateFileType type = IntermediateFileTypeFromExtension(ext, objectFileExt);
  if (type == IntermediateFileType::none) return nullptr;
  // Only the last part of the path is compared, so the file's folder has no influence on which
  // node is found.
  std::string fileName = sys::GetLastDirectory(path);
  if (fileName.empty()) return nullptr;
  return FindNodeByIntermediateFileName(project, fileName, type, DotMainFromFileName(fileName), nullptr,
                                        objectFileExt);
}

// Finds the node under the project's current configuration and, if fullPath is given, also
// composes where its intermediate file belongs. When no node is found, *fullPath is left
// untouched.
ProjectNode* BuildObjectFileLocator::FindNodeByIntermediateFile(Project& project, std::string_view filePath,
                                                                std::string_view objectFileExt, int bitDepth,
                                                                std::string* fullPath) {
  const std::string ext = sys::GetExtension(filePath);
  const IntermediateFileType type = IntermediateFileTypeFromExtension(ext, objectFileExt);
  if (type == IntermediateFileType::none) return nullptr;
  std::string fileName = sys::GetLastDirectory(filePath);
  if (fileName.empty()) return nullptr;
  bool dotMain = DotMainFromFileName(fileName);
  ProjectConfig* config = project.config();
  ProjectNode* node = FindNodeByIntermediateFileName(project, fileName, type, dotMain, config, objectFileExt);
  if (!node || !fullPath) return node;
  const CompilerConfig* compiler = nullptr;
  // The compiler is the one recorded by the latest ProjectBuild, looked up by name. Without a
  // compiler list it stays null and the folder expression is evaluated without one.
  if (compilers_) compiler = compilers_->GetCompilerConfigByName(project.buildCompilerName).get();
  std::unique_ptr<DirExpression> objDir = project.GetObjDirExpression(compiler, config, bitDepth, settings_);
  // A refused expression falls back to the project folder here. The file name that follows is
  // composed anew from the node, so after a match that ignored case the path has the project's
  // spelling, not the caller's.
  std::string dir = sys::PathCat(project.projectDir(), objDir ? objDir->dir() : std::string());
  *fullPath = sys::PathCatSlash(dir, ComposeIntermediateFileName(*node, NameCollisions(project, config), type,
                                                                  dotMain, objectFileExt));
  return node;
}

}  // namespace vide
