// The project file: fixtures load with the load fix-ups and save to golden
// files byte for byte; saving is stable; broken files are refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "project/projectfile.h"
#include "runtime/com/notation.h"
#include "runtime/sys/path.h"
#include "runtime/sys/atomicfile.h"
#include "tests/project/fakes.h"

namespace vide {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// Base of the absolute paths the tests expect. Dynamic initialisation is enough here, because only
// code running inside tests reads it; the suite instantiation below uses bare file names.
const std::string fixtures = std::string(VARDO_TEST_FIXTURES) + "/project";

// Returns null when the load fails. ASSERT macros need a void function, so the failure is recorded
// with EXPECT and each caller has to check the pointer itself before using it.
std::unique_ptr<Project> LoadFixture(const std::string& name, std::string_view config = {}) {
  std::string error;
  auto p = LoadProject(fixtures + "/" + name, config, &error);
  EXPECT_TRUE(p) << error;
  return p;
}

// ------------------------------------------------------------- golden files

class GoldenTest : public ::testing::TestWithParam<const char*> {};

// Saves into a temporary folder, so the fixture is only read. The first half pins the exact text,
// the second half shows that loading that text and saving it again adds and loses nothing.
TEST_P(GoldenTest, LoadsAndSavesToTheGoldenFileByteForByte) {
  const std::string name = GetParam();
  auto project = LoadFixture(name);
  ASSERT_TRUE(project);
  TempDir dir;
  const std::string saved = dir.File(name);
  std::string error;
  ASSERT_TRUE(project->Save(saved, &error)) << error;
  const std::string text = ReadFile(saved);
  const std::string goldenPath = fixtures + "/golden/" + name;
  // With the variable set, the golden file is rewritten before it is compared, so the next check
  // passes by construction. Inspect the changed golden files by hand after such a run; the second
  // round trip below still tests something.
  if (std::getenv("VARDO_UPDATE_GOLDEN")) WriteFile(goldenPath, text);
  EXPECT_EQ(text, ReadFile(goldenPath)) << "golden file " << goldenPath;

  // save -> load -> save gives the same bytes
  auto again = LoadProject(saved, {}, &error);
  ASSERT_TRUE(again) << error;
  // The second save goes to another file name, so equal bytes also show that the name of the
  // target file does not leak into the text.
  const std::string saved2 = dir.File("again.vpj");
  ASSERT_TRUE(again->Save(saved2, &error)) << error;
  EXPECT_EQ(ReadFile(saved2), text);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, GoldenTest,
                         ::testing::Values("plain.vpj", "folders.vpj", "perfile.vpj", "configs.vpj",
                                           "resources.vpj"),
                         [](const auto& info) {
                           // GoogleTest allows only letters, digits and underscores in parameter
                           // names, so the extension is cut off: "plain.vpj" becomes "plain". The
                           // names must stay unique after the cut.
                           std::string n = info.param;
                           return n.substr(0, n.find('.'));
                         });

// ------------------------------------------------------------- load fix-ups

TEST(LoadProject, TreeIsCompletedFromTheFile) {
  auto p = LoadFixture("folders.vpj");
  ASSERT_TRUE(p);
  ProjectNode& top = p->topNode();
  EXPECT_EQ(top.type, NodeTypes::project);
  EXPECT_EQ(top.name, "folders.vpj");
  EXPECT_EQ(p->name(), "folders");
  // The top node carries the absolute folder of the project file, while the nodes below it carry
  // paths relative to that folder.
  EXPECT_EQ(top.path(), fixtures);
  EXPECT_EQ(p->filePath(), fixtures + "/folders.vpj");
  EXPECT_EQ(top.info, "Debug");

  // In these lookups the last argument is true where a folder is wanted and false where a file is
  // wanted.
  ProjectNode* src = top.FindChildByName("src", false, false, true);
  ASSERT_TRUE(src);
  EXPECT_EQ(src->type, NodeTypes::folder);
  EXPECT_EQ(src->path(), "src");
  // The indent is the depth below the top node: "src" directly under it has 1, and "a.vx" inside
  // "src" has 2.
  EXPECT_EQ(src->indent, 1);
  EXPECT_EQ(src->icon, NodeIcons::folder);
  ProjectNode* a = src->FindChildByName("a.vx", false, false, false);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->parent, src);
  // The path of a file node is its folder without the file name, so a plain entry inside "src"
  // ends up with the same path as "src" itself.
  EXPECT_EQ(a->path(), "src");
  EXPECT_EQ(a->icon, NodeIcons::vxFile);
  EXPECT_EQ(a->indent, 2);
  // Called on the top node, this search also reaches files in nested folders, and it takes the
  // bare name without a path.
  ProjectNode* b = top.FindByFileName("b.vx", false);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->path(), "lib");
  ProjectNode* gui = src->FindChildByName("gui", false, false, true);
  ASSERT_TRUE(gui);
  // A nested folder's path is built from its parent's: "src" plus "gui" gives "src/gui", and the
  // form inside it takes that over.
  EXPECT_EQ(gui->path(), "src/gui");
  EXPECT_EQ(top.FindByFileName("form.vxh", false)->path(), "src/gui");
  ProjectNode* ext = top.FindByFileName("ext.c", false);
  ASSERT_TRUE(ext);
  EXPECT_EQ(ext->parent->path(), "elsewhere/ext");
  EXPECT_EQ(ext->path(), "elsewhere/ext");
  ProjectNode* util = top.FindByFileName("util.c", false);
  ASSERT_TRUE(util);
  EXPECT_EQ(util->name, "util.c");
  EXPECT_EQ(util->path(), "../shared");
  // The stored path stays relative, with its "..", and is joined to the project folder only when
  // the full path is asked for.
  EXPECT_EQ(util->GetFullFilePath(), vardo::sys::PathCat(fixtures, "../shared/util.c"));
  ProjectNode* topTxt = top.FindByFileName("top.txt", false);
  ASSERT_TRUE(topTxt);
  // A file beside the project file has an empty path, yet its fileName() starts with "./" instead
  // of being the bare name.
  EXPECT_EQ(topTxt->path(), "");
  EXPECT_EQ(topTxt->fileName(), "./top.txt");
  ProjectNode* empty = top.FindChildByName("empty", false, false, true);
  ASSERT_TRUE(empty);
  // A folder without files must survive loading and still count as a folder, so its kind cannot be
  // derived from having children.
  EXPECT_TRUE(empty->files.empty());
  EXPECT_EQ(empty->kind, ProjectNodeType::folder);
}

