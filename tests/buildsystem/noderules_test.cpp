/*
 * Checks what is generated from whole projects: flag sets, file lists, build rules, resource
 * commands and single-file targets, and the removal of build products. The fixtures load a project
 * file and first gather what the printing functions need, either the flag set of each node or the
 * map of object name collisions. That data describes the tree at the time it was collected, so a
 * test that renames a node and then looks for clashes collects the map again. The deletion tests
 * work in temporary directories because they change files on disk.
 */
#include "buildsystem/noderules.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "buildsystem/logsink.h"
#include "project/projectfile.h"
#include "tests/buildsystem/testutil.h"

using namespace vide;

namespace {

std::string Fixture(const char* name) { return std::string(VARDO_TEST_FIXTURES) + "/buildsystem/" + name; }

// A failed load is recorded without ending the test and null is returned, so callers check the
// pointer with ASSERT_TRUE before using it.
std::unique_ptr<Project> Load(const char* name, const char* config = "") {
  std::string error;
  auto p = LoadProject(Fixture(name), config, &error);
  EXPECT_TRUE(p) << error;
  return p;
}

// Returns a node of the project's own tree. Tests rename a file by writing to its name, and lists
// made afterwards show the new name.
ProjectNode* Find(Project& p, const char* name) {
  return p.topNode().FindByFileName(name, true);
}

// ---- flag sets on fixture projects ----

struct FlagSetFixture : ::testing::Test {
  // A fatal failure here makes GoogleTest skip the test body, so the tests can use project without
  // checking it again. Each test gets a new fixture object and therefore its own project and flag
  // sets.
  void SetUp() override {
    project = Load("flagsets.vpj", "Debug");
    ASSERT_TRUE(project);
    config = project->config();
    CollectPerFileAndDirOptions(project->topNode(), config, sets);
  }
  // Set numbers are looked up by node address. at() throws for a node without an entry, where
  // operator[] would quietly add one with set 0.
  int CSet(const char* name) { return sets.cFlagSetOfNode.at(Find(*project, name)); }
  int VxSet(const char* name) { return sets.vxFlagSetOfNode.at(Find(*project, name)); }
  std::unique_ptr<Project> project;
  const ProjectConfig* config = nullptr;
  // Keyed by pointers to nodes of project, so the entries mean nothing once that project is gone.
  FlagSets sets;
};

TEST_F(FlagSetFixture, ProjectSetHoldsTheLinuxOnlyDefineInsideItsCondition) {
  EXPECT_EQ(sets.cFlagSetOfNode.at(&project->topNode()), 1);
  const std::string& projectSet = sets.cFlagSets.byNumber().at(1);
  // Cutting the text before -g leaves just the conditional block, which can then be compared
  // exactly. The $(if) has an empty else branch, so -DON_LINUX vanishes on the other platforms.
  EXPECT_EQ(projectSet.substr(0, projectSet.find(" \\\n\t -g")),
            " \\\n\t $(if $(LINUX_TARGET), \\\n\t\t\t -DON_LINUX,)");
  EXPECT_NE(projectSet.find(" -g $(FPIC)"), std::string::npos);  // Debug turns debug on
  EXPECT_NE(projectSet.find(" \\\n\t\t\t -DALL \\\n\t\t\t -I$(call quote_path,inc)"), std::string::npos);
}

TEST_F(FlagSetFixture, ExtraIncludeFolderGivesACustomSetReferencingTheProjectSet) {
  EXPECT_EQ(CSet("main.c"), 1);
  EXPECT_EQ(CSet("util.c"), 1);
  // An added folder needs its own -I and then the project's flags by reference, so they are not
  // repeated in the new set. The Vx flags are not affected, and the same file stays in Vx set 1.
  int extra = CSet("extra.c");
  EXPECT_EQ(extra, 2);
  EXPECT_EQ(sets.cFlagSets.byNumber().at(extra),
            " \\\n\t\t\t -I$(call quote_path,extra) \\\n\t $(PRJ_CFLAGS)");
  EXPECT_EQ(CSet("more.c"), extra);  // the same extra folder shares the set
  EXPECT_EQ(VxSet("extra.c"), 1);
}

TEST_F(FlagSetFixture, ScalarOptionsGiveFullSets) {
  int loud = CSet("loud.c");
  // Set 1 is the project's and set 2 belongs to the extra folder, so a higher number shows that
  // loud.c has a set of its own. Its text is written out in full and does not build on
  // $(PRJ_CFLAGS).
  EXPECT_GT(loud, 2);
  const std::string& text = sets.cFlagSets.byNumber().at(loud);
  EXPECT_NE(text.find(" -Wall"), std::string::npos);
  EXPECT_EQ(text.find("$(PRJ_CFLAGS)"), std::string::npos);
  // The memory guard is a Vx option: the C text equals the project's.
  EXPECT_EQ(CSet("guarded.vx"), 1);
  // C and Vx sets are numbered independently, so one node can be in C set 1 and Vx set 2.
  EXPECT_EQ(VxSet("guarded.vx"), 2);
  EXPECT_EQ(sets.vxFlagSets.byNumber().at(2), " \\\n\t -memguard");
  // Nodes still map to Vx set 1 although it has no text entry, so a lookup by number must allow
  // for it being absent.
  EXPECT_EQ(sets.vxFlagSets.byNumber().count(1), 0u);  // the project's Vx text is empty

  std::string f;
  // Custom variables are numbered one below their set, because set 1 is the project's: set 2 is
  // written as CUSTOM1_VXFLAGS.
  OutputCustomFlags(f, "VXFLAGS", sets.vxFlagSets);
  EXPECT_EQ(f, "CUSTOM1_VXFLAGS = \\\n\t -memguard\n\n");
}

TEST_F(FlagSetFixture, RulesNameTheNodesSets) {
  std::string f;
  PrintMakefileObjectRules(project->topNode(), f, *project, {}, config, sets.cFlagSetOfNode,
                           sets.vxFlagSetOfNode);
  EXPECT_NE(f.find("$(OBJ)extra$(O): extra.c\n\t$(CC) $(CFLAGS) $(CUSTOM1_PRJ_CFLAGS) -MMD"),
            std::string::npos)
      << f;
  // The compiler writes the header dependencies to $@.d, and -MP adds an empty rule for each
  // header so that a deleted one does not stop make. The part after && runs when the compile
  // succeeded.
  EXPECT_NE(f.find("$(OBJ)util$(O): src/util.c\n\t$(CC) $(CFLAGS) $(PRJ_CFLAGS) -MMD -MP -MF "
                   "$(call quote_path,$@.d) -c $(call quote_path,src/util.c) -o $(call quote_path,$@) && : >"),
            std::string::npos)
      << f;
  f.clear();
  PrintMakefileSymbolRules(project->topNode(), f, *project, config, sets.cFlagSetOfNode,
                           sets.vxFlagSetOfNode);
  // Comparing the whole text also shows that the .c files get no symbol rule. Each kind of flag
  // follows its own number: Vx set 2 gives CUSTOM1_VXFLAGS and C set 1 gives PRJ_CFLAGS.
  EXPECT_EQ(f,
            "$(OBJ)guarded.sym: src/guarded.vx\n"
            "\t$(VXP) $(CFLAGS) $(CVXFLAGS) $(CUSTOM1_VXFLAGS) $(PRJ_CFLAGS) -c "
            "$(call quote_path,src/guarded.vx) -o $(call quote_path,$@)\n\n");
}

// ---- lists and rules ----

struct RulesFixture : ::testing::Test {
  void SetUp() override {
    project = Load("rules.vpj");
    ASSERT_TRUE(project);
    config = project->config();
    CollectNameCollisionInfo(project->topNode(), collisions, config);
  }
  // Resources hang under a node of their own, so the walk starts there for that type and at the
  // top node for the others. counted receives the function's return value, which is not the number
  // of entries for every type.
  std::vector<std::string> List(GenMakefilePrintTypes type, int* counted = nullptr) {
    std::vector<std::string> entries;
    int n = PrintMakefileFileList(type == GenMakefilePrintTypes::resources ? *project->resourcesNode()
                                                                          : project->topNode(),
                                  *project, type, collisions, entries, config);
    if (counted) *counted = n;
    return entries;
  }
  std::unique_ptr<Project> project;
  const ProjectConfig* config = nullptr;
  NameCollisionMap collisions;
};

TEST_F(RulesFixture, FileLists) {
  int n = 0;
  // a.vx, a.c and a.cpp would all give an object named a, so the last two keep their extension, as
  // in a.c$(O). notwin.c sits in an $(if) with an empty first branch, which drops it on Windows.
  EXPECT_EQ(List(GenMakefilePrintTypes::objects, &n),
            (std::vector<std::string>{"$(OBJ)a.c$(O)", "$(OBJ)a.cpp$(O)", "$(OBJ)my\\ file$(O)",
                                      "$(if $(WINDOWS_TARGET),,$(OBJ)notwin$(O))", "$(OBJ)view$(O)"}));
  EXPECT_EQ(n, 5);
  EXPECT_EQ(List(GenMakefilePrintTypes::sources, &n),
            (std::vector<std::string>{"a.c", "a.cpp", "my\\ file.c", "$(if $(WINDOWS_TARGET),,notwin.c)",
                                      "gui/view.cpp"}));
  // The result is 0 although five entries were added, so it must not be used as the size of the
  // list.
  EXPECT_EQ(n, 0);
  EXPECT_EQ(List(GenMakefilePrintTypes::Vxsources, &n), (std::vector<std::string>{"a.vx"}));
  EXPECT_EQ(n, 1);
  EXPECT_EQ(List(GenMakefilePrintTypes::rcSources, &n), (std::vector<std::string>{"gui/res.rc"}));
  bool cxx = false;
  std::vector<std::string> none;
  // noPrint walks the tree without adding entries and still reports through the last argument that
  // the project holds C++ files, here a.cpp and view.cpp.
  PrintMakefileFileList(project->topNode(), *project, GenMakefilePrintTypes::noPrint, collisions, none,
                        config, &cxx);
  EXPECT_TRUE(cxx);
  EXPECT_TRUE(none.empty());
  std::vector<std::string> res = List(GenMakefilePrintTypes::resources);
  ASSERT_EQ(res.size(), 15u);
  // The twelve files r01 to r12 fill indexes 0 to 11, so the icons start at 12. The Windows-only
  // icon is written as an $(if) that is empty when Linux or macOS is the target.
  EXPECT_EQ(res[0], "res/r01.png");
  EXPECT_EQ(res[12], "$(RES)icons/i1.png");
  EXPECT_EQ(res[13], "$(if $(or $(LINUX_TARGET),$(OSX_TARGET)),,$(RES)icons/winonly.ico)");
}

TEST_F(RulesFixture, SpaceInAVxNameIsHiddenInTheVxList) {
  ProjectNode* a = Find(*project, "a.vx");
  ASSERT_TRUE(a);
  // Renames the node in memory and leaves the disk alone. The space then comes out as 0x7F,
  // whereas the list of C sources writes my file.c with a backslash.
  a->name = "my prog.vx";
  EXPECT_EQ(List(GenMakefilePrintTypes::Vxsources), (std::vector<std::string>{"my\x7fprog.vx"}));
}

TEST_F(RulesFixture, ObjectRulesWithCollisionsConditionsAndResourceScripts) {
  FlagSets sets;
  CollectPerFileAndDirOptions(project->topNode(), config, sets);
  std::string f;
  PrintMakefileObjectRules(project->topNode(), f, *project, collisions, config, sets.cFlagSetOfNode,
                           sets.vxFlagSetOfNode);
  // The object of a.vx is compiled from the generated $(OBJ)a.c and has no dependency options,
  // unlike the objects of hand-written sources. A rule cannot sit inside an $(if) the way a list
  // entry can, so notwin.c is wrapped in ifneq, with the exclusion of Windows turned into a test
  // for the other two platforms. The resource script has its rule inside ifdef WINDOWS_TARGET.
  const char* expected =
      "$(OBJ)a$(O): $(OBJ)a.c\n"
      "\t$(CC) $(CFLAGS) $(PRJ_CFLAGS) $(FVISIBILITY) -c $(call quote_path,$(OBJ)a.c) -o $(call quote_path,$@)\n"
      "\n"
      "$(OBJ)a.c$(O): a.c\n"
      "\t$(CC) $(CFLAGS) $(PRJ_CFLAGS) -MMD -MP -MF $(call quote_path,$@.d) -c $(call quote_path,a.c) -o $(call quote_path,$@) && : >$(call quote_path,$(OBJ)headers.mk)\n"
      "\n"
      "$(OBJ)a.cpp$(O): a.cpp\n"
      "\t$(CXX) $(CFLAGS) $(CXXFLAGS) $(PRJ_CFLAGS) -MMD -MP -MF $(call quote_path,$@.d) -c $(call quote_path,a.cpp) -o $(call quote_path,$@) && : >$(call quote_path,$(OBJ)headers.mk)\n"
      "\n"
      "$(OBJ)my\\ file$(O): my\\ file.c\n"
      "\t$(CC) $(CFLAGS) $(PRJ_CFLAGS) -MMD -MP -MF $(call quote_path,$@.d) -c $(call quote_path,my\\ file.c) -o $(call quote_path,$@) && : >$(call quote_path,$(OBJ)headers.mk)\n"
      "\n"
      "ifneq ($(or $(LINUX_TARGET),$(OSX_TARGET)),)\n"
      "$(OBJ)notwin$(O): notwin.c\n"
      "\t$(CC) $(CFLAGS) $(PRJ_CFLAGS) -MMD -MP -MF $(call quote_path,$@.d) -c $(call quote_path,notwin.c) -o $(call quote_path,$@) && : >$(call quote_path,$(OBJ)headers.mk)\n"
      "endif\n"
      "\n"
      "$(OBJ)view$(O): gui/view.cpp\n"
      "\t$(CXX) $(CFLAGS) $(CXXFLAGS) $(PRJ_CFLAGS) -MMD -MP -MF $(call quote_path,$@.d) -c $(call quote_path,gui/view.cpp) -o $(call quote_path,$@) && : >$(call quote_path,$(OBJ)headers.mk)\n"
      "\n"
      "ifdef WINDOWS_TARGET\n"
      "\n"
      "$(OBJ)res$(O): gui/res.rc\n"
      "\t$(WINDRES) $(WINDRES_FLAGS) $(call quote_path,$<) $(call quote_path,$@)\n"
      "endif\n"
      "\n";
  EXPECT_EQ(f, expected);
  f.clear();
  // The file's own a.sym is a normal prerequisite, so a newer one rebuilds the C file. $(SYMBOLS)
  // stands after the bar and is order-only: those files must be there before the compile, but a
  // newer one does not trigger it.
  PrintMakefileCRules(project->topNode(), f, *project, config, sets.cFlagSetOfNode, sets.vxFlagSetOfNode);
  EXPECT_EQ(f,
            "$(OBJ)a.c: a.vx $(OBJ)a.sym | $(SYMBOLS)\n"
            "\t$(VXC) $(CFLAGS) $(CVXFLAGS) $(VXFLAGS) $(PRJ_CFLAGS) $(FVISIBILITY) -c "
            "$(call quote_path,a.vx) -o $(call quote_path,$@) -symbols $(call quote_path,$(OBJ))\n\n");
}

TEST(PlatformsCondition, Table) {
  // Platform 0 means no restriction and writes nothing. Each further platform wraps the expression
  // so far in another $(or), so three platforms nest two calls.
  const std::pair<std::vector<int>, const char*> cases[] = {
      {{0}, ""},
      {{1}, "ifneq ($(WINDOWS_TARGET),)\n"},
      {{1, 2}, "ifneq ($(or $(WINDOWS_TARGET),$(LINUX_TARGET)),)\n"},
      {{1, 2, 3}, "ifneq ($(or $(or $(WINDOWS_TARGET),$(LINUX_TARGET)),$(OSX_TARGET)),)\n"},
  };
  for (const auto& [platforms, expected] : cases) {
    std::string f;
    // Starting at 5 tells the outcomes apart: a written condition adds one and gives 6, no
    // condition resets the counter to 0, and a counter left untouched would match neither.
    int counter = 5;
    OutputPlatformsCondition(f, &counter, platforms);
    EXPECT_EQ(f, expected);
    EXPECT_EQ(counter, platforms[0] == 0 ? 0 : 6);
  }
}

TEST_F(RulesFixture, ResourceArchiveCommands) {
  std::string f;
  // Ten files at most go into one command here, so r01 to r10 fill the first and r11 and r12 need
  // a second. The icons folder starts a new command because the folder name is the last argument.
  PrintResourceArchiveCommands(*project->resourcesNode(), f, project->resourcesNode()->path(), config,
                               "RESOURCES_VAK");
  std::string first = "\t$(VAK) aw$(VAKFLAGS) $(call quote_path,$(RESOURCES_VAK))";
  for (int i = 1; i <= 10; ++i) {
    // The longest text is 31 characters, which with the terminating null fills the 32 bytes
    // exactly; a longer path would be cut off by snprintf.
    char name[32];
    std::snprintf(name, sizeof name, " $(call quote_path,res/r%02d.png)", i);
    first += name;
  }
  // The folder argument is written even when it is empty, as it is for the files r01 to r12.
  first += " $(call quote_path,)\n";
  const std::string second =
      "\t$(VAK) aw$(VAKFLAGS) $(call quote_path,$(RESOURCES_VAK)) $(call quote_path,res/r11.png)"
      " $(call quote_path,res/r12.png) $(call quote_path,)\n";
  // The condition on winonly.ico wraps its whole command, so it cannot share one with its
  // neighbours. That gives the folder three commands and keeps the files in project order.
  const std::string icons =
      "\t$(VAK) aw$(VAKFLAGS) $(call quote_path,$(RESOURCES_VAK)) $(call quote_path,$(RES)icons/i1.png)"
      " $(call quote_path,icons)\n"
      "\t$(if $(or $(LINUX_TARGET),$(OSX_TARGET)),,$(VAK) aw$(VAKFLAGS) $(call quote_path,$(RESOURCES_VAK))"
      " $(call quote_path,$(RES)icons/winonly.ico) $(call quote_path,icons))\n"
      "\t$(VAK) aw$(VAKFLAGS) $(call quote_path,$(RESOURCES_VAK)) $(call quote_path,$(RES)icons/i2.png)"
      " $(call quote_path,icons)\n";
  EXPECT_EQ(f, first + second + icons);
}

// ---- single-file targets ----

TEST_F(RulesFixture, HeaderCompilesItsSourceWithLogLines) {
  CollectingLogSink log;
  std::vector<std::string> targets;
  // A header has no object of its own, so the source with the same base name is used: view.hpp
  // leads to view.cpp and so to view.o.
  AppendMakeTargets(*Find(*project, "view.hpp"), config, collisions, "obj/debug", "o", targets, &log);
  EXPECT_EQ(targets, std::vector<std::string>{"obj/debug/view.o"});
  const std::string dir = project->projectDir();
  EXPECT_EQ(log.Joined(), "No compilation required for header file " + dir + "/gui/view.hpp\n"
                          "Compiling source file " + dir + "/gui/view.cpp instead\n");
  log.lines.clear();
  targets.clear();
  // Without a matching source no target is added, and the log names the file that was looked for.
  AppendMakeTargets(*Find(*project, "lonely.h"), config, collisions, "obj/debug", "o", targets, &log);
  EXPECT_TRUE(targets.empty());
  EXPECT_EQ(log.Joined(), "No compilation required for header file " + dir + "/gui/lonely.h\n"
                          "Unable to locate source file lonely.c to compile instead of " + dir +
                              "/gui/lonely.h\n");
}

TEST_F(RulesFixture, TargetsOfFilesFoldersAndTheProject) {
  std::vector<std::string> targets;
  // Targets are plain paths and not make text: the space in my file.o stays bare until
  // QuotedTargetsText adds the double quotes. The collision map has to match the one used for the
  // rules, or a.cpp would ask for a.o, which is built from a.vx.
  AppendMakeTargets(*Find(*project, "a.cpp"), config, collisions, "obj", "o", targets, nullptr);
  AppendMakeTargets(*Find(*project, "my file.c"), config, collisions, "obj", "o", targets, nullptr);
  EXPECT_EQ(targets, (std::vector<std::string>{"obj/a.cpp.o", "obj/my file.o"}));
  EXPECT_EQ(QuotedTargetsText(targets), " \"obj/a.cpp.o\" \"obj/my file.o\"");
  targets.clear();
  // The project node asks for the .vx, .c and .o of rules.main and not for the objects of its
  // files.
  AppendMakeTargets(project->topNode(), config, collisions, "obj", "o", targets, nullptr);
  EXPECT_EQ(targets, (std::vector<std::string>{"obj/rules.main.vx", "obj/rules.main.c", "obj/rules.main.o"}));
  targets.clear();
  ProjectNode* gui = project->topNode().FindChildByName("gui", false, false, true);
  ASSERT_TRUE(gui);
  // A folder adds the targets of its files and keeps duplicates: view.hpp and view.cpp both lead
  // to view.o, while lonely.h adds nothing.
  AppendMakeTargets(*gui, config, collisions, "obj", "o", targets, nullptr);
  EXPECT_EQ(targets, (std::vector<std::string>{"obj/view.o", "obj/view.o", "obj/res.o"}));
}

// ---- names make cannot express, clashes ----

TEST_F(RulesFixture, RefusedNamesAndObjectClashesAreLogged) {
  CollectingLogSink log;
  // Passing on the unchanged project first shows that the refusal below comes from the renamed
  // file.
  EXPECT_TRUE(CheckFileNamesForMake(project->topNode(), config, &log));
  Find(*project, "a.c")->name = "a;b.c";
  EXPECT_FALSE(CheckFileNamesForMake(project->topNode(), config, &log));
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find("a;b.c"), std::string::npos);
  // The refused file is left out of every list rather than written broken.
  for (const auto& e : List(GenMakefilePrintTypes::sources)) EXPECT_EQ(e.find("a;b"), std::string::npos);

