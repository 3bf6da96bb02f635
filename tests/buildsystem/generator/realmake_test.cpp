// Generated makefiles, .cf files and crossplatform.mk with the real make and
// gcc (and the stand-in Vx tools): each test copies a fixture project into a
// temporary folder, writes the three files the way the IDE does before a
// build, and runs make with the build driver's own command line.
#include "tests/buildsystem/generator/realmake.h"

using namespace vide;
namespace fs = std::filesystem;
using vide::testing::kMakefileFixtures;
using vide::testing::ReadFile;
using vide::testing::RunResult;
using vide::testing::TempDir;
using vide::testing::WriteFile;

namespace {

using namespace vide::testing;

TEST(GeneratedMakefile, CExecutableBuildsWithJobsRunsAndCleansStepByStep) {
  Fixture f;
  FromFixture(f, "cexe", "Debug");
  const std::set<std::string> before = FilesBelow(f.dir);
  RunResult build = Make(f);
  ASSERT_EQ(build.exitCode, 0) << build.output;
  const fs::path obj = f.dir / ObjDir(f);
  EXPECT_EQ(ObjDir(f), "obj/debug.linux");
  ASSERT_TRUE(fs::exists(obj / "hello")) << build.output;
  EXPECT_EQ(vide::testing::Run({(obj / "hello").string(), "make"}, f.dir).output, "hello, make\n");

  // A second build has nothing to do.
  RunResult again = Make(f);
  EXPECT_EQ(again.exitCode, 0);
  EXPECT_EQ(again.output.find("gcc"), std::string::npos) << again.output;

  RunResult r = Clean(f, CleanType::cleanTarget);
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_FALSE(fs::exists(obj / "hello"));
  EXPECT_TRUE(fs::exists(obj / "main.o"));
  EXPECT_TRUE(fs::exists(obj / "greet.o"));

  ASSERT_EQ(Make(f).exitCode, 0);
  r = Clean(f, CleanType::clean);
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_FALSE(fs::exists(obj / "hello"));
  EXPECT_FALSE(fs::exists(obj / "main.o"));
  EXPECT_FALSE(fs::exists(obj / "greet.o"));
  EXPECT_TRUE(fs::exists(obj));

  ASSERT_EQ(Make(f).exitCode, 0);
  r = Clean(f, CleanType::realClean);
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_FALSE(fs::exists(obj));
  // What was there before the build is there still; only the empty obj folder stays.
  std::set<std::string> after = FilesBelow(f.dir);
  after.erase("obj");
  EXPECT_EQ(after, before);

  // The release configuration strips its target and builds as well.
  Fixture release;
  FromFixture(release, "cexe", "Release");
  build = Make(release);
  ASSERT_EQ(build.exitCode, 0) << build.output;
  EXPECT_NE(build.output.find("strip"), std::string::npos) << build.output;
  EXPECT_EQ(vide::testing::Run({(release.dir / ObjDir(release) / "hello").string()}, release.dir).output, "hello, world\n");
}

TEST(GeneratedMakefile, IdeFoldersAndTargetEqualMakes) {
  for (const char* name : {"cexe", "perfile"}) {
    Fixture f;
    FromFixture(f, name, "Debug");
    std::vector<std::string> values = AskMake(f, {"OBJ", "TARGET"});
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0], ObjDir(f) + "/") << name;
    BuildSubject subject = MakeBuildSubject(*f.project, *f.compiler, f.config, 0, nullptr);
    EXPECT_EQ(values[1], AppendTargetFileName(TargetDir(f), *f.compiler, subject)) << name;
  }
}

TEST(GeneratedMakefile, PerFileAndLinuxOnlyOptionsReachTheirFiles) {
  Fixture f;
  FromFixture(f, "perfile", "Debug");
  RunResult build = Make(f);
  ASSERT_EQ(build.exitCode, 0) << build.output;
  EXPECT_NE(build.output.find("starting the build"), std::string::npos);
  EXPECT_EQ(vide::testing::Run({(f.dir / "bin/debug/perfile").string()}, f.dir).output, "perfile 1 20 3 4 4\n");
  EXPECT_FALSE(fs::exists(f.dir / "build/debug/winonly.o"));

  RunResult r = Clean(f, CleanType::realClean);
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_FALSE(fs::exists(f.dir / "build/debug"));
  EXPECT_FALSE(fs::exists(f.dir / "bin/debug"));
  EXPECT_TRUE(fs::exists(f.dir / "main.c"));
  EXPECT_TRUE(fs::exists(f.dir / "inc/util_inc.h"));
}

