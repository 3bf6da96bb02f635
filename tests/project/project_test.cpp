// The project: identity, configurations, effective options, change marks
// and the reload of a project file changed by another program.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>

#include "project/direxpression.h"
#include "project/projectfile.h"
#include "runtime/sys/atomicfile.h"
#include "settings/compilerconfig.h"
#include "tests/project/fakes.h"

namespace vide {
namespace {

using testing::FakeHost;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// The file monitor reports through the event loop of the thread that owns it.
class QtEnvironment : public ::testing::Environment {
 public:
  // Runs before the first test, so the application object exists by the time a test uses the event
  // loop.
  void SetUp() override {
    // QCoreApplication keeps references to argc and argv, so they must outlive it; locals would be
    // gone when SetUp returns.
    static int argc = 1;
    static char name[] = "project_model_tests";
    static char* argv[] = {name, nullptr};
    // Qt allows one application object per process. If there already is one, app_ stays null and
    // TearDown destroys nothing.
    if (!QCoreApplication::instance()) app_ = std::make_unique<QCoreApplication>(argc, argv);
  }
  void TearDown() override { app_.reset(); }

 private:
  std::unique_ptr<QCoreApplication> app_;
};
// Registration happens during static initialisation, before the tests run. GoogleTest takes
// ownership of the environment and deletes it, so the plain new is not matched by a delete here.
[[maybe_unused]] ::testing::Environment* const qtEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// Moves the list out, extends it and hands it back, so that the change goes through
// setConfigurations. Each configuration lives in its own heap object, so references returned by
// earlier calls stay valid while the list grows.
ProjectConfig& AddConfig(Project& p, const char* name) {
  ConfigList list = std::move(p.configurations);
  list.push_back(std::make_unique<ProjectConfig>());
  list.back()->name = name;
  p.setConfigurations(std::move(list));
  return *p.configurations.back();
}

// One path supplies three values: "/work/demo/demo.vpj" gives the node name "demo.vpj", the folder
// "/work/demo" and the project name "demo".
TEST(Project, FilePathSetsNameAndTopNode) {
  Project p;
  p.setFilePath("/work/demo/demo.vpj");
  EXPECT_EQ(p.topNode().name, "demo.vpj");
  EXPECT_EQ(p.topNode().path(), "/work/demo");
  EXPECT_EQ(p.name(), "demo");
  EXPECT_EQ(p.filePath(), "/work/demo/demo.vpj");
  // An empty path is ignored and must not wipe the path already known.
  p.setFilePath("");
  EXPECT_EQ(p.filePath(), "/work/demo/demo.vpj");
  EXPECT_EQ(p.topNode().project(), &p);
  EXPECT_EQ(p.topNode().type, NodeTypes::project);
}

// Names match regardless of case, so "release" finds Release. An empty list, an empty name and an
// unknown name give null.
TEST(Project, FindConfigIgnoresCase) {
  Project p;
  EXPECT_EQ(p.FindConfig("Debug"), nullptr);
  AddConfig(p, "Debug");
  ProjectConfig& release = AddConfig(p, "Release");
  EXPECT_EQ(p.FindConfig("release"), &release);
  EXPECT_EQ(p.FindConfig(""), nullptr);
  EXPECT_EQ(p.FindConfig("Profile"), nullptr);
  // A null configuration stands for the settings of the project itself and is shown as "Common".
  EXPECT_EQ(GetConfigName(nullptr), "Common");
  EXPECT_EQ(GetConfigName(&release), "Release");
}

// The first argument gives the direction and the second whether the whole workspace switches. With
// A, B and C, stepping forward from C wraps to A, and stepping back from A wraps to C.
TEST(Project, CycleActiveConfig) {
  Project p;
  ProjectConfig& a = AddConfig(p, "A");
  p.setConfig(&a);
  p.CycleActiveConfig(true, false);  // one configuration: nothing changes
  EXPECT_EQ(p.config(), &a);
  ProjectConfig& b = AddConfig(p, "B");
  ProjectConfig& c = AddConfig(p, "C");
  p.setConfig(&c);
  p.CycleActiveConfig(true, false);
  EXPECT_EQ(p.config(), &a);
  // The top node shows the name of the active configuration, so it must follow each switch.
  EXPECT_EQ(p.topNode().info, "A");
  p.CycleActiveConfig(false, false);
  EXPECT_EQ(p.config(), &c);
  p.CycleActiveConfig(false, false);
  EXPECT_EQ(p.config(), &b);
  p.setConfig(nullptr);
  // With no active configuration, stepping back begins at the end of the list and selects C.
  p.CycleActiveConfig(false, false);
  EXPECT_EQ(p.config(), &c);

  // The host is not passed to the project; creating it is enough for the calls to be recorded. The
  // steps above show that cycling also works without one.
  FakeHost host;
  p.setConfig(&a);
  p.CycleActiveConfig(true, false);
  EXPECT_EQ(p.config(), &b);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"UpdateToolBar", "WorkspaceModified"}));
  EXPECT_EQ(host.view.calls, std::vector<std::string>{"Redraw"});
  host.calls.clear();
  // workspace-wide: the workspace selects the name in every project
  p.CycleActiveConfig(true, true);
  // The project does not switch by itself here. It works out the next name, C, and passes it to
  // the host, so B stays active until the workspace acts.
  EXPECT_EQ(p.config(), &b);
  EXPECT_EQ(host.calls, std::vector<std::string>{"SelectActiveConfig C"});
}

