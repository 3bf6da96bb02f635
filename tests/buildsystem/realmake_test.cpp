// The makefile pieces with the real tools: crossplatform.mk, GNU make, gcc
// and the stand-in Vx tool chain. Each test writes a small project into a
// temporary folder, puts a makefile together from the node writers (the
// lines around them kept to the few a build needs) and runs make.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "buildsystem/flagsets.h"
#include "buildsystem/logsink.h"
#include "buildsystem/maketext.h"
#include "buildsystem/noderules.h"
#include "buildsystem/objectnames.h"
#include "project/projectfile.h"
#include "tests/buildsystem/testutil.h"

using namespace vide;
namespace fs = std::filesystem;
using vide::testing::ReadFile;

using vide::testing::TempDir;
using vide::testing::WriteFile;

namespace {

const std::string kTools = VARDO_VXTOOLS_DIR;

// The lines of a makefile that the node writers fill in.
std::string PutMakefileTogether(Project& project, bool withVx) {
  // The order of the pieces matters: make expands targets and prerequisites while it reads a rule,
  // so the variables and file lists have to stand above the rules that use them.
  const ProjectConfig* config = project.config();
  std::string f;
  f += "MODULE := " + EscapeForMake(project.moduleName, false, false) + "\n";
  f += "TARGET_TYPE = executable\n";
  f += "include " + std::string(VARDO_CROSSPLATFORM_MK) + "\n";
  // Assigned after the include, so that these values win over assignments of the same names in the
  // included file.
  f += "OBJ = obj/\nCC = gcc\nCPP = cpp\nVXP = " + kTools + "/vxp\nVXC = " + kTools +
       "/vxc\nVXS = " + kTools + "/vxs\n";
  // Emptying the flags here keeps values from the caller's environment out of the build.
  f += "CFLAGS =\nPRJ_CFLAGS =\nVXFLAGS = -module $(MODULE)\nCVXFLAGS = -cpp $(_CPP)\n\n";

  // This map goes to both the object list and the object rules below. If they used different maps,
  // the link could ask for a.o while the rule makes a.c.o.
  NameCollisionMap collisions;
  CollectNameCollisionInfo(project.topNode(), collisions, config);
  std::map<std::string, int> diffs = {{"$(OBJ)", 30}};
  std::vector<std::string> entries;
  int vxCount = PrintMakefileFileList(project.topNode(), project, GenMakefilePrintTypes::Vxsources,
                                      collisions, entries, config);
  if (withVx) {
    EXPECT_GT(vxCount, 0);
    OutputFileList(f, "_VXSOURCES", entries, diffs);
    // Each entry is a variable name and an extension, split at the colon. For src/util.vx,
    // "COBJECTS:$(C)" strips the folder and extension and leads to util with the C extension under
    // $(OBJ). Make's word functions split at blanks, so they work on the underscore list, and
    // shwspace is applied to their result.
    for (const char* v : {"COBJECTS:$(C)", "SYMBOLS:$(S)", "IMPORTS:$(I)", "VXOBJECTS:$(O)"}) {
      std::string var(v, std::strchr(v, ':'));
      std::string ext(std::strchr(v, ':') + 1);
      f += "_" + var + " = $(addprefix $(OBJ),$(addsuffix " + ext +
           ",$(basename $(notdir $(_VXSOURCES)))))\n";
      f += var + " = $(call shwspace,$(_" + var + "))\n";
    }
  }
  // The vector is reused; clearing it keeps the Vx sources out of the object list.
  entries.clear();
  PrintMakefileFileList(project.topNode(), project, GenMakefilePrintTypes::objects, collisions, entries,
                        config);
  // The number of pieces written is needed again by the link list and by clean, so that they cover
  // the whole list. The lists derived from _VXSOURCES above are one variable each and pass 1.
  int parts = OutputFileList(f, "_OBJECTS", entries, diffs);
  f += std::string("OBJECTS = $(_OBJECTS)") + (withVx ? " $(VXOBJECTS) $(OBJ)$(MODULE).main$(O)" : "") +
       "\n\n";

  // The collected sets are written out as variables here, while the per-node maps go to the rule
  // writers further down, so both must come from this one FlagSets.
  FlagSets sets;
  CollectPerFileAndDirOptions(project.topNode(), config, sets);
  OutputCustomFlags(f, "PRJ_CFLAGS", sets.cFlagSets);
  OutputCustomFlags(f, "VXFLAGS", sets.vxFlagSets);

  // The tests run make without a goal, so all has to be the first target. The folder is made only
  // when the wildcard finds none.
  f += "all: objdir $(OBJ)app\n\nobjdir:\n\t$(if $(wildcard $(OBJ)),,$(call mkdir,$(OBJ)))\n\n";
  if (withVx) {
    // The list file is removed and created anew because the following actions append to it;
    // otherwise a second build would list the names twice. Import files are put in the list too,
    // although the rule waits only for the symbol and C files.
    f += "$(OBJ)$(MODULE).main.vx: $(SYMBOLS) $(COBJECTS)\n"
         "\t@$(call rm,$(OBJ)symbols.lst)\n\t@$(call touch,$(OBJ)symbols.lst)\n";
    OutputFileListActions(f, "SYMBOLS", 1, "$(OBJ)symbols.lst");
    OutputFileListActions(f, "IMPORTS", 1, "$(OBJ)symbols.lst");
    f += "\t$(VXS) $(VXSLIBOPT) @$(OBJ)symbols.lst -symbols $(OBJ) -o $(call quote_path,$@)\n\n";
    // The generated main module takes the same path as a written Vx source. For a module named
    // hello, hello.main.vx goes through vxp for its .sym and through vxc for hello.main.c, which
    // gcc turns into the object.
    f += "$(OBJ)$(MODULE).main.c: $(OBJ)$(MODULE).main.vx\n"
         "\t$(VXP) $(CFLAGS) $(CVXFLAGS) $(VXFLAGS) -c $(OBJ)$(MODULE).main.vx -o $(OBJ)$(MODULE).main.sym\n"
         "\t$(VXC) $(CFLAGS) $(CVXFLAGS) $(VXFLAGS) -c $(OBJ)$(MODULE).main.vx -o $(call quote_path,$@)\n\n"
         "$(OBJ)$(MODULE).main$(O): $(OBJ)$(MODULE).main.c\n"
         "\t$(CC) $(CFLAGS) $(PRJ_CFLAGS) -c $(OBJ)$(MODULE).main.c -o $(call quote_path,$@)\n\n";
  }
  // Order-only prerequisites: the folder must exist before parallel jobs write into it, but objdir
  // is never created as a file, so an ordinary prerequisite would rebuild everything on each run.
  f += "$(SYMBOLS): | objdir\n$(OBJECTS): | objdir\n\n";
  f += "$(OBJ)app: $(OBJECTS) | objdir\n\t@$(call rm,$(OBJ)objects.lst)\n";
  OutputFileListActions(f, "_OBJECTS", parts, "$(OBJ)objects.lst");
  if (withVx) {
    // The main module is in neither _OBJECTS nor VXOBJECTS, so it is added to the link list on its
    // own.
    f += "\t$(call addtolistfile,$(OBJ)$(MODULE).main$(O),$(OBJ)objects.lst)\n";
    OutputFileListActions(f, "VXOBJECTS", 1, "$(OBJ)objects.lst");
  }
  f += "\t$(CC) @$(OBJ)objects.lst -o $(call quote_path,$@)\n\n";
  // The three writers share the flag maps, so a source gets matching options at each step. Only
  // the object rules need the collision map, since symbol and C names simply swap the extension.
  PrintMakefileSymbolRules(project.topNode(), f, project, config, sets.cFlagSetOfNode, sets.vxFlagSetOfNode);
  PrintMakefileCRules(project.topNode(), f, project, config, sets.cFlagSetOfNode, sets.vxFlagSetOfNode);
  PrintMakefileObjectRules(project.topNode(), f, project, collisions, config, sets.cFlagSetOfNode,
                           sets.vxFlagSetOfNode);
  f += "clean:\n";
  OutputCleanActions(f, "OBJECTS", parts);
  return f;
}

// Returns null when loading fails. ASSERT macros cannot be used in a function that returns a
// value, so the callers have to assert the pointer before using it.
std::unique_ptr<Project> WriteProject(const fs::path& dir, const std::string& vpj) {
  WriteFile(dir / "p.vpj", vpj);
  std::string error;
  auto project = LoadProject((dir / "p.vpj").string(), "", &error);
  EXPECT_TRUE(project) << error;
  return project;
}

TEST(RealMake, CProjectWithAwkwardNamesAndDefinesBuildsWithJobsAndRuns) {
  TempDir tmp;
  // The names and defines hold characters that make or the shell treats specially: a blank splits
  // words, # starts a comment, a comma separates function arguments, and quotes, parentheses, &
  // and ; mean something to the shell.
  auto project = WriteProject(tmp.path(), R"({
    "version": 0.2, "moduleName": "awkward",
    "options": { "targetFileName": "app",
                 "preprocessorDefinitions": ["MSG=hello world", "X=1;touch pwned", "HASH=#1"] },
    "files": [ "my file.c", "a#1.c", "p(1).c", "it's.c", "c,d.c",
               { "folder": "sub dir", "files": [ "q&x.c" ] },
               { "fileName": "extra.c", "options": { "includeDirs": ["my inc"] } } ] })");
  ASSERT_TRUE(project);
  // STR goes through STR2 so that MSG and HASH are expanded before being turned into strings. The
  // functions return 1, 2, 4, 8, 16 and 32, so the sum is 63 and a wrong one shows which part is
  // off.
  WriteFile(tmp.path() / "my file.c",
            "#include <stdio.h>\n#define STR2(x) #x\n#define STR(x) STR2(x)\n"
            "int f_hash(void); int f_paren(void); int f_quote(void); int f_comma(void); int f_amp(void);"
            " int f_extra(void);\n"
            "int main(void) { printf(\"%s|%s|%d\\n\", STR(MSG), STR(HASH), f_hash() + f_paren() + f_quote()"
            " + f_comma() + f_amp() + f_extra()); return 0; }\n");
  WriteFile(tmp.path() / "a#1.c", "int f_hash(void) { return 1; }\n");
  WriteFile(tmp.path() / "p(1).c", "int f_paren(void) { return 2; }\n");
  WriteFile(tmp.path() / "it's.c", "int f_quote(void) { return 4; }\n");
  WriteFile(tmp.path() / "c,d.c", "int f_comma(void) { return 8; }\n");
  WriteFile(tmp.path() / "sub dir/q&x.c", "int f_amp(void) { return 16; }\n");
  // EXTRA is defined only in this folder, so extra.c compiles only if its own includeDirs option,
  // blank included, reaches its rule.
  WriteFile(tmp.path() / "my inc/extra.h", "#define EXTRA 32\n");
  WriteFile(tmp.path() / "extra.c", "#include \"extra.h\"\nint f_extra(void) { return EXTRA; }\n");
  std::string mk = PutMakefileTogether(*project, false);
  WriteFile(tmp.path() / "Makefile", mk);