TEST(GeneratedMakefile, AwkwardFileNamesAndDefinesBuild) {
  Fixture f;
  FromText(f, R"({ "version": 0.2, "moduleName": "odd names",
      "options": { "targetFileName": "odd app", "preprocessorDefinitions": [ "MSG=hello world" ],
                   "compilerOptions": [ "-DQUOTED='\"two  spaces\"'" ] },
      "configurations": [ { "name": "Debug" } ],
      "files": [ "my file.c", "a#1.c", { "folder": "sub dir", "files": [ "b c.c" ] } ] })",
           {{"my file.c",
             "#include <stdio.h>\n#define STR2(x) #x\n#define STR(x) STR2(x)\nint one(void); int two(void);\n"
             "int main(void) { printf(\"%s|%s|%d\\n\", STR(MSG), QUOTED, one() + two()); return 0; }\n"},
            {"a#1.c", "int one(void) { return 1; }\n"},
            {"sub dir/b c.c", "int two(void) { return 2; }\n"}},
           "Debug");
  RunResult build = Make(f);
  ASSERT_EQ(build.exitCode, 0) << build.output << ReadFile(f.dir / "p-Debug.Makefile");
  const fs::path obj = f.dir / ObjDir(f);
  EXPECT_EQ(vide::testing::Run({(obj / "odd app").string()}, f.dir).output, "hello world|two  spaces|3\n");
  for (const char* o : {"my file.o", "a#1.o", "b c.o"}) EXPECT_TRUE(fs::exists(obj / o)) << o;

  RunResult r = Clean(f, CleanType::clean);
  EXPECT_EQ(r.exitCode, 0) << r.output;
  for (const char* o : {"my file.o", "a#1.o", "b c.o", "odd app"}) EXPECT_FALSE(fs::exists(obj / o)) << o;
  EXPECT_TRUE(fs::exists(f.dir / "my file.c"));
  EXPECT_TRUE(fs::exists(f.dir / "sub dir/b c.c"));
}

TEST(GeneratedMakefile, VxSourcesAndModuleNamesWithSpacesBuild) {
  Fixture f;
  FromText(f, R"({ "version": 0.2, "moduleName": "my app",
      "options": { "targetFileName": "my app" },
      "files": [ "main.vx", { "folder": "sub dir", "files": [ "my mod.vx", "c#1.c" ] } ] })",
           {{"main.vx",
             "#include <stdio.h>\nint mod(void); int c1(void);\n"
             "int vx_main(int argc, char** argv) { (void)argc; (void)argv; printf(\"%d\\n\", mod() + c1()); return 0; }\n"},
            {"sub dir/my mod.vx", "int mod(void) { return 20; }\n"},
            {"sub dir/c#1.c", "int c1(void) { return 22; }\n"}});
  RunResult build = Make(f);
  ASSERT_EQ(build.exitCode, 0) << build.output << ReadFile(f.dir / "p.Makefile");
  const fs::path obj = f.dir / ObjDir(f);
  EXPECT_EQ(vide::testing::Run({(obj / "my app").string()}, f.dir).output, "42\n");
  for (const char* o : {"my mod.sym", "my mod.c", "my mod.o", "c#1.o", "my app.main.c", "my app.main.o"})
    EXPECT_TRUE(fs::exists(obj / o)) << o;
  RunResult r = Clean(f, CleanType::clean);
  EXPECT_EQ(r.exitCode, 0) << r.output;
  for (const char* o : {"my mod.sym", "my mod.c", "my mod.o", "c#1.o", "my app.main.c", "my app"})
    EXPECT_FALSE(fs::exists(obj / o)) << o;
}

