// Projects from someone else, with the real make and gcc: names and options
// that make or the shell would read as code build as the text they are, or
// are refused with the reason before make runs. A planted command touches
// a marker file; it must never appear.
#include <functional>

#include "tests/buildsystem/generator/realmake.h"

namespace {

using namespace vide;
using namespace vide::testing;

constexpr const char* kMarker = "planted-marker";
const std::string kTouch = std::string("$(shell touch ") + kMarker + ")";

std::string Json(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + '"';
}

// Whether a planted command ran: the marker anywhere below `root` (or in
// the working folder of the test).
bool MarkerMade(const fs::path& root) {
  if (fs::exists(kMarker)) return true;
  for (const auto& e : fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied))
    if (e.path().filename() == kMarker) return true;
  return false;
}

// One hostile project: a main.c at the top that prints what part() returns,
// and the source that defines part(), named and placed as the case says.
struct Hostile {
  std::string label;
  std::string source = "part.c";
  std::string folder;  // the source's folder, "" at the top
  std::string module = "m";
  std::string version;
  std::string config = "Debug";
  std::string options;        // members of the project's "options"
  std::string projectFields;  // more members of the project
  std::string refused;        // "" when it builds, else part of the refusal
  std::function<void(const fs::path&)> prepare;  // extra files in the project folder
};

std::string VpjOf(const Hostile& h) {
  // One folder object per component of the source's folder.
  std::string nested = Json(h.source);
  for (fs::path folder = h.folder; !folder.empty(); folder = folder.parent_path())
    nested = "{ \"folder\": " + Json(folder.filename().string()) + ", \"files\": [ " + nested + " ] }";
  std::string files = "\"main.c\", " + nested;
  std::string vpj = "{ \"version\": 0.2, \"moduleName\": " + Json(h.module);
  if (!h.version.empty()) vpj += ", \"moduleVersion\": " + Json(h.version);
  if (!h.projectFields.empty()) vpj += ", " + h.projectFields;
  const bool named = h.options.find("\"targetFileName\"") != std::string::npos;
  vpj += ", \"options\": { " + std::string(named ? "" : "\"targetFileName\": \"app\"") +
         std::string(h.options.empty() || named ? "" : ", ") + h.options + " }";
  vpj += ", \"configurations\": [ { \"name\": " + Json(h.config) + " } ]";
  return vpj + ", \"files\": [ " + files + " ] }";
}

// Writes the project and generates its files as the IDE does; false (with
// the log) when the generator refuses the makefile.
bool Prepare(Fixture& f, const Hostile& h, CollectingLogSink& log) {
  f.dir = f.tmp.path() / "proj";
  WriteFile(f.dir / "p.vpj", VpjOf(h));
  WriteFile(f.dir / "main.c", "#include <stdio.h>\nint part(void);\nint main(void) { printf(\"part %d\\n\", part()); return 0; }\n");
  WriteFile(f.dir / h.folder / h.source, "int part(void) { return 7; }\n");
  if (h.prepare) h.prepare(f.dir);
  std::string error;
  f.project = LoadProject((f.dir / "p.vpj").string(), h.config, &error);
  EXPECT_TRUE(f.project) << error;
  if (!f.project) return false;
  f.config = f.project->FindConfig(h.config);
  f.compiler = TestCompiler(defaultCompilerName);
  EXPECT_TRUE(GenerateCrossPlatformMk(*f.project, nullptr, nullptr, &error)) << error;
  EXPECT_TRUE(GenerateCompilerCf(*f.project, *f.compiler, false, nullptr, nullptr, &error)) << error;
  return GenerateMakefile(*f.project, nullptr, false, nullptr, f.config, nullptr, &log, &error);
}

fs::path TargetFile(const Fixture& f) {
  BuildSubject subject = MakeBuildSubject(*f.project, *f.compiler, f.config, 0, nullptr);
  return f.dir / AppendTargetFileName(subject.targetDir, *f.compiler, subject);
}

struct NullPump : BuildPump {
  bool StopRequested() const override { return false; }
};

