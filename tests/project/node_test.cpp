// The project node tree: entry texts, order, look-ups, adding, exclusion
// rules, configurations across the tree and settings snapshots.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "project/projectfile.h"
#include "settings/compilerconfig.h"
#include "tests/project/fakes.h"

namespace vide {
namespace {

using vardo::com::Platform;
using testing::TempDir;

// Platforms as the integer keys of an ExclusionMap. Key 0 stands beside them for "all platforms",
// and the expected platform lists below run in the order Windows, Linux, macOS.
constexpr int win = static_cast<int>(Platform::win32);
constexpr int lnx = static_cast<int>(Platform::linux_);
constexpr int mac = static_cast<int>(Platform::macos);

// Reports a failed load here and then returns null, because ASSERT_TRUE cannot be used in a
// function that returns a value. The default path is what the absolute paths under /work/demo in
// the tests are built from.
std::unique_ptr<Project> FromJson(const std::string& json, const std::string& file = "/work/demo/demo.vpj") {
  std::string error;
  auto p = LoadProjectFromText(json, file, {}, &error);
  EXPECT_TRUE(p) << error;
  return p;
}

// The three flags mean: search below the direct children, include the resources node, ignore
// letter case. A miss is reported with the name looked for, and null is returned.
ProjectNode* Find(Project& p, const char* name) {
  ProjectNode* n = p.topNode().FindChildByName(name, true, true, true);
  EXPECT_TRUE(n) << name;
  return n;
}

// Sets this one option and leaves the others at their defaults, so a list that drops empty entries
// keeps it as long as value is not unset.
std::unique_ptr<ProjectOptions> Excluded(SetBool value) {
  auto o = std::make_unique<ProjectOptions>();
  o->excludeFromBuild = value;
  return o;
}

// One per-platform entry, the same as a "platforms" element with an excludeFromBuild option in the
// project file.
std::unique_ptr<PlatformOptions> PlatformExcluded(const char* name, SetBool value) {
  auto p = std::make_unique<PlatformOptions>();
  p->name = name;
  p->setOptions(Excluded(value));
  return p;
}

// ------------------------------------------------------------------ pictures

TEST(NodeIcons, ByExtensionIgnoringCase) {
  // The text after the last dot of the file name decides: backup.tar.gz counts as gz. The dot in
  // dir.d/file belongs to the folder, so that file has no extension and gets the general picture.
  const std::pair<const char*, NodeIcons> cases[] = {
      {"src/Main.CPP", NodeIcons::cppFile}, {"README", NodeIcons::genFile},
      {"a.xyz", NodeIcons::genFile},        {"backup.tar.gz", NodeIcons::archiveFile},
      {"", NodeIcons::genFile},             {"x.vx", NodeIcons::vxFile},
      {"x.VXH", NodeIcons::vxhFile},        {"p.vpj", NodeIcons::vpjFile},
      {"w.vws", NodeIcons::vwsFile},        {"a.hh", NodeIcons::hppFile},
      {"a.s", NodeIcons::sFile},            {"a.m", NodeIcons::mFile},
      {"a.mm", NodeIcons::mmFile},          {"a.Z", NodeIcons::archiveFile},
      {"a.nrg", NodeIcons::opticalMediaImageFile}, {"a.deb", NodeIcons::packageFile},
      {"a.ogg", NodeIcons::soundFile},      {"a.jpeg", NodeIcons::pictureFile},
      {"a.js", NodeIcons::webFile},         {"a.nfo", NodeIcons::textFile},
      {"dir.d/file", NodeIcons::genFile},
  };
  for (const auto& [path, icon] : cases) EXPECT_EQ(SelectFileIcon(path), icon) << path;
  EXPECT_EQ(SelectNodeIcon(NodeTypes::project), NodeIcons::vpjFile);
  // Only the node type is known here, not a name, so a file gets the general picture whatever its
  // extension would have given.
  EXPECT_EQ(SelectNodeIcon(NodeTypes::file), NodeIcons::genFile);
  EXPECT_EQ(SelectNodeIcon(NodeTypes::folder), NodeIcons::folder);
  EXPECT_EQ(SelectNodeIcon(NodeTypes::resources), NodeIcons::archiveFile);
  EXPECT_EQ(SelectNodeIcon(NodeTypes::folderOpen), NodeIcons::openFolder);
  // A type value without a picture of its own falls back to the general one.
  EXPECT_EQ(SelectNodeIcon(static_cast<NodeTypes>(9)), NodeIcons::genFile);
}

// The extension comes without its dot and in any letter case. An empty one and one that is no
// intermediate type, such as cpp, both give none.
TEST(IntermediateFileType, FromExtension) {
  EXPECT_EQ(IntermediateFileTypeFromExtension(""), IntermediateFileType::none);
  EXPECT_EQ(IntermediateFileTypeFromExtension("VX"), IntermediateFileType::vx);
  EXPECT_EQ(IntermediateFileTypeFromExtension("c"), IntermediateFileType::c);
  EXPECT_EQ(IntermediateFileTypeFromExtension("Sym"), IntermediateFileType::sym);
  EXPECT_EQ(IntermediateFileTypeFromExtension("imp"), IntermediateFileType::imp);
  EXPECT_EQ(IntermediateFileTypeFromExtension("bowl"), IntermediateFileType::bowl);
  EXPECT_EQ(IntermediateFileTypeFromExtension("o"), IntermediateFileType::o);
  EXPECT_EQ(IntermediateFileTypeFromExtension("cpp"), IntermediateFileType::none);
}

// Inside means strictly below: a path equal to the folder is not inside it, and an empty path or
// folder never matches. Letter case is ignored, and the rest comes without a leading slash, so
// a/b/c in A/b leaves c.
TEST(PathInsideOfMore, Cases) {
  std::string rest;
  EXPECT_TRUE(vString_PathInsideOfMore("a/b/c", "A/b", &rest));
  EXPECT_EQ(rest, "c");
  EXPECT_FALSE(vString_PathInsideOfMore("a/b", "a/b", &rest));
  EXPECT_FALSE(vString_PathInsideOfMore("", "a", &rest));
  EXPECT_FALSE(vString_PathInsideOfMore("a", "", &rest));
  EXPECT_FALSE(vString_PathInsideOfMore("a/x/c", "a/b", &rest));
  EXPECT_FALSE(vString_PathInsideOfMore("a", "a/b", &rest));
}

// ---------------------------------------------------------------- entry texts

TEST(NodeEntryText, FileAndFolderTexts) {
  Project p;
  // The tree is built by hand here, without the loader, so that each node's path can be set
  // freely.
  p.setFilePath("/work/demo/demo.vpj");
  ProjectNode& top = p.topNode();
  auto folder = std::make_unique<ProjectNode>();
  folder->name = "src";
  folder->type = NodeTypes::folder;
  folder->kind = ProjectNodeType::folder;
  folder->setPath("src");
  // The parent takes ownership; the returned pointer stays valid until the node is removed from
  // the tree.
  ProjectNode* src = top.AppendChild(std::move(folder));

  struct Case {
    ProjectNode* parent;
    ProjectNodeType kind;
    const char* name;
    const char* path;
    const char* text;
  };
  // A file's folder is left out when it equals the parent's path, so src/a.c inside src is written
  // a.c. Another folder is written in front, and a file of the project folder listed inside src
  // needs ./ to be told from that short form. A folder node's path already ends in its own name:
  // src/gui inside src becomes gui, while other/gui has to be written other/gui/gui, path and then
  // name.
  const Case cases[] = {
      {&top, ProjectNodeType::file, "a.c", "", "a.c"},
      {&top, ProjectNodeType::file, "a.c", "src", "src/a.c"},
      {src, ProjectNodeType::file, "a.c", "src", "a.c"},
      {src, ProjectNodeType::file, "a.c", "lib", "lib/a.c"},
      {src, ProjectNodeType::file, "a.c", "", "./a.c"},
      // Linux file identity: a folder of another letter case is another folder
      {src, ProjectNodeType::file, "a.c", "SRC", "SRC/a.c"},
      {src, ProjectNodeType::folder, "gui", "src/gui", "gui"},
      {src, ProjectNodeType::folder, "gui", "other/gui", "other/gui/gui"},
      {src, ProjectNodeType::folder, "gui", "Src/gui", "Src/gui/gui"},
      {&top, ProjectNodeType::folder, "gui", "gui", "gui"},
      // a file in the file-system root stays there; it is not taken for one in the project folder
      {&top, ProjectNodeType::file, "b.c", "/", "/b.c"},
  };
  for (const Case& c : cases) {
    // Names the case in a failure message, since many of them share the name a.c or gui.
    SCOPED_TRACE(std::string(c.name) + " in " + c.path);
    auto n = std::make_unique<ProjectNode>();
    n->name = c.name;
    n->kind = c.kind;
    n->type = c.kind == ProjectNodeType::folder ? NodeTypes::folder : NodeTypes::file;
    n->setPath(c.path);
    ProjectNode* added = c.parent->AppendChild(std::move(n));
    const std::string text = c.kind == ProjectNodeType::folder ? added->folder() : added->fileName();
    EXPECT_EQ(text, c.text);
    // what is written reads back as the same node
    auto back = std::make_unique<ProjectNode>();
    // This only splits the text into name and path. A bare a.c does not yet say which folder it is
    // in.
    if (c.kind == ProjectNodeType::folder) back->setFolder(text);
    else back->setFileName(text);
    ProjectNode* read = c.parent->AppendChild(std::move(back));
    // Fills in what the short text left out from the parent's path: a.c read inside src gets the
    // path src, whereas ./a.c gets the empty path. Without this step the comparison of paths below
    // would fail for the short forms.
    read->FixupLoadedTree(c.parent->path());
    EXPECT_EQ(read->name, c.name);
    EXPECT_EQ(read->path(), c.path);
    // Both nodes go, so that the next case starts again with src as the only child and an empty
    // src.
    read->DeleteFromParent();
    added->DeleteFromParent();
  }
}

// The setters take the text by reference, and here it is the very member they overwrite. They must
// finish reading it before they change name.
TEST(NodeEntryText, SettingATextToTheNodesOwnNameKeepsIt) {
  ProjectNode n;
  n.setFileName("dir/sub/file.c");
  EXPECT_EQ(n.name, "file.c");
  EXPECT_EQ(n.path(), "dir/sub");
  n.setFileName(n.name);
  EXPECT_EQ(n.name, "file.c");
  // The same text set as a folder turns the node's kind from file to folder.
  n.setFolder(n.name);
  EXPECT_EQ(n.name, "file.c");
  EXPECT_EQ(n.kind, ProjectNodeType::folder);
  n.setPlatforms(std::move(n.platforms()));  // moving a member onto itself
  EXPECT_FALSE(n.platforms());
}

// With false the result is the quoted short form of an entry, or nothing if the entry cannot be
// written as a plain string. With true it is the bare name, which may be empty.
TEST(NodeEntryText, OnGetString) {
  ProjectNode n;
  n.setFileName("a.c");
  EXPECT_EQ(n.OnGetString(true), "a.c");
  EXPECT_EQ(n.OnGetString(false), "\"a.c\"");
  // Having an options object is enough to rule out the short form, even though no option in it is
  // set.
  n.setOptions(std::make_unique<ProjectOptions>());
  EXPECT_EQ(n.OnGetString(false), std::nullopt);
  ProjectNode folder;
  folder.setFolder("gui");
  EXPECT_EQ(folder.OnGetString(false), std::nullopt);
  ProjectNode nameless;
  EXPECT_EQ(nameless.OnGetString(false), std::nullopt);
  EXPECT_EQ(nameless.OnGetString(true), "");
}

// --------------------------------------------------------------- sort order

TEST(NodeOrder, IsAStrictWeakOrder) {
  std::vector<std::unique_ptr<ProjectNode>> nodes;
  const std::pair<NodeTypes, const char*> specs[] = {
      {NodeTypes::file, "b.c"},      {NodeTypes::folder, "B"},        {NodeTypes::file, "A.c"},
      {NodeTypes::project, "p.vpj"}, {NodeTypes::resources, "Resources"}, {NodeTypes::folderOpen, "a"},
      {NodeTypes::file, "a.c"},      {NodeTypes::folder, "c"},        {NodeTypes::resources, "x"},
  };
  for (const auto& [type, name] : specs) {
    nodes.push_back(std::make_unique<ProjectNode>());
    nodes.back()->type = type;
    nodes.back()->name = name;
  }
  auto less = [](const ProjectNode* a, const ProjectNode* b) { return ProjectNode::SortsBefore(*a, *b); };
  auto equiv = [&](const ProjectNode* a, const ProjectNode* b) { return !less(a, b) && !less(b, a); };
  // Checks what std::stable_sort relies on, over all triples of the nine nodes: no node sorts
  // before itself, no pair sorts both ways, and both "before" and "equivalent" carry over from a-b
  // and b-c to a-c. A comparison breaking one of these makes the sort's behaviour undefined.
  for (auto& a : nodes) {
    EXPECT_FALSE(less(a.get(), a.get()));
    for (auto& b : nodes) {
      if (less(a.get(), b.get())) { EXPECT_FALSE(less(b.get(), a.get())); }
      for (auto& c : nodes) {
        if (less(a.get(), b.get()) && less(b.get(), c.get())) { EXPECT_TRUE(less(a.get(), c.get())); }
        if (equiv(a.get(), b.get()) && equiv(b.get(), c.get())) { EXPECT_TRUE(equiv(a.get(), c.get())); }
      }
    }
  }
  std::vector<const ProjectNode*> sorted;
  for (auto& n : nodes) sorted.push_back(n.get());
  std::stable_sort(sorted.begin(), sorted.end(), less);
  std::vector<std::string> names;
  for (auto* n : sorted) names.push_back(n->name);
  // Groups come first, names ignoring case second: folders, open or closed, then files, then
  // resources, then projects. So a, B and c lead although a is an open folder, and A.c and a.c
  // stand together before b.c.
  EXPECT_EQ(names, (std::vector<std::string>{"a", "B", "c", "A.c", "a.c", "b.c", "Resources", "x", "p.vpj"}));
  // folder against file
  EXPECT_LT(ProjectNode::OnCompare(*nodes[1], *nodes[0]), 0);
  EXPECT_GT(ProjectNode::OnCompare(*nodes[0], *nodes[1]), 0);
}

// ------------------------------------------------------------------ look-ups

const char* lookupProject = R"({
  "files": [
    { "folder": "one", "files": [ "Util.c", "Main.vx" ] },
    { "folder": "two", "files": [ "util.c", "lib/x.c" ] },
    "top.c"
  ],
  "resources": [ "util.c", "icon.png" ]
})";