TEST(LoadProject, ResourcesNodeIsTheLastChildWithItsOwnKind) {
  auto p = LoadFixture("resources.vpj");
  ASSERT_TRUE(p);
  ProjectNode* res = p->resourcesNode();
  ASSERT_TRUE(res);
  // Compares addresses: resourcesNode() has to point at the very node in the tree, which the tree
  // owns, and not at a copy.
  EXPECT_EQ(p->topNode().files.back().get(), res);
  EXPECT_EQ(res->name, "Resources");
  EXPECT_EQ(res->type, NodeTypes::resources);
  EXPECT_EQ(res->kind, ProjectNodeType::resources);
  EXPECT_EQ(res->icon, NodeIcons::archiveFile);
  EXPECT_EQ(res->path(), "res");
  ASSERT_EQ(res->files.size(), 3u);
  EXPECT_EQ(res->files[0]->path(), "res");
  // An entry with a path of its own keeps it as written: "sounds" is not put below "res". Only the
  // bare entry before it takes the node's path, and "../art" further down behaves like "sounds".
  EXPECT_EQ(res->files[1]->path(), "sounds");
  ProjectNode* images = res->files[2].get();
  EXPECT_EQ(images->path(), "res/images");
  EXPECT_EQ(images->files[0]->path(), "res/images");
  EXPECT_EQ(images->files[1]->path(), "../art");
  EXPECT_TRUE(images->files[0]->isInResources());
  // Look-ups skip the resources unless asked.
  EXPECT_EQ(p->topNode().FindByFileName("icon.png", false), nullptr);
  EXPECT_EQ(p->topNode().FindByFileName("icon.png", true), res->files[0].get());

  // A project file without resources still gets the node, empty and last.
  auto plain = LoadFixture("plain.vpj");
  // Callers may rely on resourcesNode() being there after a load, whatever the file contains, so
  // code that adds resources needs no special case.
  ASSERT_TRUE(plain && plain->resourcesNode());
  EXPECT_EQ(plain->topNode().files.back().get(), plain->resourcesNode());
  EXPECT_TRUE(plain->resourcesNode()->files.empty());
  EXPECT_EQ(plain->resourcesNode()->path(), "");
}