std::vector<Hostile> HostileCases() {
  auto wrapperNextTo = [](const fs::path& dir) {
    // What gcc would read as its options if it took "@x.c" for a file of them.
    WriteFile(dir / "x.c", std::string("-wrapper touch,") + kMarker + "\n");
  };
  std::vector<Hostile> cases = {
      {.label = "make function in a file name", .source = kTouch + ".c"},
      {.label = "eval in a file name", .source = "$(eval " + kTouch + ").c"},
      {.label = "file function in a file name", .source = std::string("$(file >") + kMarker + ",x).c"},
      {.label = "brace reference in a file name", .source = std::string("${shell touch ") + kMarker + "}.c"},
      {.label = "shell command in a file name", .source = std::string("`touch ") + kMarker + "`$(touch " + kMarker + ").c"},
      {.label = "make function in a folder", .folder = "d" + kTouch},
      {.label = "response file name", .source = "@x.c", .refused = "the file name @x.c holds a leading '@'",
       .prepare = wrapperNextTo},
      {.label = "folder named like a response file", .source = "part.c", .folder = "@inc", .prepare = wrapperNextTo},
      {.label = "option-like name", .source = "-leading.c"},
      {.label = "help option name", .source = "--help.c"},
      {.label = "output option name", .source = "-o.c"},
      {.label = "option-like folder", .folder = "-d"},
      {.label = "assignment in a file name", .source = "a=1.c"},
      {.label = "commas and parentheses", .source = "x,y(z.c"},
      {.label = "quotes and blanks", .source = "it's a \"part\".c", .folder = "a 'b'"},
      {.label = "semicolon in a file name", .source = "a;b.c", .refused = "the file name a;b.c holds ';'"},
      {.label = "wildcard in a file name", .source = "a*.c", .refused = "holds '*', which make expands as a wildcard"},
      {.label = "pipe in a folder", .folder = "a|b", .refused = "holds '|'"},
      {.label = "home folder in a folder", .folder = "~root", .refused = "a leading '~'"},
      {.label = "make function in the module name", .module = kTouch},
      {.label = "semicolon in the module name", .module = "x;y", .refused = "the module name x;y holds ';'"},
      {.label = "make function in the target name", .options = "\"targetFileName\": " + Json(kTouch)},
      {.label = "semicolon in the target name", .options = "\"targetFileName\": \"x;y\"",
       .refused = "the target file name x;y holds ';'"},
      {.label = "make function in the objects folder", .options = "\"objectsDirectory\": " + Json("obj/" + kTouch)},
      {.label = "make function in the target folder", .options = "\"targetDirectory\": " + Json("bin/" + kTouch)},
      {.label = "keywords stay references in folders",
       .options = "\"objectsDirectory\": \"obj/$(conf)-$(MODULE)\", \"targetDirectory\": \"bin/$(Config)\""},
      {.label = "assignment in the objects folder", .options = "\"objectsDirectory\": \"obj=1\"",
       .refused = "the objects folder obj=1 holds '='"},
      {.label = "assignment and quotes in the target folder", .options = "\"targetDirectory\": \"bin=1/'q\\\"\""},
      {.label = "quotes in the objects folder", .options = "\"objectsDirectory\": \"obj/'q\\\"\""},
      {.label = "pipe in the objects folder", .options = "\"objectsDirectory\": \"obj|x\"", .refused = "holds '|'"},
      {.label = "make function in the configuration name", .config = kTouch,
       .options = "\"objectsDirectory\": \"obj/$(CONFIG)\""},
      {.label = "semicolon in a configuration name the folders use", .config = "a;b",
       .refused = "the configuration name a;b holds ';'"},
      {.label = "make function in the version", .version = "1" + kTouch,
       .options = "\"targetType\": \"sharedLibrary\""},
      {.label = "make function in a define",
       .options = "\"preprocessorDefinitions\": [ " + Json("X=" + kTouch) + ", \"Y=`touch " + kMarker + "`\" ]"},
      {.label = "make function in compiler and linker options",
       .options = "\"compilerOptions\": [ " + Json("'-DZ=" + kTouch + "'") + " ], \"linkerOptions\": [ " +
                  Json("-Wl,-rpath," + kTouch) + ", " + Json("-rpath=$(touch " + std::string(kMarker) + ")") + " ]"},
      {.label = "make function in include and library folders",
       .options = "\"includeDirs\": [ " + Json("inc/" + kTouch) + " ], \"libraryDirs\": [ " + Json("lib/" + kTouch) + " ]"},
      {.label = "make function in the configurations folder", .projectFields = "\"compilerConfigsDir\": " + Json("cf" + kTouch)},
      {.label = "line break in a configuration name no folder uses", .config = "a\nall:",
       .options = "\"objectsDirectory\": \"obj\", \"targetDirectory\": \"bin\"",
       .refused = "the configuration name a holds a control character"},
      {.label = "line break in a define", .options = "\"preprocessorDefinitions\": [ \"A\\nall:\\n\\ttouch planted-marker\" ]",
       .refused = "a preprocessor definition of the project holds a line break"},
  };
  return cases;
}