// The project holds Util.c in one and util.c in two, so these look-ups show that the whole tree is
// searched for the exact name before letter case is ignored.
TEST(NodeLookup, ExactMatchFirstThenIgnoringCase) {
  auto p = FromJson(lookupProject);
  ProjectNode& top = p->topNode();
  ProjectNode* one = Find(*p, "one");
  ProjectNode* two = Find(*p, "two");
  // an exact match later in the tree wins over an earlier match ignoring case
  EXPECT_EQ(top.FindByFileName("util.c", false), two->files[0].get());
  EXPECT_EQ(top.FindByFileName("Util.c", false), one->files[0].get());
  // No entry is spelled UTIL.C, so the second pass decides and takes the first match in tree
  // order, the one in folder one.
  EXPECT_EQ(top.FindByFileName("UTIL.C", false), one->files[0].get());
  EXPECT_EQ(top.FindByFileName("main.vx", false), one->files[1].get());
  EXPECT_EQ(top.FindByFileName("missing.c", false), nullptr);
  // folders are not files
  EXPECT_EQ(top.FindByFileName("one", false), nullptr);

  EXPECT_EQ(top.FindByRelativePath("two/util.c", false), two->files[0].get());
  EXPECT_EQ(top.FindByRelativePath("one/Util.c", false), one->files[0].get());
  // Neither file is spelled like this; ignoring case, the folder part still keeps the util.c of
  // two from matching.
  EXPECT_EQ(top.FindByRelativePath("ONE/util.c", false), one->files[0].get());
  // x.c is listed inside two, but its entry names the folder lib. The relative path follows the
  // path of the file, not the folder node that shows it.
  EXPECT_EQ(top.FindByRelativePath("lib/x.c", false), two->files[1].get());
  EXPECT_EQ(top.FindByRelativePath("top.c", false), top.files[2].get());

  EXPECT_EQ(top.FindByFullPath("/work/demo/two/util.c", false), two->files[0].get());
  EXPECT_EQ(top.FindByFullPath("/work/demo/one/Util.c", false), one->files[0].get());
  EXPECT_EQ(top.FindByFullPath("/work/demo/ONE/UTIL.c", false), one->files[0].get());
  EXPECT_EQ(top.FindByFullPath("/work/demo/three/util.c", false), nullptr);
  // The search covers what lies below a node, not the node itself, so a file does not find its own
  // path.
  EXPECT_EQ(one->files[0]->FindByFullPath("/work/demo/one/Util.c", false), nullptr);  // no children

  // The first flag decides whether deeper levels are searched, the last whether letter case
  // counts: x.c lies one level down and is found only with the first flag set.
  EXPECT_EQ(top.FindChildByName("TWO", false, false, true), two);
  EXPECT_EQ(top.FindChildByName("two", false, false, false), nullptr);
  EXPECT_EQ(top.FindChildByName("x.c", false, false, false), nullptr);
  EXPECT_EQ(top.FindChildByName("x.c", true, false, false), two->files[1].get());
}

