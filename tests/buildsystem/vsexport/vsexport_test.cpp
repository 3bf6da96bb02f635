// Visual Studio solution and project files written from fixture projects,
// compared with golden files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "buildsystem/vsexport/vsexport.h"
#include "project/projectfile.h"
#include "settings/compilerconfig.h"
#include "settings/idesettings.h"

using namespace vide;
namespace fs = std::filesystem;

namespace {

// The trailing slash lets a bare file name be appended directly, as LoadFixture and ExpectGolden
// do.
const std::string kFixtures = std::string(VARDO_TEST_FIXTURES) + "/vsexport/";

// Binary mode keeps CR LF pairs as they are on disk, which the solution checks depend on. A file
// that cannot be opened yields an empty string, so a missing golden file shows up as a text
// mismatch and not as an error of its own.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Binary here too, so that text written as a new golden file reads back byte for byte.
void WriteAll(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// Owns a uniquely named folder and deletes it with everything in it at the end of the test. Tests
// declare it before the projects loaded from it, so it is destroyed after them.
class TempDir {
 public:
  TempDir() {
    // mkdtemp replaces the six X characters in place, so it needs this writable local string. The
    // pointer it returns points into that same buffer, and path_ takes its own copy before the
    // buffer goes away.
    std::string t = (fs::temp_directory_path() / "vsexport-XXXXXX").string();
    path_ = mkdtemp(t.data());
  }
  ~TempDir() {
    std::error_code ec;
    // Owner permissions are restored on the top folder first, because entries cannot be removed
    // from a folder without write access. The error_code overloads report failure through ec,
    // which keeps the destructor from throwing over a folder that cannot be cleaned up.
    fs::permissions(path_, fs::perms::owner_all, ec);
    fs::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A compiler configuration with just a name, a type and a target platform. The win32 target is
// what makes the platform part of the fixtures count: the winc, wlib and ws2_32 values expected in
// ConfigurationBlocks come from there.
CompilerConfig Compiler(CompilerType type) {
  CompilerConfig c;
  c.setName(std::string(CompilerTypeShortName(type)));
  c.type = type;
  c.targetPlatform = vardo::com::Platform::win32;
  return c;
}

// The fixture copied into `dir` and loaded from there, so that the project
// folder is the temporary one.
std::unique_ptr<Project> LoadFixture(const std::string& name, const std::string& dir) {
  const std::string path = dir + "/" + name;
  // Overwriting lets a test load the same fixture into the same folder again without failing on
  // the copy.
  fs::copy_file(kFixtures + name, path, fs::copy_options::overwrite_existing);
  std::string error;
  auto p = LoadProject(path, {}, &error);
  // An EXPECT and not an ASSERT, since the fatal macros return without a value and cannot be used
  // in a function that returns a pointer. Callers therefore assert on the result before they
  // dereference it.
  EXPECT_TRUE(p) << error;
  return p;
}

// Compares generated text with a golden file byte for byte. When VARDO_UPDATE_GOLDEN is set, to
// whatever value, the golden file is first replaced by the new text, so the comparison that
// follows only proves that the write worked. Look through the changed golden files after such a
// run.
void ExpectGolden(const std::string& text, const std::string& goldenName) {
  const std::string golden = kFixtures + "golden/" + goldenName;
  if (std::getenv("VARDO_UPDATE_GOLDEN")) WriteAll(golden, text);
  EXPECT_EQ(text, ReadAll(golden)) << goldenName;
}

// Splits at LF only, so lines ending CR LF keep their CR. A final LF does not produce an extra
// empty line.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream s(text);
  for (std::string line; std::getline(s, line);) out.push_back(line);
  return out;
}

// Matches whole lines, leading tabs included. A line that merely contains the text does not count,
// which fixes the indentation of an attribute as well as its value.
bool HasLine(const std::string& text, const std::string& line) {
  for (const std::string& l : SplitLines(text))
    if (l == line) return true;
  return false;
}

// The search restarts one character after each hit, so overlapping occurrences count separately:
// "aa" is found twice in "aaa".
std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The text of the Configuration element named `name`.
std::string ConfigurationBlock(const std::string& text, const std::string& name) {
  // The per-file blocks carry the same Name values, as in the trace.c check below. Requiring
  // OutputDirectory on the next line, at three tabs, picks out the project-level element. An
  // unknown name gives an empty string, so tests that expect something to be absent should first
  // make sure that the block was found.
  const std::size_t at = text.find("Name=\"" + name + "|Win32\"\n\t\t\tOutputDirectory");
  if (at == std::string::npos) return {};
  return text.substr(at, text.find("</Configuration>", at) - at);
}

// The File element whose RelativePath is `path`.
std::string FileBlock(const std::string& text, const std::string& path) {
  // The path has to be given as it stands in the output, XML escapes included. The opening quote
  // in the search text anchors the start, so asking for "foo.c" cannot match "src/foo.c". The
  // block starts at the attribute, not at the File tag, and is empty when the path is not listed.
  const std::size_t at = text.find("RelativePath=\"" + path + "\"");
  if (at == std::string::npos) return {};
  return text.substr(at, text.find("</File>", at) - at);
}

// Default-constructed settings, so that no folder default set in an IDE gets into the expected
// text.
IDESettings NoDefaults() { return IDESettings(); }

// "vs9" for the golden file names.
std::string KindName(CompilerType t) {
  std::string s = CompilerTypeShortName(t);
  // The cast to unsigned char is required because std::tolower is undefined for negative values
  // other than EOF, and plain char may be signed.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

// Pins the complete output. The narrower tests below state single rules, so a failure here without
// one there points to a change in formatting or in a part they do not name.
TEST(VSExport, GoldenFilesForEachVisualStudioKind) {
  TempDir dir;
  auto app = LoadFixture("app.vpj", dir.path());
  auto lib = LoadFixture("lib.vpj", dir.path());
  ASSERT_TRUE(app && lib);
  const IDESettings settings = NoDefaults();
  for (CompilerType t : {CompilerType::vs8, CompilerType::vs9, CompilerType::vs10}) {
    const std::string kind = KindName(t);
    const CompilerConfig compiler = Compiler(t);
    std::string sln;
    ASSERT_TRUE(VSSolutionFileText(*app, compiler, sln));
    ExpectGolden(sln, "app." + kind + ".sln");
    // Golden project files end in .vcproj for every kind, vs10 included, although the exporter
    // gives the vs10 file on disk another extension.
    ExpectGolden(VCProjectFileText(*app, compiler, 32, &settings), "app." + kind + ".vcproj");
  }
  // The library project is pinned for vs9 alone; its static and shared configurations are looked
  // at more closely in ConfigurationBlocks.
  ExpectGolden(VCProjectFileText(*lib, Compiler(CompilerType::vs9), 32, &settings), "lib.vs9.vcproj");
}

// Runs the writing functions for two kinds in one folder, one after the other, and checks paths,
// contents and leftovers. The contents must equal the golden files that the text functions are
// compared with, so both ways of exporting have to agree.
TEST(VSExport, FilesAreWrittenIntoTheProjectFolder) {
  TempDir dir;
  auto app = LoadFixture("app.vpj", dir.path());
  ASSERT_TRUE(app);
  const IDESettings settings = NoDefaults();
  for (CompilerType t : {CompilerType::vs9, CompilerType::vs10}) {
    const CompilerConfig compiler = Compiler(t);
    std::string error;
    ASSERT_TRUE(GenerateVSSolutionFile(*app, compiler, &error)) << error;
    ASSERT_TRUE(GenerateVCProjectFile(*app, compiler, 32, &error, &settings)) << error;
    const std::string kind = KindName(t);
    // vs10 changes the file extension only; the text is still compared with the golden file named
    // .vcproj.
    const std::string ext = t == CompilerType::vs10 ? "vcxproj" : "vcproj";
    // The solution path does not depend on the compiler, so the vs10 pass overwrites the vs9
    // solution. That is why the contents are compared inside the loop and not after it.
    EXPECT_EQ(VSSolutionFilePath(*app), dir.path() + "/app.sln");
    EXPECT_EQ(VCProjectFilePath(*app, compiler), dir.path() + "/app." + ext);
    EXPECT_EQ(ReadAll(dir.path() + "/app.sln"), ReadAll(kFixtures + "golden/app." + kind + ".sln"));
    EXPECT_EQ(ReadAll(dir.path() + "/app." + ext), ReadAll(kFixtures + "golden/app." + kind + ".vcproj"));
  }
  // Nothing but the files and the project (no temporary files left over).
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
  // directory_iterator promises no order, so the names are sorted before the comparison. Both
  // project files survive because their extensions differ, while the two solutions share one name.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"app.sln", "app.vcproj", "app.vcxproj", "app.vpj"}));
}

// Checks the solution's line endings byte by byte, then the lines that tie the project to its
// configurations.
TEST(VSExport, SolutionLinesAndConfigurations) {
  TempDir dir;
  auto app = LoadFixture("app.vpj", dir.path());
  ASSERT_TRUE(app);
  std::string sln;
  ASSERT_TRUE(VSSolutionFileText(*app, Compiler(CompilerType::vs9), sln));
  // The project line ends LF CR LF, every other line CR LF.
  EXPECT_EQ(Count(sln, "\n\r\n"), 1u);
  // Locates the one irregular ending: it follows the project's GUID and comes directly before
  // EndProject.
  EXPECT_NE(sln.find("\"{3A1E5467-4EE2-4299-8F0C-7D26CC8C24BA}\"\n\r\nEndProject\r\n"), std::string::npos);
  // Each CR LF contains one LF, so the LF count may exceed the CR LF count only by the bare LF in
  // the project line. In LF CR LF there are two LFs but one CR LF, which gives the difference of
  // exactly 1.
  EXPECT_EQ(Count(sln, "\r\n"), Count(sln, "\n") - 1);
  // The text opens with an empty line, so the header is on the second line.
  EXPECT_TRUE(sln.starts_with("\r\nMicrosoft Visual Studio Solution File, Format Version 10.00\r\n# Visual Studio 2008\r\n"));
  EXPECT_NE(sln.find("\t\tDebug|Win32 = Debug|Win32\r\n\t\tRelease|Win32 = Release|Win32\r\n"), std::string::npos);
  // The GUID must be the one from the project line above, or the configuration lines would refer
  // to no project. Every configuration needs two entries, ActiveCfg and Build.0, and they are
  // expected in the order Debug, Release with nothing in between.
  const std::string g = "\t\t{3A1E5467-4EE2-4299-8F0C-7D26CC8C24BA}.";
  EXPECT_NE(sln.find(g + "Debug|Win32.ActiveCfg = Debug|Win32\r\n" + g + "Debug|Win32.Build.0 = Debug|Win32\r\n" + g +
                     "Release|Win32.ActiveCfg = Release|Win32\r\n" + g + "Release|Win32.Build.0 = Release|Win32\r\n"),
            std::string::npos);
}

// Whole-line checks of the attributes that depend on the Visual Studio kind.
// TargetFrameworkVersion is expected for vs9 and must be missing for vs8.
TEST(VSExport, VersionAttributesPerKind) {
  TempDir dir;
  auto app = LoadFixture("app.vpj", dir.path());
  ASSERT_TRUE(app);
  const IDESettings settings = NoDefaults();
  const std::string vs8 = VCProjectFileText(*app, Compiler(CompilerType::vs8), 32, &settings);
  const std::string vs9 = VCProjectFileText(*app, Compiler(CompilerType::vs9), 32, &settings);
  const std::string vs10 = VCProjectFileText(*app, Compiler(CompilerType::vs10), 32, &settings);
  EXPECT_TRUE(HasLine(vs8, "\tVersion=\"8.00\""));
  EXPECT_FALSE(HasLine(vs8, "\tTargetFrameworkVersion=\"196613\""));
  EXPECT_TRUE(HasLine(vs9, "\tVersion=\"9.00\""));
  EXPECT_TRUE(HasLine(vs9, "\tTargetFrameworkVersion=\"196613\""));
  EXPECT_TRUE(HasLine(vs10, "\tVersion=\"10.00\""));
  EXPECT_EQ(vs9.find('\r'), std::string::npos);  // the project file ends lines with LF only
}

// Checks where each file of the fixture ends up in the Files section and which per-configuration
// settings it gets. The positions of the three group names serve as boundaries, so the test can
// tell in which group an entry was written.
TEST(VSExport, FileTreeFiltersAndPerFileBlocks) {
  TempDir dir;
  auto app = LoadFixture("app.vpj", dir.path());
  ASSERT_TRUE(app);
  const IDESettings settings = NoDefaults();
  const std::string text = VCProjectFileText(*app, Compiler(CompilerType::vs9), 32, &settings);
  const std::size_t sources = text.find("Name=\"Source Files\"");
  const std::size_t headers = text.find("Name=\"Header Files\"");
  const std::size_t resources = text.find("Name=\"Resource Files\"");
  // The order has to hold before the offsets can be used as ranges below.
  ASSERT_TRUE(sources < headers && headers < resources);
  // True when the first hit at or after `from` starts before `to`. Looking at the first hit is
  // enough, because later ones lie even further on.
  auto in = [&](const std::string& what, std::size_t from, std::size_t to) {
    const std::size_t at = text.find(what, from);
    return at != std::string::npos && at < to;
  };
  // src holds a.c (source) and b.h (header): one Filter in each group.
  EXPECT_TRUE(in("Name=\"src\"", sources, headers));
  EXPECT_TRUE(in("Name=\"src\"", headers, resources));
  EXPECT_TRUE(in("RelativePath=\"src/a.c\"", sources, headers));
  EXPECT_TRUE(in("RelativePath=\"src/b.h\"", headers, resources));
  // gen holds only deep/x.c: still a Filter, with deep inside it.
  EXPECT_NE(text.find("\t\t\t\tName=\"gen\"\n\t\t\t\t>\n\t\t\t\t<Filter\n\t\t\t\t\tName=\"deep\""), std::string::npos);
  // A folder appears only in groups where it has something to show, so gen must not turn up again
  // from the header group to the end of the text.
  EXPECT_FALSE(in("Name=\"gen\"", headers, text.size()));
  // Everything in off is excluded everywhere: no group writes it.
  EXPECT_EQ(text.find("Name=\"off\""), std::string::npos);
  EXPECT_EQ(text.find("off1.c"), std::string::npos);
  EXPECT_EQ(text.find("gone.c"), std::string::npos);
  // The other group sits directly under Files, after the three filters.
  const std::size_t filesEnd = text.find("</Files>");
  // Two tabs before the File tag mean a direct child of Files; an entry inside one of the groups
  // would be indented further.
  EXPECT_TRUE(in("\t\t<File\n\t\t\tRelativePath=\"other.vx\"", resources, filesEnd));
  EXPECT_TRUE(in("RelativePath=\"tool.cc\"", resources, filesEnd));
  EXPECT_TRUE(in("RelativePath=\"res/pics/notes.txt\"", resources, filesEnd) == false);  // resources are not walked there
  // The picture next to notes.txt is listed because png is a resource extension, which
  // FilesFilterOfExtensions also checks.
  EXPECT_TRUE(in("RelativePath=\"res/pics/logo.png\"", resources, filesEnd));

  // foo.c keeps the plain object name; foo.cpp gets its own in every configuration.
  EXPECT_EQ(FileBlock(text, "foo.c").find("ObjectFile"), std::string::npos);
  const std::string fooCpp = FileBlock(text, "foo.cpp");
  // Two matches, one for Debug and one for Release; the other counts of 2 in this test work the
  // same way.
  EXPECT_EQ(Count(fooCpp, "ObjectFile=\"$(IntDir)\\foo.cpp.obj\""), 2u);
  // Headers with the extension h are excluded in every configuration, without a tool.
  const std::string bh = FileBlock(text, "src/b.h");
  EXPECT_EQ(Count(bh, "ExcludedFromBuild=\"true\""), 2u);
  EXPECT_EQ(bh.find("<Tool"), std::string::npos);
  // The rule is about the extension h alone: a .hpp header gets no per-configuration block at all.
  EXPECT_EQ(FileBlock(text, "src/c.hpp").find("FileConfiguration"), std::string::npos);
  // Per-file folders and definitions.
  const std::string util = FileBlock(text, "util.c");
  EXPECT_EQ(Count(util, "AdditionalIncludeDirectories=\"inc\""), 2u);
  EXPECT_EQ(Count(util, "PreprocessorDefinitions=\"UTIL=1\""), 2u);
  // Excluded in Release only: written, and left out of the Release build.
  const std::string trace = FileBlock(text, "trace.c");
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(Count(trace, "ExcludedFromBuild=\"true\""), 1u);
  // The count of 1 above and this match together show that Debug still builds the file.
  EXPECT_NE(trace.find("Name=\"Release|Win32\"\n\t\t\t\t\tExcludedFromBuild=\"true\""), std::string::npos);
  // Names are plain paths, XML-escaped: no make escapes.
  EXPECT_FALSE(FileBlock(text, "my file.c").empty());
  // The lookup uses the escaped form because that is what the output holds; the file itself is
  // named a&b.c.
  EXPECT_FALSE(FileBlock(text, "a&amp;b.c").empty());
}

// Checks the tool settings of single configurations: Debug and Release of the application, then
// Static and Shared of the library. Each block is cut out first, so a value from a neighbouring
// configuration cannot satisfy a check.
TEST(VSExport, ConfigurationBlocks) {
  TempDir dir;
  auto app = LoadFixture("app.vpj", dir.path());
  auto lib = LoadFixture("lib.vpj", dir.path());
  ASSERT_TRUE(app && lib);
  const IDESettings settings = NoDefaults();
  const std::string vs9 = VCProjectFileText(*app, Compiler(CompilerType::vs9), 32, &settings);
  const std::string vs8 = VCProjectFileText(*app, Compiler(CompilerType::vs8), 32, &settings);

  const std::string debug = ConfigurationBlock(vs9, "Debug");
  ASSERT_FALSE(debug.empty());
  for (const char* s : {"Optimization=\"0\"", "MinimalRebuild=\"true\"", "BasicRuntimeChecks=\"3\"",
                        "RuntimeLibrary=\"3\"", "DebugInformationFormat=\"4\"", "LinkIncremental=\"2\"",
                        "ConfigurationType=\"1\"", "OutputFile=\"$(OutDir)\\app.exe\""})
    EXPECT_NE(debug.find(s), std::string::npos) << s;
  // These must be absent altogether, not merely written with a value that switches them off.
  for (const char* s : {"WholeProgramOptimization", "OptimizeReferences"}) EXPECT_EQ(debug.find(s), std::string::npos) << s;
  // Project folders, then the win32 platform's; linux contributes nothing.
  EXPECT_NE(debug.find("AdditionalIncludeDirectories=\"x;y;winc\""), std::string::npos);
  // Libraries are separated by spaces, while folders and definitions use semicolons.
  EXPECT_NE(debug.find("AdditionalDependencies=\"a.lib b.lib ws2_32.lib\""), std::string::npos);
  EXPECT_NE(debug.find("AdditionalLibraryDirectories=\"libs;wlib\""), std::string::npos);
  // The order matters in this comparison: the fixed definitions come first, then the one for a
  // console program, then the project's own APP=1. Release adds NDEBUG after all of these.
  EXPECT_NE(debug.find("PreprocessorDefinitions=\"WIN32;_CRT_SECURE_NO_DEPRECATE;_CONSOLE;APP=1\""), std::string::npos);

  const std::string release = ConfigurationBlock(vs9, "Release");
  for (const char* s : {"WholeProgramOptimization=\"1\"", "Optimization=\"2\"", "EnableIntrinsicFunctions=\"true\"",
                        "EnableFunctionLevelLinking=\"true\"", "RuntimeLibrary=\"2\"", "DebugInformationFormat=\"3\"",
                        "OptimizeReferences=\"2\"", "EnableCOMDATFolding=\"2\"", "LinkIncremental=\"1\"",
                        "PreprocessorDefinitions=\"WIN32;_CRT_SECURE_NO_DEPRECATE;_CONSOLE;APP=1;NDEBUG\""})
    EXPECT_NE(release.find(s), std::string::npos) << s;
  const std::string release8 = ConfigurationBlock(vs8, "Release");
  // The leading tab keeps "Optimization=" from matching inside WholeProgramOptimization, which the
  // vs8 Release block does contain, as checked below.
  for (const char* s : {"\tOptimization=", "EnableIntrinsicFunctions", "EnableFunctionLevelLinking"})
    EXPECT_EQ(release8.find(s), std::string::npos) << s;
  EXPECT_NE(release8.find("Detect64BitPortabilityProblems=\"true\""), std::string::npos);
  EXPECT_NE(release8.find("WholeProgramOptimization=\"1\""), std::string::npos);

  // Without any folder option and no IDE default, both folders are the built-in expression.
  auto value = [&](const std::string& prefix) {
    const std::size_t at = debug.find(prefix);
    if (at == std::string::npos) return std::string("<missing>");
    const std::size_t from = at + prefix.size();
    return debug.substr(from, debug.find('"', from) - from);
  };
  // The output folder is written with $(SolutionDir) in front and the intermediate folder without
  // it. Making it part of the prefix strips it, so the remaining folder expressions can be
  // compared directly.
  const std::string outDir = value("OutputDirectory=\"$(SolutionDir)");
  const std::string interDir = value("IntermediateDirectory=\"");
  EXPECT_EQ(outDir, interDir);
  // Only the beginning is fixed here; what follows "obj/debug." is left open.
  EXPECT_TRUE(outDir.starts_with("obj/debug.")) << outDir;

  const std::string libText = VCProjectFileText(*lib, Compiler(CompilerType::vs9), 32, &settings);
  const std::string st = ConfigurationBlock(libText, "Static");
  // A static library goes through the librarian tool, so z.lib is its only dependency.
  for (const char* s : {"ConfigurationType=\"4\"", ";_LIB\"", "Name=\"VCLibrarianTool\"", "OutputFile=\"$(OutDir)\\lib.lib\"",
                        "AdditionalDependencies=\"z.lib\"", "IntermediateDirectory=\"build/static\""})
    EXPECT_NE(st.find(s), std::string::npos) << s;
  // The win32 platform's libraries and library folder must not reach a static library, and neither
  // must the linker's own settings. The platform's include folder still applies, because compiling
  // needs it, as the next check shows.
  for (const char* s : {"LinkIncremental", "VCManifestTool", "VCAppVerifierTool", "ws2_32", "wlib"})
    EXPECT_EQ(st.find(s), std::string::npos) << s;
  EXPECT_NE(st.find("AdditionalIncludeDirectories=\"winc\""), std::string::npos);
  const std::string sh = ConfigurationBlock(libText, "Shared");
  // The shared library is linked, so the platform's ws2_32.lib returns, after the project's own
  // z.lib.
  for (const char* s : {"ConfigurationType=\"2\"", ";_WINDOWS;_USRDLL;WIN32DYNAMICLIB_EXPORTS\"", "Name=\"VCLinkerTool\"",
                        "OutputFile=\"$(OutDir)\\lib.dll\"", "AdditionalDependencies=\"z.lib ws2_32.lib\"",
                        "OutputDirectory=\"$(SolutionDir)out\""})
    EXPECT_NE(sh.find(s), std::string::npos) << s;
  EXPECT_EQ(sh.find("VCManifestTool"), std::string::npos);
}

// A project built in memory with one named configuration and nothing else. Attributes for empty
// lists have to be left out, not written with an empty value, and no File element may appear.
TEST(VSExport, EmptyListsWriteNoAttribute) {
  Project p;
  p.setFilePath("/tmp/none/bare.vpj");
  p.setOptions(std::make_unique<ProjectOptions>());
  auto c = std::make_unique<ProjectConfig>();
  c->name = "Only";
  p.configurations.push_back(std::move(c));
  p.EnsureResourcesNode();
  const IDESettings settings = NoDefaults();
  const std::string text = VCProjectFileText(p, Compiler(CompilerType::vs9), 64, &settings);
  for (const char* s : {"AdditionalIncludeDirectories", "AdditionalDependencies", "AdditionalLibraryDirectories", "<File\n"})
    EXPECT_EQ(text.find(s), std::string::npos) << s;
  // Without a target name the output file is reduced to its extension. The exporter still writes
  // the attribute and does not fail.
  EXPECT_NE(text.find("OutputFile=\"$(OutDir)\\.exe\""), std::string::npos);
}

// Builds 300 folders inside one another with a single file at the bottom, to show that neither the
// indentation nor the walk through the tree stops at some fixed depth.
TEST(VSExport, DeepFolderTreesIndentAsDeepAsTheyGo) {
  Project p;
  p.setFilePath("/tmp/none/deep.vpj");
  ProjectNode* folder = &p.topNode();
  std::string path;
  for (int i = 0; i < 300; ++i) {
    auto n = std::make_unique<ProjectNode>();
    n->name = "d";
    n->kind = ProjectNodeType::folder;
    n->type = NodeTypes::folder;
    // The path grows along with the nesting: "d", then "d/d", then "d/d/d". Each node stores the
    // full path down to itself.
    path += path.empty() ? "d" : "/d";
    n->setPath(path);
    // AppendChild takes over the node, so `n` is empty from here on. The pointer it returns
    // becomes the parent for the next round.
    folder = folder->AppendChild(std::move(n));
  }
  auto file = std::make_unique<ProjectNode>();
  file->name = "leaf.c";
  // A file node carries the path of its folder and keeps its own name apart; the expected
  // RelativePath below joins the two.
  file->setPath(path);
  folder->AppendChild(std::move(file));
  p.EnsureResourcesNode();
  const std::string text = VCProjectFileText(p, Compiler(CompilerType::vs9), 32);
  // This is a substring search, so it asks for at least 303 tabs in front of the attribute. The
  // closing tag checked next shows that the text was completed and not cut off on the way.
  EXPECT_NE(text.find(std::string(303, '\t') + "RelativePath=\"" + path + "/leaf.c\""), std::string::npos);
  EXPECT_TRUE(text.ends_with("\n</VisualStudioProject>\n"));
}

// First names that cannot be represented in a solution file, then targets that cannot be written.
// In each case the function has to return false instead of producing a damaged file.
TEST(VSExport, RefusalsAndWriteFailures) {
  Project p;
  // The project name is written between double quotes in the solution, so a quote inside it would
  // end the value early.
  p.setFilePath("/tmp/none/q\"uote.vpj");
  std::string sln, error;
  EXPECT_FALSE(VSSolutionFileText(p, Compiler(CompilerType::vs9), sln, &error));
  EXPECT_FALSE(error.empty());
  auto c = std::make_unique<ProjectConfig>();
  // A line break in a configuration name would split its solution line in two.
  c->name = "Bad\nName";
  Project q;
  q.setFilePath("/tmp/none/fine.vpj");
  q.configurations.push_back(std::move(c));
  EXPECT_FALSE(VSSolutionFileText(q, Compiler(CompilerType::vs9), sln, &error));

  // A folder where the files should go: the writers fail and say so.
  TempDir dir;
  auto app = LoadFixture("app.vpj", dir.path());
  ASSERT_TRUE(app);
  // Folders occupying both names make the writes fail whatever rights the test runs with; removing
  // write permission would not stop root.
  fs::create_directory(dir.path() + "/app.sln");
  fs::create_directory(dir.path() + "/app.vcproj");
  error.clear();
  EXPECT_FALSE(GenerateVSSolutionFile(*app, Compiler(CompilerType::vs9), &error));
  EXPECT_NE(error.find("app.sln"), std::string::npos) << error;
  // Emptied between the calls, so that the message checked next can only come from the project
  // file writer.
  error.clear();
  EXPECT_FALSE(GenerateVCProjectFile(*app, Compiler(CompilerType::vs9), 32, &error));
  EXPECT_NE(error.find("app.vcproj"), std::string::npos) << error;
}

// The extension decides the group, and upper or lower case makes no difference: a.C, a.XSD and
// a.Png are sorted like their lowercase forms. In dir.c/readme the dot belongs to the folder, so
// the file has no extension and falls under other, as Makefile does.
TEST(VSExport, FilesFilterOfExtensions) {
  const std::pair<const char*, FilesFilter> cases[] = {
      {"a.cpp", FilesFilter::source}, {"a.C", FilesFilter::source},      {"a.asmx", FilesFilter::source},
      {"a.h", FilesFilter::header},   {"a.XSD", FilesFilter::header},    {"a.rc", FilesFilter::resource},
      {"a.Png", FilesFilter::resource}, {"a.cc", FilesFilter::other},    {"a.vx", FilesFilter::other},
      {"Makefile", FilesFilter::other}, {"dir.c/readme", FilesFilter::other},
  };
  for (auto [name, expected] : cases) EXPECT_EQ(FilesFilterOf(name), expected) << name;
  // The double quote must be escaped because attribute values are written between double quotes.
  // The apostrophe can stay as it is for the same reason.
  EXPECT_EQ(XmlEscape("a&b<c>\"d'"), "a&amp;b&lt;c&gt;&quot;d'");
}