TEST(LoadProject, ResourcesNodeIsMadeEvenBesideAFolderNamedResources) {
  TempDir dir;
  const std::string file = dir.File("r.vpj");
  // The ordinary folder and the real resources share the name "Resources", so a loader that looked
  // for the node by name would take the folder and put "x.png" into it.
  WriteFile(file, R"({ "files": [ { "folder": "Resources", "files": [ "a.c" ] } ], "resources": [ "x.png" ] })");
  auto p = LoadProject(file, {});
  ASSERT_TRUE(p && p->resourcesNode());
  // The two children are the ordinary folder first and the resources node after it. The checks
  // tell them apart by type and by what they hold.
  ASSERT_EQ(p->topNode().files.size(), 2u);
  EXPECT_EQ(p->topNode().files[0]->type, NodeTypes::folder);
  EXPECT_EQ(p->resourcesNode()->files.size(), 1u);
}

// The target-name fix-up needs an active configuration, and neither the project nor that
// configuration may name a target already. For "release" with Debug and Release in the file,
// Release becomes active, the target is called "mod" after mod.vpj, and Release gets debug
// defaults despite its name.
TEST(LoadProject, ActiveConfigurationAndTargetNameFixUps) {
  struct Case {
    const char* text;
    const char* configName;
    const char* active;  // nullptr: none
    bool fixedUp;        // the target-name fix-up ran
  };
  const Case cases[] = {
      // no configurations at all, or an empty list: no active one, no fix-up
      {R"({ "files": [] })", "", nullptr, false},
      {R"({ "configurations": [] })", "Debug", nullptr, false},
      // the given name matches ignoring case
      {R"({ "configurations": [ {"name":"Debug"}, {"name":"Release"} ] })", "release", "Release", true},
      // a name that matches nothing selects the first
      {R"({ "configurations": [ {"name":"Debug"}, {"name":"Release"} ] })", "Profile", "Debug", true},
      // a target name set by the project or the active configuration: no fix-up
      {R"({ "options": {"targetFileName":"t"}, "configurations": [ {"name":"A"} ] })", "", "A", false},
      {R"({ "configurations": [ {"name":"A","options":{"targetFileName":"t"}} ] })", "", "A", false},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string file = dir.File("mod.vpj");
    WriteFile(file, c.text);
    std::string error;
    auto p = LoadProject(file, c.configName, &error);
    ASSERT_TRUE(p) << error;
    // The project has an options object even when the file has no "options" entry, so callers need
    // no null check for it after a load.
    ASSERT_TRUE(p->options());
    // The module name is the file name without folder and extension, here "mod" from mod.vpj.
    EXPECT_EQ(p->moduleName, "mod");
    if (!c.active) {
      EXPECT_EQ(p->config(), nullptr);
      // Without an active configuration the top node shows "Common" in place of a configuration
      // name.
      EXPECT_EQ(p->topNode().info, "Common");
    } else {
      ASSERT_TRUE(p->config());
      EXPECT_EQ(p->config()->name, c.active);
      EXPECT_EQ(p->topNode().info, c.active);
    }
    if (c.fixedUp) {
      // The fix-up writes to two places: the target name goes into the project's options, shared
      // by the configurations, while optimisation, debug and memory guard go into the active
      // configuration alone.
      EXPECT_EQ(p->options()->targetFileName().value_or(""), "mod");
      ASSERT_TRUE(p->config()->options());
      EXPECT_EQ(p->config()->options()->optimization, OptimizationStrategy::none);
      EXPECT_EQ(p->config()->options()->debug, SetBool::true_);
      EXPECT_EQ(p->config()->options()->memoryGuard, SetBool::false_);
      // The fix-up changes both compiler and linker settings, so both flags must be raised. Where
      // it did not run, they stay down, as the other branch checks.
      EXPECT_TRUE(p->config()->compilerModified);
      EXPECT_TRUE(p->config()->linkerModified);
    } else if (p->config()) {
      EXPECT_FALSE(p->config()->compilerModified);
      EXPECT_FALSE(p->config()->linkerModified);
    }
  }
}