TEST(HostileProject, NamesAndOptionsAreTextOrRefusedWithTheReason) {
  for (const Hostile& h : HostileCases()) {
    SCOPED_TRACE(h.label);
    Fixture f;
    CollectingLogSink log;
    const bool generated = Prepare(f, h, log);
    if (!h.refused.empty()) {
      EXPECT_FALSE(generated) << VpjOf(h);
      EXPECT_NE(log.Joined().find(h.refused), std::string::npos) << log.Joined();
      EXPECT_EQ(log.Joined().find("writable"), std::string::npos) << log.Joined();
      // The build is refused as well: make never runs on such a project.
      NullPump pump;
      CollectingLogSink buildLog;
      WorkspaceBuildContext ctx(buildLog, pump);
      ctx.projects = {f.project.get()};
      EXPECT_FALSE(ProjectBuild(*f.project, BuildType::build, nullptr, *f.compiler, f.config, 0, BuildOutputMode::normal,
                                SingleFileCompileMode::normal, ctx));
      EXPECT_NE(buildLog.Joined().find(h.refused), std::string::npos) << buildLog.Joined();
      EXPECT_NE(buildLog.Joined().find("make is not run"), std::string::npos) << buildLog.Joined();
      EXPECT_FALSE(fs::exists(f.dir / "obj")) << "make ran";
      EXPECT_FALSE(MarkerMade(f.tmp.path()));
      continue;
    }
    ASSERT_TRUE(generated) << log.Joined() << VpjOf(h);
    // make -n reads the whole makefile and expands every recipe of the build.
    std::vector<std::string> dry = ComposeMakeCommand(Invocation(f)).argv;
    dry.push_back("-n");
    RunResult listed = vide::testing::Run(dry, f.dir);
    EXPECT_EQ(listed.exitCode, 0) << listed.output;
    EXPECT_FALSE(MarkerMade(f.tmp.path())) << "make -n ran it";
    RunResult build = Make(f);
    EXPECT_EQ(build.exitCode, 0) << build.output << ReadFile(f.dir / GetMakefileName(*f.project, f.config));
    EXPECT_FALSE(MarkerMade(f.tmp.path())) << build.output;
    if (build.exitCode == 0) {
      const fs::path target = TargetFile(f);
      ASSERT_TRUE(fs::exists(target)) << target << build.output;
      if (h.options.find("sharedLibrary") == std::string::npos) {
        EXPECT_EQ(vide::testing::Run({target.string()}, f.dir).output, "part 7\n");
      }
    }
    for (CleanType type : {CleanType::cleanTarget, CleanType::clean, CleanType::realClean}) {
      RunResult r = Clean(f, type);
      EXPECT_EQ(r.exitCode, 0) << r.output;
    }
    EXPECT_FALSE(MarkerMade(f.tmp.path()));
    EXPECT_TRUE(fs::exists(f.dir / h.folder / h.source));
    EXPECT_TRUE(fs::exists(f.dir / "main.c"));
  }
}