TEST(GeneratedMakefile, SharedLibraryWithVersionLinks) {
  Fixture f;
  FromFixture(f, "shared", "Release");
  RunResult build = Make(f);
  ASSERT_EQ(build.exitCode, 0) << build.output;
  const fs::path obj = f.dir / ObjDir(f);
  EXPECT_TRUE(fs::is_regular_file(obj / "libshapes.so.1.2"));
  EXPECT_TRUE(fs::is_symlink(obj / "libshapes.so.1"));
  EXPECT_TRUE(fs::is_symlink(obj / "libshapes.so"));
  WriteFile(f.dir / "client.c",
            "#include <stdio.h>\n#include \"shapes.h\"\nint main(void) { printf(\"%.0f\\n\", square_area(3)); return 0; }\n");
  RunResult link = vide::testing::Run({"gcc", "client.c", "-L" + obj.string(), "-lshapes", "-Wl,-rpath," + obj.string(), "-o",
                        "client"},
                       f.dir);
  ASSERT_EQ(link.exitCode, 0) << link.output;
  EXPECT_EQ(vide::testing::Run({(f.dir / "client").string()}, f.dir).output, "9\n");

  RunResult r = Clean(f, CleanType::cleanTarget);
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_FALSE(fs::exists(obj / "libshapes.so.1.2"));
  EXPECT_FALSE(fs::is_symlink(obj / "libshapes.so.1"));
  EXPECT_FALSE(fs::is_symlink(obj / "libshapes.so"));
  EXPECT_TRUE(fs::exists(obj / "area.o"));
}

// The target type of Linux is decided after crossplatform.mk defines the
// platform variables: the project builds a static library there.
TEST(GeneratedMakefile, PlatformTargetTypeBuildsAStaticLibraryOnLinux) {
  Fixture f;
  FromFixture(f, "static", "Release");
  RunResult build = Make(f);
  ASSERT_EQ(build.exitCode, 0) << build.output;
  const fs::path lib = f.dir / ObjDir(f) / "libcalc.a";
  ASSERT_TRUE(fs::exists(lib)) << build.output;
  EXPECT_NE(build.output.find("ar rcs"), std::string::npos);
  WriteFile(f.dir / "client.c",
            "#include <stdio.h>\n#include \"calc.h\"\nint main(void) { printf(\"%d\\n\", calc_mul(calc_add(1, 2), 5)); "
            "return 0; }\n");
  RunResult link = vide::testing::Run({"gcc", "client.c", lib.string(), "-o", "client"}, f.dir);
  ASSERT_EQ(link.exitCode, 0) << link.output;
  EXPECT_EQ(vide::testing::Run({(f.dir / "client").string()}, f.dir).output, "15\n");
}

TEST(GeneratedMakefile, VxProjectBuildsThroughTheStandInTools) {
  Fixture f;
  FromFixture(f, "vxapp", "Debug");
  RunResult build = Make(f);
  ASSERT_EQ(build.exitCode, 0) << build.output;
  const fs::path obj = f.dir / ObjDir(f);
  EXPECT_EQ(vide::testing::Run({(obj / "vxapp").string()}, f.dir).output, "vxapp 42\n");
  EXPECT_NE(ReadFile(obj / "vxapp").find("greetings from the resources"), std::string::npos);
  for (const char* o : {"main.sym", "main.c", "main.imp", "counter.o", "native.o", "vxapp.main.c", "vxapp.main.o"})
    EXPECT_TRUE(fs::exists(obj / o)) << o;

  RunResult r = Clean(f, CleanType::clean);
  EXPECT_EQ(r.exitCode, 0) << r.output;
  for (const char* o : {"main.sym", "main.c", "main.imp", "counter.o", "native.o", "vxapp.main.c", "vxapp.main.o",
                        "vxapp", "symbols.lst", "objects.lst"})
    EXPECT_FALSE(fs::exists(obj / o)) << o;
  EXPECT_TRUE(fs::exists(f.dir / "main.vx"));
  EXPECT_TRUE(fs::exists(f.dir / "lib/counter.vx"));

  // With a compiler that keeps resources apart, they go into resources.vak.
  f.compiler->resourcesDotVak = true;
  Generate(f);
  build = Make(f);
  ASSERT_EQ(build.exitCode, 0) << build.output;
  EXPECT_NE(ReadFile(obj / "resources.vak").find("greetings from the resources"), std::string::npos);
  EXPECT_EQ(ReadFile(obj / "vxapp").find("greetings from the resources"), std::string::npos);
  EXPECT_EQ(vide::testing::Run({(obj / "vxapp").string()}, f.dir).output, "vxapp 42\n");
  r = Clean(f, CleanType::clean);
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_FALSE(fs::exists(obj / "resources.vak"));
}