// An entry is split at its last slash into path and name. A folder without a slash is the
// exception: its path is its own name, so "gui" has path "gui", while "other/gui" has name "gui"
// and path "other". Writing must undo both forms without doubling or losing a part.
TEST(LoadProject, NodeEntryForms) {
  struct Case {
    const char* entry;     // one element of "files"
    const char* name;
    const char* path;
    ProjectNodeType kind;
    // Usually equal to the entry. The exception is the macro $(configuration), which is turned
    // into $(CONFIG) on reading and is written in that form. An entry given as an object with only
    // a file name comes back as an object, not as a string.
    const char* written;   // the element as written back
  };
  const Case cases[] = {
      {R"("a.c")", "a.c", "", ProjectNodeType::file, R"("a.c")"},
      {R"("src/a.c")", "a.c", "src", ProjectNodeType::file, R"("src/a.c")"},
      {R"("../shared/util.c")", "util.c", "../shared", ProjectNodeType::file, R"("../shared/util.c")"},
      {R"("$(configuration)/gen.c")", "gen.c", "$(CONFIG)", ProjectNodeType::file, R"("$(CONFIG)/gen.c")"},
      {R"({"fileName": "b.c"})", "b.c", "", ProjectNodeType::file, R"({"fileName":"b.c"})"},
      {R"({"folder": "gui"})", "gui", "gui", ProjectNodeType::folder, R"({"folder":"gui"})"},
      {R"({"folder": "other/gui"})", "gui", "other", ProjectNodeType::folder, R"({"folder":"other/gui"})"},
      {R"({"folder": "other/gui/gui"})", "gui", "other/gui", ProjectNodeType::folder,
       R"({"folder":"other/gui/gui"})"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    const std::string file = dir.File("e.vpj");
    WriteFile(file, std::string(R"({ "options": {"targetFileName":"e"}, "files": [ )") + c.entry + " ] }");
    std::string error;
    auto p = LoadProject(file, {}, &error);
    ASSERT_TRUE(p) << error;
    ASSERT_EQ(p->topNode().files.size(), 2u);  // the entry and the resources node
    const ProjectNode& n = *p->topNode().files[0];
    EXPECT_EQ(n.name, c.name);
    EXPECT_EQ(n.path(), c.path);
    EXPECT_EQ(n.kind, c.kind);
    // Serialises the project in memory, so the check sees the JSON values themselves and not the
    // layout of a saved file.
    const vardo::com::Json files = vardo::com::ObjectToJson(Project::Class(), p.get())["files"];
    // The tree holds two children but only one is written here, because the resources node does
    // not belong under "files".
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].dump(), c.written);
  }
}