// The resources node hangs in the same tree, but each look-up skips it and its entries unless the
// flag asks for them.
TEST(NodeLookup, ResourcesOnlyWhenAsked) {
  auto p = FromJson(lookupProject);
  ProjectNode& top = p->topNode();
  ProjectNode* res = p->resourcesNode();
  EXPECT_EQ(top.FindByFileName("icon.png", false), nullptr);
  EXPECT_EQ(top.FindByFileName("icon.png", true), res->files[1].get());
  EXPECT_EQ(top.FindByFullPath("/work/demo/icon.png", false), nullptr);
  EXPECT_EQ(top.FindByFullPath("/work/demo/icon.png", true), res->files[1].get());
  // The flag covers the resources node itself too, not just the files in it.
  EXPECT_EQ(top.FindChildByName("Resources", false, false, true), nullptr);
  EXPECT_EQ(top.FindChildByName("Resources", false, true, true), res);
}

// Questions about where a node stands in the tree, answered by following the parent links up or
// the children down.
TEST(NodeLookup, TreeQueries) {
  auto p = FromJson(lookupProject);
  ProjectNode& top = p->topNode();
  ProjectNode* one = Find(*p, "one");
  ProjectNode* file = one->files[0].get();
  EXPECT_EQ(file->root(), &top);
  EXPECT_EQ(file->project(), p.get());
  EXPECT_TRUE(file->IsWithin(*one));
  EXPECT_TRUE(file->IsWithin(top));
  // A node counts as within itself. Code that guards a move into a node's own subtree can use one
  // call for both cases.
  EXPECT_TRUE(one->IsWithin(*one));
  EXPECT_FALSE(one->IsWithin(*file));
  EXPECT_FALSE(file->isInResources());
  EXPECT_TRUE(p->resourcesNode()->files[0]->isInResources());
  EXPECT_TRUE(top.containsFile());
  EXPECT_TRUE(one->containsFile());
  EXPECT_FALSE(file->containsFile());
  EXPECT_EQ(file->GetFullFilePath(), "/work/demo/one/Util.c");
  // With false the path stays relative to the project folder.
  EXPECT_EQ(file->GetFullFilePath(false), "one/Util.c");
  EXPECT_TRUE(top.ContainsFilesWithExtension("VX", nullptr));
  EXPECT_FALSE(top.ContainsFilesWithExtension("png", nullptr));  // resources are skipped
}