// make's realclean, run by hand, takes no folder that holds anything but
// what the build left: never the project folder or one of its parents.
TEST(GeneratedMakefile, RealCleanLeavesTheProjectFolderAndItsParents) {
  const std::map<std::string, std::string> sources = {
      {"main.c", "int main(void) { return 0; }\n"}};
  for (const char* dir : {".", "..", "../..", "./"}) {
    Fixture f;
    FromText(f, std::string(R"({ "version": 0.2, "moduleName": "m", "options": { "targetFileName": "app",
        "objectsDirectory": ")") + dir + R"(", "targetDirectory": "bin" }, "files": [ "main.c" ] })",
             sources);
    const std::set<std::string> before = FilesBelow(f.tmp.path());
    RunResult r = Clean(f, CleanType::realClean);
    EXPECT_EQ(r.exitCode, 0) << dir << r.output;
    std::set<std::string> after = FilesBelow(f.tmp.path());
    for (const std::string& file : before) EXPECT_TRUE(after.count(file)) << dir << ": " << file << " is gone";
  }
  // A build folder beside the project is allowed, and only it goes.
  Fixture f;
  FromText(f, R"j({ "version": 0.2, "moduleName": "m", "options": { "targetFileName": "app",
      "objectsDirectory": "../build/$(CONFIG)", "targetDirectory": "../build/$(CONFIG)" }, "files": [ "main.c" ] })j",
           sources);
  RunResult build = Make(f);
  ASSERT_EQ(build.exitCode, 0) << build.output;
  EXPECT_TRUE(fs::exists(f.tmp.path() / "build/common/app"));
  RunResult r = Clean(f, CleanType::realClean);
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_FALSE(fs::exists(f.tmp.path() / "build/common"));
  EXPECT_TRUE(fs::exists(f.dir / "main.c"));
}

// One sanitised compiler name in the .cf file name, on make's command line
// and in COMPILER_SUFFIX.
TEST(GeneratedMakefile, CompilerNameWithASpaceBuilds) {
  Fixture f;
  FromFixture(f, "cexe", "Debug", "New Compiler");
  EXPECT_TRUE(fs::exists(f.dir / ".configs/linux-new_Compiler.cf"));
  std::vector<std::string> values = AskMake(f, {"COMPILER_SUFFIX", "OBJ"});
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0], ".new_Compiler");
  EXPECT_EQ(values[1], "obj/debug.linux.new_Compiler/");
  RunResult build = Make(f);
  ASSERT_EQ(build.exitCode, 0) << build.output;
  EXPECT_TRUE(fs::exists(f.dir / "obj/debug.linux.new_Compiler/hello"));
}

}  // namespace

namespace {

// The answers crossplatform.mk and the .cf file ask programs for are there
// when a build asks, though reading the makefile starts no program.
TEST(GeneratedMakefile, ProgramAnswersComeWhenAsked) {
  Fixture f;
  FromFixture(f, "cexe", "Debug");
  std::vector<std::string> values = AskMake(f, {"HOST_ARCH", "TARGET_ARCH", "REPOSITORY_VER"});
  ASSERT_EQ(values.size(), 3u);
  auto firstLine = [&](const std::vector<std::string>& argv) {
    std::string out = vide::testing::Run(argv, f.dir).output;
    return out.substr(0, out.find('\n'));
  };
  EXPECT_EQ(values[0], firstLine({"uname", "-p"}));
  EXPECT_EQ(values[1], firstLine({"gcc", "-dumpmachine"}));
  EXPECT_FALSE(values[2].empty());  // "unknown" outside a repository
}

}  // namespace