// Library entries reach the link line quoted: the link fails on a library
// that does not exist, and nothing else runs.
TEST(HostileProject, LibraryNamesAreQuoted) {
  Fixture f;
  CollectingLogSink log;
  Hostile h{.label = "libraries",
            .options = "\"libraries\": [ " + Json(kTouch) + ", " + Json(std::string("`touch ") + kMarker + "`") + ", " +
                       Json(std::string("m;touch ") + kMarker) + ", " + Json("$(touch " + std::string(kMarker) + ").a") +
                       " ]"};
  ASSERT_TRUE(Prepare(f, h, log)) << log.Joined();
  RunResult build = Make(f);
  EXPECT_NE(build.exitCode, 0);
  EXPECT_NE(build.output.find("-l$(shell touch planted-marker)"), std::string::npos) << build.output;
  EXPECT_FALSE(MarkerMade(f.tmp.path())) << build.output;
}

// Two sources compiled to one object would overwrite each other: the
// makefile is not written and the build names both files.
TEST(HostileProject, TwoSourcesWithOneObjectNameAreRefused) {
  Fixture f;
  f.dir = f.tmp.path() / "proj";
  WriteFile(f.dir / "p.vpj", R"({ "version": 0.2, "moduleName": "m", "options": { "targetFileName": "app" },
      "files": [ "main.c", { "folder": "lib", "files": [ "a.c" ] }, { "folder": "other", "files": [ "a.c" ] } ] })");
  WriteFile(f.dir / "main.c", "int main(void) { return 0; }\n");
  WriteFile(f.dir / "lib/a.c", "int la(void) { return 1; }\n");
  WriteFile(f.dir / "other/a.c", "int oa(void) { return 2; }\n");
  std::string error;
  f.project = LoadProject((f.dir / "p.vpj").string(), {}, &error);
  ASSERT_TRUE(f.project) << error;
  f.compiler = TestCompiler(defaultCompilerName);
  CollectingLogSink log;
  EXPECT_FALSE(GenerateMakefile(*f.project, nullptr, false, nullptr, nullptr, nullptr, &log, &error));
  EXPECT_NE(log.Joined().find("lib/a.c and other/a.c would both be compiled to the object file a"), std::string::npos)
      << log.Joined();
  EXPECT_FALSE(fs::exists(f.dir / GetMakefileName(*f.project, nullptr)));

  NullPump pump;
  CollectingLogSink buildLog;
  WorkspaceBuildContext ctx(buildLog, pump);
  EXPECT_FALSE(ProjectBuild(*f.project, BuildType::build, nullptr, *f.compiler, nullptr, 0, BuildOutputMode::normal,
                            SingleFileCompileMode::normal, ctx));
  EXPECT_NE(buildLog.Joined().find("lib/a.c and other/a.c"), std::string::npos) << buildLog.Joined();
  EXPECT_NE(buildLog.Joined().find("make is not run"), std::string::npos) << buildLog.Joined();
}

// A folder expression the IDE refuses to evaluate (too long) would be the
// project folder; the build, the clean and the run are refused instead.
TEST(HostileProject, OverlongFolderExpressionIsRefused) {
  Fixture f;
  CollectingLogSink log;
  Hostile h{.label = "long folder", .options = "\"objectsDirectory\": " + Json("obj/" + std::string(400, 'x') + "$(MODULE)" +
                                                                                    std::string(400, 'y'))};
  h.module = std::string(100, 'm');
  ASSERT_TRUE(Prepare(f, h, log)) << log.Joined();
  EXPECT_EQ(f.project->GetObjDirExpression(f.compiler.get(), f.config, 0), nullptr);
  NullPump pump;
  CollectingLogSink buildLog;
  WorkspaceBuildContext ctx(buildLog, pump);
  EXPECT_FALSE(ProjectBuild(*f.project, BuildType::build, nullptr, *f.compiler, f.config, 0, BuildOutputMode::normal,
                            SingleFileCompileMode::normal, ctx));
  EXPECT_NE(buildLog.Joined().find("the objects folder obj/xxx"), std::string::npos) << buildLog.Joined();
  EXPECT_NE(buildLog.Joined().find("is refused"), std::string::npos) << buildLog.Joined();
  EXPECT_FALSE(ProjectClean(*f.project, *f.compiler, f.config, 0, CleanType::realClean, BuildOutputMode::normal, ctx));
  EXPECT_FALSE(ProjectRun(*f.project, std::vector<std::string>{}, *f.compiler, f.config, 0, false, ctx));
  for (const auto& e : fs::directory_iterator(f.dir))
    EXPECT_NE(e.path().extension(), ".o") << "an object in the project folder: " << e.path();
}