// A node without a parent has no project above it, hence no project folder, no configurations and
// no inherited options. Each query has to come up with an answer from the node alone.
TEST(NodeLookup, NodeOutsideAnyProjectIsSafe) {
  ProjectNode detached;
  detached.setFileName("$(CONFIG)/gen/a.c");
  EXPECT_EQ(detached.project(), nullptr);
  EXPECT_EQ(detached.options(), nullptr);
  // Evaluation is asked for, but without a project there is no active configuration to replace
  // $(CONFIG), and no folder to put in front.
  EXPECT_EQ(detached.GetFullFilePath(true, true), "$(CONFIG)/gen/a.c");
  EXPECT_FALSE(detached.IsExcludedOnAllPlatforms(nullptr));
  // A list holding just 0 means no platform is singled out: the file is built on all of them.
  EXPECT_EQ(detached.GetBuildPlatforms(nullptr), std::vector<int>{0});
  EXPECT_EQ(detached.GetNearestExistingDirectory(), "");
  EXPECT_EQ(detached.DetachFromParent(), nullptr);
  detached.DeleteFromParent();  // no parent: nothing happens
  // Taking and restoring a snapshot must also get along without a project whose configurations
  // could be replaced.
  auto snap = detached.SnapshotSettings();
  detached.RestoreSettings(*snap);
}

TEST(NodeLookup, FullPathEvaluatesTheFolderWithTheActiveConfiguration) {
  // Declared before the project so that it is destroyed after it: the host stays registered for
  // the project's whole life.
  testing::FakeHost host;
  auto p = FromJson(R"({ "configurations": [ {"name":"Debug"} ], "files": [ "$(CONFIG)/gen.c" ] })");
  ProjectNode* gen = p->topNode().FindByFileName("gen.c", false);
  ASSERT_TRUE(gen);
  EXPECT_EQ(gen->GetFullFilePath(true, false), "/work/demo/$(CONFIG)/gen.c");
  // $(CONFIG) becomes the active configuration's name in lower case, Debug giving debug. The call
  // before it shows that the variable stays in the path when evaluation is not asked for.
  EXPECT_EQ(gen->GetFullFilePath(true, true), "/work/demo/debug/gen.c");
  // The look-up compares evaluated paths, so a real path on disk leads back to an entry written
  // with a variable.
  EXPECT_EQ(p->topNode().FindByFullPath("/work/demo/debug/gen.c", false), gen);
}

// The project lists src/gone, but only src exists on disk. The answer climbs from the node's
// folder to its parents until a folder is there, and ends at the project folder in the last check.
TEST(NodeLookup, NearestExistingDirectory) {
  TempDir dir;
  std::filesystem::create_directories(dir.File("src"));
  auto p = FromJson(R"({ "files": [ { "folder": "src", "files": [ { "folder": "gone", "files": ["a.c"] } ] } ] })",
                    dir.File("d.vpj"));
  ProjectNode* gone = Find(*p, "gone");
  EXPECT_EQ(gone->GetNearestExistingDirectory(), dir.File("src"));
  EXPECT_EQ(Find(*p, "src")->GetNearestExistingDirectory(), dir.File("src"));
  // std::filesystem::remove takes away a folder only when it is empty, which src is, since gone
  // was never created.
  std::filesystem::remove(dir.File("src"));
  EXPECT_EQ(gone->GetNearestExistingDirectory(), dir.path());
}

// ----------------------------------------------------------------- adding

