// The build commands over a fake make that records each run: what is
// prepared and logged, how the configuration's flags become cleans, the
// build state around a build, stopping, and the clean and compile commands.
#include <QTimer>
#include <QTreeWidget>

#include "buildsystem/makefile.h"
#include "tests/projectview/viewfixture.h"

namespace vide::testing {
namespace {

// Each test starts from two shown projects, one and two, whose makefiles already exist, issues a
// view command and then compares three traces: the recorded make runs, the log text and the flags
// left on the configuration. Runs() reads the record and Kinds() reduces each run to its target.
// The record grows across commands, so a test that checks several in turn removes recordFile
// between them. Commands return after their make run has ended, so anything that must happen
// during a build is queued on a timer before the command is called.
class BuildTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    std::vector<std::unique_ptr<Project>> ps;
    ps.push_back(MakeProject("one", Vpj(kTwoConfigs, "one"), kTwoConfigsFiles));
    ps.push_back(MakeProject("two", Vpj(kTwoConfigs, "two"), kTwoConfigsFiles));
    Show(std::move(ps));
    // With the makefiles written here, a plain build finds them up to date. Tests that want one
    // written must first delete it or set a flag.
    GenerateMakefiles(P(0));
    GenerateMakefiles(P(1));
  }
  // Gives one string per make run, in the order they ran, and an empty vector when nothing was
  // recorded.
  std::vector<std::string> Runs() {
    std::vector<std::string> out;
    std::istringstream in(MakeRuns());
    // The objects folder is made by a run of its own before a compile.
    for (std::string l; std::getline(in, l);)
      if (l.find(" objdir ") == std::string::npos) out.push_back(l);
    return out;
  }
  // The make targets of the runs: "clean", "cleantarget", "realclean" or "build".
  std::vector<std::string> Kinds() {
    std::vector<std::string> out;
    for (const auto& r : Runs()) {
      // A run that names none of the three clean targets counts as a build, and that includes an
      // install run.
      std::string kind = "build";
      // The spaces around each word keep "clean" from matching inside "cleantarget" or
      // "realclean". The space appended to the run lets a target at the very end of the line match
      // too.
      for (const char* k : {" cleantarget ", " realclean ", " clean "})
        if ((r + " ").find(k) != std::string::npos) {
          // Drops the space at both ends: " clean " has 7 characters, so 5 are copied from the
          // second one on, giving "clean".
          kind = std::string(k + 1, std::strlen(k) - 2);
          break;
        }
      out.push_back(kind);
    }
    return out;
  }
  // Looks the node up by its path first, then by bare name. The node must exist: a failed
  // expectation is reported but does not leave the function before the dereference.
  ProjectNode& Node(Project& p, const std::string& relative) {
    ProjectNode* n = p.topNode().FindByRelativePath(relative, false);
    if (!n) n = p.topNode().FindChildByName(relative, true, false, true);
    EXPECT_TRUE(n) << relative;
    return *n;
  }
};

TEST_F(BuildTest, UpToDateBuildWritesNoMakefileAndLogsInOrder) {
  view->ProjectBuild(std::nullopt);
  const std::string log = Log();
  // Position 0, not merely found: nothing may be logged ahead of the compiler's title.
  EXPECT_EQ(0u, log.find("Default Compiler\nBuilding project one using the Debug configuration...\n")) << log;
  EXPECT_EQ(std::string::npos, log.find("makefile for")) << log;
  EXPECT_EQ(std::vector<std::string>{"build"}, Kinds());
  EXPECT_EQ(BuildState::none, view->buildInProgress());
  EXPECT_TRUE(view->workspace()->modified);
  // The menus were refreshed on both edges.
  EXPECT_EQ(2, std::count(host.events.begin(), host.events.end(), "buildMenus"));
  // The configuration files were written.
  EXPECT_TRUE(fs::exists(dir / "one" / ".configs" / "crossplatform.mk")) << log;
}

TEST_F(BuildTest, MissingOrFlaggedMakefilesAreWrittenWithTheirReason) {
  ProjectConfig* debug = P(0).config();
  fs::remove(MakefilePath(P(0), debug));
  view->ProjectBuild(std::nullopt);
  EXPECT_NE(std::string::npos,
            Log().find("one-Debug.Makefile - Makefile doesn't exist. Generating makefile for Debug config...\n"))
      << Log();

  // The configuration's own flag is what the build clears once the makefile is written, as checked
  // below.
  debug->makefileModified = true;
  P(0).topNode().modified = true;
  view->ProjectBuild(std::nullopt);
  EXPECT_NE(std::string::npos,
            Log().find("one-Debug.Makefile - Project has been modified. Updating makefile for Debug config...\n"))
      << Log();
  EXPECT_FALSE(debug->makefileModified);

  // The build above has already cleared makefileModified, yet an explicit regenerate writes the
  // makefile anyway. Comparing the whole log also shows that the earlier builds' lines are gone.
  view->ProjectRegenerateMakefile(std::nullopt);
  EXPECT_EQ("Default Compiler\none-Debug.Makefile - Project has been modified. Regenerating makefile for Debug "
            "config...\n",
            Log());
}