TEST(LoadProject, OptionsSurviveSaveAndReload) {
  auto p = LoadFixture("perfile.vpj");
  ASSERT_TRUE(p);
  const ProjectNode& top = p->topNode();
  const ProjectNode* bits = p->topNode().FindByFileName("bits.c", false);
  ASSERT_TRUE(bits && bits->options());
  EXPECT_EQ(bits->options()->buildBitDepth, BuildBitDepth::bits64);
  EXPECT_FALSE(bits->options()->isEmpty());
  // allWarnings true reads as warnings all, and is never written
  const ProjectNode* win = p->topNode().FindByFileName("win.s", false);
  ASSERT_TRUE(win && win->options());
  EXPECT_EQ(win->options()->warnings, WarningsOption::all);
  // the platform entry with empty options was dropped on reading
  const ProjectNode* posix = top.FindByFileName("posix.c", false);
  ASSERT_TRUE(posix && posix->platforms());
  // The list must shrink to the entries that carry settings; an empty leftover would otherwise be
  // written back and grow the file on each save.
  ASSERT_EQ(posix->platforms()->size(), 1u);
  EXPECT_EQ((*posix->platforms())[0]->name, "win32");
  // a configuration without settings was dropped from the node's list
  const ProjectNode* trace = top.FindByFileName("trace.c", false);
  ASSERT_TRUE(trace && trace->configurations());
  ASSERT_EQ(trace->configurations()->size(), 1u);
  EXPECT_EQ((*trace->configurations())[0]->name, "Release");
  // include folders were validated on the way in
  const ProjectNode* util = top.FindByFileName("util.c", false);
  ASSERT_TRUE(util && util->options() && util->options()->includeDirs());
  EXPECT_EQ((*util->options()->includeDirs())[1], "$(MODULE)/gen");
}

TEST(SaveProject, FileNodeFormFollowsItsSettings) {
  auto p = LoadFixture("perfile.vpj");
  ASSERT_TRUE(p);
  ProjectNode* util = p->topNode().FindByFileName("util.c", false);
  ASSERT_TRUE(util);
  // Serialises the whole project anew on each call, so it shows the node as it is at that moment.
  // Index 1 is the position of util.c in the fixture and must follow if the fixture is reordered.
  auto entryOf = [&]() {
    const vardo::com::Json files = vardo::com::ObjectToJson(Project::Class(), p.get())["files"];
    return files[1].dump();
  };
  // rfind with position 0 can match only at the very start, so a result of 0 means that the entry
  // begins with this text. The options behind it are left open.
  EXPECT_EQ(entryOf().rfind(R"({"fileName":"util.c","options":)", 0), 0u) << entryOf();
  // emptied options: an object with only the file name while the object remains
  util->setOptions(std::make_unique<ProjectOptions>());
  EXPECT_EQ(entryOf(), R"({"fileName":"util.c"})");
  // without an options object: a plain string
  util->setOptions(nullptr);
  EXPECT_EQ(entryOf(), R"("util.c")");
}

TEST(SaveProject, VersionIsWrittenAsPointTwoAndResourcesStayLast) {
  auto p = LoadFixture("resources.vpj");
  ASSERT_TRUE(p);
  // The loaded version is changed first, to show that saving writes 0.2 whatever the field holds.
  p->version = 0.1f;
  TempDir dir;
  ASSERT_TRUE(p->Save(dir.File("v.vpj")));
  const std::string text = ReadFile(dir.File("v.vpj"));
  EXPECT_NE(text.find("\"version\": 0.2,"), std::string::npos) << text;
  // 0.2 has no exact binary form. Widening a float to double before printing would give digits
  // such as 0.20000000298, which this check catches.
  EXPECT_EQ(text.find("0.2000"), std::string::npos);
  // the resources node is written under "resources" only, and is still the last child
  const vardo::com::Json doc = vardo::com::ParseJSON(text).value();
  // Each entry left under "files" has to mention main.vx, so a resource that slipped into the list
  // would fail here.
  for (const auto& e : doc["files"]) EXPECT_NE(e.dump().find("main.vx"), std::string::npos);
  EXPECT_EQ(doc["resourcesPath"], "res");
  EXPECT_EQ(doc["resources"].size(), 3u);
  // Saving must leave the tree in memory as it was, with the resources node still in last place,
  // since the project stays in use afterwards.
  EXPECT_EQ(p->topNode().files.back().get(), p->resourcesNode());
}