TEST(NodeAdd, RefusesDuplicatesAndPlacesTheNode) {
  // Each Add below gets a full path, the sibling to follow (null for the front), the type, the
  // picture, and last whether a same-named file anywhere in the project is a conflict. A refusal
  // returns null.
  auto p = FromJson(R"({ "configurations": [ {"name":"Debug"} ],
    "files": [ { "folder": "src", "files": [ "util.c" ] }, { "folder": "lib", "files": [] }, "top.c" ] })");
  ProjectNode& top = p->topNode();
  ProjectNode* src = Find(*p, "src");
  ProjectNode* lib = Find(*p, "lib");
  // the path is in the project already
  EXPECT_EQ(src->Add(*p, "/work/demo/src/util.c", nullptr, NodeTypes::file, NodeIcons::cFile, false), nullptr);
  // a sibling of the same name ignoring case
  EXPECT_EQ(src->Add(*p, "/work/demo/other/Util.c", nullptr, NodeTypes::file, NodeIcons::cFile, false), nullptr);
  // a same-named file elsewhere: refused only with the project-wide check
  EXPECT_EQ(lib->Add(*p, "/work/demo/lib/util.c", nullptr, NodeTypes::file, NodeIcons::cFile, true), nullptr);
  // The same call as the one just refused, without the project-wide check: util.c in src is
  // neither the same path nor a sibling, so the file is accepted.
  ProjectNode* added = lib->Add(*p, "/work/demo/lib/util.c", nullptr, NodeTypes::file, NodeIcons::cFile, false);
  ASSERT_TRUE(added);
  EXPECT_EQ(added->parent, lib);
  EXPECT_EQ(added->path(), "lib");
  // One level deeper than lib, which sits directly below the top node.
  EXPECT_EQ(added->indent, 2);
  EXPECT_EQ(added->kind, ProjectNodeType::file);
  // The file's folder equals the path of lib, so its entry text is the bare name.
  EXPECT_EQ(added->fileName(), "util.c");
  // at the front, or after the given node
  ProjectNode* first = src->Add(*p, "/work/demo/src/a.c", nullptr, NodeTypes::file, NodeIcons::cFile, false);
  ProjectNode* after = src->Add(*p, "/work/demo/src/b.c", first, NodeTypes::file, NodeIcons::cFile, false);
  ASSERT_TRUE(first && after);
  // a.c went to the front and b.c right behind it, which pushed the existing util.c to the third
  // place.
  EXPECT_EQ(src->files[0].get(), first);
  EXPECT_EQ(src->files[1].get(), after);
  EXPECT_EQ(src->files[2]->name, "util.c");
  // a folder below the top node gets a project-relative path
  ProjectNode* gui = top.Add(*p, "/work/demo/gui", &*top.files[1], NodeTypes::folder, NodeIcons::folder, true);
  ASSERT_TRUE(gui);
  // The full path given to Add is stored relative to the project folder, for files and folders
  // alike.
  EXPECT_EQ(gui->path(), "gui");
  EXPECT_EQ(gui->folder(), "gui");
  // lib was at index 1 when it was given as the node to follow.
  EXPECT_EQ(top.files[2].get(), gui);
  ProjectNode* sub = gui->Add(*p, "/work/demo/gui/sub", nullptr, NodeTypes::folder, NodeIcons::folder, false);
  ASSERT_TRUE(sub);
  EXPECT_EQ(sub->path(), "gui/sub");
  // a file outside the project folder
  ProjectNode* outside = top.Add(*p, "/work/shared/x.c", nullptr, NodeTypes::file, NodeIcons::cFile, true);
  ASSERT_TRUE(outside);
  // A relative path may climb out of the project folder. The entry text has to carry it, because
  // it differs from the top node's path.
  EXPECT_EQ(outside->path(), "../shared");
  EXPECT_EQ(outside->fileName(), "../shared/x.c");
}

// Two files of one name are a problem only if some platform builds both. A file to be added has no
// rules of its own yet, so those of the folder receiving it decide where it is built.
TEST(NodeAdd, ProjectWideConflictOnlyOnACommonPlatform) {
  // By these rules the existing util.c is built on Windows alone. The folder win excludes all
  // platforms and lifts that for Windows; posix excludes just Windows, which leaves Linux and
  // macOS.
  auto p = FromJson(R"({ "configurations": [ {"name":"Debug"} ], "files": [
      { "fileName": "util.c", "platforms": [ { "name": "linux", "options": { "excludeFromBuild": true } },
                                            { "name": "macos", "options": { "excludeFromBuild": true } } ] },
      { "folder": "win", "options": { "excludeFromBuild": true },
        "platforms": [ { "name": "win32", "options": { "excludeFromBuild": false } } ] },
      { "folder": "posix", "platforms": [ { "name": "win32", "options": { "excludeFromBuild": true } } ] } ] })");
  // util.c is built on Windows only: a util.c built only off Windows does not clash ...
  EXPECT_TRUE(Find(*p, "posix")->Add(*p, "/work/demo/posix/util.c", nullptr, NodeTypes::file, NodeIcons::cFile, true));
  // ... one built on Windows does
  EXPECT_FALSE(Find(*p, "win")->Add(*p, "/work/demo/win/util.c", nullptr, NodeTypes::file, NodeIcons::cFile, true));
}

// ------------------------------------------------------------ exclusion rules