// Compiling one file names its object on make's command line: an object
// that looks like an option gets "./", one with '=' cannot be named there.
TEST(HostileProject, SingleFilesWithAwkwardNames) {
  for (const char* name : {"-leading.c", "a=1.c"}) {
    SCOPED_TRACE(name);
    Fixture f;
    CollectingLogSink log;
    Hostile h{.label = name, .source = name};
    ASSERT_TRUE(Prepare(f, h, log)) << log.Joined();
    ProjectNode* node = f.project->topNode().FindByFileName(name, false);
    ASSERT_TRUE(node);
    NullPump pump;
    CollectingLogSink buildLog;
    WorkspaceBuildContext ctx(buildLog, pump);
    const bool ok = ProjectCompile(*f.project, {node}, *f.compiler, f.config, 0, BuildOutputMode::normal,
                                   SingleFileCompileMode::normal, ctx);
    const fs::path object = f.dir / ObjDir(f) / (fs::path(name).stem().string() + ".o");
    if (std::string_view(name) == "a=1.c") {
      EXPECT_FALSE(ok);
      EXPECT_NE(buildLog.Joined().find("cannot be compiled on its own"), std::string::npos) << buildLog.Joined();
      EXPECT_FALSE(fs::exists(object));
    } else {
      EXPECT_TRUE(ok) << buildLog.Joined();
      EXPECT_TRUE(fs::exists(object)) << buildLog.Joined();
    }
  }
}

// The version of a project in a repository is its tag name, someone else's
// text as well: it reaches the compiler as one word and never runs.
TEST(HostileProject, RepositoryTagNameIsText) {
  Fixture f;
  CollectingLogSink log;
  const std::string tag = std::string("v1$(touch${IFS}") + kMarker + ")`touch${IFS}" + kMarker + "`;x'\"";
  Hostile h{.label = "tag", .prepare = [&](const fs::path& dir) {
              WriteFile(dir / "main.c",
                        "#include <stdio.h>\nint part(void);\n"
                        "int main(void) { printf(\"%s %d\\n\", REPOSITORY_VERSION, part()); return 0; }\n");
              for (std::vector<std::string> git : {std::vector<std::string>{"git", "init", "-q"},
                                                   {"git", "add", "-A"},
                                                   {"git", "-c", "user.name=t", "-c", "user.email=t@t", "commit", "-q", "-m", "x"},
                                                   {"git", "tag", tag}})
                ASSERT_EQ(vide::testing::Run(git, dir).exitCode, 0) << git[1];
            }};
  ASSERT_TRUE(Prepare(f, h, log)) << log.Joined();
  RunResult build = Make(f);
  ASSERT_EQ(build.exitCode, 0) << build.output;
  EXPECT_FALSE(MarkerMade(f.tmp.path())) << build.output;
  // Quotes and backslashes are dropped so that the C string stays one.
  std::string shown = tag;
  std::erase(shown, '"');
  const std::string output = vide::testing::Run({TargetFile(f).string()}, f.dir).output;
  EXPECT_EQ(output.substr(0, shown.size() + 1), shown + " ") << output;
  EXPECT_EQ(output.substr(output.size() - 2), "7\n") << output;
}