TEST(SaveProject, NodeWhoseFirstConfigurationIsEmptyStillWritesConfigurations) {
  auto p = LoadFixture("perfile.vpj");
  ASSERT_TRUE(p);
  ProjectNode* main = p->topNode().FindByFileName("main.c", false);
  ASSERT_TRUE(main);
  ConfigList list;
  for (const char* name : {"Debug", "Release"}) {
    list.push_back(std::make_unique<ProjectConfig>());
    list.back()->name = name;
    list.back()->setOptions(std::make_unique<ProjectOptions>());
    // Each configuration gets one real setting, so neither counts as empty when the list is handed
    // over. Without it the size check below could fail, and there would be nothing to clear later.
    list.back()->options()->console = SetBool::true_;
  }
  main->setConfigurations(std::move(list));
  ASSERT_EQ(main->configurations()->size(), 2u);
  // the dialog empties the first configuration in place
  (*main->configurations())[0]->options()->console = SetBool::unset;
  // The writer must not judge the list by its first element: Debug is empty by now, but Release
  // still has a setting that would be lost if "configurations" were left out.
  const vardo::com::Json files = vardo::com::ObjectToJson(Project::Class(), p.get())["files"];
  ASSERT_TRUE(files[0].is_object()) << files[0].dump();
  // Both entries are written, the emptied Debug included, so Release keeps its place as the
  // second.
  EXPECT_EQ(files[0]["configurations"].size(), 2u);
}

// --------------------------------------------------------------- failures

TEST(LoadProject, TruncatedOrCorruptFileIsRefusedAndLeftAlone) {
  const std::string good = ReadFile(fixtures + "/folders.vpj");
  const std::string cases[] = {
      good.substr(0, good.size() / 2),  // truncated in the middle
      good.substr(0, good.size() - 3),  // the last braces missing
      good + "}",                       // trailing garbage
      "",                               // empty file
      std::string("{ \"files\": [ \"a.c\", ] }"),
      std::string("{ \"version\": 0.2 \"files\": [] }"),
      std::string("[ 1, 2 ]"),  // JSON, but no project object
  };
  TempDir dir;
  int i = 0;
  // The index is traced instead of the text, since some cases are nearly the whole fixture. It
  // counts from 0 in the order of the array.
  for (const std::string& text : cases) {
    SCOPED_TRACE(i++);
    const std::string file = dir.File("broken.vpj");
    WriteFile(file, text);
    std::string error;
    auto p = LoadProject(file, {}, &error);
    EXPECT_FALSE(p);
    EXPECT_FALSE(error.empty());
    // The message has to name the file, so that a user who opens several projects can tell which
    // one was refused.
    EXPECT_NE(error.find(file), std::string::npos) << error;
    EXPECT_EQ(ReadFile(file), text);
  }
}

TEST(LoadProject, MissingFileIsRefusedWithAMessage) {
  std::string error;
  EXPECT_FALSE(LoadProject("/nonexistent/dir/p.vpj", {}, &error));
  EXPECT_NE(error.find("/nonexistent/dir/p.vpj"), std::string::npos);
}