TEST(Exclusion, DecisionsFromTheMap) {
  using M = ExclusionMap;
  // Short names keep the table below readable: unset, not excluded, excluded.
  const SetBool u = SetBool::unset, f = SetBool::false_, t = SetBool::true_;
  struct Case {
    // Key 0 holds the rule for all platforms; a platform's own key overrides it for that platform.
    M map;
    bool allPlatforms;
    // Holds just 0 when no platform differs from the general rule, and is empty when nothing is
    // left to build.
    std::vector<int> buildPlatforms;
    // Prefix and suffix go around a makefile text. In $(if condition,then,else), a rule that
    // excludes some platforms puts the text in the else part: {0 unset, Windows true} around a.o
    // gives $(if $(WINDOWS_TARGET),,a.o), which is empty on Windows. A rule that lets some
    // platforms back in puts it in the then part: $(if $(WINDOWS_TARGET),a.o,).
    const char* prefix;
    const char* suffix;
  };
  // Watch the sixth case: all three platforms are excluded one by one, so the build list is empty,
  // yet allPlatforms is false, because that answer needs key 0 to be true. The eighth has key 0
  // true with no platform let back in, so it is excluded outright and needs no condition.
  const Case cases[] = {
      {{{0, u}}, false, {0}, "", ""},
      {{{0, t}}, true, {}, "", ""},
      {{{0, f}}, false, {0}, "", ""},
      {{{0, u}, {win, t}}, false, {lnx, mac}, "$(if $(WINDOWS_TARGET),,", ")"},
      {{{0, f}, {lnx, t}}, false, {win, mac}, "$(if $(LINUX_TARGET),,", ")"},
      {{{0, u}, {win, t}, {lnx, t}, {mac, t}}, false, {}, "$(if $(or $(WINDOWS_TARGET),$(LINUX_TARGET),$(OSX_TARGET)),,", ")"},
      {{{0, t}, {lnx, f}, {mac, f}}, false, {lnx, mac}, "$(if $(or $(LINUX_TARGET),$(OSX_TARGET)),", ",)"},
      {{{0, t}, {win, t}}, true, {}, "", ""},
      {{{0, t}, {win, f}}, false, {win}, "$(if $(WINDOWS_TARGET),", ",)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.map));
    EXPECT_EQ(ProjectNode::IsExcludedOnAllPlatforms(c.map), c.allPlatforms);
    EXPECT_EQ(ProjectNode::GetBuildPlatforms(c.map), c.buildPlatforms);
    TwoStrings cond = ProjectNode::GetExclusionCondition(c.map);
    EXPECT_EQ(cond.first, c.prefix);
    EXPECT_EQ(cond.second, c.suffix);
  }
  // A map without key 0 means nobody said anything, which leaves the file in the build.
  EXPECT_FALSE(ProjectNode::IsExcludedOnAllPlatforms(M{}));
}

// Follows the rules from the project file through the tree. Levels are visited from the top down
// and later ones overwrite earlier ones, but key by key: a general rule does not touch a
// platform's rule.
TEST(Exclusion, CollectedFromTheProjectDownPerPlatformAndConfiguration) {
  auto p = FromJson(R"({
    "configurations": [ {"name":"Debug"}, {"name":"Release"} ],
    "files": [
      { "folder": "posix", "platforms": [ { "name": "linux", "options": { "excludeFromBuild": true } } ],
        "files": [ { "fileName": "a.c", "options": { "excludeFromBuild": false } }, "b.c" ] },
      { "fileName": "each.c", "platforms": [
          { "name": "win32", "options": { "excludeFromBuild": true } },
          { "name": "linux", "options": { "excludeFromBuild": true } },
          { "name": "macos", "options": { "excludeFromBuild": true } } ] },
      { "fileName": "rel.c", "configurations": [ { "name": "Release", "options": { "excludeFromBuild": true } } ] },
      { "fileName": "keep.c", "options": { "excludeFromBuild": true },
        "configurations": [ { "name": "Debug", "options": { "excludeFromBuild": false } } ] },
      "plain.c"
    ] })");
  ProjectConfig* debug = p->FindConfig("Debug");
  ProjectConfig* release = p->FindConfig("Release");
  // The compiler's target platform selects the key to look at; anyCompiler keeps the default.
  CompilerConfig linuxCompiler, windowsCompiler, anyCompiler;
  linuxCompiler.targetPlatform = Platform::linux_;
  windowsCompiler.targetPlatform = Platform::win32;

  // the file's own "false for all" does not lift the folder's Linux exclusion
  ProjectNode* a = p->topNode().FindByFileName("a.c", false);
  ExclusionMap map;
  // The folder posix contributes {Linux: true} and a.c itself {0: false}. They land under
  // different keys, so both survive in the map.
  a->CollectExclusionInfo(map, debug);
  EXPECT_EQ(map, (ExclusionMap{{0, SetBool::false_}, {lnx, SetBool::true_}}));
  // For Linux its own key counts, so the file is excluded; for Windows there is no key and the
  // general false applies.
  EXPECT_TRUE(a->IsExcludedForCompiler(debug, &linuxCompiler));
  EXPECT_FALSE(a->IsExcludedForCompiler(debug, &windowsCompiler));
  EXPECT_FALSE(a->IsExcludedOnAllPlatforms(debug));
  EXPECT_EQ(a->GetBuildPlatforms(debug), (std::vector<int>{win, mac}));
  EXPECT_TRUE(p->topNode().FindByFileName("b.c", false)->IsExcludedForCompiler(debug, &linuxCompiler));

  ProjectNode* each = p->topNode().FindByFileName("each.c", false);
  // Same as the three-platform case in the table above: nothing is left to build, but the general
  // rule was never set.
  EXPECT_FALSE(each->IsExcludedOnAllPlatforms(debug));
  EXPECT_EQ(each->GetBuildPlatforms(debug), std::vector<int>{});

  ProjectNode* rel = p->topNode().FindByFileName("rel.c", false);
  EXPECT_FALSE(rel->IsExcludedOnAllPlatforms(debug));
  // The rule exists for Release alone, so the answer depends on the configuration passed in.
  // Having been given for all platforms, it holds with whatever compiler, or none.
  EXPECT_TRUE(rel->IsExcludedOnAllPlatforms(release));
  EXPECT_TRUE(rel->IsExcludedForCompiler(release, &anyCompiler));
  EXPECT_TRUE(rel->IsExcludedForCompiler(release, nullptr));

  // within a level the configuration beats the node's own options
  ProjectNode* keep = p->topNode().FindByFileName("keep.c", false);
  EXPECT_FALSE(keep->IsExcludedOnAllPlatforms(debug));
  // Release has no entry on keep.c, so the node's own exclusion stands. In Debug the entry with
  // false is applied after it and wins.
  EXPECT_TRUE(keep->IsExcludedOnAllPlatforms(release));

  TwoStrings none = p->topNode().FindByFileName("plain.c", false)->GetExclusionCondition(debug);
  // No condition converts to false, and both strings are empty, so they can be put around a text
  // without changing it.
  EXPECT_FALSE(none);
  EXPECT_EQ(none.second, "");

  // a configuration given that excludes everything leaves no .c file to build there
  EXPECT_TRUE(p->topNode().ContainsFilesWithExtension("c", debug));
  ProjectNode* posix = Find(*p, "posix");
  // The folder now excludes all platforms, but a.c says false at its own level and so overwrites
  // key 0. With Linux still excluded, a.c is left to build on Windows and macOS.
  posix->setOptions(Excluded(SetBool::true_));
  EXPECT_TRUE(posix->ContainsFilesWithExtension("c", debug));  // folders are entered; b.c is still built
}

// ------------------------------------------------------ configurations in tree

const char* configTree = R"({
  "configurations": [ {"name":"Debug"}, {"name":"Release"} ],
  "files": [
    { "folder": "src",
      "configurations": [ { "name": "Debug", "options": { "debug": true } },
                          { "name": "Debug", "options": { "profile": true } } ],
      "files": [ { "fileName": "a.c", "configurations": [
          { "name": "Debug", "options": { "debug": true } },
          { "name": "debug", "options": { "debug": true } } ] } ] }
  ] })";