// Vx sources go through lists whose blanks are hidden and through the Vx
// tools, which get the module name as an argument of its own.
TEST(HostileProject, VxSourcesAndModuleNamedLikeMakeFunctions) {
  Fixture f;
  const std::string vxName = "v " + kTouch + ".vx";
  FromText(f, "{ \"version\": 0.2, \"moduleName\": " + Json("m " + kTouch) +
                  ", \"options\": { \"targetFileName\": \"app\" }, \"files\": [ \"main.vx\", " +
                  "{ \"folder\": " + Json("d " + kTouch) + ", \"files\": [ " + Json(vxName) + " ] } ] }",
           {{"main.vx",
             "#include <stdio.h>\nint mod(void);\n"
             "int vx_main(int argc, char** argv) { (void)argc; (void)argv; printf(\"%d\\n\", mod()); return 0; }\n"},
            {"d " + kTouch + "/" + vxName, "int mod(void) { return 42; }\n"}});
  RunResult build = Make(f);
  ASSERT_EQ(build.exitCode, 0) << build.output << ReadFile(f.dir / "p.Makefile");
  EXPECT_FALSE(MarkerMade(f.tmp.path())) << build.output;
  const fs::path obj = f.dir / ObjDir(f);
  EXPECT_EQ(vide::testing::Run({(obj / "app").string()}, f.dir).output, "42\n");
  EXPECT_TRUE(fs::exists(obj / ("m " + kTouch + ".main.o")));
  RunResult r = Clean(f, CleanType::clean);
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_FALSE(fs::exists(obj / ("v " + kTouch + ".o")));
  EXPECT_FALSE(MarkerMade(f.tmp.path()));
}

// The regular files below `root`, by path relative to it (links are not followed).
std::set<std::string> RegularFilesBelow(const fs::path& root) {
  std::set<std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file() && !e.is_symlink()) files.insert(fs::relative(e.path(), root).string());
  return files;
}