  // The fixture's own map was collected before the renames and no longer fits the tree, so a new
  // one is filled.
  NameCollisionMap map;
  // Two files are now called view.cpp, one at the top and one in gui. Keeping the extension cannot
  // tell their objects apart, so the clash has to be reported.
  Find(*project, "a;b.c")->name = "view.cpp";
  CollectNameCollisionInfo(project->topNode(), map, config);
  log.lines.clear();
  EXPECT_FALSE(ReportObjectNameClashes(CollectObjectSources(project->topNode(), config), map, "", &log));
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find("view.cpp and gui/view.cpp"), std::string::npos) << log.lines[0];
}

// ---- deleting intermediates ----

TEST(DeleteIntermediateFiles, RemovesWhatTheRulesProduceAndNothingElse) {
  vide::testing::TempDir tmp;
  namespace fs = std::filesystem;
  // The project file is copied without its sources, so this also shows that intermediates such as
  // view.o are removed when their source is not on disk.
  fs::copy_file(Fixture("rules.vpj"), tmp.path() / "rules.vpj");
  std::string error;
  auto project = LoadProject((tmp.path() / "rules.vpj").string(), "", &error);
  ASSERT_TRUE(project) << error;
  auto options = project->options();
  ASSERT_TRUE(options);
  // Directs the intermediates to the obj folder filled below.
  options->setObjectsDirectory("obj");
  NameCollisionMap map;
  CollectNameCollisionInfo(project->topNode(), map, project->config());
  const fs::path obj = tmp.path() / "obj";
  // The first five names are products of a.vx, and a.c.o, a.cpp.o, my file.o and view.o are
  // objects of other project files. keep.o matches no file of the project and a.vx is not a
  // product, so both must survive.
  for (const char* f : {"a.o", "a.c", "a.sym", "a.imp", "a.bowl", "a.c.o", "a.cpp.o", "my file.o",
                        "view.o", "keep.o", "a.vx"})
    vide::testing::WriteFile(obj / f, "x");
  // Shares its name with the generated obj/a.c but is a project source, so it must still be there
  // at the end.
  vide::testing::WriteFile(tmp.path() / "a.c", "int main;");
  fs::create_directory(obj / "notwin.o");  // a folder is never removed
  fs::create_symlink(tmp.path() / "a.c", obj / "never.o");

  // Deleting for one node removes that file's object and leaves a.o, which belongs to a.vx despite
  // the common base name.
  DeleteIntermediateFiles(*project->topNode().FindByFileName("a.cpp", false), nullptr, project->config(),
                          0, map, true);
  EXPECT_FALSE(fs::exists(obj / "a.cpp.o"));
  EXPECT_TRUE(fs::exists(obj / "a.o"));

  DeleteIntermediateFiles(project->topNode(), nullptr, project->config(), 0, map, false);
  // a.cpp.o is not listed because the first call has already removed it.
  for (const char* gone : {"a.o", "a.c", "a.sym", "a.imp", "a.bowl", "a.c.o", "my file.o", "view.o"})
    EXPECT_FALSE(fs::exists(obj / gone)) << gone;
  for (const char* kept : {"keep.o", "a.vx", "notwin.o"}) EXPECT_TRUE(fs::exists(obj / kept)) << kept;
  EXPECT_TRUE(fs::exists(tmp.path() / "a.c"));
  // is_symlink looks at the link itself, while exists would follow it to a.c.
  EXPECT_TRUE(fs::is_symlink(obj / "never.o"));  // never.c is excluded: not its intermediate
}