// A "project" that is a FIFO or a link to a device is refused at once with
// the reason, and stays what it was.
TEST(LoadProject, WhatIsNoRegularFileIsRefusedWithTheReason) {
  TempDir dir;
  const std::string fifo = dir.File("fifo.vpj");
  // Opening a FIFO for reading blocks until a writer appears, and /dev/zero never reaches an end.
  // The loader therefore has to look at the file type before it reads; if it did not, this test
  // would hang instead of failing.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string zero = dir.File("zero.vpj");
  ASSERT_EQ(symlink("/dev/zero", zero.c_str()), 0);
  for (const std::string& file : {fifo, zero}) {
    SCOPED_TRACE(file);
    std::string error;
    EXPECT_FALSE(LoadProject(file, {}, &error));
    EXPECT_EQ(error, file + ": not a regular file");
  }
  struct stat st;
  // lstat does not follow links, so it reports what stands under the name itself and would notice
  // if the load had replaced the FIFO by a regular file.
  ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST(LoadProject, LegacyReadersArePluggedInAroundTheJsonReader) {
  std::vector<std::string> tried;
  // A reader answers in three ways: a project means success, null with an error means that the
  // format is its own but damaged, and null without an error means that the format is not its own
  // and the next reader may try. The binary reader goes first; JSON is tried before the text
  // reader.
  SetLegacyProjectReaders(
      [&](std::string_view bytes, std::string_view, std::string* error) -> std::unique_ptr<Project> {
        // Noted before the bytes are examined, so the list shows which readers were asked and in
        // what order, including those that declined.
        tried.push_back("binary");
        if (!bytes.starts_with("VPJ")) return nullptr;
        if (bytes.size() < 8) {
          *error = "damaged binary project";
          return nullptr;
        }
        auto p = std::make_unique<Project>();
        p->moduleName = "fromBinary";
        return p;
      },
      [&](std::string_view bytes, std::string_view, std::string* error) -> std::unique_ptr<Project> {
        tried.push_back("text");
        if (!bytes.starts_with("VARDO")) {
          *error = "not a text project";
          return nullptr;
        }
        return std::make_unique<Project>();
      });
  TempDir dir;
  const std::string file = dir.File("old.vpj");
  // The marker and the bytes after it make exactly 8, just enough to pass the reader's length
  // check. The 4-byte text further down fails that check and gives the damaged case.
  WriteFile(file, "VPJ\x04\x01\x12\x03\x12");
  auto p = LoadProject(file, {});
  ASSERT_TRUE(p);
  // A module name set by the reader is kept. The text reader below leaves it empty, and there the
  // loader fills in "old" from old.vpj.
  EXPECT_EQ(p->moduleName, "fromBinary");
  EXPECT_TRUE(p->resourcesNode());  // completed like any other
  tried.clear();
  WriteFile(file, "VARDO Project File\n");
  p = LoadProject(file, {});
  ASSERT_TRUE(p);
  EXPECT_EQ(p->moduleName, "old");
  EXPECT_EQ(p->filePath(), file);
  EXPECT_EQ(tried, (std::vector<std::string>{"binary", "text"}));
  // A broken JSON file is not handed to the text reader
  tried.clear();
  WriteFile(file, "{ \"files\": [");
  EXPECT_FALSE(LoadProject(file, {}));
  // The opening brace already marks the file as JSON, so its parse error is final. Passing it on
  // would replace a useful message by the text reader's "not a text project".
  EXPECT_EQ(tried, (std::vector<std::string>{"binary"}));
  // A damaged file of an old format is refused with its reader's reason
  std::string error;
  WriteFile(file, "VPJ\x04");
  EXPECT_FALSE(LoadProject(file, {}, &error));
  // The binary reader's error ends the search. Had the text reader been asked as well, its own
  // message would stand here instead.
  EXPECT_EQ(error, "damaged binary project");
  WriteFile(file, "garbage");
  EXPECT_FALSE(LoadProject(file, {}, &error));
  EXPECT_EQ(error, "not a text project");
  // The readers are shared by later loads, and the lambdas refer to the local list, so they are
  // unplugged before the list goes out of scope.
  SetLegacyProjectReaders(nullptr, nullptr);
}

TEST(SaveProject, WriteFailureReturnsFalseAndKeepsTheOldFile) {
  auto p = LoadFixture("folders.vpj");
  ASSERT_TRUE(p);
  TempDir dir;
  const std::string file = dir.File("p.vpj");
  WriteFile(file, "old content");
  // The simulated failure stays switched on until it is set back to 0, so the reset follows
  // directly after the one save it is meant for.
  vardo::sys::AtomicFileWriter::FailWriteAfterForTesting(1);
  std::string error;
  EXPECT_FALSE(p->Save(file, &error));
  vardo::sys::AtomicFileWriter::FailWriteAfterForTesting(0);
  EXPECT_FALSE(error.empty());
  // The old content must survive whole, which holds only if the new text goes somewhere else first
  // and takes the file's place after it has been written completely.
  EXPECT_EQ(ReadFile(file), "old content");
  // a folder that does not exist
  EXPECT_FALSE(p->Save(dir.File("missing/p.vpj"), &error));
  // a file that cannot be replaced
  if (geteuid() != 0) {
    const std::string ro = dir.File("ro");
    // Mode 0500 lets the owner list and enter the folder but not create files in it. Root ignores
    // these bits, hence the check of the user id around this block.
    ASSERT_EQ(mkdir(ro.c_str(), 0500), 0);
    EXPECT_FALSE(p->Save(ro + "/p.vpj", &error));
  }
  // A failed save must not spoil the project in memory: the same object can still be saved once
  // the obstacle is gone.
  EXPECT_TRUE(p->Save(file, &error)) << error;
}

}  // namespace
}  // namespace vide