  auto build = vide::testing::Run({"make", "-j4"}, tmp.path());
  ASSERT_EQ(build.exitCode, 0) << build.output << "\n----\n" << mk;
  // The file would appear here if the shell had taken the semicolon in the define X as the end of
  // a command.
  EXPECT_FALSE(fs::exists(tmp.path() / "pwned"));
  auto run = vide::testing::Run({(tmp.path() / "obj/app").string()}, tmp.path());
  EXPECT_EQ(run.output, "hello world|#1|63\n");
  // Objects lie flat in obj: q&x.c comes from "sub dir", but its object does not repeat the
  // folder.
  for (const char* o : {"my file.o", "a#1.o", "p(1).o", "it's.o", "c,d.o", "q&x.o", "extra.o"})
    EXPECT_TRUE(fs::exists(tmp.path() / "obj" / o)) << o;

  auto clean = vide::testing::Run({"make", "clean"}, tmp.path());
  EXPECT_EQ(clean.exitCode, 0) << clean.output;
  for (const char* o : {"my file.o", "a#1.o", "p(1).o", "it's.o", "c,d.o", "q&x.o", "extra.o"})
    EXPECT_FALSE(fs::exists(tmp.path() / "obj" / o)) << o;
  EXPECT_TRUE(fs::exists(tmp.path() / "my file.c"));
}

