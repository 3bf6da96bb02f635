/*
 * Implements a project: its active configuration, its effective build options, its change flags,
 * and the watch on its own file. The configurations and the node tree own their objects; config_
 * and resourcesNode_ only point into them and must change together with them. An option is looked
 * up in the configuration first and then in the project. When the watched file changes, the user
 * is asked, a fresh Project is loaded, and its content is swapped into this object, so that the
 * Project's own address stays valid. Windows, prompts and IDE settings are reached through one
 * global host, which may be absent.
 */
#include "project/project.h"

#include <algorithm>
#include <cctype>

#include "project/direxpression.h"
#include "project/projectfile.h"
#include "project/projecthost.h"
#include "project/projectview_iface.h"
#include "runtime/sys/prompter.h"
#include "runtime/sys/filemonitor.h"
#include "runtime/sys/path.h"
#include "runtime/sys/translate.h"
#include "runtime/sys/text.h"

namespace com = vardo::com;
namespace sys = vardo::sys;

namespace vide {

namespace {

// Not owned: replacing it deletes nothing. It is null until SetProjectHost() is called, so users
// of GetProjectHost() test the result.
ProjectHost* currentHost = nullptr;

const ProjectOptions* ConfigOptions(const ProjectConfig* config) { return config ? config->options() : nullptr; }

// The first level that sets a value: the configuration, then the project.
template <class V, class Get>
V Effective(const ProjectConfig* config, const ProjectOptions* project, Get get, V unset) {
  // A missing configuration, or one without options, simply falls through to the project. The
  // project's value is returned even when unset, so callers supply their own default.
  if (const ProjectOptions* c = ConfigOptions(config)) {
    V v = get(*c);
    if (v != unset) return v;
  }
  if (project) return get(*project);
  return unset;
}

// The three states are resolved before the comparison, so an explicit false in the configuration
// beats a true in the project. Unset on both levels reads as false.
bool EffectiveFlag(const ProjectConfig* config, const ProjectOptions* project, SetBool ProjectOptions::*member) {
  return Effective(config, project, [member](const ProjectOptions& o) { return o.*member; }, SetBool::unset) ==
         SetBool::true_;
}

// Settings passed by the caller win; otherwise the host's are used. The result is null when there
// is no host.
const IDESettings* SettingsOrHost(const IDESettings* settings) {
  if (settings) return settings;
  const ProjectHost* host = GetProjectHost();
  return host ? host->ideSettings() : nullptr;
}

}  // namespace

ProjectHost* GetProjectHost() { return currentHost; }
void SetProjectHost(ProjectHost* host) { currentHost = host; }

// No configuration is named "Common"; setConfig() also shows this text on the root node.
std::string GetConfigName(const ProjectConfig* config) { return config ? config->name : std::string("Common"); }

// ----------------------------------------------------------------- Project

Project::Project() : rootNode_(std::make_unique<ProjectNode>()) {
  // The root node exists from construction on, which is why the other methods use rootNode_
  // without a null test.
  rootNode_->type = NodeTypes::project;
  rootNode_->icon = NodeIcons::vpjFile;
  rootNode_->owner = this;
  rootNode_->info = GetConfigName(nullptr);
}

Project::~Project() {
  // The monitor goes first so that no notification reaches a half-destroyed project.
  fileMonitor_.reset();
}

// The name is copied and config_ cleared before the list is replaced, because the old
// configurations are destroyed by the assignment and config_ points at one of them. A project
// without an active configuration stays without one.
void Project::setConfigurations(ConfigList list) {
  const std::string active = config_ ? config_->name : std::string();
  const bool hadActive = config_ != nullptr;
  config_ = nullptr;
  configurations = std::move(list);
  if (hadActive) ReselectConfig(active);
}

void Project::ReselectConfig(const std::string& previousName) {
  // The active configuration must be one of the list: find it again by its
  // name, else take the first one.
  ProjectConfig* found = nullptr;
  // The match is exact here, unlike FindConfig(), which ignores letter case.
  for (const auto& c : configurations)
    if (c && c->name == previousName) {
      found = c.get();
      break;
    }
  // With an empty list `found` stays null, and setConfig() then clears the active configuration.
  if (!found && !configurations.empty()) found = configurations.front().get();
  setConfig(found);
}

// Keeps the root node's info text in step with the active configuration. config must belong to
// `configurations` or be null, since only the pointer is kept.
void Project::setConfig(ProjectConfig* config) {
  config_ = config;
  rootNode_->info = GetConfigName(config);
}

// Sets the root node's name and folder and the project name along with the path, so that they
// agree. An empty path is ignored and leaves all of them as they were.
void Project::setFilePath(std::string_view path) {
  if (path.empty()) return;
  // The argument may be a view of filePath_ or of another text that is overwritten below, hence
  // the copy.
  const std::string copy(path);
  rootNode_->name = sys::GetLastDirectory(copy);
  name_ = sys::StripExtension(rootNode_->name);
  rootNode_->setPath(sys::StripLastDirectory(copy));
  filePath_ = copy;
}

// Creates the resources node on first use. When it already exists it is returned unchanged and
// resourcesPath is ignored.
ProjectNode& Project::EnsureResourcesNode(std::string resourcesPath) {
  if (resourcesNode_) return *resourcesNode_;
  auto node = std::make_unique<ProjectNode>();
  node->name = resourcesNodeName;
  node->type = NodeTypes::resources;
  node->kind = ProjectNodeType::resources;
  node->icon = NodeIcons::archiveFile;
  node->indent = rootNode_->indent + 1;
  node->setPath(std::move(resourcesPath));
  // The root node takes ownership; resourcesNode_ is only a shortcut to the child and lives as
  // long as the tree.
  resourcesNode_ = rootNode_->AppendChild(std::move(node));
  return *resourcesNode_;
}

// Returns the first match in list order, so of two names that differ only in case the earlier one
// is found. An empty name finds nothing.
ProjectConfig* Project::FindConfig(std::string_view configName) const {
  if (configName.empty()) return nullptr;
  for (const auto& c : configurations)
    if (c && vardo::sys::EqualsNoCase(c->name, configName)) return c.get();
  return nullptr;
}

// Steps to the next or previous configuration, wrapping at the ends; with fewer than two there is
// nothing to step to.
void Project::CycleActiveConfig(bool forward, bool workspaceWide) {
  const std::size_t n = configurations.size();
  if (n <= 1) return;
  // n means that the active configuration is not in the list. Stepping then starts at the first
  // entry going forward or at the last going back.
  std::size_t current = n;
  for (std::size_t i = 0; i < n; ++i)
    if (configurations[i].get() == config_) current = i;
  std::size_t next;
  // Otherwise, with three entries, forward from 2 gives (2 + 1) % 3 = 0 and back from 0 gives (0 +
  // 3 - 1) % 3 = 2. Adding n first keeps the unsigned index from going below zero.
  if (current == n) next = forward ? 0 : n - 1;
  else next = forward ? (current + 1) % n : (current + n - 1) % n;
  ProjectConfig* chosen = configurations[next].get();

  ProjectHost* host = GetProjectHost();
  // For a workspace-wide change the host is given the name and makes the selection; this method
  // then leaves its own config_ alone. Without a host only this project changes.
  if (workspaceWide && host) {
    host->SelectActiveConfigInWorkspace(chosen->name);
    return;
  }
  setConfig(chosen);
  if (!host) return;
  host->UpdateToolBarActiveConfigs();
  host->MarkWorkspaceModified();
  if (ProjectViewIface* view = host->projectView()) view->Redraw();
}

// Compares the configurations with those kept in `backup` and sets the out-of-date flags. It only
// sets flags and never clears one. Configurations are paired by name, ignoring letter case.
void Project::MarkChanges(const ProjectNode& backup) {
  const ConfigList* before = backup.configurations();
  for (const auto& c : configurations) {
    if (!c) continue;
    const ProjectConfig* old = nullptr;
    if (before)
      for (const auto& b : *before)
        if (b && vardo::sys::EqualsNoCase(b->name, c->name)) {
          old = b.get();
          break;
        }
    // A configuration with no counterpart is new or was renamed; only its makefile flag is set.
    if (!old) {
      c->makefileModified = true;
      continue;
    }
    const ProjectOptions* now = c->options();
    const ProjectOptions* was = old->options();
    // The console option bears on the main file. If either side has no options the two cannot be
    // compared, which counts as a change.
    if (!now || !was || now->console != was->console) c->mainFileModified = true;
    if (!now || !was || !now->libraries || !was->libraries || *now->libraries != *was->libraries)
      c->linkerModified = true;
    // Set for a paired configuration whether or not a difference was found.
    c->makefileModified = true;
  }
}

// Sets the chosen flags on all configurations. Each makefile change also drops the cached name
// collisions of that configuration.
void Project::ModifiedAllConfigs(bool makefile, bool compiling, bool linking, bool mainFiles) {
  // The entry under the empty name belongs to no named configuration, so the loop would not reach
  // it.
  nameCollisionsByConfig.erase(std::string());
  for (const auto& c : configurations) {
    if (!c) continue;
    if (makefile) {
      c->makefileModified = true;
      nameCollisionsByConfig.erase(c->name);
    }
    if (compiling) c->compilerModified = true;
    if (linking) c->linkerModified = true;
    if (mainFiles) c->mainFileModified = true;
  }
  // A makefile or main file change alone does not mark the document or the workspace as modified.
  if (compiling || linking) {
    if (ProjectHost* host = GetProjectHost()) {
      if (ProjectViewIface* view = host->projectView()) view->SetModifiedDocument(true);
      host->MarkWorkspaceModified();
    }
  }
}

// Finds the node for a relative path and builds the full path from the folder of that node's root.
// Returns nullopt when nothing is found.
std::optional<std::string> Project::GetAbsoluteFromRelativePath(std::string_view relativePath,
                                                                std::string_view objectFileExt,
                                                                ObjectFileLocator* locator) {
  const ProjectNode* node = rootNode_->FindByRelativePath(relativePath, false);
  // A file such as an object file is produced by a build and has no node of its own. If the
  // extension says so, the locator is asked for the node it belongs to; without a locator this
  // step is skipped.
  if (!node && locator) {
    if (IntermediateFileTypeFromExtension(sys::GetExtension(relativePath), objectFileExt) !=
        IntermediateFileType::none) {
      const ProjectHost* host = GetProjectHost();
      node = locator->FindNodeByIntermediateFile(*this, relativePath, objectFileExt, host ? host->BitDepth() : 0,
                                                 nullptr);
    }
  }
  if (!node) return std::nullopt;
  return sys::MakeSlashPath(sys::PathCat(node->root()->path(), relativePath));
}

// ---------------------------------------------------------- effective options

TargetTypes Project::GetTargetType(const ProjectConfig* config) const {
  TargetTypes t = Effective(config, options(), [](const ProjectOptions& o) { return o.targetType; },
                            TargetTypes::unset);
  return t == TargetTypes::unset ? TargetTypes::executable : t;
}

// The one enumeration here without a fallback: unset is returned when neither level sets it, and
// the caller has to deal with it.
WarningsOption Project::GetWarnings(const ProjectConfig* config) const {
  return Effective(config, options(), [](const ProjectOptions& o) { return o.warnings; }, WarningsOption::unset);
}

OptimizationStrategy Project::GetOptimization(const ProjectConfig* config) const {
  OptimizationStrategy s = Effective(config, options(), [](const ProjectOptions& o) { return o.optimization; },
                                     OptimizationStrategy::unset);
  return s == OptimizationStrategy::unset ? OptimizationStrategy::none : s;
}

// Presence decides, not content: an empty name space in the configuration hides the project's.
std::string Project::GetDefaultNameSpace(const ProjectConfig* config) const {
  if (const ProjectOptions* c = ConfigOptions(config); c && c->defaultNameSpace) return *c->defaultNameSpace;
  if (options() && options()->defaultNameSpace) return *options()->defaultNameSpace;
  return {};
}

bool Project::GetDebug(const ProjectConfig* c) const { return EffectiveFlag(c, options(), &ProjectOptions::debug); }
bool Project::GetMemoryGuard(const ProjectConfig* c) const {
  return EffectiveFlag(c, options(), &ProjectOptions::memoryGuard);
}
bool Project::GetNoLineNumbers(const ProjectConfig* c) const {
  return EffectiveFlag(c, options(), &ProjectOptions::noLineNumbers);
}
bool Project::GetProfile(const ProjectConfig* c) const { return EffectiveFlag(c, options(), &ProjectOptions::profile); }
bool Project::GetFastMath(const ProjectConfig* c) const {
  return EffectiveFlag(c, options(), &ProjectOptions::fastMath);
}
bool Project::GetStrictNameSpaces(const ProjectConfig* c) const {
  return EffectiveFlag(c, options(), &ProjectOptions::strictNameSpaces);
}
bool Project::GetConsole(const ProjectConfig* c) const { return EffectiveFlag(c, options(), &ProjectOptions::console); }
bool Project::GetCompress(const ProjectConfig* c) const {
  return EffectiveFlag(c, options(), &ProjectOptions::compress);
}

// Here an empty name does not count as set, so the search goes on to the project.
std::string Project::GetTargetFileName(const ProjectConfig* config) const {
  if (const ProjectOptions* c = ConfigOptions(config); c && c->targetFileNameIsSet()) return *c->targetFileName();
  if (options() && options()->targetFileNameIsSet()) return *options()->targetFileName();
  return {};
}

namespace {

// Entries for the platform that leave the target type unset are skipped, so a later entry for the
// same platform can still supply it.
TargetTypes PlatformTargetTypeIn(const std::optional<PlatformList>& platforms, com::Platform platform) {
  if (!platforms) return TargetTypes::unset;
  for (const auto& p : *platforms)
    if (p && p->platform() == platform && p->options() && p->options()->targetType != TargetTypes::unset)
      return p->options()->targetType;
  return TargetTypes::unset;
}

}  // namespace

// Returns a type only where the platform departs from the general one. If both are executable the
// result is unset; if the platform says sharedLibrary, that is returned. The configuration's
// platforms are searched before the project's.
TargetTypes Project::GetPlatformTargetType(const ProjectConfig* config, com::Platform platform) const {
  TargetTypes t = config ? PlatformTargetTypeIn(config->platforms(), platform) : TargetTypes::unset;
  if (t == TargetTypes::unset) t = PlatformTargetTypeIn(platforms_, platform);
  return t != GetTargetType(config) ? t : TargetTypes::unset;
}

// ------------------------------------------------------ directory expressions

namespace {

// Null and "" become the same empty view. The view points into the stored text and must not
// outlive it.
std::string_view TextOr(const OptText& t) { return t ? std::string_view(*t) : std::string_view(); }

}  // namespace

// Collects the configuration's, the project's and the IDE's directory and leaves the choice to the
// free function. The vide:: prefix is needed because the member of the same name hides it.
std::string Project::GetRawObjectsDirectory(const ProjectConfig* config, const IDESettings* settings) const {
  const ProjectOptions* c = ConfigOptions(config);
  return vide::GetRawObjectsDirectory(c ? TextOr(c->objectsDirectory()) : std::string_view(),
                                      options() ? TextOr(options()->objectsDirectory()) : std::string_view(),
                                      SettingsOrHost(settings));
}

std::string Project::GetRawTargetDirectory(const ProjectConfig* config, const IDESettings* settings) const {
  const ProjectOptions* c = ConfigOptions(config);
  return vide::GetRawTargetDirectory(c ? TextOr(c->targetDirectory()) : std::string_view(),
                                     options() ? TextOr(options()->targetDirectory()) : std::string_view(),
                                     SettingsOrHost(settings));
}

namespace {

// Gathers what an expression may refer to. The configuration name is filled in only when there is
// one, so otherwise the field keeps its default.
DirExpressionInputs InputsFor(const Project& project, const CompilerConfig* compiler, const ProjectConfig* config,
                              int bitDepth, const IDESettings* settings) {
  DirExpressionInputs in;
  if (config && !config->name.empty()) in.configName = config->name;
  in.moduleName = project.moduleName;
  in.compiler = compiler;
  in.bitDepth = bitDepth;
  in.settings = SettingsOrHost(settings);
  return in;
}

}  // namespace

// Evaluates the raw objects directory for one configuration and bit depth. Null means that the
// evaluation failed, so callers must test the result.
std::unique_ptr<DirExpression> Project::GetObjDirExpression(const CompilerConfig* compiler,
                                                            const ProjectConfig* config, int bitDepth,
                                                            const IDESettings* settings) const {
  auto expression = std::make_unique<DirExpression>();
  expression->type = DirExpressionType::intermediateObjectsDir;
  if (!expression->Evaluate(GetRawObjectsDirectory(config, settings),
                            InputsFor(*this, compiler, config, bitDepth, settings)))
    return nullptr;
  return expression;
}

std::unique_ptr<DirExpression> Project::GetTargetDirExpression(const CompilerConfig* compiler,
                                                               const ProjectConfig* config, int bitDepth,
                                                               const IDESettings* settings) const {
  auto expression = std::make_unique<DirExpression>();
  expression->type = DirExpressionType::targetDir;
  if (!expression->Evaluate(GetRawTargetDirectory(config, settings),
                            InputsFor(*this, compiler, config, bitDepth, settings)))
    return nullptr;
  return expression;
}

// Unlike the two methods above, a failed evaluation is not reported: the text that dir() holds
// afterwards is returned as it is.
std::string Project::EvaluateDirExpression(std::string_view expression, const CompilerConfig* compiler,
                                           const ProjectConfig* config, int bitDepth,
                                           const IDESettings* settings) const {
  DirExpression e;
  e.Evaluate(expression, InputsFor(*this, compiler, config, bitDepth, settings));
  return e.dir();
}

// ---------------------------------------------------------------- monitoring

void Project::StartMonitoring() {
  // A project that has never been given a path has no file to watch.
  if (filePath_.empty()) return;
  if (!fileMonitor_) fileMonitor_ = std::make_unique<sys::FileMonitor>([this](const std::string&) { OnFileNotify(); });
  // Dropping earlier watches first makes repeated calls harmless and lets the watch follow a
  // changed filePath_.
  fileMonitor_->UnwatchAll();
  monitoring_ = fileMonitor_->Watch(filePath_);
}

void Project::StopMonitoring() {
  if (fileMonitor_) fileMonitor_->UnwatchAll();
  monitoring_ = false;
}

void Project::ResumePendingReload() {
  if (!reloadPending_) return;
  // Cleared before the call, because OnFileNotify() sets it again if a build or debug session is
  // still running.
  reloadPending_ = false;
  OnFileNotify();
}

void Project::OnFileNotify() {
  // The watch is off while the question is open, so further writes to the file do not raise a
  // second one. It also stays off while a reload is pending, until ResumePendingReload() comes
  // back here.
  StopMonitoring();
  ProjectHost* host = GetProjectHost();
  if (host) {
    // Replacing the content now would free the configurations and nodes that
    // a running build or debug session works with: ask once it has ended.
    ProjectViewIface* view = host->projectView();
    if ((view && IsBuilding(view->buildInProgress())) || host->DebugSessionRunning()) {
      reloadPending_ = true;
      return;
    }
  }
  // Without a host or prompter nobody can agree to lose changes, so the answer stays no and the
  // content is kept.
  Prompter* prompter = host ? host->prompter() : nullptr;
  PromptAnswer answer = PromptAnswer::no;
  if (prompter) {
    std::string text = sys::GetTranslatedString(
        "The project %s was modified by another application.\nWould you like to reload it and lose your changes?");
    // The name is put in after translation, wherever the translated text has its placeholder; a
    // text without one is used as it is.
    if (std::size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, name_);
    answer = prompter->Ask(sys::GetTranslatedString("Project has been modified"), text, PromptButtons::yesNo);
  }
  if (answer != PromptAnswer::yes) {
    // After a no, watching resumes so that the next change asks again, except while the IDE is
    // closing.
    if (!host || !host->IsShuttingDown()) StartMonitoring();
    return;
  }
  Reload();
  StartMonitoring();
}

// Loads the file into a separate project first, so a failed load leaves the current content
// untouched. Only then is the view emptied, the content exchanged and the view filled again.
void Project::Reload() {
  std::string error;
  // The active configuration's name is passed along so that the loader knows which one was in use.
  std::unique_ptr<Project> fresh = LoadProject(filePath_, config_ ? config_->name : std::string(), &error);
  ProjectHost* host = GetProjectHost();
  if (!fresh) {
    // The file is left as it is and the project keeps its content; say why.
    if (Prompter* prompter = host ? host->prompter() : nullptr)
      prompter->Ask(sys::GetTranslatedString("Project has been modified"),
                    sys::GetTranslatedString("The project could not be reloaded:") + "\n" + error, PromptButtons::ok);
    return;
  }
  // What the reader left out of the changed file is said, as on opening it.
  if (Prompter* prompter = host ? host->prompter() : nullptr; prompter && !fresh->loadWarnings.empty()) {
    std::string text;
    for (const std::string& line : fresh->loadWarnings) text += (text.empty() ? "" : "\n") + line;
    prompter->Ask(sys::GetTranslatedString("Project file corrected"), text, PromptButtons::ok);
  }
  ProjectViewIface* view = host ? host->projectView() : nullptr;
  if (view) {
    if (!view->CloseSettingsDialog()) return;  // the fresh project goes with `fresh`
    // The view must let go of the old nodes before the swap, as they are destroyed with `fresh`
    // when this method ends.
    view->DeleteNode(*rootNode_);
  }
  TakeContentFrom(*fresh);
  if (view) {
    view->AddNode(*rootNode_);
    view->ShowBuildLog(true);
    view->DisplayCompiler(host->ActiveCompiler());
    view->UpdateMakefiles(*this);
  }
}

// Exchanges content with `fresh` instead of copying it, so the old content is freed along with
// `fresh`. The file monitor is left out on purpose of its callback, which holds the address of the
// project that created it.
void Project::TakeContentFrom(Project& fresh) {
  std::swap(version, fresh.version);
  std::swap(moduleName, fresh.moduleName);
  std::swap(moduleVersion_, fresh.moduleVersion_);
  std::swap(description_, fresh.description_);
  std::swap(license_, fresh.license_);
  std::swap(compilerConfigsDir_, fresh.compilerConfigsDir_);
  std::swap(options_, fresh.options_);
  std::swap(platforms_, fresh.platforms_);
  std::swap(configurations, fresh.configurations);
  std::swap(rootNode_, fresh.rootNode_);
  // Swapped together with the tree and the configurations they point into; the objects do not
  // move, so both pointers stay valid.
  std::swap(resourcesNode_, fresh.resourcesNode_);
  std::swap(config_, fresh.config_);
  std::swap(filePath_, fresh.filePath_);
  std::swap(name_, fresh.name_);
  // The root nodes changed hands and still name their former project, so both owners are set anew.
  rootNode_->owner = this;
  fresh.rootNode_->owner = &fresh;
  // Object names are recomputed for the new tree.
  nameCollisionsByConfig.clear();
}

// ------------------------------------------------------------ registration

namespace {

// Lists the children without owning them, for writing. `skip` and children of the resources type
// are left out, because resources are written under a key of their own.
std::vector<const ProjectNode*> EntryList(const ProjectNode& parent, const ProjectNode* skip) {
  std::vector<const ProjectNode*> list;
  list.reserve(parent.files.size());
  for (const auto& child : parent.files)
    if (child.get() != skip && child->type != NodeTypes::resources) list.push_back(child.get());
  return list;
}

}  // namespace

const com::ClassInfo& Project::Class() {
  using P = Project;
  // The comma expression runs the registration of the node enumerations once, before the class
  // description below is built.
  static const bool enums = (RegisterNodeEnums(), true);
  (void)enums;
  // "files" goes straight into the root node, whereas "resourcesPath" and "resources" are only set
  // aside in readResourcesPath_ and readResources_ when read. That makes their order in the file
  // irrelevant at this point.
  static const com::ClassInfo& info =
      com::ClassBuilder<P>("Project")
          .Member("version", &P::version)
          .Member("moduleName", &P::moduleName, com::whenNotEmpty)
          .Property("moduleVersion", &P::moduleVersion, &P::setModuleVersion, com::whenNotEmpty)
          .Property("description", &P::description, &P::setDescription, com::whenNotEmpty)
          .Property("license", &P::license, &P::setLicense, com::whenNotEmpty)
          .Property("compilerConfigsDir", &P::compilerConfigsDir, &P::setCompilerConfigsDir, com::whenNotEmpty)
          .Property(
              "options", [](const P& p) { return p.options(); }, &P::setOptions,
              [](const P& p) { return OptionsSet(p.options()); })
          .Property(
              "platforms", [](const P& p) -> const std::optional<PlatformList>& { return p.platforms(); },
              &P::setPlatforms, [](const P& p) { return AnyPlatformOptionsSet(p.platforms()); })
          .Property(
              "configurations", [](const P& p) -> const ConfigList& { return p.configurations; },
              &P::setConfigurations, com::whenNotEmpty)
          .Property(
              "files", [](const P& p) { return EntryList(*p.rootNode_, p.resourcesNode_); },
              [](P& p, NodeList files) { p.rootNode_->files = std::move(files); }, com::whenNotEmpty)
          .Property(
              "resourcesPath",
              [](const P& p) { return p.resourcesNode_ ? p.resourcesNode_->path() : std::string(); },
              [](P& p, std::string path) { p.readResourcesPath_ = std::move(path); }, com::whenNotEmpty)
          .Property(
              "resources",
              [](const P& p) {
                // Without a resources node the list is empty, and whenNotEmpty then leaves the key
                // out.
                return p.resourcesNode_ ? EntryList(*p.resourcesNode_, nullptr) : std::vector<const ProjectNode*>();
              },
              [](P& p, NodeList resources) { p.readResources_ = std::move(resources); }, com::whenNotEmpty)
          .Register();
  return info;
}

}  // namespace vide