TEST_F(BuildTest, BuildWhileBuildingStopsTheRunningBuild) {
  // The pause leaves a wide window for the stop at 300 ms. "never" is printed after the pause, so
  // it reaches the log only if the run was not stopped.
  Scenario("out Compiling...\nsleep 5\nout never\nexit 0\n");
  QTimer::singleShot(300, view.get(), [this] {
    EXPECT_EQ(BuildState::buildingMainProject, view->buildInProgress());
    view->ProjectBuild(std::nullopt);  // the second Build only stops
  });
  ProjectConfig* debug = P(0).config();
  // A completed build clears this flag, so finding it still set afterwards tells a cancelled build
  // from a finished one.
  debug->linkerModified = true;
  view->ProjectBuild(std::nullopt);
  EXPECT_NE(std::string::npos, Log().find("Build cancelled by user.")) << Log();
  EXPECT_EQ(std::string::npos, Log().find("never"));
  EXPECT_EQ(1, Count(Log(), "Building project"));
  EXPECT_EQ(BuildState::none, view->buildInProgress());
  // A cancelled build keeps the link pending.
  EXPECT_TRUE(debug->linkerModified);
}

TEST_F(BuildTest, AProjectChangedOnDiskDuringACommandReloadsAfterIt) {
  bool pendingDuringCommand = false;
  // The change arrives while the build is still preparing (before make runs).
  QTimer::singleShot(0, view.get(), [&] {
    P(0).OnFileNotify();
    // Captured inside the callback because the reload has already been done when ProjectBuild
    // returns, and the pending state is gone by then.
    pendingDuringCommand = P(0).reloadPending();
  });
  // The answer has to be queued before the build, since the reload question is asked before
  // ProjectBuild returns.
  host.questions.answers = {PromptAnswer::yes};
  view->ProjectBuild(std::nullopt);
  EXPECT_TRUE(pendingDuringCommand);
  EXPECT_FALSE(P(0).reloadPending());
  ASSERT_EQ(1u, host.questions.asked.size());
  EXPECT_EQ(0u, host.questions.asked[0].find("Project has been modified|")) << host.questions.asked[0];
  // The reloaded project has its rows again, in its place.
  ASSERT_NE(nullptr, Row(P(0).topNode()));
  EXPECT_EQ(Row(P(0).topNode()), view->fileList()->topLevelItem(0));
  EXPECT_EQ(P(0).topNode().files.size(), static_cast<std::size_t>(Row(P(0).topNode())->childCount()));
}

TEST_F(BuildTest, ConfigurationFlagsBecomeCleans) {
  ProjectConfig* debug = P(0).config();
  // Relink with a configuration: cleans the target, sets and then clears the flag.
  view->ProjectLink(std::nullopt);
  EXPECT_EQ((std::vector<std::string>{"cleantarget", "build"}), Kinds());
  EXPECT_NE(std::string::npos, Log().find("Relinking project one using the Debug configuration...\n"));
  EXPECT_FALSE(debug->linkerModified);

  // Rebuild cleans everything even with no flags set.
  fs::remove(recordFile);
  view->ProjectRebuild(std::nullopt);
  EXPECT_EQ((std::vector<std::string>{"clean", "build"}), Kinds());

  // compilerModified: clean first; then cleared.
  fs::remove(recordFile);
  debug->compilerModified = true;
  // With both flags set there is one full clean and no separate cleantarget run, and the build
  // clears both flags.
  debug->linkerModified = true;
  view->ProjectBuild(std::nullopt);
  EXPECT_EQ((std::vector<std::string>{"clean", "build"}), Kinds());
  EXPECT_FALSE(debug->compilerModified);
  EXPECT_FALSE(debug->linkerModified);

  // linkerModified alone: clean the target.
  fs::remove(recordFile);
  debug->linkerModified = true;
  view->ProjectBuild(std::nullopt);
  EXPECT_EQ((std::vector<std::string>{"cleantarget", "build"}), Kinds());
}