// The tree holds Debug on the project, twice on src and once on a.c, plus a lower-case debug on
// a.c. Renaming reaches each Debug on each level, duplicates included, and leaves debug alone.
TEST(NodeConfigurations, RenameEverywhereCaseSensitive) {
  auto p = FromJson(configTree);
  p->topNode().RenameConfig("Debug", "Checked");
  EXPECT_EQ(p->configurations[0]->name, "Checked");
  ProjectNode* src = Find(*p, "src");
  EXPECT_EQ((*src->configurations())[0]->name, "Checked");
  EXPECT_EQ((*src->configurations())[1]->name, "Checked");
  ProjectNode* a = p->topNode().FindByFileName("a.c", false);
  EXPECT_EQ((*a->configurations())[0]->name, "Checked");
  EXPECT_EQ((*a->configurations())[1]->name, "debug");
  EXPECT_EQ(p->topNode().info, "Checked");  // the top node shows the active configuration's new name
  // renaming to a configuration's own name object
  ProjectConfig* active = p->config();
  // The old name passed in is the string being changed. If it were read again after the first
  // rename, it would already say Final and the remaining nodes would not match.
  p->topNode().RenameConfig(active->name, "Final");
  EXPECT_EQ(active->name, "Final");
}

// Unlike renaming, deleting takes just the first match on each node. src had two Debug entries and
// keeps the second; a.c keeps its lower-case debug.
TEST(NodeConfigurations, DeleteTheFirstPerNodeAndDropEmptyLists) {
  auto p = FromJson(configTree);
  // Makes sure the configuration about to be deleted is the active one, because the checks after
  // it are about the project replacing that pointer.
  ASSERT_EQ(p->config(), p->configurations[0].get());
  p->topNode().DeleteConfig("Debug");
  ASSERT_EQ(p->configurations.size(), 1u);
  // the active configuration was freed with it: the project moved on
  EXPECT_EQ(p->config(), p->configurations[0].get());
  EXPECT_EQ(p->topNode().info, "Release");
  ProjectNode* src = Find(*p, "src");
  ASSERT_TRUE(src->configurations());
  EXPECT_EQ(src->configurations()->size(), 1u);
  // Tells the two Debug entries of src apart: the one with profile was the second.
  EXPECT_EQ((*src->configurations())[0]->options()->profile, SetBool::true_);
  ProjectNode* a = p->topNode().FindByFileName("a.c", false);
  ASSERT_EQ(a->configurations()->size(), 1u);
  a->DeleteConfig("debug");
  // When the last entry goes, the list goes with it, and the getter returns null rather than an
  // empty list.
  EXPECT_EQ(a->configurations(), nullptr);
  // a configuration whose name is given by its own object
  src->DeleteConfig(*(*src->configurations())[0]);
  // The configuration handed over belongs to the very list it is removed from, so it is gone after
  // the call.
  EXPECT_EQ(src->configurations(), nullptr);
}

// Letter case counts here, so Debug and debug on one node are two configurations.
TEST(NodeConfigurations, FindConfigByNameIsExact) {
  auto p = FromJson(configTree);
  ProjectNode* a = p->topNode().FindByFileName("a.c", false);
  EXPECT_EQ(a->FindConfigByName("debug"), (*a->configurations())[1].get());
  // Given a project configuration, the node returns its own entry of that name, a different object
  // holding the node's settings.
  EXPECT_EQ(a->FindConfigByName(p->config()), (*a->configurations())[0].get());
  EXPECT_EQ(a->FindConfigByName(nullptr), nullptr);
  // Two parents up from a.c is the top node, whose configurations are the project's own.
  EXPECT_EQ(p->topNode().FindByFileName("a.c", false)->parent->parent->FindConfigByName("Release"),
            p->configurations[1].get());
}

TEST(NodeConfigurations, CopyProjectConfigStartsWithClearedFlags) {
  ProjectConfig c;
  c.name = "Debug";
  c.setOptions(Excluded(SetBool::true_));
  PlatformList platforms;
  platforms.push_back(PlatformExcluded("linux", SetBool::false_));
  c.setPlatforms(std::move(platforms));
  // Set all four, so that a flag carried over by the copy would be noticed.
  c.makefileModified = c.compilerModified = c.linkerModified = c.mainFileModified = true;
  auto copy = CopyProjectConfig(c);
  EXPECT_EQ(copy->name, "Debug");
  ASSERT_TRUE(copy->options());
  // The options are copied, not shared: editing the copy must leave the original alone.
  EXPECT_NE(copy->options(), c.options());
  EXPECT_EQ(copy->options()->excludeFromBuild, SetBool::true_);
  ASSERT_TRUE(copy->platforms());
  EXPECT_EQ((*copy->platforms())[0]->name, "linux");
  EXPECT_FALSE(copy->makefileModified || copy->compilerModified || copy->linkerModified || copy->mainFileModified);
}

TEST(NodeConfigurations, SettingCleansEmptyEntries) {
  ProjectNode n;
  ConfigList list;
  // Three entries: C0 has an option set, C1 gets an options object with nothing in it, and C2 has
  // no options but a platform entry. Storing the list drops C1 as meaningless and keeps the order
  // of the others.
  for (int i = 0; i < 3; ++i) {
    list.push_back(std::make_unique<ProjectConfig>());
    list.back()->name = "C" + std::to_string(i);
  }
  list[0]->setOptions(Excluded(SetBool::true_));
  list[1]->setOptions(std::make_unique<ProjectOptions>());
  PlatformList platforms;
  platforms.push_back(PlatformExcluded("linux", SetBool::true_));
  list[2]->setPlatforms(std::move(platforms));
  n.setConfigurations(std::move(list));
  ASSERT_TRUE(n.configurations());
  ASSERT_EQ(n.configurations()->size(), 2u);
  EXPECT_EQ((*n.configurations())[0]->name, "C0");
  EXPECT_EQ((*n.configurations())[1]->name, "C2");

  PlatformList three;
  three.push_back(PlatformExcluded("win32", SetBool::true_));
  // The entry without content stands in the middle, so removing it must not skip or lose the one
  // behind it.
  three.push_back(std::make_unique<PlatformOptions>());
  three.back()->name = "linux";
  three.back()->setOptions(std::make_unique<ProjectOptions>());
  three.push_back(PlatformExcluded("macos", SetBool::true_));
  n.setPlatforms(std::move(three));
  ASSERT_EQ(n.platforms()->size(), 2u);
  EXPECT_EQ((*n.platforms())[0]->name, "win32");
  EXPECT_EQ((*n.platforms())[1]->name, "macos");
}

