/*
 * Runs the build driver against a small project made in memory, with a fixture program in place of
 * make, and checks what the driver passes on, logs and leaves in the model. The fixture gives each
 * of its tests a fresh temporary folder, a project whose nodes match files on disk, a compiler, a
 * log sink and a pump. Tests that build or clean wrap sink and pump in a WorkspaceBuildContext and
 * compare the logged text. Lookups from object files back to nodes use the same project without a
 * build. A separate table at the end checks which file names count as build products.
 */
#include "buildsystem/driver/projectbuild.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "project/direxpression.h"
#include "project/node.h"
#include "project/project.h"
#include "runtime/sys/file.h"
#include "runtime/sys/path.h"
#include "runtime/sys/pathtext.h"
#include "settings/compilerconfig.h"
#include "settings/idesettings.h"

namespace vide {
namespace {

namespace sys = vardo::sys;

// VARDO_TEST_FIXTURES must be defined as a string when the tests are compiled; without it this
// file does not compile.
const std::string fakeMake = std::string(VARDO_TEST_FIXTURES) + "/fakemake/fakemake";

// Never asks for a stop, so a build in these tests runs to its own end.
struct Pump : BuildPump {
  bool StopRequested() const override { return false; }
};

// A project "hello" with a Debug configuration and the sources src/foo.c,
// src/bar.vx, src/bar.c and util.c.
class ProjectBuildTest : public ::testing::Test {
 protected:
  // Puts the files on disk first and then describes the same files in the model. A failed ASSERT
  // here keeps the test body from running, while TearDown still runs.
  void SetUp() override {
    auto tmp = MakeTemporaryFolder("driver-projectbuild");
    ASSERT_TRUE(tmp);
    dir = *tmp;
    ::mkdir((dir + "/src").c_str(), 0755);
    // The node list further down repeats these names; a name added to one list belongs in the
    // other too, or model and disk no longer agree.
    for (const char* f : {"src/foo.c", "src/bar.vx", "src/bar.c", "util.c"}) std::ofstream(dir + "/" + f) << "\n";
    project.setFilePath(dir + "/hello.vpj");
    ConfigList configs;
    configs.push_back(std::make_unique<ProjectConfig>());
    configs.back()->name = "Debug";
    project.setConfigurations(std::move(configs));
    // The pointer is taken after the move, from the list the project now owns. Replacing that list
    // destroys the configuration this pointer leads to.
    project.setConfig(project.configurations.front().get());
    auto options = std::make_unique<ProjectOptions>();
    options->setTargetFileName("hello");
    options->setTargetDirectory("bin");
    options->setObjectsDirectory("obj");
    project.setOptions(std::move(options));
    for (const char* f : {"src/foo.c", "src/bar.vx", "src/bar.c", "util.c"})
      ASSERT_TRUE(project.topNode().Add(project, dir + "/" + f, nullptr, NodeTypes::file, NodeIcons::genFile, false))
          << f;
    compiler.setName("Default");
    compiler.setMakeCommand(fakeMake);
    // Programs every machine has stand for the Vx tools.
    for (auto set : {&CompilerConfig::setVxpCommand, &CompilerConfig::setVxcCommand, &CompilerConfig::setVxsCommand})
      (compiler.*set)("true");
  }
  // Being in TearDown, the removal also happens when an ASSERT leaves the test body early.
  void TearDown() override { DestroyDir(dir); }