// Each getter looks in the configuration first, then in the project, and finally falls back to a
// default. Passing null for the configuration asks for the project's own value.
TEST(Project, EffectiveOptions) {
  Project p;
  p.setOptions(std::make_unique<ProjectOptions>());
  ProjectConfig& c = AddConfig(p, "Debug");
  c.setOptions(std::make_unique<ProjectOptions>());
  ProjectOptions& po = *p.options();
  ProjectOptions& co = *c.options();

  // Neither level sets a type yet, so this is the default.
  EXPECT_EQ(p.GetTargetType(&c), TargetTypes::executable);
  po.targetType = TargetTypes::sharedLibrary;
  EXPECT_EQ(p.GetTargetType(&c), TargetTypes::sharedLibrary);
  co.targetType = TargetTypes::staticLibrary;
  EXPECT_EQ(p.GetTargetType(&c), TargetTypes::staticLibrary);
  EXPECT_EQ(p.GetTargetType(nullptr), TargetTypes::sharedLibrary);

  EXPECT_EQ(p.GetWarnings(&c), WarningsOption::unset);
  po.warnings = WarningsOption::none;
  EXPECT_EQ(p.GetWarnings(&c), WarningsOption::none);
  co.warnings = WarningsOption::all;
  EXPECT_EQ(p.GetWarnings(&c), WarningsOption::all);

  // With nothing set the answer is none, whereas GetWarnings above reports unset in the same
  // situation.
  EXPECT_EQ(p.GetOptimization(&c), OptimizationStrategy::none);
  po.optimization = OptimizationStrategy::size;
  EXPECT_EQ(p.GetOptimization(&c), OptimizationStrategy::size);

  EXPECT_EQ(p.GetDefaultNameSpace(&c), "");
  po.defaultNameSpace = "proj";
  EXPECT_EQ(p.GetDefaultNameSpace(&c), "proj");
  co.defaultNameSpace = "";
  EXPECT_EQ(p.GetDefaultNameSpace(&c), "");  // set (non-null) on the configuration

  // a configuration's false beats the project's true; unset follows the project
  struct Flag {
    // A pointer to the data member paired with its getter lets one loop test the flags that share
    // this rule.
    SetBool ProjectOptions::*member;
    bool (Project::*get)(const ProjectConfig*) const;
  };
  const Flag flags[] = {
      {&ProjectOptions::debug, &Project::GetDebug},
      {&ProjectOptions::memoryGuard, &Project::GetMemoryGuard},
      {&ProjectOptions::noLineNumbers, &Project::GetNoLineNumbers},
      {&ProjectOptions::profile, &Project::GetProfile},
      {&ProjectOptions::fastMath, &Project::GetFastMath},
      {&ProjectOptions::strictNameSpaces, &Project::GetStrictNameSpaces},
      {&ProjectOptions::console, &Project::GetConsole},
      {&ProjectOptions::compress, &Project::GetCompress},
  };
  // The result goes false, true, false, true for the same configuration: nothing set, the
  // project's true, the configuration's false over it, then unset again. A null configuration
  // still sees the project's true while the configuration says false.
  for (const Flag& f : flags) {
    EXPECT_FALSE((p.*f.get)(&c));
    po.*f.member = SetBool::true_;
    EXPECT_TRUE((p.*f.get)(&c));
    co.*f.member = SetBool::false_;
    EXPECT_FALSE((p.*f.get)(&c));
    EXPECT_TRUE((p.*f.get)(nullptr));
    co.*f.member = SetBool::unset;
    EXPECT_TRUE((p.*f.get)(&c));
  }

  // a project without options
  Project bare;
  // With both the options and the configuration null, the getters must return defaults and not
  // dereference either.
  EXPECT_EQ(bare.GetTargetType(nullptr), TargetTypes::executable);
  EXPECT_FALSE(bare.GetDebug(nullptr));
  EXPECT_EQ(bare.GetTargetFileName(nullptr), "");
}