// ------------------------------------------------------------ snapshots

TEST(NodeSnapshot, RestoresByNodeIdentityNotPosition) {
  // Both the project and its files have settings, since restoring from the top node has to bring
  // back both kinds.
  auto p = FromJson(R"({ "configurations": [ {"name":"Debug", "options": {"debug": true}}, {"name":"Release"} ],
    "options": { "targetFileName": "t", "console": true },
    "files": [ { "fileName": "a.c", "options": { "preprocessorDefinitions": ["A"] } },
               { "fileName": "b.c", "options": { "preprocessorDefinitions": ["B"] } } ] })");
  ProjectNode& top = p->topNode();
  ProjectNode* a = top.FindByFileName("a.c", false);
  ProjectNode* b = top.FindByFileName("b.c", false);
  // The snapshot mirrors the tree, and each part remembers the id of the node it was taken from.
  // That id is what links it back later.
  auto snapshot = top.SnapshotSettings();
  ASSERT_EQ(snapshot->files.size(), 3u);  // a, b and the resources node
  EXPECT_EQ(snapshot->files[0]->snapshotOf(), a->id());
  ASSERT_TRUE(snapshot->configurations());
  EXPECT_EQ(snapshot->configurations()->size(), 2u);

  // the dialog edits, and the tree changes shape: a node in front of a and b
  a->options()->preprocessorDefinitions = StringArray{"A2"};
  // Options removed completely must come back as well, not just changed values.
  b->setOptions(nullptr);
  p->options()->console = SetBool::false_;
  // The new node goes to the front and moves a.c and b.c back by one. Matching by position would
  // now give the settings of a.c to new.c.
  top.Add(*p, "/work/demo/new.c", nullptr, NodeTypes::file, NodeIcons::cFile, false);
  top.files[0]->setOptions(Excluded(SetBool::true_));
  PlatformList gained;
  gained.push_back(PlatformExcluded("linux", SetBool::true_));
  a->setPlatforms(std::move(gained));
  ProjectConfig* activeBefore = p->config();
  ASSERT_EQ(activeBefore->name, "Debug");

  // Replaces the project's configurations with copies, so pointers to the old ones, such as
  // activeBefore, must not be followed after this call.
  top.RestoreSettings(*snapshot);
  EXPECT_EQ(*a->options()->preprocessorDefinitions, StringArray{"A"});
  ASSERT_TRUE(b->options());
  EXPECT_EQ(*b->options()->preprocessorDefinitions, StringArray{"B"});
  // The top node's settings are the project's options, so they are restored through the same call.
  EXPECT_EQ(p->options()->console, SetBool::true_);
  // the node added since keeps its settings; per-platform options gained
  // while the snapshot held none stay
  EXPECT_EQ(top.files[0]->name, "new.c");
  EXPECT_EQ(top.files[0]->options()->excludeFromBuild, SetBool::true_);
  ASSERT_TRUE(a->platforms());
  EXPECT_EQ(a->platforms()->size(), 1u);
  // the project's configurations are copies now; the active one is still one of them
  ASSERT_TRUE(p->config());
  EXPECT_EQ(p->config()->name, "Debug");
  // Compares pointers, not names: the project must hold the new object, because the earlier one is
  // no longer in its list.
  EXPECT_EQ(p->config(), p->configurations[0].get());
  EXPECT_EQ(p->config()->options()->debug, SetBool::true_);

  // a node removed since the snapshot is skipped
  b->DeleteFromParent();
  // The snapshot still contains a part for b.c, but no node has that id any more. Restoring must
  // pass over it without creating the node again.
  top.RestoreSettings(*snapshot);
  EXPECT_EQ(top.FindByFileName("b.c", false), nullptr);
}

// ---------------------------------------------- definitions and include folders

TEST(NodeDefines, EachLevelFromTheTopFolderDownWithItsOwnConfiguration) {
  // Each level carries a name of its own, so the expected lists show exactly which levels were
  // read and in which order.
  auto p = FromJson(R"({
    "options": { "preprocessorDefinitions": ["PROJECT"], "includeDirs": ["projinc"] },
    "configurations": [ {"name":"Debug", "options": {"preprocessorDefinitions": ["PROJDEBUG"]}} ],
    "files": [ { "folder": "src",
                 "options": { "preprocessorDefinitions": ["SRC"], "includeDirs": ["srcinc"] },
                 "configurations": [ {"name":"Debug", "options": {"preprocessorDefinitions": ["SRCDEBUG"]}} ],
                 "files": [ { "fileName": "a.c",
                              "options": { "preprocessorDefinitions": ["A"], "includeDirs": ["ainc"] },
                              "configurations": [ {"name":"Debug", "options": {
                                  "preprocessorDefinitions": ["ADEBUG"], "includeDirs": ["adebuginc"] }} ] } ] } ] })");
  StringArray defines, includes;
  p->topNode().FindByFileName("a.c", false)->CollectDefinesAndIncludeDirs(p->config(), defines, includes);
  // Per level the general options come first, then those of the given configuration, from the
  // folder down to the file. PROJECT and PROJDEBUG are absent: the project's own values are not
  // collected here.
  EXPECT_EQ(defines, (StringArray{"SRC", "SRCDEBUG", "A", "ADEBUG"}));
  // The Debug entry of src names no include folder, so that level adds one folder where a.c adds
  // two.
  EXPECT_EQ(includes, (StringArray{"srcinc", "ainc", "adebuginc"}));
  defines.clear();
  includes.clear();
  // Without a configuration only the general options of each level count, which drops SRCDEBUG and
  // ADEBUG.
  p->topNode().FindByFileName("a.c", false)->CollectDefinesAndIncludeDirs(nullptr, defines, includes);
  EXPECT_EQ(defines, (StringArray{"SRC", "A"}));
}

}  // namespace
}  // namespace vide
