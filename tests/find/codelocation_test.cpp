#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "runtime/sys/file.h"
#include "shell/find/codelocation.h"

namespace vide {
namespace {

TEST(CodeLocationParse, DocumentedForms) {
  struct Case {
    const char* text;
    const char* file;
    int line, column;
    const char* project;  // "" for none
  } cases[] = {
      {"src/main.vx:12:5: error: x", "src/main.vx", 12, 5, ""},
      {"(myproj)src/main.vx:3", "src/main.vx", 3, 0, "myproj"},
      {"(other)src/main.vx:3", "(other)src/main.vx", 3, 0, ""},  // not a project of the workspace
      {"C:\\dir\\a.c:7", "C:\\dir\\a.c", 7, 0, ""},
      {"  x C:/dir/a.c:7:2", "C:/dir/a.c", 7, 2, ""},
      {"==12== at 0x1: main (test.c:12)", "test.c", 12, 0, ""},
      {"==12== at 0x1: test.c:40", "==12== at 0x1: test.c", 40, 0, ""},  // no '(': from the start
      {"Found 2 matches in \"sub/a.c\"", "sub/a.c", 0, 0, ""},
      {"Found 2 matches in \"(myproj)a.c\"", "a.c", 0, 0, "myproj"},
      {"Found 2 matches in \"dir:x/a.c\"", "dir:x/a.c", 0, 0, ""},  // a quoted name is taken whole
      {"Found 1 match in \"a.c\" before search was aborted", "a.c", 0, 0, ""},
      {"Replaced 1 match in \"b.c\"", "b.c", 0, 0, ""},
      {"*star*  lib/x.c:9", "lib/x.c", 9, 0, ""},
      {"   sub/a.c:1234:7     > x:y", "sub/a.c", 1234, 7, ""},
      {"a.c:-5:-1", "a.c", 0, 0, ""},  // never a negative line
      {"a.c:99999999999", "a.c", 2147483647, 0, ""},
      {"just a name", "just a name", 0, 0, ""},
      {"", "", 0, 0, ""},
  };
  const auto isProject = [](std::string_view name) { return name == "myproj"; };
  for (const auto& c : cases) {
    const CodeLocation loc = ParseCodeLocation(c.text, {}, isProject);
    EXPECT_EQ(loc.fileName, c.file) << c.text;
    EXPECT_EQ(loc.line, c.line) << c.text;
    EXPECT_EQ(loc.column, c.column) << c.text;
    EXPECT_EQ(loc.projectName.value_or(""), c.project) << c.text;
  }
}

TEST(CodeLocationParse, CandidatesReadPathsHoldingColons) {
  const auto first = [](std::string_view text) { return CodeLocationCandidates(text).front(); };
  const CodeLocation result = first("   odd:name/a.c:3:4        > text: more");
  EXPECT_EQ(result.fileName, "odd:name/a.c");
  EXPECT_EQ(result.line, 3);
  EXPECT_EQ(result.column, 4);
  // A listed path with ':' has the whole text as a later candidate.
  const auto listed = CodeLocationCandidates("sub/a:b.c");
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].fileName, "sub/a");
  EXPECT_EQ(listed[1].fileName, "sub/a:b.c");
  EXPECT_EQ(listed[1].line, 0);
  // The documented reading stays the first for ordinary lines.
  EXPECT_EQ(first("src/main.vx:12:5: error: x").fileName, "src/main.vx");
}

// A workspace of fake projects over a set of existing files.
class FakeWorkspace : public FileSearchWorkspace {
 public:
  bool open = true;
  std::vector<Project*> projects;
  std::map<const Project*, std::string> folders;
  std::map<std::pair<const Project*, std::string>, std::string> nodes;  // name -> full path
  std::map<std::string, std::string> objects;                            // object name -> full path
  std::set<std::string> files;
  std::set<std::string> dirs;
  Project* current = nullptr;

  bool HasWorkspace() const override { return open; }
  std::vector<Project*> Projects() const override { return projects; }
  std::string ProjectFolder(const Project& p) const override { return folders.at(&p); }
  ProjectNode* FindByFileName(const Project& p, std::string_view name, std::string* full) const override {
    auto it = nodes.find({&p, std::string(name)});
    if (it == nodes.end()) return nullptr;
    *full = it->second;
    return reinterpret_cast<ProjectNode*>(0x10);
  }
  ProjectNode* GetObjectFileNode(std::string_view name, Project**, std::string* full,
                                 std::string_view ext) const override {
    auto it = objects.find(std::string(name));
    if (it == objects.end() || ext != "o") return nullptr;
    *full = it->second;
    return reinterpret_cast<ProjectNode*>(0x20);
  }
  std::string ExpandDirExpression(std::string_view text, const Project*) const override {
    std::string s(text);
    const auto at = s.find("$(SRC)");
    if (at == std::string::npos) return {};
    return s.replace(at, 6, "/ws/main/src");
  }
  Project* CurrentProject() const override { return current; }
  unsigned FileAttributes(const std::string& path) const override {
    if (files.count(path)) return vardo::sys::isFile;
    if (dirs.count(path)) return vardo::sys::isDirectory;
    return 0;
  }
};

Project* const mainP = reinterpret_cast<Project*>(0x100);
Project* const libP = reinterpret_cast<Project*>(0x200);

FakeWorkspace TwoProjects() {
  FakeWorkspace ws;
  ws.projects = {mainP, libP};
  ws.folders = {{mainP, "/ws/main"}, {libP, "/ws/lib"}};
  return ws;
}