// Returns the type a platform sets for itself, looking in the configuration's platforms before the
// project's, or unset if it does not differ from the effective type. For win32 the configuration's
// executable beats the project's staticLibrary. For macos, sharedLibrary equals the effective
// type, so the answer is unset.
TEST(Project, PlatformTargetType) {
  std::string error;
  auto p = LoadProjectFromText(R"({ "options": { "targetFileName": "t", "targetType": "sharedLibrary" },
    "platforms": [ { "name": "win32", "options": { "targetType": "staticLibrary" } },
                   { "name": "macos", "options": { "targetType": "sharedLibrary" } } ],
    "configurations": [ { "name": "Debug", "platforms": [
        { "name": "win32", "options": { "targetType": "executable" } },
        { "name": "linux", "options": { "targetType": "staticLibrary" } } ] } ] })",
                               "/work/demo/demo.vpj", {}, &error);
  ASSERT_TRUE(p) << error;
  using vardo::com::Platform;
  // No active name was given when loading, yet Debug, the one configuration in the text, is
  // active.
  ProjectConfig* debug = p->config();
  EXPECT_EQ(p->GetPlatformTargetType(debug, Platform::win32), TargetTypes::executable);
  EXPECT_EQ(p->GetPlatformTargetType(debug, Platform::linux_), TargetTypes::staticLibrary);
  EXPECT_EQ(p->GetPlatformTargetType(debug, Platform::macos), TargetTypes::unset);  // same as the effective type
  EXPECT_EQ(p->GetPlatformTargetType(nullptr, Platform::win32), TargetTypes::staticLibrary);
  EXPECT_EQ(p->GetPlatformTargetType(nullptr, Platform::linux_), TargetTypes::unset);
}