namespace vide {
namespace {

// Damaged copies of the fixtures: each is refused or read into a project
// whose saved text reads back and saves to the same text.
TEST(LoadProject, DamagedFilesAreRefusedOrReadWhole) {
  // The fixed seed makes each run damage the files in the same way, so a failure can be repeated.
  // Changing the order or number of next() calls changes all later damage.
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    // The unsigned multiplication wraps at 32 bits by definition. The low bits of such a generator
    // repeat after short periods, so they are dropped before callers take a remainder.
    return seed >> 8;
  };
  const char* pieces[] = {"\"", "{", "}", "[", "]", ",", ":", "/", "0", "true", "null", "\"x/y\"", "\\u0000", " "};
  int accepted = 0;
  for (const char* name : {"folders.vpj", "perfile.vpj", "configs.vpj", "resources.vpj"}) {
    const std::string good = ReadFile(fixtures + "/" + name);
    for (int round = 0; round < 250; ++round) {
      std::string text = good;
      const int edits = 1 + next() % 3;
      for (int e = 0; e < edits; ++e) {
        // The position may equal the size, which erase, insert and resize all accept. Adding 1
        // also avoids a division by zero when an earlier edit has left the text empty.
        const std::size_t at = next() % (text.size() + 1);
        switch (next() % 3) {
          // Removes 1 to 8 characters; erase stops at the end of the text, so a count reaching
          // past it does no harm.
          case 0: text.erase(at, 1 + next() % 8); break;
          case 1: text.insert(at, pieces[next() % std::size(pieces)]); break;
          default: text.resize(at); break;
        }
      }
      SCOPED_TRACE(text);
      std::string error;
      // Reads from memory, so the path is only a name for the project and nothing has to exist
      // there.
      auto p = LoadProjectFromText(text, "/work/demo/demo.vpj", {}, &error);
      if (!p) {
        EXPECT_FALSE(error.empty());
        continue;
      }
      ++accepted;
      // The reference is the first saved text, not the damaged input, because reading may complete
      // or drop things. From then on the text must no longer change.
      const std::string first = ProjectFileText(*p);
      auto again = LoadProjectFromText(first, "/work/demo/demo.vpj", {}, &error);
      ASSERT_TRUE(again) << error;
      EXPECT_EQ(ProjectFileText(*again), first);
    }
  }
  // Of the 1000 rounds at least one has to be accepted; otherwise the round-trip checks would
  // never have run and the test would pass without testing them.
  EXPECT_GT(accepted, 0);
}

}  // namespace
}  // namespace vide