TEST(RealMake, VxProjectBuildsThroughTheStandInTools) {
  TempDir tmp;
  auto project = WriteProject(tmp.path(), R"({
    "version": 0.2, "moduleName": "hello vx",
    "options": { "targetFileName": "app", "memoryGuard": "true" },
    "files": [ "hello.vx", { "folder": "src", "files": [ "util.vx", "helper.c" ] } ] })");
  ASSERT_TRUE(project);
  // The sources define vx_main and no main(), which has to come from the generated main module.
  // Run without arguments, argc is 1, so the program prints 40 + 1 + 1 = 42.
  WriteFile(tmp.path() / "hello.vx",
            "#include <stdio.h>\nint util(void); int helper(void);\n"
            "int vx_main(int argc, char** argv) { (void)argv; printf(\"vx %d\\n\", util() + helper() + argc); return 0; }\n");
  WriteFile(tmp.path() / "src/util.vx", "int util(void) { return 40; }\n");
  WriteFile(tmp.path() / "src/helper.c", "int helper(void) { return 1; }\n");
  std::string mk = PutMakefileTogether(*project, true);
  WriteFile(tmp.path() / "Makefile", mk);
  auto build = vide::testing::Run({"make"}, tmp.path());
  ASSERT_EQ(build.exitCode, 0) << build.output << "\n----\n" << mk;
  auto run = vide::testing::Run({(tmp.path() / "obj/app").string()}, tmp.path());
  EXPECT_EQ(run.output, "vx 42\n");
  // The closing quote matters: it makes the search find the unit hello and not the module name
  // "hello vx".
  EXPECT_NE(ReadFile(tmp.path() / "obj/hello vx.main.c").find("\"hello\""), std::string::npos);
  EXPECT_TRUE(fs::exists(tmp.path() / "obj/util.imp"));
  EXPECT_NE(mk.find(" -memguard"), std::string::npos);

  // A marked error is reported at its place in the .vx file.
  WriteFile(tmp.path() / "src/util.vx", "int util(void) {\n  VX_ERROR(\"no such type\");\n}\n");
  // The rewritten util.vx is newer than its products, so make runs its rules again. VX_ERROR
  // stands on the second line after two blanks, hence 2:3.
  auto broken = vide::testing::Run({"make"}, tmp.path());
  EXPECT_NE(broken.exitCode, 0);
  EXPECT_NE(broken.output.find("src/util.vx:2:3: error: no such type"), std::string::npos) << broken.output;
  // gcc's own diagnostics point at the .vx source through #line.
  WriteFile(tmp.path() / "src/util.vx", "int util(void) {\n  return undeclared_name;\n}\n");
  broken = vide::testing::Run({"make"}, tmp.path());
  EXPECT_NE(broken.exitCode, 0);
  // Only the line is compared, as the column is left to gcc.
  EXPECT_NE(broken.output.find("src/util.vx:2:"), std::string::npos) << broken.output;
}