TEST_F(BuildTest, RelinkWithoutAConfigurationCleansTheTarget) {
  P(0).setConfig(nullptr);
  GenerateMakefiles(P(0));
  // The null argument stands for the absent configuration. Its makefile is prepared ahead and the
  // log emptied, so the lines checked below come from the relink.
  view->PrepareMakefile(P(0), PrepareMakefileMethod::normal, host.compilerList[0].get(), nullptr);
  host.log.lines.clear();
  view->ProjectLink(std::nullopt);
  EXPECT_EQ((std::vector<std::string>{"cleantarget", "build"}), Kinds());
  EXPECT_NE(std::string::npos, Log().find("Relinking project one using the Common configuration...\n")) << Log();
}

TEST_F(BuildTest, MainModuleFilesGoBeforeTheBuildAndTheFlagEvenWhenItFails) {
  ProjectConfig* debug = P(0).config();
  const std::string obj =
      PathCat(P(0).projectDir(), P(0).GetObjDirExpression(host.compilerList[0].get(), debug, 0)->dir());
  // Three files carry the project's name and "main" and must go; other.o, in the same folder,
  // shows that the removal is not a sweep of the whole folder.
  for (const char* ext : {"vx", "c", "o"}) WriteText(fs::path(obj) / (std::string("one.main.") + ext), "x");
  WriteText(fs::path(obj) / "other.o", "keep");
  debug->mainFileModified = true;
  // The failing make shows that neither the removal nor the clearing of the flag depends on a
  // successful build.
  Scenario("err main.c:1:1: error: boom\nexit 2\n");
  view->ProjectBuild(std::nullopt);
  for (const char* ext : {"vx", "c", "o"}) EXPECT_FALSE(fs::exists(fs::path(obj) / (std::string("one.main.") + ext)));
  EXPECT_TRUE(fs::exists(fs::path(obj) / "other.o"));
  EXPECT_FALSE(debug->mainFileModified);
}

TEST_F(BuildTest, AnUnsavedDocumentStopsTheBuildBeforeAnythingElse) {
  FakeDocument doc;
  doc.path = (dir / "one" / "main.c").string();
  doc.modified = true;
  doc.saveSucceeds = false;
  FakeDocument elsewhere;  // not in the project: never saved
  elsewhere.path = (dir / "nowhere.c").string();
  elsewhere.modified = true;
  // The unrelated document comes first, so a wrong attempt to save it would be counted before the
  // failing save of main.c ends the build.
  host.documents = {&elsewhere, &doc};
  P(0).config()->linkerModified = true;
  EXPECT_FALSE(view->PerformBuild(P(0), BuildType::build, host.compilerList[0].get(), P(0).config(), 0,
                                  BuildOutputMode::normal));
  EXPECT_EQ(1, doc.saves);
  EXPECT_EQ(0, elsewhere.saves);
  EXPECT_TRUE(Runs().empty());
  // The build gave up before acting on the flag, so the next one still has the target to clean:
  // cleantarget comes first below.
  EXPECT_TRUE(P(0).config()->linkerModified);

  doc.saveSucceeds = true;
  view->ProjectBuild(std::nullopt);
  EXPECT_FALSE(doc.modified);
  EXPECT_EQ((std::vector<std::string>{"cleantarget", "build"}), Kinds());
}

TEST_F(BuildTest, InstallBuildsThenInstallsEvenAfterAFailedBuild) {
  // The scenario applies to both runs, so the install is reached although the build before it
  // returned 2.
  Scenario("exit 2\n");
  view->ProjectInstall(std::nullopt);
  const std::string log = Log();
  const std::size_t building = log.find("Building project one using the Debug configuration...\n");
  const std::size_t installing = log.find("\nInstalling project one using the Debug configuration...\n");
  ASSERT_NE(std::string::npos, building) << log;
  ASSERT_NE(std::string::npos, installing) << log;
  EXPECT_LT(building, installing);
  // An assertion, since the next line indexes the second run.
  ASSERT_EQ(2u, Runs().size());
  EXPECT_NE(std::string::npos, Runs()[1].find("install")) << Runs()[1];
}

TEST_F(BuildTest, RunBuildsFirstUnlessTheDebuggerIsActive) {
  FakeDebugger dbg;
  host.dbg = &dbg;
  dbg.active = true;
  view->ProjectRun(std::nullopt);
  EXPECT_TRUE(Runs().empty());
  EXPECT_EQ(std::string::npos, Log().find("Building project"));
  dbg.active = false;
  Scenario("exit 2\n");
  view->ProjectRun(std::nullopt);
  EXPECT_EQ(1u, Runs().size());
  EXPECT_NE(std::string::npos, Log().find("Building project one"));
  // dbg is local to this test, so the host must not keep its address once the test ends.
  host.dbg = nullptr;
}