// The raw getters return text with its macros still in place, while the expression getters expand
// them for a compiler and a configuration.
TEST(Project, TargetFileNameAndDirectories) {
  Project p;
  p.setOptions(std::make_unique<ProjectOptions>());
  p.moduleName = "MyApp";
  ProjectConfig& c = AddConfig(p, "Debug");
  p.options()->setTargetFileName("proj");
  // The configuration has no options object yet, so the lookup has to pass over the null and use
  // the project's name.
  EXPECT_EQ(p.GetTargetFileName(&c), "proj");
  c.setOptions(std::make_unique<ProjectOptions>());
  c.options()->setTargetFileName("conf");
  EXPECT_EQ(p.GetTargetFileName(&c), "conf");

  // This is the built-in default, used because neither the project nor the configuration names an
  // objects folder.
  EXPECT_EQ(p.GetRawObjectsDirectory(&c), "obj/$(CONFIG).$(PLATFORM)$(COMPILER_SUFFIX)$(DEBUG_SUFFIX)");
  // no target folder anywhere: the target goes into the objects folder
  EXPECT_EQ(p.GetRawTargetDirectory(&c), p.GetRawObjectsDirectory(&c));
  p.options()->setObjectsDirectory("build/$(Module)");
  EXPECT_EQ(p.GetRawObjectsDirectory(&c), "build/$(MODULE)");
  c.options()->setTargetDirectory("bin/$(CONFIG)");
  EXPECT_EQ(p.GetRawTargetDirectory(&c), "bin/$(CONFIG)");

  CompilerConfig compiler;
  compiler.setName(std::string_view("Default"));
  auto obj = p.GetObjDirExpression(&compiler, &c, 0);
  ASSERT_TRUE(obj);
  EXPECT_EQ(obj->type, DirExpressionType::intermediateObjectsDir);
  // $(MODULE) is replaced by moduleName with its case kept, so "build/$(MODULE)" becomes
  // "build/MyApp".
  EXPECT_EQ(obj->dir(), "build/MyApp");
  auto target = p.GetTargetDirExpression(&compiler, &c, 0);
  EXPECT_EQ(target->type, DirExpressionType::targetDir);
  // Unlike the module name, the configuration name is lower-cased on expansion: "Debug" gives
  // "bin/debug".
  EXPECT_EQ(target->dir(), "bin/debug");
  // Without a configuration the macro uses the name "Common", which is lower-cased in the same
  // way.
  EXPECT_EQ(p.EvaluateDirExpression("$(CONFIG)", &compiler, nullptr, 0), "common");
}

// MarkChanges compares each configuration with the one of the same name in the snapshot and sets
// the marks for what has to be redone. The project holds the new state and the snapshot the old
// one, so editing the snapshot has the same effect as a change made by the user.
TEST(Project, MarkChanges) {
  Project p;
  ProjectConfig& same = AddConfig(p, "Same");
  ProjectConfig& renamed = AddConfig(p, "Renamed");
  ProjectConfig& libs = AddConfig(p, "Libs");
  ProjectConfig& console = AddConfig(p, "Console");
  for (ProjectConfig* c : {&same, &renamed, &libs, &console}) c->setOptions(std::make_unique<ProjectOptions>());
  // Set before the snapshot is taken, so both sides start with {"m"}. The snapshot then becomes
  // {"m", "dl"}, which makes the two arrays differ.
  libs.options()->libraries = StringArray{"m"};
  // the snapshot is what the dialog took when it opened
  auto backup = p.topNode().SnapshotSettings();
  (*backup->configurations())[1]->name = "Old name";
  (*backup->configurations())[2]->options()->libraries = StringArray{"m", "dl"};
  console.options()->console = SetBool::true_;

  p.MarkChanges(*backup);
  // no backup of the same name: only the makefile
  EXPECT_TRUE(renamed.makefileModified);
  // The snapshot knows this configuration as "Old name", so there is nothing to compare the other
  // settings with.
  EXPECT_FALSE(renamed.linkerModified || renamed.mainFileModified);
  // both library arrays absent counts as a change for the linker
  EXPECT_TRUE(same.makefileModified);
  EXPECT_TRUE(same.linkerModified);
  EXPECT_FALSE(same.mainFileModified);
  EXPECT_TRUE(libs.linkerModified);
  EXPECT_FALSE(libs.mainFileModified);
  EXPECT_TRUE(console.mainFileModified);
  // None of these differences concerns compiling, so this mark has to stay clear in all four.
  for (ProjectConfig* c : {&same, &renamed, &libs, &console}) EXPECT_FALSE(c->compilerModified);

  // equal library arrays: no linker mark; a configuration without options: everything
  Project q;
  ProjectConfig& eq = AddConfig(q, "EQUAL");
  eq.setOptions(std::make_unique<ProjectOptions>());
  eq.options()->libraries = StringArray{"m"};
  // This one has no options in the project or in the snapshot, so nothing can be compared and the
  // linker and main file marks are set.
  ProjectConfig& none = AddConfig(q, "None");
  auto qb = q.topNode().SnapshotSettings();
  (*qb->configurations())[0]->name = "equal";  // found ignoring case
  q.MarkChanges(*qb);
  EXPECT_TRUE(eq.makefileModified);
  EXPECT_FALSE(eq.linkerModified);
  EXPECT_FALSE(eq.mainFileModified);
  EXPECT_TRUE(none.linkerModified);
  EXPECT_TRUE(none.mainFileModified);
}