TEST(VxTools, ArchiveAndListFiles) {
  TempDir tmp;
  WriteFile(tmp.path() / "res/a b.txt", "AB");
  WriteFile(tmp.path() / "res/c.txt", "C");
  auto r = vide::testing::Run({kTools + "/vak", "aw", "arc.vak", "res/a b.txt", "res/c.txt", "icons"}, tmp.path());
  ASSERT_EQ(r.exitCode, 0) << r.output;
  // The last argument, icons, takes the place of the res folder in the stored names. Each header
  // ends with the size in bytes, and the next header follows the data directly, so the size alone
  // tells where an entry ends.
  EXPECT_EQ(ReadFile(tmp.path() / "arc.vak"), "VAK icons/a b.txt 2\nABVAK icons/c.txt 1\nC");
  // vxs reads gcc-style @files, escapes included.
  WriteFile(tmp.path() / "my x.sym", "vx-sym 1\nname my x\nmodule m\n");
  // The file holds a single backslash before the blank; without unescaping, vxs would look for two
  // files.
  WriteFile(tmp.path() / "list.lst", "my\\ x.sym\n");
  r = vide::testing::Run({kTools + "/vxs", "-dynamiclib", "@list.lst", "-symbols", "./", "-o", "m.main.vx"}, tmp.path());
  ASSERT_EQ(r.exitCode, 0) << r.output;
  std::string main = ReadFile(tmp.path() / "m.main.vx");
  EXPECT_NE(main.find("\"my x\""), std::string::npos);
  EXPECT_EQ(main.find("int main"), std::string::npos);  // libraries have no main()
  // A list file that cannot be read must give a failing exit code, or make would carry on with the
  // next step.
  r = vide::testing::Run({kTools + "/vxs", "@missing.lst", "-o", "x.vx"}, tmp.path());
  EXPECT_NE(r.exitCode, 0);
}

}  // namespace

