// The readers of the binary and text project formats that came before JSON.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "project/legacyproject.h"
#include "project/projectfile.h"
#include "runtime/sys/path.h"

using namespace vide;
using vardo::com::SetBool;

namespace {

// Wrapping the macro in std::string lets + join the two parts even when the macro expands to a
// plain string literal.
const std::string kFixtures = std::string(VARDO_TEST_FIXTURES) + "/legacy/";

// Binary mode keeps the bytes as stored, so newline translation on Windows cannot shift the fields
// of the binary format. A file that cannot be opened gives an empty string and no error here, so a
// missing fixture shows up only when the caller loads or checks the result.
std::string ReadFixture(const std::string& name) {
  std::ifstream in(kFixtures + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Each test hands whole file contents to LoadProjectFromText and inspects the Project that comes
// back, or the error text when none does. The legacy readers are plugged in through a registration
// that lives outside the fixture, so SetUp installs them before a test and TearDown puts null
// readers back. Tests that do not use this fixture therefore run without them.
class LegacyReaders : public ::testing::Test {
 protected:
  void SetUp() override { RegisterLegacyProjectReaders(); }
  void TearDown() override { SetLegacyProjectReaders(nullptr, nullptr); }

  // The path is only a label for the bytes: the project takes its file path and directory from it
  // and refusal messages quote it, while the contents come from the first argument. The error
  // pointer may be left out when a test does not look at the reason.
  std::unique_ptr<Project> Load(const std::string& bytes, std::string* error = nullptr,
                                std::string_view path = "/work/p/demo.vpj") {
    return LoadProjectFromText(bytes, path, {}, error);
  }
};

// ---- little-endian builder for hand-made binary files ----
struct Bin {
  // A builder starts with the signature, because that is what sends the bytes to the binary reader
  // and not to the text one. The methods return the builder by reference, so records can be
  // chained in file order.
  std::string b{legacyBinarySignature};
  Bin& I(std::int32_t v) {
    // The lowest byte goes first, so 9999, which is 0x270F, becomes 0F 27 00 00. The cast to
    // unsigned keeps sign extension out of the shifts, and -1 becomes four FF bytes.
    for (int i = 0; i < 4; ++i) b += static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF);
    return *this;
  }
  Bin& S(const std::string& s) {
    I(static_cast<std::int32_t>(s.size()));
    b += s;
    b += '\0';
    return *this;
  }
  // A node record is name, path, type code and child count, and its children follow directly as
  // further records, depth first. The tests use 0 for the project, 1 for a file, 2 for a folder
  // and 3 for a resources node. Nothing here checks the count against the records added, which
  // lets a test write trees that do not fit.
  Bin& Node(const std::string& name, const std::string& path, int type, int children) {
    return S(name).S(path).I(type).I(children);
  }
};

std::vector<std::string> Names(const ProjectNode& n) {
  std::vector<std::string> out;
  for (const auto& c : n.files) out.push_back(c->name);
  return out;
}

// Parent links, depths and kinds agree, and files have no children.
void CheckTree(const ProjectNode& node, int depth) {
  // The root is checked at depth 0 and each level down adds one. A failed ASSERT returns from this
  // one call only, so the outer calls go on with the siblings; a caller that must stop has to ask
  // HasFatalFailure.
  ASSERT_EQ(node.indent, depth) << node.name;
  if (node.type == NodeTypes::file) {
    ASSERT_TRUE(node.files.empty()) << node.name;
    ASSERT_EQ(node.kind, ProjectNodeType::file);
  }
  for (const auto& c : node.files) {
    ASSERT_EQ(c->parent, &node);
    ASSERT_NE(c->type, NodeTypes::project);
    CheckTree(*c, depth + 1);
  }
}

// Rules that hold for a project from either format: a sound tree, exactly one resources node among
// the top node's children, in last place and the same object that resourcesNode() returns, and an
// active configuration that is also in the list. A project without an active configuration passes,
// since the binary format has none.
void CheckProject(const Project& p) {
  CheckTree(p.topNode(), 0);
  ASSERT_TRUE(p.resourcesNode());
  ASSERT_EQ(p.topNode().files.back().get(), p.resourcesNode());
  int resourcesNodes = 0;
  for (const auto& c : p.topNode().files) resourcesNodes += c->type == NodeTypes::resources;
  ASSERT_EQ(resourcesNodes, 1);
  if (p.config()) {
    bool listed = false;
    for (const auto& c : p.configurations) listed |= c.get() == p.config();
    ASSERT_TRUE(listed);
  }
}

}  // namespace

// --------------------------------------------------------------- binary format

TEST_F(LegacyReaders, BinaryFixtureLoadsTreeAndTargetBlock) {
  std::string error;
  auto p = Load(ReadFixture("demo_binary.vpj"), &error);
  ASSERT_TRUE(p) << error;
  CheckProject(*p);
  EXPECT_EQ(p->filePath(), "/work/p/demo.vpj");
  EXPECT_EQ(p->projectDir(), "/work/p");
  EXPECT_EQ(p->name(), "demo");
  EXPECT_EQ(Names(p->topNode()), (std::vector<std::string>{"main.c", "src", "README", "Resources"}));

  const ProjectNode& src = *p->topNode().files[1];
  EXPECT_EQ(src.type, NodeTypes::folder);  // stored open: a view state only
  EXPECT_EQ(src.kind, ProjectNodeType::folder);
  EXPECT_EQ(src.path(), "src");
  EXPECT_EQ(Names(src), (std::vector<std::string>{"util.c", "util.h", "deep"}));
  // A file's path is the folder it lies in, without its own name, while a folder's path includes
  // the folder itself. That is why util.c and src both say src.
  EXPECT_EQ(src.files[0]->path(), "src");
  EXPECT_EQ(src.files[0]->icon, NodeIcons::cFile);
  EXPECT_EQ(src.files[2]->files[0]->name, "x.vx");
  // Depth counts from the project node: the top node is 0, src 1, deep 2 and x.vx 3.
  EXPECT_EQ(src.files[2]->files[0]->indent, 3);

  const ProjectNode& res = *p->resourcesNode();
  EXPECT_EQ(res.path(), "res");
  EXPECT_EQ(Names(res), (std::vector<std::string>{"icon.png"}));
  EXPECT_EQ(res.files[0]->parent, &res);

  const ProjectOptions& o = *p->options();
  EXPECT_EQ(o.targetType, TargetTypes::sharedLibrary);
  EXPECT_EQ(o.targetFileName(), "demo");
  EXPECT_EQ(o.targetDirectory(), "bin");
  EXPECT_EQ(o.objectsDirectory(), "obj");
  EXPECT_EQ(o.debug, SetBool::true_);
  EXPECT_EQ(o.optimization, OptimizationStrategy::none);
  EXPECT_EQ(o.profile, SetBool::false_);
  EXPECT_EQ(o.warnings, WarningsOption::all);
  // An entry with a space in it stays one entry.
  EXPECT_EQ(o.includeDirs(), (StringArray{"include", "third party/include"}));
  EXPECT_EQ(o.libraryDirs(), (StringArray{"lib"}));
  EXPECT_EQ(o.libraries, (StringArray{"m", "pthread"}));
  EXPECT_EQ(o.preprocessorDefinitions, (StringArray{"DEMO=1"}));
  EXPECT_EQ(o.console, SetBool::true_);
  EXPECT_TRUE(p->configurations.empty());  // the format has none
}

TEST_F(LegacyReaders, BinaryWithoutTargetBlockAndTargetValueTable) {
  auto p = Load(ReadFixture("tree_only_binary.vpj"));
  ASSERT_TRUE(p);
  EXPECT_EQ(Names(p->topNode()), (std::vector<std::string>{"a.c", "Resources"}));
  // Without the target block the options stay unset and take no default type, and the list
  // accessor returns nothing at all, which is different from an empty list.
  EXPECT_EQ(p->options()->targetType, TargetTypes::unset);
  EXPECT_FALSE(p->options()->includeDirs());

  // Target type codes and empty lists.
  const std::pair<int, TargetTypes> types[] = {{0, TargetTypes::executable},
                                               {1, TargetTypes::sharedLibrary},
                                               {2, TargetTypes::staticLibrary},
                                               {3, TargetTypes::unset},
                                               {-7, TargetTypes::unset}};
  for (auto [code, expected] : types) {
    Bin f;
    // After the node record come the type code, three texts and nine numbers. The second number is
    // the optimization, where 5 ends up as speed. The fifth is a list count, and since it is 0 no
    // entries follow it.
    f.Node("t", "", 0, 0).I(code).S("").S("").S("").I(0).I(5).I(0).I(0).I(0).I(0).I(0).I(0).I(0);
    std::string error;
    auto q = Load(f.b, &error);
    ASSERT_TRUE(q) << error;
    EXPECT_EQ(q->options()->targetType, expected) << code;
    EXPECT_EQ(q->options()->optimization, OptimizationStrategy::speed);
    EXPECT_EQ(q->options()->warnings, WarningsOption::unset);
    EXPECT_FALSE(q->options()->libraries);  // a count of zero leaves the list unset
    // Passes for a missing directory as well as for one that is present but empty; only real text
    // fails.
    EXPECT_FALSE(q->options()->targetDirectory().has_value() && !q->options()->targetDirectory()->empty());
  }
}

TEST_F(LegacyReaders, BinaryDamageIsRefusedWithItsReason) {
  // The return type is deduced as Bin and not Bin&, so the chained builder is copied out before
  // the temporary dies. It holds a project that promises one child, and each case appends that
  // child's record.
  auto tree = [] { return Bin().Node("t", "", 0, 1); };
  struct Case {
    const char* what;
    std::string bytes;
    const char* reason;
  };
  // Two cases differ only in where the zero byte is. Length 3 followed by abcX has X where the end
  // belongs, while a, zero, c, zero ends correctly but holds a zero inside; std::string gets the
  // length 4 there, as it would otherwise stop at the first zero. The counts 0x7fffffff and 9999
  // are valid numbers and have to be refused because the bytes left cannot hold that many entries.
  std::vector<Case> cases = {
      {"negative text length", Bin().I(-1).b, "negative text length"},
      {"text longer than the file", Bin().I(1000).b + "abc", "past the end"},
      {"missing zero byte", Bin().I(3).b + "abcX", "not terminated"},
      {"zero byte inside a text", Bin().I(3).b + std::string("a\0c\0", 4), "zero byte"},
      {"negative child count", Bin().Node("t", "", 0, -2).b, "negative count"},
      {"child count beyond the file", Bin().Node("t", "", 0, 0x7fffffff).b, "past the end"},
      {"unknown node type", tree().Node("a", "", 9, 0).b, "unknown node type 9"},
      {"project node inside the tree", tree().Node("a", "", 0, 0).b, "project node"},
      {"file with children", tree().Node("a.c", "", 1, 1).Node("b.c", "", 1, 0).b, "file node with children"},
      {"list count beyond the file", Bin().Node("t", "", 0, 0).I(0).S("").S("").S("").I(0).I(0).I(0).I(0).I(9999).b,
       "past the end"},
      {"truncated target block", Bin().Node("t", "", 0, 0).I(0).S("x").b, "ends inside a number"},
      {"data after the target block",
       Bin().Node("t", "", 0, 0).I(0).S("").S("").S("").I(0).I(0).I(0).I(0).I(0).I(0).I(0).I(0).I(0).b + "zz",
       "unexpected data"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(Load(c.bytes, &error)) << c.what;
    // The reason is compared as well, so a file refused on other grounds than the intended one
    // does not pass.
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    EXPECT_NE(error.find("/work/p/demo.vpj"), std::string::npos) << error;
  }
}

TEST_F(LegacyReaders, BinaryEveryTruncationIsRefused) {
  const std::string whole = ReadFixture("demo_binary.vpj");
  // The file may end right after the node records (no target block).
  std::size_t treeEnd = 0;
  {
    // Find it by reading: the only proper prefix that loads is the tree alone.
    for (std::size_t n = legacyBinarySignature.size(); n < whole.size(); ++n) {
      // The prefixes run from the bare signature up to one byte short of the whole file.
      std::string error;
      auto p = Load(whole.substr(0, n), &error);
      if (p) {
        // treeEnd is still 0 while no earlier prefix has loaded. A second hit would mean that a
        // cut inside the target block was taken for a complete file.
        EXPECT_EQ(treeEnd, 0u) << "two prefixes load: " << treeEnd << " and " << n;
        treeEnd = n;
        EXPECT_EQ(p->options()->targetType, TargetTypes::unset);
      } else {
        EXPECT_FALSE(error.empty()) << n;
      }
    }
  }
  // Fails as well when no prefix loaded, because treeEnd is then still 0.
  EXPECT_GT(treeEnd, legacyBinarySignature.size());
}

TEST_F(LegacyReaders, BinaryDeepNestingIsRefusedNotRecursedWithoutBound) {
  Bin f;
  f.Node("t", "", 0, 1);
  // Each folder promises one child and the last one gets a.c, so the records are complete and
  // agree with their counts. Depth is left as the only ground for refusal. Without a limit, a
  // reader that recurses would use more stack for each level the file asks for.
  for (int i = 0; i < 5000; ++i) f.Node("d", "d", 2, 1);
  f.Node("a.c", "", 1, 0);
  std::string error;
  EXPECT_FALSE(Load(f.b, &error));
  EXPECT_NE(error.find("nested deeper"), std::string::npos) << error;
}

TEST_F(LegacyReaders, BinaryResourcesNodeBecomesTheLastChildAndOthersAreFolders) {
  Bin f;
  // The top node has the three children Resources, More and z.c, each followed by its own
  // children. The first type 3 record becomes the resources node and moves behind z.c. More, the
  // second one, and Inner inside it become folders, which keeps the rule of a single resources
  // node that CheckProject tests.
  f.Node("t", "", 0, 3).Node("Resources", "r1", 3, 1).Node("a.png", "r1", 1, 0);
  f.Node("More", "r2", 3, 1).Node("Inner", "r2/i", 3, 0);
  f.Node("z.c", "", 1, 0);
  std::string error;
  auto p = Load(f.b, &error);
  ASSERT_TRUE(p) << error;
  CheckProject(*p);
  EXPECT_EQ(Names(p->topNode()), (std::vector<std::string>{"More", "z.c", "Resources"}));
  EXPECT_EQ(p->resourcesNode()->path(), "r1");
  EXPECT_EQ(Names(*p->resourcesNode()), (std::vector<std::string>{"a.png"}));
  EXPECT_EQ(p->topNode().files[0]->type, NodeTypes::folder);
  EXPECT_EQ(p->topNode().files[0]->files[0]->type, NodeTypes::folder);
}

// ----------------------------------------------------------------- text format

TEST_F(LegacyReaders, TextFixtureLoadsSettingsTreeAndResources) {
  std::string error;
  auto p = Load(ReadFixture("demo_text.vpj"), &error);
  ASSERT_TRUE(p) << error;
  CheckProject(*p);
  EXPECT_EQ(p->moduleName, "demoMod");
  EXPECT_EQ(p->filePath(), "/work/p/demo.vpj");
  ASSERT_EQ(p->configurations.size(), 1u);
  ASSERT_EQ(p->config(), p->configurations[0].get());
  EXPECT_EQ(p->config()->name, "Default");

  const ProjectOptions& o = *p->options();
  EXPECT_EQ(o.targetFileName(), "demo");
  EXPECT_EQ(o.targetType, TargetTypes::sharedLibrary);  // "shared", lower case
  EXPECT_EQ(o.targetDirectory(), "bin/$(CONFIG)");
  EXPECT_EQ(o.console, SetBool::true_);
  EXPECT_EQ(o.warnings, WarningsOption::all);  // whatever the value
  EXPECT_EQ(o.libraries, (StringArray{"m", "pthread"}));
  EXPECT_EQ(o.preprocessorDefinitions, (StringArray{"DEMO=1", "TRACE"}));

  // With only one configuration these values stay on it. The tests with several configurations
  // show equal values moving up to the project.
  const ProjectOptions& c = *p->config()->options();
  EXPECT_EQ(c.objectsDirectory(), "obj");
  EXPECT_EQ(c.debug, SetBool::true_);
  EXPECT_EQ(c.optimization, OptimizationStrategy::speed);
  EXPECT_EQ(c.includeDirs(), (StringArray{"include", "third party/include"}));
  EXPECT_EQ(c.libraryDirs(), (StringArray{"lib"}));

  EXPECT_EQ(Names(p->topNode()), (std::vector<std::string>{"main.c", "src", "README", "Resources"}));
  const ProjectNode& src = *p->topNode().files[1];
  EXPECT_EQ(src.path(), "src");
  EXPECT_EQ(Names(src), (std::vector<std::string>{"util.c", "common.c", "deep"}));
  EXPECT_EQ(src.files[0]->path(), "src");
  EXPECT_EQ(src.files[1]->path(), "../shared");  // "= path/name"
  EXPECT_EQ(src.files[2]->path(), "src/deep");
  EXPECT_EQ(src.files[2]->files[0]->path(), "src/deep");
  EXPECT_EQ(p->topNode().files[2]->path(), "");  // after both folders closed

  const ProjectNode& res = *p->resourcesNode();
  EXPECT_EQ(res.path(), "res");
  EXPECT_EQ(Names(res), (std::vector<std::string>{"icon.png", "pics"}));
  EXPECT_EQ(res.files[0]->path(), "res");
  EXPECT_EQ(res.files[1]->path(), "res/pics");
  EXPECT_EQ(res.files[1]->files[0]->path(), "res/pics");
}

TEST_F(LegacyReaders, TextValueWordsIgnoreCase) {
  struct Case {
    const char* line;
    std::function<bool(const Project&)> check;
  };
  // Unknown words do not refuse the file but fall back to a fixed value: dll gives an executable,
  // fast gives no optimization and yes gives false.
  const Case cases[] = {
      {"Target Type = shared", [](const Project& p) { return p.options()->targetType == TargetTypes::sharedLibrary; }},
      {"Target Type = STATIC", [](const Project& p) { return p.options()->targetType == TargetTypes::staticLibrary; }},
      {"Target Type = dll", [](const Project& p) { return p.options()->targetType == TargetTypes::executable; }},
      {"Optimize = size", [](const Project& p) { return p.config()->options()->optimization == OptimizationStrategy::size; }},
      {"Optimize = TRUE", [](const Project& p) { return p.config()->options()->optimization == OptimizationStrategy::speed; }},
      {"Optimize = fast", [](const Project& p) { return p.config()->options()->optimization == OptimizationStrategy::none; }},
      {"Profile = yes", [](const Project& p) { return p.config()->options()->profile == SetBool::false_; }},
      {"MemoryGuard = tRUE", [](const Project& p) { return p.config()->options()->memoryGuard == SetBool::true_; }},
  };
  for (const Case& c : cases) {
    std::string error;
    // Lines that begin with Target and go on with Type or Name are settings and do not count as a
    // second Target line. The text has no Configurations section, yet several checks read
    // p.config(), so the reader has to supply a configuration by itself.
    auto p = Load(std::string("VARDO Project File\nTarget\n") + c.line + "\nTarget Name = x\n", &error);
    ASSERT_TRUE(p) << error;
    EXPECT_TRUE(c.check(*p)) << c.line;
  }
}

TEST_F(LegacyReaders, TextConfigurationsSplitPlatformLibrariesAndCombine) {
  std::string error;
  auto p = Load(ReadFixture("configs_text.vpj"), &error);
  ASSERT_TRUE(p) << error;
  CheckProject(*p);
  ASSERT_EQ(p->configurations.size(), 3u);
  EXPECT_EQ(p->config(), p->configurations[0].get());
  const ProjectConfig& debug = *p->configurations[0];
  const ProjectConfig& release = *p->configurations[1];
  const ProjectConfig& lib = *p->configurations[2];
  EXPECT_EQ(debug.name, "Debug");
  EXPECT_TRUE(debug.makefileModified);

  // Debug = True in every configuration: moved to the project, cleared below.
  EXPECT_EQ(p->options()->debug, SetBool::true_);
  for (const auto& c : p->configurations) EXPECT_EQ(c->options()->debug, SetBool::unset) << c->name;
  // Different values stay where they are.
  EXPECT_EQ(debug.options()->optimization, OptimizationStrategy::none);
  EXPECT_EQ(release.options()->optimization, OptimizationStrategy::speed);
  EXPECT_EQ(p->options()->optimization, OptimizationStrategy::unset);

  // vx stays a plain library (and, equal everywhere, moves up); m and gdi32
  // go to their platforms, which are equal too and move to the project.
  EXPECT_EQ(p->options()->libraries, (StringArray{"vx"}));
  EXPECT_FALSE(debug.options()->libraries);
  ASSERT_TRUE(p->platforms());
  ASSERT_EQ(p->platforms()->size(), 2u);
  EXPECT_EQ((*p->platforms())[0]->name, "linux");
  EXPECT_EQ((*p->platforms())[0]->options()->libraries, (StringArray{"m"}));
  EXPECT_EQ((*p->platforms())[1]->name, "win32");
  EXPECT_EQ((*p->platforms())[1]->options()->libraries, (StringArray{"gdi32"}));
  EXPECT_FALSE(debug.platforms());
  EXPECT_FALSE(release.platforms());
  EXPECT_FALSE(lib.platforms());  // equal: freed as well

  // A static library links nothing from the project level.
  ASSERT_TRUE(lib.options()->libraries);
  EXPECT_TRUE(lib.options()->libraries->empty());
  EXPECT_EQ(lib.options()->targetType, TargetTypes::staticLibrary);
  EXPECT_EQ(lib.options()->targetFileName(), "multilib");

  // Only an intermediate folder: the target folder is the same text.
  EXPECT_EQ(debug.options()->targetDirectory(), "obj/debug");
  EXPECT_EQ(release.options()->targetDirectory(), "bin");
  EXPECT_EQ(debug.options()->includeDirs(), (StringArray{"inc/debug"}));
  EXPECT_EQ(Names(p->topNode()), (std::vector<std::string>{"a.c", "Resources"}));
}

TEST_F(LegacyReaders, TextSplitWithoutCombining) {
  // One configuration section with different libraries: the split alone.
  const std::string text =
      "Target\nConfigurations\n+ A\nLibraries = vx, m:linux, gdi32:WIN32\n+ B\nLibraries = q\nFiles\n- a.c\n";
  // The items of A are split by their suffix: vx has none and stays, m goes to linux, and gdi32
  // goes to win32 because the platform name ends up in lower case. B has another library list and
  // no platform items, so nothing is equal in both and the project's list stays unset.
  std::string error;
  auto p = Load(text, &error);
  ASSERT_TRUE(p) << error;
  const ProjectConfig& a = *p->configurations[0];
  EXPECT_EQ(a.options()->libraries, (StringArray{"vx"}));
  ASSERT_TRUE(a.platforms());
  ASSERT_EQ(a.platforms()->size(), 2u);
  EXPECT_EQ((*a.platforms())[0]->name, "linux");
  EXPECT_EQ((*a.platforms())[1]->name, "win32");
  EXPECT_EQ((*a.platforms())[1]->options()->libraries, (StringArray{"gdi32"}));
  EXPECT_EQ(p->configurations[1]->options()->libraries, (StringArray{"q"}));
  EXPECT_FALSE(p->options()->libraries);
}

TEST_F(LegacyReaders, CombineNeverWipesAProjectValueWithUnset) {
  // No configuration sets libraries or console: the project's own stay.
  const std::string text =
      "Target\nLibraries = z, png:linux\nConsole = True\nConfigurations\n+ A\nDebug = True\n+ B\nDebug = False\n";
  // For libraries and console the two configurations agree on unset. That must not count as a
  // shared value, or moving it up would replace z and True with nothing. Debug differs, so it
  // stays on A and B. The item png:linux is split at project level just as it would be in a
  // configuration.
  std::string error;
  auto p = Load(text, &error);
  ASSERT_TRUE(p) << error;
  EXPECT_EQ(p->options()->libraries, (StringArray{"z"}));
  EXPECT_EQ(p->options()->console, SetBool::true_);
  ASSERT_TRUE(p->platforms());
  EXPECT_EQ((*p->platforms())[0]->options()->libraries, (StringArray{"png"}));
  EXPECT_EQ(p->configurations[0]->options()->debug, SetBool::true_);
  EXPECT_EQ(p->configurations[1]->options()->debug, SetBool::false_);
}

TEST_F(LegacyReaders, TextRefusals) {
  struct Case {
    const char* what;
    std::string text;
    const char* reason;
  };
  std::string deep = "Target\nFiles\n";
  // A plus line opens a level and a lone minus closes it, so these lines nest 100000 folders deep.
  for (int i = 0; i < 100000; ++i) deep += "+ d\n";
  const Case cases[] = {
      {"a C source", "#include <stdio.h>\nint main() { return 0; }\n", "no Target line"},
      {"only the header", "VARDO Project File\nVersion 0a\n", "no Target line"},
      {"empty", "", "empty"},  // an empty file is the JSON reader's
      {"a zero byte", std::string("VARDO Project File\nTarget\n\0\n", 29), "zero byte"},
      {"two projects", "Target \"a\"\nFiles\n- a.c\nTarget \"b\"\n", "second Target line (line 4)"},
      {"deep folders", deep, "nested deeper"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(Load(c.text, &error)) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
  }
}

TEST_F(LegacyReaders, TextLinesBeforeTheTargetLineStrayClosesAndNamelessFilesAreIgnored) {
  const std::string text =
      "Files\n- early.c\n+ early\nDebug = True\nConfigurations\n"
      "Target \"m\"\nFiles\n- a.c\n-\n-\n= dir/\n- b.c\n= x/y/c.c\nTarget Name = n\n";
  std::string error;
  auto p = Load(text, &error);
  ASSERT_TRUE(p) << error;
  CheckProject(*p);
  // The entries before the Target line leave no trace. After a.c the two lone minus signs have no
  // folder to close, so the level stays at the top, and dir/ has no name after its last slash. In
  // x/y/c.c the last slash separates the path x/y from the name c.c.
  EXPECT_EQ(Names(p->topNode()), (std::vector<std::string>{"a.c", "b.c", "c.c", "Resources"}));
  EXPECT_EQ(p->topNode().files[2]->path(), "x/y");
  EXPECT_EQ(p->moduleName, "m");
  EXPECT_EQ(p->options()->targetFileName(), "n");
}

TEST_F(LegacyReaders, LoadedLegacyProjectSavesAsJsonAndReadsBack) {
  for (const char* name : {"demo_binary.vpj", "demo_text.vpj", "configs_text.vpj"}) {
    std::string error;
    auto p = Load(ReadFixture(name), &error);
    ASSERT_TRUE(p) << name << ": " << error;
    // The test compares saved text and not single fields: saving, reading and saving again must
    // give the same bytes, so a value that is written but not read back shows up as a difference.
    const std::string json = ProjectFileText(*p);
    ASSERT_EQ(json.front(), '{');
    auto q = LoadProjectFromText(json, "/work/p/demo.vpj", {}, &error);
    ASSERT_TRUE(q) << name << ": " << error;
    EXPECT_EQ(ProjectFileText(*q), json) << name;
  }
}

TEST(ParseArrayValue, Items) {
  const std::pair<const char*, StringArray> cases[] = {
      {"vx, m:linux, gdi32:win32", {"vx", "m:linux", "gdi32:win32"}},
      {"a,b", {"a", "b"}},  // the character after a comma is only skipped when blank
      {"a,", {"a"}},
      {"one", {"one"}},
      {"", {}},
      {" , ,x", {"x"}},
  };
  for (const auto& [text, expected] : cases) {
    // The list starts with an item of its own because ParseArrayValue appends and does not
    // replace. For "a," the result is keep and a, with nothing added for the empty end, and " ,
    // ,x" adds only x.
    StringArray got{"keep"};
    ParseArrayValue(got, text);
    StringArray want{"keep"};
    want.insert(want.end(), expected.begin(), expected.end());
    EXPECT_EQ(got, want) << text;
  }
  EXPECT_TRUE(ParseTrueFalseValue("tRuE"));
  EXPECT_FALSE(ParseTrueFalseValue("yes"));
  // A leading blank makes the word unequal, so the function does no trimming of its own.
  EXPECT_FALSE(ParseTrueFalseValue(" True"));
}

TEST_F(LegacyReaders, SavedNodeTextReadsBackToTheSameTree) {
  std::string error;
  auto p = Load(ReadFixture("demo_text.vpj"), &error);
  ASSERT_TRUE(p) << error;
  // Only the tree is written, without the file header and the Target line, so both are put in
  // front before it is read back. A file that lies in its folder's path is written by name after a
  // minus. The path of common.c is ../shared and not src, so it takes the equals form with the
  // full path.
  std::string text = LegacyAsciiSaveNode(p->topNode());
  EXPECT_NE(text.find("\n   Files\n\n - main.c\n + src\n    - util.c\n    = ../shared/common.c\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("\nResources\n   Path = res\n\n - icon.png\n + pics\n    - a.png\n    -\n"), std::string::npos)
      << text;
  auto q = Load("VARDO Project File\nVersion 0.1a\nTarget \"demoMod\"\n" + text, &error);
  ASSERT_TRUE(q) << error;
  // The lambda calls itself, so it needs a declared type and cannot be auto. Comparing Names first
  // also proves that the child counts are equal, and a mismatch returns from the call, which keeps
  // b.files[i] in range.
  std::function<void(const ProjectNode&, const ProjectNode&)> same = [&](const ProjectNode& a, const ProjectNode& b) {
    ASSERT_EQ(Names(a), Names(b)) << a.name;
    EXPECT_EQ(a.path(), b.path()) << a.name;
    EXPECT_EQ(a.type, b.type) << a.name;
    for (std::size_t i = 0; i < a.files.size(); ++i) same(*a.files[i], *b.files[i]);
  };
  same(p->topNode(), q->topNode());
}

// ------------------------------------------------------------------- mutation

namespace {

// Applies one to four random edits to a copy of the text. pick(n) can return both 0 and n, so
// indexes pass size - 1, and pick(6) has seven outcomes, the last of which reaches default.
std::string Mutate(std::string s, std::mt19937& rng) {
  auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n)(rng); };
  const int edits = 1 + static_cast<int>(pick(3));
  // The marks of the text format, together with zero and the byte values at the sign limits. The
  // array is a list of single characters without a closing zero, so sizeof gives exactly the
  // number of entries.
  static const char interesting[] = {'\0', '\xff', '\x7f', '\n', '+', '-', '=', '"', '/', ',', ':', '\x80'};
  for (int e = 0; e < edits; ++e) {
    // An earlier cut or erase may have left nothing, and size() - 1 would then wrap around to a
    // huge index.
    if (s.empty()) s = "x";
    const std::size_t at = pick(s.size() - 1);
    switch (pick(6)) {
      case 0: s[at] = static_cast<char>(pick(255)); break;
      case 1: s[at] = interesting[pick(sizeof interesting - 1)]; break;
      case 2: s.insert(at, 1, interesting[pick(sizeof interesting - 1)]); break;
      case 3: s.erase(at, 1 + pick(7)); break;
      case 4: s.resize(at); break;
      case 5: s.insert(at, s.substr(pick(s.size() - 1), pick(24))); break;  // duplicate a run
      default: {
        // A 32-bit field turned huge or negative.
        const std::uint32_t v = pick(1) ? 0x7fffffffu : 0xfffffff0u;
        // The lowest byte goes first, as in Bin::I, so a number field hit at its start reads as
        // the largest signed value or as -16. Bytes that would lie past the end are left out.
        for (int i = 0; i < 4 && at + i < s.size(); ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
      }
    }
  }
  return s;
}

}  // namespace

TEST_F(LegacyReaders, MutatedFilesAreReadOrRefusedNeverHalfLoaded) {
  // The fixed seed makes a run repeatable, so the name and index in a failure message lead back to
  // the same bytes. Another standard library may draw other numbers from the same seed, because
  // the distribution's method is not fixed by the standard.
  std::mt19937 rng(20261221);
  // Four files with 3000 mutations each give 12000 loads, and both counters must end above 1000.
  int read = 0, refused = 0;
  for (const char* name : {"demo_binary.vpj", "tree_only_binary.vpj", "demo_text.vpj", "configs_text.vpj"}) {
    const std::string original = ReadFixture(name);
    ASSERT_FALSE(original.empty()) << name;
    for (int i = 0; i < 3000; ++i) {
      const std::string bytes = Mutate(original, rng);
      std::string error;
      auto p = Load(bytes, &error);
      if (!p) {
        ++refused;
        ASSERT_FALSE(error.empty()) << name << " #" << i;
        continue;
      }
      ++read;
      CheckProject(*p);
      // A failed ASSERT inside CheckProject ends only that helper, and the loop would run on.
      // Stopping here with the name and index points to the one input that broke the rules.
      if (testing::Test::HasFatalFailure()) {
        ADD_FAILURE() << name << " #" << i;
        return;
      }
      // What was read is a whole project: it saves and reads back.
      const std::string json = ProjectFileText(*p);
      auto q = LoadProjectFromText(json, "/work/p/demo.vpj", {}, &error);
      ASSERT_TRUE(q) << name << " #" << i << ": " << error;
    }
  }
  // Both outcomes must really occur, or the mutations test nothing.
  EXPECT_GT(read, 1000);
  EXPECT_GT(refused, 1000);
}