TEST_F(BuildTest, TheProjectOfACommand) {
  // The active document's project for a command from the main menu.
  FakeDocument doc;
  doc.path = (dir / "two" / "src" / "a.c").string();
  host.active = &doc;
  view->ProjectBuild(std::nullopt);
  EXPECT_NE(std::string::npos, Log().find("Building project two")) << Log();
  view->ProjectClean(std::nullopt);
  EXPECT_NE(std::string::npos, Log().find("Cleaning project two using the Debug configuration...\n")) << Log();
  // A command from the tree's popup acts on the current row.
  view->fileList()->setCurrentItem(Row(Node(P(0), "other/o.c")));
  // Passing an output mode marks the command as coming from the popup, while nullopt marks the
  // main menu. The active document is still in project two, so building one shows that the row
  // wins.
  view->ProjectBuild(BuildOutputMode::normal);
  EXPECT_NE(std::string::npos, Log().find("Building project one")) << Log();
  // Run is always the main project's.
  fs::remove(recordFile);
  host.active = nullptr;
  // Both the row and the popup mode point at project two here, and the run still builds one.
  view->fileList()->setCurrentItem(Row(P(1).topNode()));
  Scenario("exit 2\n");
  view->ProjectRun(BuildOutputMode::normal);
  EXPECT_NE(std::string::npos, Log().find("Building project one")) << Log();
}

TEST_F(BuildTest, CleanOfTwoSelectedProjectsCleansBothInSelectionOrder) {
  // Two is selected before one, so a log that ends up showing one proves the selection order was
  // followed.
  Select({&P(1).topNode(), &P(0).topNode()});
  view->ProjectClean(BuildOutputMode::normal);
  EXPECT_EQ((std::vector<std::string>{"clean", "clean"}), Kinds());
  const auto runs = Runs();
  // The log was cleared before each: it shows the last project.
  EXPECT_EQ(2, std::count(host.events.begin(), host.events.end(), "clear"));
  EXPECT_NE(std::string::npos, Log().find("Cleaning project one")) << Log();
  EXPECT_EQ(std::string::npos, Log().find("Cleaning project two")) << Log();
  fs::remove(recordFile);
  // Both projects are still selected, but these two commands make one run each, where ProjectClean
  // made one per project.
  view->ProjectRealClean(std::nullopt);
  view->ProjectCleanTarget(std::nullopt);
  EXPECT_EQ((std::vector<std::string>{"realclean", "cleantarget"}), Kinds());
  EXPECT_NE(std::string::npos, Log().find("Cleaning project two target using the Debug configuration...\n"));
}

TEST_F(BuildTest, CompileOfSelectedNodesOfOneProject) {
  // A file and a folder together: one make run has to carry the objects of both, the folder adding
  // o.o from other/o.c.
  Select({&Node(P(0), "main.c"), &Node(P(0), "other")});
  view->CompileSelectedFiles(std::nullopt);
  ASSERT_EQ(1u, Runs().size()) << MakeRuns();
  EXPECT_NE(std::string::npos, Log().find("Compiling specific file(s) in project one using the Debug configuration...\n"))
      << Log();
  EXPECT_NE(std::string::npos, Runs()[0].find("main")) << Runs()[0];
  EXPECT_NE(std::string::npos, Runs()[0].find("o.o")) << Runs()[0];
  EXPECT_EQ(BuildState::none, view->buildInProgress());

  // A file of another project in the selection: only the refusal.
  fs::remove(recordFile);
  host.log.lines.clear();
  // The events are emptied too, so the check below shows that a refused command neither clears the
  // log nor refreshes the menus.
  host.events.clear();
  Select({&Node(P(0), "main.c"), &Node(P(1), "main.c")});
  view->CompileSelectedFiles(std::nullopt);
  view->CleanSelectedFiles(std::nullopt);
  // One line from each of the two commands.
  EXPECT_EQ("Please select files from a single project.\nPlease select files from a single project.\n", Log());
  EXPECT_TRUE(Runs().empty());
  EXPECT_TRUE(host.events.empty());
}