namespace {

// make's built-in rules are off in the generated makefile: a yacc or CWEB
// file beside a source never turns into a rebuild of it, while a make the
// project's own commands start keeps its built-in rules.
TEST(GeneratedMakefile, BuiltInRulesAreOffOnlyForTheGeneratedMakefile) {
  Fixture f;
  FromText(f, R"({ "version": 0.2, "moduleName": "m",
      "options": { "targetFileName": "app", "prebuildCommands": [ "$(MAKE) -f sub.mk sub.o" ] },
      "files": [ "main.c" ] })",
           {{"main.c", "int main(void) { return 0; }\n"},
            {"sub.mk", "# built-in rules only\n"},
            {"sub.c", "int sub(void) { return 1; }\n"}});
  for (const char* beside : {"main.y", "main.w", "main.ch", "main.c,v"}) WriteFile(f.dir / beside, "not C\n");
  RunResult build = Make(f);
  ASSERT_EQ(build.exitCode, 0) << build.output;
  EXPECT_TRUE(fs::exists(f.dir / "sub.o")) << build.output;
  for (const char* tool : {"yacc", "bison", "ctangle", "co "}) EXPECT_EQ(build.output.find(tool), std::string::npos) << tool;
  EXPECT_EQ(ReadFile(f.dir / "main.c"), "int main(void) { return 0; }\n");
}

}  // namespace

namespace {

// The objects wait for the pre-build commands also when their folder is
// there already: a header they write is found by every parallel compile.
TEST(GeneratedMakefile, PrebuildCommandsRunBeforeEveryCompile) {
  Fixture f;
  FromText(f, R"({ "version": 0.2, "moduleName": "m",
      "options": { "targetFileName": "app", "prebuildCommands": [ "sleep 1; echo '#define GEN 5' > gen.h" ] },
      "files": [ "main.c", "a.c", "b.c" ] })",
           {{"main.c", "#include \"gen.h\"\nint a(void); int b(void);\nint main(void) { return a() + b() - 2 * GEN; }\n"},
            {"a.c", "#include \"gen.h\"\nint a(void) { return GEN; }\n"},
            {"b.c", "#include \"gen.h\"\nint b(void) { return GEN; }\n"}});
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    RunResult build = Make(f);
    ASSERT_EQ(build.exitCode, 0) << build.output;
    EXPECT_EQ(vide::testing::Run({(f.dir / ObjDir(f) / "app").string()}, f.dir).exitCode, 0);
    ASSERT_EQ(Clean(f, CleanType::clean).exitCode, 0);
    ASSERT_TRUE(fs::exists(f.dir / ObjDir(f)));
    fs::remove(f.dir / "gen.h");
  }
}

}  // namespace