// Real Clean, with the real make, on objects and target folders a project
// handed to the user may name: whatever the folder, every file that was
// there before the build is there after Real Clean, what the build made is
// gone, and the log says what was kept and why. A folder goes whole only
// inside the project and when nothing but the build's files are left in it.
TEST(RealClean, DeletesOnlyWhatTheBuildMade) {
  struct Case {
    const char* label;
    std::string options;
    std::string said;            // part of the log; "" for none
    std::string folderGone;      // a folder (relative to the temporary folder) Real Clean takes whole
    std::function<void(const fs::path& tmp)> prepare;
    std::string folder;          // the source's folder
  };
  auto userFile = [](std::string file) {
    return [file](const fs::path& tmp) { WriteFile(tmp / file, "the user's own\n"); };
  };
  const Case cases[] = {
      {"objects folder beside the project", R"("objectsDirectory": "../outside", "targetDirectory": "../outside")",
       "Kept the folder ../outside: it lies outside the project folder; deleted ", "", userFile("outside/keep.txt")},
      {"an absolute folder outside", R"("objectsDirectory": "@TMP@/abs outside", "targetDirectory": "@TMP@/abs outside")",
       "it lies outside the project folder; deleted ", "", userFile("abs outside/keep.txt")},
      {"a system-looking folder", R"("objectsDirectory": "@TMP@/usr/share/doc", "targetDirectory": "@TMP@/usr/share/doc")",
       "it lies outside the project folder", "",
       [](const fs::path& tmp) {
         WriteFile(tmp / "usr/share/doc/README", "system\n");
         WriteFile(tmp / "usr/share/doc/pkg/changelog", "system\n");
       }},
      {"a link in a parent component", R"("objectsDirectory": "objlink/debug", "targetDirectory": "objlink/debug")",
       "it lies outside the project folder (", "",
       [](const fs::path& tmp) {
         WriteFile(tmp / "outside/keep.txt", "the user's own\n");
         WriteFile(tmp / "outside/debug/notes.txt", "the user's own\n");
         fs::create_directories(tmp / "proj");
         fs::create_directory_symlink("../outside", tmp / "proj/objlink");
       }},
      {"a target folder with the user's file", R"("targetDirectory": "docs")",
       "Kept the folder docs: it holds files the build did not make (notes.txt); deleted 1 file the build made in it.", "proj/obj/debug.linux",
       userFile("proj/docs/notes.txt")},
      {"the sources' folder", R"("objectsDirectory": "src", "targetDirectory": "bin")",
       "Kept the folder src: it holds files of the project (part.c)", "proj/bin", nullptr, "src"},
      {"a link that leads to the sources", R"("objectsDirectory": "lnk/src", "targetDirectory": "bin")",
       "it holds files of the project (part.c)", "proj/bin",
       [](const fs::path& tmp) {
         fs::create_directories(tmp / "proj");
         fs::create_directory_symlink(".", tmp / "proj/lnk");
       },
       "src"},
      {"the project folder", R"("objectsDirectory": ".", "targetDirectory": ".")",
       "Kept the folder .: it is the project folder or holds it", ""},
      {"old objects inside the project", R"("objectsDirectory": "build", "targetDirectory": "build")",
       "Intermediate objects directory deleted", "proj/build", userFile("proj/build/gone.o")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Fixture f;
    std::string options = c.options;
    for (std::size_t at; (at = options.find("@TMP@")) != std::string::npos;)
      options.replace(at, 5, f.tmp.path().string());
    if (c.prepare) c.prepare(f.tmp.path());
    CollectingLogSink log;
    Hostile h{.label = c.label, .folder = c.folder, .options = options};
    ASSERT_TRUE(Prepare(f, h, log)) << log.Joined();
    const std::set<std::string> before = RegularFilesBelow(f.tmp.path());
    RunResult build = Make(f);
    ASSERT_EQ(build.exitCode, 0) << build.output;
    std::set<std::string> made;
    for (const std::string& file : RegularFilesBelow(f.tmp.path()))
      if (!before.count(file)) made.insert(file);
    ASSERT_FALSE(made.empty());

    NullPump pump;
    CollectingLogSink cleanLog;
    WorkspaceBuildContext ctx(cleanLog, pump);
    EXPECT_TRUE(ProjectClean(*f.project, *f.compiler, f.config, 0, CleanType::realClean, BuildOutputMode::normal, ctx))
        << cleanLog.Joined();
    const std::set<std::string> after = RegularFilesBelow(f.tmp.path());
    for (const std::string& file : before) {
      const bool inTakenFolder = !c.folderGone.empty() && file.starts_with(c.folderGone + "/");
      EXPECT_EQ(after.count(file), inTakenFolder ? 0u : 1u) << file << "\n" << cleanLog.Joined();
    }
    for (const std::string& file : made) EXPECT_FALSE(after.count(file)) << file << " is left\n" << cleanLog.Joined();
    if (!c.folderGone.empty()) {
      EXPECT_FALSE(fs::exists(f.tmp.path() / c.folderGone)) << cleanLog.Joined();
    }
    EXPECT_NE(cleanLog.Joined().find(c.said), std::string::npos) << cleanLog.Joined();
  }
}

// Names are names: a configuration name with a folder step, or a target
// file name that is a path, is refused before anything is written, so no
// makefile, object or clean reaches outside the project.
TEST(RealClean, NamesThatArePathsAreRefused) {
  const Hostile cases[] = {
      {.label = "configuration name with steps up", .config = "x/../../../v", .refused = "the configuration name x/../../../v holds '/'"},
      {.label = "configuration name with a backslash", .config = "x\\y", .refused = "holds '\\'"},
      {.label = "configuration name of dots", .config = "..", .refused = "holds '..'"},
      {.label = "target file name with a folder", .options = R"("targetFileName": "../../escape")",
       .refused = "the target file name ../../escape holds '/'"},
      {.label = "target file name of dots", .options = R"("targetFileName": "..")", .refused = "the target file name .. holds '..'"},
  };
  for (const Hostile& h : cases) {
    SCOPED_TRACE(h.label);
    Fixture f;
    CollectingLogSink log;
    EXPECT_FALSE(Prepare(f, h, log));
    EXPECT_NE(log.Joined().find(h.refused), std::string::npos) << log.Joined();
    const std::set<std::string> files = RegularFilesBelow(f.tmp.path());
    EXPECT_TRUE(std::none_of(files.begin(), files.end(), [](const std::string& p) { return p.ends_with(".Makefile"); }))
        << log.Joined();
    NullPump pump;
    CollectingLogSink cleanLog;
    WorkspaceBuildContext ctx(cleanLog, pump);
    EXPECT_FALSE(ProjectClean(*f.project, *f.compiler, f.config, 0, CleanType::realClean, BuildOutputMode::normal, ctx));
    EXPECT_NE(cleanLog.Joined().find(h.refused), std::string::npos) << cleanLog.Joined();
  }
}

}  // namespace