TEST_F(BuildTest, CleanFilesSkipsExcludedNodesAndCleansTheOthers) {
  // other/o.c is excluded from the build in every configuration.
  auto options = std::make_unique<ProjectOptions>();
  options->excludeFromBuild = SetBool::true_;
  Node(P(0), "other/o.c").setOptions(std::move(options));
  ProjectConfig* debug = P(0).config();
  const fs::path obj = PathCat(P(0).projectDir(), P(0).GetObjDirExpression(host.compilerList[0].get(), debug, 0)->dir());
  WriteText(obj / "a.o", "x");
  WriteText(obj / "d.o", "x");
  WriteText(obj / "o.o", "x");
  // Cleaning the folder reaches nested files as well: d.o belongs to src/deep/d.c. The excluded
  // o.c is selected beside it, so o.o must survive while a.o and d.o go.
  Select({&Node(P(0), "other/o.c"), &Node(P(0), "src")});
  view->CleanSelectedFiles(std::nullopt);
  EXPECT_NE(std::string::npos, Log().find("File o.c is excluded from current build configuration.\n")) << Log();
  EXPECT_NE(std::string::npos,
            Log().find("Deleting intermediate objects for folder src in project one using the Debug configuration...\n"))
      << Log();
  EXPECT_TRUE(fs::exists(obj / "o.o"));
  EXPECT_FALSE(fs::exists(obj / "a.o"));
  EXPECT_FALSE(fs::exists(obj / "d.o"));
  // The project's own files stay.
  EXPECT_TRUE(fs::exists(dir / "one" / "src" / "a.c"));
}

TEST_F(BuildTest, SaveFailureBeforeACompileNamesTheSelectedNode) {
  FakeDocument doc;
  // The unsaved file lies two levels below the selected folder, yet the message names src, the
  // node the user picked.
  doc.path = (dir / "one" / "src" / "deep" / "d.c").string();
  doc.modified = true;
  doc.saveSucceeds = false;
  host.documents = {&doc};
  Select({&Node(P(0), "src")});
  view->CompileSelectedFiles(std::nullopt);
  EXPECT_EQ("Unable to save src file.\n", Log());
  EXPECT_TRUE(Runs().empty());
}

TEST_F(BuildTest, DebugCompileOnAProjectBuildsFirstAndStopsWhenCancelled) {
  view->fileList()->setCurrentItem(Row(P(0).topNode()));
  view->DebugCompile(std::nullopt);
  // First the ordinary build, then the debug run; the variable is looked for in the second.
  ASSERT_EQ(2u, Runs().size()) << MakeRuns();
  EXPECT_NE(std::string::npos, Runs()[1].find("VXC_DEBUG=y")) << Runs()[1];

  fs::remove(recordFile);
  Scenario("sleep 5\nexit 0\n");
  // The build command issued during the pause acts as a stop. A single recorded run then shows
  // that the debug compile did not follow the cancelled build.
  QTimer::singleShot(300, view.get(), [this] { view->ProjectBuild(std::nullopt); });
  view->DebugCompile(std::nullopt);
  EXPECT_EQ(1u, Runs().size());

  // On a file: a normal compile, then the debug compile.
  ::unsetenv("FAKEMAKE_SCENARIO");
  fs::remove(recordFile);
  view->fileList()->setCurrentItem(Row(Node(P(0), "main.c")));
  view->DebugGenerateSymbols(std::nullopt);
  ASSERT_EQ(2u, Runs().size());
  // "_DEBUG=y" is the common ending of VXC_DEBUG=y and VXS_DEBUG=y, so one search rules out both
  // in the normal compile.
  EXPECT_EQ(std::string::npos, Runs()[0].find("_DEBUG=y"));
  EXPECT_NE(std::string::npos, Runs()[1].find("VXS_DEBUG=y"));
}

TEST_F(BuildTest, UpdateMakefilesRewritesOnlyExistingOnes) {
  // Release has no makefile from here on while Debug keeps its own, so the exact log shows that
  // one was updated and the other was not created.
  fs::remove(MakefilePath(P(0), P(0).FindConfig("Release")));
  view->UpdateMakefiles(P(0));
  EXPECT_EQ("one-Debug.Makefile - Updating makefile for Debug config...\n", Log());
  EXPECT_FALSE(fs::exists(MakefilePath(P(0), P(0).FindConfig("Release"))));
}

TEST_F(BuildTest, CompilerFileFailuresAreLoggedAndTheBuildGoesOn) {
  // With no compiler left in the list, the title line falls back to the problem text, and the
  // build must still end with its state reset.
  host.compilerList.Free();
  view->ProjectBuild(std::nullopt);
  EXPECT_EQ(0u, Log().find("{problem with compiler selection} Compiler\n"
                           "Error generating compiler configuration (Is the project/config directory writable?)\n"))
      << Log();
  EXPECT_EQ(BuildState::none, view->buildInProgress());
}

}  // namespace
}  // namespace vide::testing