namespace {

// A header edited after a build rebuilds the objects that include it and
// only those; the folders' spaces are part of every name make reads.
TEST(GeneratedMakefile, ChangedHeaderRebuildsTheObjectsThatIncludeIt) {
  Fixture f;
  FromTextIn(f, f.tmp.path() / "my proj", R"({ "version": 0.2, "moduleName": "m",
      "options": { "targetFileName": "app", "includeDirs": [ "inc dir" ], "objectsDirectory": "my obj",
                   "targetDirectory": "my obj" },
      "configurations": [ { "name": "Debug" } ],
      "files": [ "main.c", { "folder": "src dir", "files": [ "a.c", "b c.c" ] }, "inc dir/shared.h" ] })",
             {{"main.c", "#include <stdio.h>\nint a(void); int b(void);\n"
                         "int main(void) { printf(\"%d %d\\n\", a(), b()); return 0; }\n"},
              {"src dir/a.c", "#include \"shared.h\"\nint a(void) { return VALUE; }\n"},
              {"src dir/b c.c", "int b(void) { return 5; }\n"},
              {"inc dir/shared.h", "#define VALUE 1\n"}},
             "Debug");
  ASSERT_EQ(Make(f).exitCode, 0);
  const fs::path obj = f.dir / ObjDir(f);
  EXPECT_EQ(vide::testing::Run({(obj / "app").string()}, f.dir).output, "1 5\n");
  EXPECT_TRUE(fs::exists(obj / "a.o.d"));

  Edit(f.dir, f.dir / "inc dir/shared.h", "#define VALUE 2\n");
  const auto untouched = fs::last_write_time(obj / "b c.o");
  RunResult build = Make(f);
  ASSERT_EQ(build.exitCode, 0) << build.output;
  EXPECT_NE(build.output.find("src dir/a.c"), std::string::npos) << build.output;
  EXPECT_EQ(fs::last_write_time(obj / "b c.o"), untouched) << build.output;
  EXPECT_EQ(vide::testing::Run({(obj / "app").string()}, f.dir).output, "2 5\n");

  // A header that is gone is no reason to stop: the object is made again.
  fs::remove(f.dir / "inc dir/shared.h");
  Edit(f.dir, f.dir / "src dir/a.c", "int a(void) { return 3; }\n");
  build = Make(f);
  ASSERT_EQ(build.exitCode, 0) << build.output;
  EXPECT_EQ(vide::testing::Run({(obj / "app").string()}, f.dir).output, "3 5\n");

  // A build that stops after a compile leaves the joined lists behind: the
  // next one reads each object's own list, with the header the compile found.
  Edit(f.dir, f.dir / "src dir/a.c", "#include \"extra.h\"\nint a(void) { return EXTRA; }\n");
  WriteFile(f.dir / "inc dir/extra.h", "#define EXTRA 10\n");
  WriteFile(f.dir / "src dir/b c.c", "int b(void) { return 5 }\n");
  EXPECT_NE(Make(f).exitCode, 0);
  Edit(f.dir, f.dir / "inc dir/extra.h", "#define EXTRA 11\n");
  WriteFile(f.dir / "src dir/b c.c", "int b(void) { return 5; }\n");
  build = Make(f);
  ASSERT_EQ(build.exitCode, 0) << build.output;
  EXPECT_EQ(vide::testing::Run({(obj / "app").string()}, f.dir).output, "11 5\n") << build.output;
  EXPECT_NE(ReadFile(obj / "headers.mk").find("extra.h"), std::string::npos);

  // Clean takes the header lists with the objects.
  ASSERT_EQ(Clean(f, CleanType::clean).exitCode, 0);
  for (const char* file : {"a.o.d", "b c.o.d", "headers.mk"}) EXPECT_FALSE(fs::exists(obj / file)) << file;
}