// The first argument marks makefiles, the last one main files, and the middle two together mark
// compilers and linkers.
TEST(Project, ModifiedAllConfigs) {
  Project p;
  ProjectConfig& a = AddConfig(p, "A");
  ProjectConfig& b = AddConfig(p, "B");
  // Entries are keyed by configuration name. The first call below removes just "", the second
  // removes "A", and "Z" stays because no configuration has that name.
  p.nameCollisionsByConfig[""] = 1;
  p.nameCollisionsByConfig["A"] = 2;
  p.nameCollisionsByConfig["Z"] = 3;
  p.ModifiedAllConfigs(false, false, false, true);
  EXPECT_TRUE(a.mainFileModified && b.mainFileModified);
  EXPECT_FALSE(a.makefileModified);
  EXPECT_EQ(p.nameCollisionsByConfig.count(""), 0u);
  EXPECT_EQ(p.nameCollisionsByConfig.count("A"), 1u);
  p.ModifiedAllConfigs(true, false, false, false);
  EXPECT_TRUE(a.makefileModified && b.makefileModified);
  EXPECT_EQ(p.nameCollisionsByConfig.count("A"), 0u);
  EXPECT_EQ(p.nameCollisionsByConfig.count("Z"), 1u);

  FakeHost host;
  p.ModifiedAllConfigs(false, false, false, true);
  // A main file mark on its own is not reported to the host, unlike the compiler and linker marks
  // that follow.
  EXPECT_TRUE(host.calls.empty());
  p.ModifiedAllConfigs(false, true, true, false);
  EXPECT_TRUE(a.compilerModified && b.linkerModified);
  // Two configurations are marked but the view is told once, so the report belongs to the call and
  // not to each configuration.
  EXPECT_EQ(host.view.calls, std::vector<std::string>{"Modified"});
  EXPECT_EQ(host.calls, std::vector<std::string>{"WorkspaceModified"});
}

// The path is looked up among the project's files and not just joined to its folder, so "src/b.c",
// which the project does not contain, gives null.
TEST(Project, AbsoluteFromRelativePath) {
  std::string error;
  auto p = LoadProjectFromText(R"({ "files": [ { "folder": "src", "files": [ "a.c" ] } ] })", "/work/demo/demo.vpj",
                               {}, &error);
  ASSERT_TRUE(p) << error;
  EXPECT_EQ(p->GetAbsoluteFromRelativePath("src/a.c"), "/work/demo/src/a.c");
  EXPECT_EQ(p->GetAbsoluteFromRelativePath("src/b.c"), std::nullopt);
}

// ------------------------------------------------------------------- reload