TEST(CodeLocationFindFilePath, SearchOrder) {
  FakeWorkspace ws = TwoProjects();
  ws.files = {"/ws/lib/a.c", "/ws/main/deep/n.c", "/ws/lib/deep/n.c", "/ws/main/obj/x.c", "/ws/main/dir"};
  ws.dirs = {"/ws/main/sub"};
  ws.nodes = {{{mainP, "n.c"}, "/ws/main/deep/n.c"}, {{libP, "n.c"}, "/ws/lib/deep/n.c"}};
  ws.objects = {{"x.o", "/ws/main/obj/x.c"}};

  // The given project's folder, then each project's folder in order.
  EXPECT_EQ(FindFilePath(ws, "a.c", "", mainP, "o").path, "/ws/lib/a.c");
  ws.files.insert("/ws/main/a.c");
  EXPECT_EQ(FindFilePath(ws, "a.c", "", libP, "o").path, "/ws/lib/a.c");
  EXPECT_EQ(FindFilePath(ws, "a.c", "", nullptr, "o").path, "/ws/main/a.c");
  // The folder stands in for a missing project.
  ws.files.insert("/find/here/a.c");
  EXPECT_EQ(FindFilePath(ws, "a.c", "/find/here", nullptr, "o").path, "/find/here/a.c");
  // Then a node of that name, the first project first.
  const FoundFile node = FindFilePath(ws, "n.c", "", nullptr, "o");
  EXPECT_EQ(node.path, "/ws/main/deep/n.c");
  EXPECT_NE(node.node, nullptr);
  // Then the node behind an object file.
  EXPECT_EQ(FindFilePath(ws, "x.o", "", nullptr, "o").path, "/ws/main/obj/x.c");
  EXPECT_FALSE(FindFilePath(ws, "x.o", "", nullptr, "obj"));
  // A folder is no file; an empty name nothing.
  EXPECT_FALSE(FindFilePath(ws, "sub", "", nullptr, "o"));
  EXPECT_FALSE(FindFilePath(ws, "", "", nullptr, "o"));
  // The last project's node whose file is missing ends the search.
  ws.nodes[{libP, "x.o"}] = "/ws/lib/gone/x.o";
  EXPECT_FALSE(FindFilePath(ws, "x.o", "", nullptr, "o"));
  // Without a workspace only the first step is tried.
  ws.open = false;
  EXPECT_FALSE(FindFilePath(ws, "n.c", "", nullptr, "o"));
  EXPECT_EQ(FindFilePath(ws, "/ws/lib/a.c", "", nullptr, "o").path, "/ws/lib/a.c");
}

TEST(CodeLocationResolve, ProjectsFoldersAndExpressions) {
  FakeWorkspace ws = TwoProjects();
  ws.files = {"/ws/lib/src/u.c", "/ws/main/src/m.c", "/ws/main/src/x.c", "/find/x.c"};
  ws.current = mainP;
  // "(lib)" needs a project named lib: the fake's projects have no names,
  // so the project prefix is covered by the round trip with real projects.
  auto at = ResolveCodeLocation(ws, "   src/m.c:4:2        > text", nullptr, "", "o", {});
  ASSERT_TRUE(at);
  EXPECT_EQ(at->path, "/ws/main/src/m.c");
  EXPECT_EQ(at->line, 4);
  EXPECT_EQ(at->column, 2);
  // The find dialog's folder comes before the current project.
  at = ResolveCodeLocation(ws, "x.c:1", nullptr, "/find", "o", {});
  ASSERT_TRUE(at);
  EXPECT_EQ(at->path, "/find/x.c");
  // An expression stands for the name.
  at = ResolveCodeLocation(ws, "$(SRC)/x.c:8", nullptr, "", "o", {});
  ASSERT_TRUE(at);
  EXPECT_EQ(at->path, "/ws/main/src/x.c");
  EXPECT_EQ(at->line, 8);
  EXPECT_FALSE(ResolveCodeLocation(ws, "$(NONE)/x.c:8", nullptr, "", "o", {}));
  EXPECT_FALSE(ResolveCodeLocation(ws, "nowhere.c:3", nullptr, "", "o", {}));
}

TEST(CodeLocationAction, WhatAFoundPathOpens) {
  const std::vector<std::string> shellOpen = {"pdf", "html"};
  using K = LocationAction::Kind;
  EXPECT_EQ(DecideLocationAction("/a/b/x.o", vardo::sys::isFile, shellOpen).kind, K::shellOpenFolder);
  EXPECT_EQ(DecideLocationAction("/a/b/x.o", vardo::sys::isFile, shellOpen).path, "/a/b");
  EXPECT_EQ(DecideLocationAction("/a/doc.PDF", vardo::sys::isFile, shellOpen).kind, K::shellOpenFile);
  const LocationAction vpj = DecideLocationAction("/a/p.vpj", vardo::sys::isFile, shellOpen);
  EXPECT_EQ(vpj.kind, K::openDocument);
  EXPECT_EQ(vpj.fileType, "txt");
  EXPECT_EQ(DecideLocationAction("/a/m.vx", vardo::sys::isFile, shellOpen).fileType, "vx");
  EXPECT_EQ(DecideLocationAction("/a", vardo::sys::isDirectory, shellOpen).kind, K::shellOpenFolder);
  EXPECT_EQ(DecideLocationAction("/a", 0, shellOpen).kind, K::none);
}

}  // namespace
}  // namespace vide