// The IDE's runtime folder is the run path of a target that links one of
// its libraries, and of no other: a user's own shared library carries none.
TEST(GeneratedMakefile, OnlyTargetsThatLinkTheRuntimeGetItsRunPath) {
  struct Case {
    const char* label;
    const char* options;
    bool runPath;
  };
  const Case cases[] = {
      {"a program that links the runtime", R"("targetFileName": "app", "libraries": [ "vardo" ])", true},
      {"a shared library of the user's", R"("targetFileName": "shapes", "targetType": "sharedLibrary")", false},
      {"a program that links a system library", R"("targetFileName": "app", "libraries": [ "m" ])", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Fixture f;
    FromText(f, std::string(R"({ "version": 0.2, "moduleName": "m", "options": { )") + c.options +
                    R"( }, "files": [ "main.c" ] })",
             {{"main.c", "int main(void) { return 0; }\n"}});
    f.compiler->setLibraryDirs({VARDO_RUNTIME_LIB_DIR});
    f.compiler->runtimeLibraryDir = VARDO_RUNTIME_LIB_DIR;
    Generate(f);
    RunResult build = Make(f);
    ASSERT_EQ(build.exitCode, 0) << build.output;
    BuildSubject subject = MakeBuildSubject(*f.project, *f.compiler, f.config, 0, nullptr);
    const fs::path target = f.dir / AppendTargetFileName(subject.targetDir, *f.compiler, subject);
    const std::string dynamic = vide::testing::Run({"readelf", "-d", target.string()}, f.dir).output;
    EXPECT_EQ(dynamic.find(VARDO_RUNTIME_LIB_DIR) != std::string::npos, c.runPath) << dynamic;
    EXPECT_EQ(dynamic.find("RUNPATH") != std::string::npos || dynamic.find("RPATH") != std::string::npos, c.runPath)
        << dynamic;
  }
}

// A library the program links, rebuilt: the program is linked again and
// runs the new code. The library is found through the project's own library
// folders or named directly; a system library stays out of the prerequisites.
TEST(GeneratedMakefile, RebuiltLibraryRelinksTheProgram) {
  struct Case {
    const char* label;
    const char* libraryOptions;
  };
  const Case cases[] = {
      {"by name in a library folder", R"("libraryDirs": [ "../lib dir/out dir" ], "libraries": [ "calc", "m" ])"},
      {"named directly", R"("libraries": [ "../lib dir/out dir/libcalc.a", "m" ])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Fixture lib;
    const fs::path root = lib.tmp.path() / "work space";
    FromTextIn(lib, root / "lib dir", R"({ "version": 0.2, "moduleName": "calc",
        "options": { "targetType": "staticLibrary", "targetFileName": "calc", "targetDirectory": "out dir" },
        "files": [ "value.c" ] })",
               {{"value.c", "int value(void) { return 1; }\n"}});
    Fixture app;
    FromTextIn(app, root / "app dir",
               std::string(R"({ "version": 0.2, "moduleName": "app", "options": { "targetFileName": "app", )") +
                   c.libraryOptions + R"( }, "files": [ "main.c" ] })",
               {{"main.c", "#include <stdio.h>\nint value(void);\nint main(void) { printf(\"%d\\n\", value()); return 0; }\n"}});
    ASSERT_EQ(Make(lib).exitCode, 0);
    RunResult build = Make(app);
    ASSERT_EQ(build.exitCode, 0) << build.output;
    const fs::path program = app.dir / ObjDir(app) / "app";
    EXPECT_EQ(vide::testing::Run({program.string()}, app.dir).output, "1\n");
    EXPECT_EQ(AskMake(app, {"LINKED_FILES"}), std::vector<std::string>{"../lib\\ dir/out\\ dir/libcalc.a"});

    Edit(root, lib.dir / "value.c", "int value(void) { return 2; }\n");
    ASSERT_EQ(Make(lib).exitCode, 0);
    build = Make(app);
    ASSERT_EQ(build.exitCode, 0) << build.output;
    EXPECT_EQ(vide::testing::Run({program.string()}, app.dir).output, "2\n") << build.output;
  }
}

// A pre-build command that makes a source runs before make looks at any of
// the build, however many jobs make runs: its first build finds the source,
// and a later one sees the source it changed.
TEST(GeneratedMakefile, PrebuildCommandsMakeSourcesBeforeTheParallelBuild) {
  Fixture f;
  FromText(f, R"({ "version": 0.2, "moduleName": "m",
      "options": { "targetFileName": "app", "prebuildCommands": [ "sleep 0.3; cp repl.in repl.c" ] },
      "files": [ "main.c", "repl.c", "a.c", "b.c" ] })",
           {{"main.c", "#include <stdio.h>\nint repl(void); int a(void); int b(void);\n"
                       "int main(void) { printf(\"%d\\n\", repl() + a() + b()); return 0; }\n"},
            {"repl.in", "int repl(void) { return 7; }\n"},
            {"a.c", "int a(void) { return 0; }\n"},
            {"b.c", "int b(void) { return 0; }\n"}});
  MakeInvocation m = Invocation(f);
  m.numJobs = 6;
  const fs::path program = f.dir / ObjDir(f) / "app";
  for (const char* value : {"7", "8"}) {
    SCOPED_TRACE(value);
    RunResult build = vide::testing::Run(ComposeMakeCommand(m).argv, f.dir);
    ASSERT_EQ(build.exitCode, 0) << build.output;
    EXPECT_EQ(vide::testing::Run({program.string()}, f.dir).output, std::string(value) + "\n");
    Edit(f.dir, f.dir / "repl.in", "int repl(void) { return 8; }\n");
  }
}

}  // namespace