class ReloadTest : public ::testing::Test {
 protected:
  // Loads the project with Release active, which is not the first configuration, so a reload that
  // merely picked the first would be noticed.
  void SetUp() override {
    file = dir.File("demo.vpj");
    WriteFile(file, R"({ "moduleName": "demo", "options": {"targetFileName": "demo"},
      "configurations": [ {"name":"Debug"}, {"name":"Release"} ], "files": [ "old.c" ] })");
    std::string error;
    project = LoadProject(file, "Release", &error);
    ASSERT_TRUE(project) << error;
  }
  // Changes the module name, adds a third configuration and replaces old.c with new.c. HasFile can
  // then tell which version of the content the project holds.
  void ChangeOnDisk() {
    WriteFile(file, R"({ "moduleName": "demo2", "options": {"targetFileName": "demo"},
      "configurations": [ {"name":"Debug"}, {"name":"Release"}, {"name":"Profile"} ], "files": [ "new.c" ] })");
  }
  bool HasFile(const char* name) { return project->topNode().FindByFileName(name, false) != nullptr; }

  // Members are destroyed in reverse order: the host goes first, then the project, and the folder
  // last. The project is therefore gone before the files it may be watching.
  TempDir dir;
  std::string file;
  std::unique_ptr<Project> project;
  FakeHost host;
};

// The notification is called directly, so the test does not depend on the file monitor or on
// timing. Declining must keep the content and resume watching for the next change.
TEST_F(ReloadTest, AnsweringNoKeepsTheProjectAndMonitorsAgain) {
  ChangeOnDisk();
  host.prompt.answers = {PromptAnswer::no};
  project->OnFileNotify();
  ASSERT_EQ(host.prompt.asked.size(), 1u);
  EXPECT_EQ(host.prompt.asked[0],
            "Project has been modified|The project demo was modified by another application.\n"
            "Would you like to reload it and lose your changes?");
  EXPECT_TRUE(HasFile("old.c"));
  EXPECT_TRUE(project->monitoring());
  // During shutdown the same answer must not start the monitor again.
  host.shuttingDown = true;
  host.prompt.answers = {PromptAnswer::no};
  project->OnFileNotify();
  EXPECT_FALSE(project->monitoring());
}

// A reload replaces the content inside the existing Project, so pointers held elsewhere remain
// valid.
TEST_F(ReloadTest, YesReplacesTheContentInTheSameObject) {
  Project* before = project.get();
  ChangeOnDisk();
  host.prompt.answers = {PromptAnswer::yes};
  project->OnFileNotify();
  EXPECT_EQ(project.get(), before);
  EXPECT_TRUE(HasFile("new.c"));
  EXPECT_FALSE(HasFile("old.c"));
  EXPECT_EQ(project->moduleName, "demo2");
  EXPECT_EQ(project->configurations.size(), 3u);
  ASSERT_TRUE(project->config());
  EXPECT_EQ(project->config()->name, "Release");  // the active configuration is kept by name
  // The new nodes must lead back to this same project. A link to some other object used while
  // loading would dangle once that object is gone.
  EXPECT_EQ(project->topNode().owner, project.get());
  EXPECT_EQ(project->topNode().FindByFileName("new.c", false)->project(), project.get());
  // The resources node is the last child of the top node, so the pointer must move to the new tree
  // with the content.
  EXPECT_EQ(project->resourcesNode(), project->topNode().files.back().get());
  EXPECT_TRUE(project->monitoring());
  // The order matters: the settings dialog closes first because it can refuse, and the old node
  // leaves the tree before the new one is added. Log, compiler and makefiles follow once the new
  // content is in place.
  EXPECT_EQ(host.view.calls, (std::vector<std::string>{"CloseSettingsDialog", "DeleteNode demo.vpj", "AddNode demo.vpj",
                                                        "ShowBuildLog clear", "DisplayCompiler", "UpdateMakefiles"}));
}