  std::string dir;
  Project project;
  CompilerConfig compiler;
  CollectingLogSink sink;
  Pump pump;
};

// The folders come through as the options hold them, relative to the project, while the project
// folder itself is the full path.
TEST_F(ProjectBuildTest, SubjectFromTheModel) {
  BuildSubject s = MakeBuildSubject(project, compiler, project.config(), 0, nullptr);
  EXPECT_EQ("hello", s.projectName);
  EXPECT_EQ(dir, s.projectDir);
  EXPECT_EQ("Debug", s.configName);
  // The expected name is computed by the same function the driver has at hand, so this checks that
  // project and configuration name both go in, not how the makefile name is spelled.
  EXPECT_EQ(GetMakefileName("hello", &project.config()->name), s.makefileName);
  EXPECT_EQ(".configs/", s.cfDirMakeForm);
  EXPECT_EQ("obj", s.objDir);
  EXPECT_EQ("bin", s.targetDir);
  EXPECT_EQ("hello", s.targetFileName);
  EXPECT_EQ("hello", AppendTargetFileName({}, project, compiler, project.config()));

}

// CF_DIR names the IDE's configurations folder, relative when it lies in the
// project; a project's own folder goes into its makefile instead and leaves
// CF_DIR alone.
TEST_F(ProjectBuildTest, ConfigurationFolderOnMakesCommandLine) {
  // A null setting leaves the default in place. The last row leads out of the project: with dir as
  // /tmp/p, "../shared cf" becomes the full path of "shared cf" in /tmp, with its blank escaped
  // for make and a slash at the end.
  struct Case {
    const char* ideSetting;
    const char* projectOwn;
    std::string expected;
  } cases[] = {
      {nullptr, nullptr, ".configs/"},
      {"my configs", nullptr, "my\\ configs/"},
      {"/elsewhere/cf", nullptr, "/elsewhere/cf/"},
      {nullptr, "own", ".configs/"},
      {"../shared cf", nullptr, sys::ReplaceSpaces(sys::PathCatSlash(sys::StripLastDirectory(dir), "shared cf")) + "/"},
  };
  for (const Case& c : cases) {
    IDESettings settings;
    if (c.ideSetting) settings.setCompilerConfigsDir(c.ideSetting);
    // The project outlives the round, unlike settings, so its own folder is written every time;
    // otherwise "own" from the fourth row would carry over into the fifth.
    project.setCompilerConfigsDir(c.projectOwn ? c.projectOwn : "");
    EXPECT_EQ(c.expected, CompilerConfigsDirMakeForm(project, &settings)) << (c.ideSetting ? c.ideSetting : "-");
  }
}

// A build leaves its configuration and compiler names in the project, and they stay there after
// the context is gone.
TEST_F(ProjectBuildTest, BuildWritesBuildNamesAndSummary) {
  WorkspaceBuildContext ctx(sink, pump);
  ctx.projects = {&project};
  EXPECT_TRUE(ProjectBuild(project, BuildType::build, nullptr, compiler, project.config(), 0,
                           BuildOutputMode::normal, SingleFileCompileMode::normal, ctx));
  EXPECT_EQ("Debug", project.buildConfigName);
  EXPECT_EQ("Default", project.buildCompilerName);
  EXPECT_EQ("\nhello (Debug) - no error, no warning\n", sink.Joined());
  // This shows that the build filed an entry under the configuration's name; it says nothing about
  // whether collisions were found.
  EXPECT_EQ(1u, project.nameCollisionsByConfig.count("Debug"));
}

// A project with Vx sources is not handed to make when a Vx tool is not
// there: the log says which, once, and a clean, which runs no tool, goes on.
TEST_F(ProjectBuildTest, MissingVxToolsRefuseTheBuild) {
  ::mkdir((dir + "/tools").c_str(), 0755);
  // The script gets its execute bit below, and the command "tools/vxp -v" must find it: the path
  // is taken from the project folder and the argument is not part of the program name.
  std::ofstream(dir + "/tools/vxp") << "#!/bin/sh\n";
  ::chmod((dir + "/tools/vxp").c_str(), 0755);
  // This file exists but has no execute bit, so it has to count as a missing tool just like a name
  // that is not found.
  std::ofstream(dir + "/tools/plain") << "not a program\n";
  struct Case {
    const char* vxp;
    const char* vxc;
    std::string refusal;  // "" when the build goes to make
  };
  // The last row misses both tools, so the message joins the names with a comma and goes on with
  // "they are" where one missing tool is named again.
  const Case cases[] = {
      {"true", "true", ""},
      {"tools/vxp -v", "true", ""},
      {"no-such-vxp", "true", "error: the Vx tools (no-such-vxp) are not installed: no-such-vxp is not on the build PATH; install them"},
      {"tools/plain", "no-such-vxc", "error: the Vx tools (tools/plain, no-such-vxc) are not installed: they are not on"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vxp);
    compiler.setVxpCommand(c.vxp);
    compiler.setVxcCommand(c.vxc);
    CollectingLogSink log;
    WorkspaceBuildContext ctx(log, pump);
    const bool built = ProjectBuild(project, BuildType::build, nullptr, compiler, project.config(), 0,
                                    BuildOutputMode::normal, SingleFileCompileMode::normal, ctx);
    // Success is expected exactly when the row has no refusal text.
    EXPECT_EQ(built, c.refusal.empty()) << log.Joined();
    if (c.refusal.empty()) continue;
    // Position 0 means the refusal opens the log; the table holds just the start of the message,
    // so the rest of its wording is free to change.
    EXPECT_EQ(log.Joined().find(c.refusal), 0u) << log.Joined();
    EXPECT_NE(log.Joined().find("make is not run until the problems above are solved"), std::string::npos);
    // A line the command logged already is not said again.
    CollectingLogSink again;
    WorkspaceBuildContext told(again, pump);
    // The lines of the first attempt are handed over as already reported. The second attempt still
    // fails, but what remains of its log is the closing line alone.
    told.reportedProblems = log.lines;
    EXPECT_FALSE(ProjectBuild(project, BuildType::build, nullptr, compiler, project.config(), 0,
                              BuildOutputMode::normal, SingleFileCompileMode::normal, told));
    EXPECT_EQ(again.Joined(), "hello (Debug): make is not run until the problems above are solved.\n");
    CollectingLogSink cleanLog;
    WorkspaceBuildContext clean(cleanLog, pump);
    // The tools of this row are still missing here, so success shows that cleaning does not depend
    // on them.
    EXPECT_TRUE(ProjectClean(project, compiler, project.config(), 0, CleanType::clean, BuildOutputMode::normal, clean))
        << cleanLog.Joined();
  }
}

// The lookup goes by file name and ignores the folder: obj/debug/foo.o finds foo.c although the
// objects folder is obj. A wrong extension, no extension and an unknown name each give null.
TEST_F(ProjectBuildTest, NodeByIntermediateFile) {
  ProjectNode* foo = FindNodeByIntermediateFilePath(project, "obj/debug/foo.o", "o");
  ASSERT_NE(nullptr, foo);
  EXPECT_EQ("foo.c", foo->name);
  // bar.vx wins the plain name bar.o; bar.c keeps its extension in bar.c.o.
  ProjectNode* bar = FindNodeByIntermediateFilePath(project, "obj/bar.o", "o");
  ASSERT_NE(nullptr, bar);
  EXPECT_EQ("bar.vx", bar->name);
  EXPECT_EQ(nullptr, FindNodeByIntermediateFilePath(project, "obj/foo.txt", "o"));
  EXPECT_EQ(nullptr, FindNodeByIntermediateFilePath(project, "obj/foo", "o"));
  EXPECT_EQ(nullptr, FindNodeByIntermediateFilePath(project, "obj/none.o", "o"));
}

TEST_F(ProjectBuildTest, WorkspaceLocatorGivesNodeAndObjectPath) {
  CompilerConfigs compilers;
  auto def = std::make_shared<CompilerConfig>();
  def->setName("Default");
  compilers.Add(def);
  // Set by hand because no build has run in this test; ProjectBuild would leave the same name
  // behind.
  project.buildCompilerName = "Default";
  BuildObjectFileLocator locator(&compilers);
  std::string full;
  // The folder in the given path does not count: /elsewhere/bar.c.o finds bar.c, and the full path
  // returned lies in the project's own objects folder.
  ProjectNode* bar = locator.FindNodeByIntermediateFile(project, "/elsewhere/bar.c.o", "o", 0, &full);
  ASSERT_NE(nullptr, bar);
  EXPECT_EQ("bar.c", bar->name);
  EXPECT_EQ(dir + "/obj/bar.c.o", full);
  EXPECT_EQ(nullptr, locator.FindNodeByIntermediateFile(project, "bar.txt", "o", 0, &full));
}

// The project's own target type stays untouched; what turns the answer from false to true is a
// platform entry that sets one.
TEST_F(ProjectBuildTest, PlatformTargetTypeOverride) {
  EXPECT_FALSE(HasPlatformTargetTypeOverride(project, project.config()));
  PlatformList platforms;
  platforms.push_back(std::make_unique<PlatformOptions>());
  platforms.back()->name = "Linux";
  auto o = std::make_unique<ProjectOptions>();
  o->targetType = TargetTypes::sharedLibrary;
  platforms.back()->setOptions(std::move(o));
  project.setPlatforms(std::move(platforms));
  EXPECT_TRUE(HasPlatformTargetTypeOverride(project, project.config()));
}

TEST_F(ProjectBuildTest, WorkspaceContextLooksAcrossProjects) {
  Project other;
  auto tmp = MakeTemporaryFolder("driver-other");
  ASSERT_TRUE(tmp);
  other.setFilePath(*tmp + "/lib.vpj");
  auto options = std::make_unique<ProjectOptions>();
  options->setTargetDirectory("out");
  other.setOptions(std::move(options));
  std::ofstream(*tmp + "/shared.c") << "\n";
  ASSERT_TRUE(other.topNode().Add(other, *tmp + "/shared.c", nullptr, NodeTypes::file, NodeIcons::genFile, false));

  WorkspaceBuildContext ctx(sink, pump);
  // The order matters: the project listed first is the main one, whose folder MainProjectDir
  // returns.
  ctx.projects = {&project, &other};
  EXPECT_EQ(dir, ctx.MainProjectDir());
  // The main project never adds its own target folder.
  EXPECT_EQ(std::vector<std::string>{*tmp + "/out"}, ctx.OtherProjectTargetDirs(compiler, 0));
  // The main project has no shared.c, so the name is found in the other project and the path
  // returned is the real one there.
  EXPECT_EQ(*tmp + "/shared.c", ctx.FindNodeFile(dir + "/shared.c", "shared.c"));
  EXPECT_EQ(dir + "/src/foo.c", ctx.FindNodeFile(dir + "/foo.c", "foo.c"));
  // A folder in the name must match as well: foo.c exists, but no node lies in a folder x, so
  // nothing is returned.
  EXPECT_EQ(std::nullopt, ctx.FindNodeFile(dir + "/x/foo.c", "x/foo.c"));
  // TearDown knows just the fixture's own folder, so the second one is removed here.
  DestroyDir(*tmp);
}

}  // namespace
}  // namespace vide

namespace vide {
namespace {

// What Real Clean counts as made by builds when it takes a folder whole;
// anything else in a folder keeps the folder.
TEST(CleanFolders, BuildProductNames) {
  // The object extension is part of the question: main.o is a product for "o" but not for "obj". A
  // dependency file counts as main.o.d, while a plain notes.d may be the user's, and ".o" has no
  // name before the extension.
  struct Case {
    const char* name;
    const char* objectExt;
    bool product;
  };
  const Case cases[] = {
      {"main.o", "o", true},         {"main.o.d", "o", true},      {"a b.cpp.o", "o", true},
      {"form.sym", "o", true},       {"form.imp", "o", true},      {"form.bowl", "o", true},
      {"app.main.c", "o", true},     {"app.main.vx", "o", true},   {"objects.lst", "o", true},
      {"headers.mk", "o", true},     {"p-Debug.Makefile", "o", true},
      {"main.c", "o", false},        {"notes.d", "o", false},      {"README", "o", false},
      {"main.obj", "obj", true},     {"main.o", "obj", false},     {".o", "o", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsBuildProductName(c.name, c.objectExt), c.product) << c.name;
}

}  // namespace
}  // namespace vide
