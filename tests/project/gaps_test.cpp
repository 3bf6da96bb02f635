// What the model refuses or corrects in the files it reads, the way back
// from an intermediate file to its source, and the registered definitions.
#include <gtest/gtest.h>

#include "project/definitions.h"
#include "project/projectfile.h"
#include "runtime/com/objectmodel.h"
#include "settings/idesettings.h"

namespace vide {
namespace {

// Every file entry of the tree, as "path|name".
void Collect(const ProjectNode& node, std::vector<std::string>& out) {
  for (const auto& child : node.files) {
    if (child->type == NodeTypes::file) out.push_back(child->path() + "|" + child->name);
    Collect(*child, out);
  }
}

TEST(ProjectFileEntries, EntriesWithoutAFileNameAreLeftOutAndSaid) {
  struct Case {
    const char* files;   // the "files" array
    std::vector<std::string> kept;
    int dropped;
  };
  const Case cases[] = {
      {R"(["", "a.c"])", {"|a.c"}, 1},
      {R"(["/", "a/", "a/b.c"])", {"a|b.c"}, 2},
      {R"([{ "fileName": "", "options": { "debug": true } }, "x.c"])", {"|x.c"}, 1},
      {R"([{ "folder": "src", "files": ["", "src/", "m.c"] }])", {"src|m.c"}, 2},
      {R"(["./", "../shared/u.c"])", {"../shared|u.c"}, 1},
      {R"(["a.c", "b/c.c"])", {"|a.c", "b|c.c"}, 0},
      // folders are names too: one without a name (or "." / "..") goes with what it holds
      {R"([{ "folder": "" }, "a.c"])", {"|a.c"}, 1},
      {R"([{ "folder": "a/", "files": ["w.c"] }, { "folder": "/", "files": ["w.c"] }])", {}, 2},
      {R"([{ "folder": "..", "files": ["x.c"] }, { "folder": "." }, { "folder": null }, { "folder": "s" }])", {}, 3},
      {R"([".", "..", "a/..", "b/.", "b.c"])", {"|b.c"}, 4},
      // elements of the wrong kind
      {R"(["main.c", null])", {"|main.c"}, 1},
      {R"(["m.c", 5, [], true, { "fileName": 7 }])", {"|m.c"}, 5},  // the last: no text, then no name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.files);
    std::string error;
    auto p = LoadProjectFromText(std::string(R"({ "files": )") + c.files + R"(, "resources": [""] })",
                                 "/work/demo/demo.vpj", {}, &error);
    ASSERT_TRUE(p) << error;
    std::vector<std::string> kept;
    Collect(p->topNode(), kept);
    EXPECT_EQ(kept, c.kept);
    ASSERT_EQ(p->loadWarnings.size(), static_cast<size_t>(c.dropped + 1)) << "the resources entry too";
    for (const std::string& w : p->loadWarnings) EXPECT_NE(w.find("/work/demo/demo.vpj"), std::string::npos) << w;
    // and they are not written back
    const std::string text = ProjectFileText(*p);
    EXPECT_EQ(text.find("\"\""), std::string::npos) << text;
  }
}

// Finds the C file of a Vx source and the object file of any source, by name,
// as the build system does.
class FakeLocator : public ObjectFileLocator {
 public:
  ProjectNode* FindNodeByIntermediateFile(Project& project, std::string_view filePath, std::string_view objectFileExt,
                                          int, std::string*) override {
    asked.emplace_back(std::string(filePath) + " " + std::string(objectFileExt));
    std::string name(filePath.substr(filePath.rfind('/') + 1));
    const std::string stem = name.substr(0, name.rfind('.'));
    for (const char* ext : {".vx", ".c"})
      if (ProjectNode* n = project.topNode().FindByFileName(stem + ext, false)) return n;
    return nullptr;
  }
  std::vector<std::string> asked;
};

TEST(Project, AbsolutePathOfAnIntermediateFileFallsBackToItsSource) {
  std::string error;
  auto p = LoadProjectFromText(R"({ "files": [ { "folder": "src", "files": [ "a.vx", "b.c" ] } ] })",
                               "/work/demo/demo.vpj", {}, &error);
  ASSERT_TRUE(p) << error;
  FakeLocator locator;
  struct Case {
    const char* path;
    const char* objectExt;
    bool found;
  };
  const Case cases[] = {
      {"src/b.c", "o", true},          // a source of the project: no look-up
      {"obj/a.c", "o", true},          // the C file made from a.vx
      {"obj/b.obj", "obj", true},      // an object file of a compiler that names them so
      {"obj/b.obj", "o", false},       // not an object file of this compiler
      {"obj/b.o", "o", true},
      {"obj/zz.o", "o", false},        // no source behind it
      {"notes.txt", "o", false},       // no intermediate file at all: not asked
  };
  for (const Case& c : cases) {
    locator.asked.clear();
    const auto full = p->GetAbsoluteFromRelativePath(c.path, c.objectExt, &locator);
    EXPECT_EQ(full.has_value(), c.found) << c.path << " " << c.objectExt;
    if (full) { EXPECT_EQ(*full, std::string("/work/demo/") + c.path); }
  }
  EXPECT_TRUE(locator.asked.empty()) << "a text file is no intermediate file";
  EXPECT_EQ(p->GetAbsoluteFromRelativePath("obj/a.c"), std::nullopt) << "without a locator, sources only";
}

TEST(ProjectDefinitions, EveryFallbackIsRegisteredAndFollowsTheGetters) {
  const std::vector<std::string> names = {
      "localTargetType",       "localWarnings",         "localDebug",          "localMemoryGuard",
      "localNoLineNumbers",    "localProfile",          "localOptimization",   "localFastMath",
      "localDefaultNameSpace", "localStrictNameSpaces", "localTargetFileName", "localTargetDirectory",
      "settingsTargetDirectory", "localObjectsDirectory", "settingsObjectsDirectory", "localConsole",
      "localCompress",         "platformTargetType"};
  ASSERT_EQ(ProjectDefinitions().size(), names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(ProjectDefinitions()[i].name, names[i]);
    EXPECT_FALSE(ProjectDefinitions()[i].text.empty()) << names[i];
  }
  EXPECT_EQ(FindProjectDefinition("localNothing"), nullptr);

  std::string error;
  auto p = LoadProjectFromText(R"({
    "options": { "targetType": "sharedLibrary", "debug": true, "targetFileName": "demo", "objectsDirectory": "objs",
                 "defaultNameSpace": "ns" },
    "platforms": [ { "name": "linux", "options": { "targetType": "staticLibrary" } } ],
    "configurations": [ { "name": "Debug", "options": { "debug": false, "optimization": "speed", "console": true } },
                        { "name": "Plain" } ] })",
                               "/work/demo/demo.vpj", {}, &error);
  ASSERT_TRUE(p) << error;
  auto settings = IDESettings::MakeFresh();
  settings->setProjectDefaultTargetDir(std::string_view("bin/$(CONFIG)"));  // never a fallback of the target
  settings->setProjectDefaultIntermediateObjDir(std::string_view("o/$(CONFIG)"));
  auto value = [&](const char* name, const ProjectConfig* c) {
    const ProjectDefinition* d = FindProjectDefinition(name);
    return d ? d->value(*p, c, settings.get(), vardo::com::Platform::linux_) : std::string("?");
  };
  const ProjectConfig* debug = p->FindConfig("Debug");
  const ProjectConfig* plain = p->FindConfig("Plain");
  struct Case {
    const char* name;
    const ProjectConfig* config;
    const char* expected;
  };
  const Case cases[] = {
      {"localTargetType", debug, "sharedLibrary"},   {"localDebug", debug, "false"},
      {"localDebug", plain, "true"},                 {"localOptimization", debug, "speed"},
      {"localOptimization", plain, "none"},          {"localConsole", debug, "true"},
      {"localDefaultNameSpace", debug, "ns"},        {"localTargetFileName", plain, "demo"},
      {"localObjectsDirectory", debug, "objs"},      {"localTargetDirectory", debug, "o/$(CONFIG)"},
      {"settingsTargetDirectory", nullptr, "o/$(CONFIG)"},
      {"settingsObjectsDirectory", nullptr, "o/$(CONFIG)"},
      {"platformTargetType", debug, "staticLibrary"},
  };
  for (const Case& c : cases) EXPECT_EQ(value(c.name, c.config), c.expected) << c.name;
}

}  // namespace
}  // namespace vide