namespace {

// rmr refuses the project folder, its parents, the home folder and the
// root, whatever a makefile names; other folders, also outside the project,
// are deleted. rmdir removes a folder only when it is empty, and no link.
TEST(CrossPlatformMk, FolderDeletionRefusesDangerousFolders) {
  TempDir tmp;
  const fs::path project = tmp.path() / "my project";
  fs::create_directories(project / "obj/x");
  fs::create_directories(tmp.path() / "build/y");
  // No files named rm_x or rmdir_x exist, so the recipes run on each call. DIR comes from the
  // command line, and make itself expands $(HOME) and $(CURDIR) in it, as no shell stands between.
  WriteFile(project / "Makefile",
            "include " + std::string(VARDO_CROSSPLATFORM_MK) +
                "\nrm_%:\n\t$(call rmr,$(DIR))\nrmdir_%:\n\t$(call rmdir,$(DIR),$(SAY))\n");
  struct Case {
    std::string dir;
    bool refused;
  };
  const Case cases[] = {
      {".", true},      {"./", true},         {"..", true},
      {"../..", true},  {"/", true},          {"$(HOME)", true},
      {"$(CURDIR)", true}, {"../my\\ project", true},
      {"obj/", false},  {"../build", false},
  };
  for (const auto& c : cases) {
    // rmdir runs first, while the folder still has contents. It must leave them alone and still
    // succeed, so that a clean does not fail over a folder that is in use.
    auto r = vide::testing::Run({"make", "-s", "rmdir_x", "DIR=" + c.dir}, project);
    EXPECT_EQ(r.exitCode, 0) << c.dir << r.output;
    if (c.refused) {
      EXPECT_TRUE(fs::exists(project / "obj/x")) << c.dir;
    }
    r = vide::testing::Run({"make", "-s", "rm_x", "DIR=" + c.dir}, project);
    if (c.refused) {
      EXPECT_NE(r.exitCode, 0) << c.dir;
      EXPECT_NE(r.output.find("refusing to delete the folder"), std::string::npos) << c.dir << r.output;
    } else {
      EXPECT_EQ(r.exitCode, 0) << c.dir << r.output;
    }
    // Checked after each case, since a wrongly accepted folder would take the makefile with it.
    EXPECT_TRUE(fs::exists(project / "Makefile"));
  }
  EXPECT_FALSE(fs::exists(project / "obj"));
  EXPECT_FALSE(fs::exists(tmp.path() / "build"));

  fs::create_directories(project / "empty");
  fs::create_directories(tmp.path() / "outside");
  // The target is relative to the link's own folder, so it leads to the outside folder made above.
  // That folder is empty, so only the check for a link can keep rmdir from acting on it.
  fs::create_directory_symlink("../outside", project / "link");
  // The trailing slash makes the path resolve through the link, so it has to be dropped before
  // testing for one; the message shows the name without it. SAY makes rmdir give its reason.
  auto r = vide::testing::Run({"make", "-s", "rmdir_x", "DIR=link/", "SAY=y"}, project);
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("kept the folder link: it is not empty, or a link"), std::string::npos) << r.output;
  EXPECT_TRUE(fs::exists(tmp.path() / "outside"));
  EXPECT_EQ(vide::testing::Run({"make", "-s", "rmdir_x", "DIR=empty/"}, project).exitCode, 0);
  EXPECT_FALSE(fs::exists(project / "empty"));
}

}  // namespace