// Both failures must leave the old content in memory and keep the monitor running, so a later
// change still gets noticed.
TEST_F(ReloadTest, RefusedSettingsDialogOrUnreadableFileChangesNothing) {
  ChangeOnDisk();
  host.view.settingsDialogCloses = false;
  host.prompt.answers = {PromptAnswer::yes};
  project->OnFileNotify();
  EXPECT_TRUE(HasFile("old.c"));
  EXPECT_EQ(host.view.calls, std::vector<std::string>{"CloseSettingsDialog"});
  EXPECT_TRUE(project->monitoring());

  host.view.calls.clear();
  // The closing brackets are missing, so this text cannot be parsed.
  const std::string broken = R"({ "files": [ "new.c" )";
  WriteFile(file, broken);
  host.prompt.answers = {PromptAnswer::yes};
  project->OnFileNotify();
  EXPECT_TRUE(HasFile("old.c"));
  // The file is read before the view is touched, so for a broken file the settings dialog is not
  // even asked to close.
  EXPECT_TRUE(host.view.calls.empty());
  EXPECT_TRUE(project->monitoring());
  // The project must not write its own content over the broken file, which may hold somebody's
  // unfinished edit.
  EXPECT_EQ(ReadFile(file), broken);
  // the user is told why
  ASSERT_EQ(host.prompt.asked.size(), 3u);
  EXPECT_NE(host.prompt.asked[2].find(file), std::string::npos) << host.prompt.asked[2];
}

// A reload during a build or a debug session is remembered instead of carried out.
// ResumePendingReload checks the state again each time, so it can be called whenever one of the
// two ends.
TEST_F(ReloadTest, PutOffWhileBuildingOrDebugging) {
  ChangeOnDisk();
  host.view.building = BuildState::buildingMainProject;
  project->OnFileNotify();
  EXPECT_TRUE(project->reloadPending());
  EXPECT_TRUE(host.prompt.asked.empty());
  EXPECT_TRUE(HasFile("old.c"));
  host.view.building = BuildState::none;
  host.debugging = true;
  project->ResumePendingReload();  // the build ended, but a debug session runs now
  EXPECT_TRUE(project->reloadPending());
  EXPECT_TRUE(host.prompt.asked.empty());
  host.debugging = false;
  host.prompt.answers = {PromptAnswer::yes};
  project->ResumePendingReload();
  EXPECT_FALSE(project->reloadPending());
  // The reload was put off twice, but the user is asked just once.
  EXPECT_EQ(host.prompt.asked.size(), 1u);
  EXPECT_TRUE(HasFile("new.c"));
  project->ResumePendingReload();  // nothing pending: nothing asked
  EXPECT_EQ(host.prompt.asked.size(), 1u);
}

// Goes through the real file monitor, where the other reload tests call OnFileNotify themselves.
TEST_F(ReloadTest, AChangeOnDiskReachesTheQuestion) {
  host.prompt.answers = {PromptAnswer::yes};
  project->StartMonitoring();
  ASSERT_TRUE(project->monitoring());
  // another program replaces the file the way editors and our own writer do
  ASSERT_TRUE(vardo::sys::AtomicWriteFile(file, R"({ "options": {"targetFileName": "demo"},
      "configurations": [ {"name":"Release"} ], "files": [ "new.c" ] })"));
  // The limit turns a lost notification into a failed assertion instead of an endless wait. The
  // steady clock is not affected by changes to the system time.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The monitor reports through the event loop, and no loop runs during a test, so events have to
  // be processed by hand until the question arrives.
  while (host.prompt.asked.empty() && std::chrono::steady_clock::now() < deadline)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  ASSERT_EQ(host.prompt.asked.size(), 1u);
  // Question and reload are handled within the same event, so the new content is already there
  // when the loop ends.
  EXPECT_TRUE(HasFile("new.c"));
  EXPECT_TRUE(project->monitoring());
}

// No FakeHost exists here, so there is nobody to ask, and the project must keep its content
// without failing.
TEST(ProjectWithoutHost, FileNotifyAsksNobodyAndKeepsTheProject) {
  TempDir dir;
  const std::string file = dir.File("p.vpj");
  WriteFile(file, R"({ "files": [ "a.c" ] })");
  auto p = LoadProject(file, {});
  ASSERT_TRUE(p);
  p->OnFileNotify();
  EXPECT_TRUE(p->topNode().FindByFileName("a.c", false));
}

}  // namespace
}  // namespace vide