TEST(DeleteIntermediateFiles, NeverDeletesAProjectSource) {
  vide::testing::TempDir tmp;
  namespace fs = std::filesystem;
  // With the project folder as objects directory, the C file generated from x.vx would have the
  // same path as the listed source x.c.
  vide::testing::WriteFile(tmp.path() / "p.vpj",
                           R"({"version":0.2,"moduleName":"p","options":{"targetFileName":"p","objectsDirectory":"."},)"
                           R"("files":["x.vx","x.c"]})");
  auto project = LoadProject((tmp.path() / "p.vpj").string(), "");
  ASSERT_TRUE(project);
  vide::testing::WriteFile(tmp.path() / "x.c", "user source");
  vide::testing::WriteFile(tmp.path() / "x.sym", "x");
  NameCollisionMap map;
  CollectNameCollisionInfo(project->topNode(), map, project->config());
  DeleteIntermediateFiles(project->topNode(), nullptr, project->config(), 0, map, false);
  // Being listed as a source outweighs being a product of x.vx. x.sym is not listed in the
  // project, so it is removed as usual.
  EXPECT_TRUE(fs::exists(tmp.path() / "x.c"));
  EXPECT_FALSE(fs::exists(tmp.path() / "x.sym"));
}

}  // namespace

namespace {

TEST(ProjectMakefileNames, NamesAndPlatformEntries) {
  // The configuration is requested as debug, yet the makefile name contains Debug: the lookup
  // ignores case and the project's own spelling is used.
  auto project = Load("flagsets.vpj", "debug");
  ASSERT_TRUE(project);
  EXPECT_EQ(GetMakefileName(*project, project->config()), "flagsets-Debug.Makefile");
  EXPECT_EQ(GetMakefileName(*project, nullptr), "flagsets.Makefile");
  // The target has its own name, flags, while the makefile is named after the project file
  // flagsets. As with the plain-text version, an executable gets no $(LP).
  EXPECT_EQ(GetMakefileTargetFileName(*project, TargetTypes::executable, project->config()), "flags$(OUT)");
  EXPECT_EQ(GetMakefileTargetFileName(*project, TargetTypes::sharedLibrary, project->config()),
            "$(LP)flags$(OUT)");
  const PlatformOptions* p = nullptr;
  const PlatformOptions* c = nullptr;
  FindPlatformOptions(*project, project->config(), vardo::com::Platform::linux_, p, c);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->name, "linux");
  EXPECT_EQ(c, nullptr);
  // p still points to the linux entry from the call before, so the null afterwards shows that a
  // failed search resets it.
  FindPlatformOptions(*project, project->config(), vardo::com::Platform::win32, p, c);
  EXPECT_EQ(p, nullptr);
}

}  // namespace
