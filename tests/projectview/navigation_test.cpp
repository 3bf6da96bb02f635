// From a line of the build log to the file and place it names.
#include "tests/projectview/viewfixture.h"

namespace vide::testing {
namespace {

// Passes build-log lines to the view's GoToError and reads from the test host which file was
// opened and where the caret went. SetUp shows two projects, "one" and "two", whose files lie
// under the temporary folder, so the relative names in the log lines have to be resolved to full
// paths there. The last test goes the other way about, from a document path to its project node.
class NavigationTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    std::vector<std::unique_ptr<Project>> ps;
    ps.push_back(MakeProject("one", Vpj(kTwoConfigs, "one"), kTwoConfigsFiles));
    ps.push_back(MakeProject("two", R"({ "version": 0.2, "moduleName": "two",
      "configurations": [ { "name": "Debug" } ],
      "files": [ "t.c", { "folder": "gen", "files": [ "form.vx" ] } ] })",
                             {"t.c", "gen/form.vx"}));
    Show(std::move(ps));
  }
  // The editor opened last, or null when none was, so the tests assert on it before reading its
  // fields.
  FakeEditor* Editor() { return host.editors.empty() ? nullptr : host.editors.back().get(); }
  std::string One(const std::string& rel) { return (dir / "one" / rel).string(); }
};

TEST_F(NavigationTest, OpensTheFileAtLineAndColumn) {
  view->GoToError("   src/a.c:12:5: error: 'x' undeclared", false);
  ASSERT_NE(nullptr, Editor());
  EXPECT_EQ(One("src/a.c"), Editor()->path);
  EXPECT_EQ(11, Editor()->gotoLine);
  EXPECT_EQ((std::vector<std::pair<int, int>>{{11, 4}}), Editor()->positions);
}

TEST_F(NavigationTest, IncludeChainColumnZeroGoesToTheLineStart) {
  view->GoToError("In file included from src/deep/d.c:3:0,", false);
  ASSERT_NE(nullptr, Editor());
  EXPECT_EQ(One("src/deep/d.c"), Editor()->path);
  EXPECT_EQ((std::vector<std::pair<int, int>>{{2, 0}}), Editor()->positions);
}

TEST_F(NavigationTest, ContextLineOpensWithoutMovingTheCaret) {
  view->GoToError("main.c: In function 'main':", false);
  ASSERT_NE(nullptr, Editor());
  EXPECT_EQ(One("main.c"), Editor()->path);
  EXPECT_TRUE(Editor()->positions.empty());
  // A gotoLine of -1 means that no line was asked for; the log line has no number to go to.
  EXPECT_EQ(-1, Editor()->gotoLine);
}

TEST_F(NavigationTest, ALinePastTheEndLeavesTheCaret) {
  view->GoToError("main.c:500:1: warning: x", false);
  ASSERT_NE(nullptr, Editor());
  EXPECT_TRUE(Editor()->positions.empty());
}

TEST_F(NavigationTest, BinariesAreNeverOpened) {
  // An executable without extension is recognised by its content.
  WriteText(dir / "one" / "bin" / "one", std::string("\x7f" "ELF\x02\x01\x01", 7));
  // The content is one plain letter, so these two have to be refused by their names.
  WriteText(dir / "one" / "obj" / "main.o", "x");
  WriteText(dir / "one" / "lib" / "libone.a", "x");
  for (const char* line : {"obj/main.o: In function `main':", "lib/libone.a:1: x", "bin/one:1:1: error: ld returned 1",
                           "obj/main.o"}) {
    SCOPED_TRACE(line);
    view->GoToError(line, false);
    // The list is not cleared between passes, so one wrongly opened file fails the later passes
    // too.
    EXPECT_TRUE(host.opened.empty());
  }
}

TEST_F(NavigationTest, AGeneratedCFileLeadsToItsVxSource) {
  // The generated C file is not there; its source is, in the same folder.
  WriteText(dir / "one" / "ui" / "form.vx", "class Form : Window { }\n");
  view->GoToError("ui/form.c:7:3: error: boom", false);
  ASSERT_NE(nullptr, Editor());
  EXPECT_EQ(One("ui/form.vx"), Editor()->path);
  // The place is carried over to the other file as it stands: 7:3 becomes (6, 2).
  EXPECT_EQ((std::vector<std::pair<int, int>>{{6, 2}}), Editor()->positions);
}

TEST_F(NavigationTest, MakeLinesOpenNothingUnlessTheWholeLineNamesAFile) {
  view->GoToError("make: *** No rule to make target 'all'.  Stop.", false);
  EXPECT_TRUE(host.opened.empty());
  // The makefile lines of the build lead to the makefile.
  WriteText(dir / "two" / "two-Debug.Makefile", "all:\n");
  // ParseErrorLine reports no location for a line of this form, yet the makefile named at its
  // start must open.
  view->GoToError("two-Debug.Makefile - Generating makefile for Debug config...", false);
  ASSERT_EQ(1u, host.opened.size());
  EXPECT_EQ((dir / "two" / "two-Debug.Makefile").string(), host.opened[0]);
}

TEST_F(NavigationTest, AFileNamedAloneIsFoundByName) {
  view->GoToError("d.c", false);
  ASSERT_EQ(1u, host.opened.size());
  EXPECT_EQ(One("src/deep/d.c"), host.opened[0]);
}

TEST_F(NavigationTest, DocumentsFindTheirNodes) {
  // Starts as true so that the false seen below proves the lookup wrote it.
  bool excluded = true;
  ProjectNode* n = view->FindNodeForDocument(One("src/a.c"), nullptr, false, false, &excluded);
  ASSERT_NE(nullptr, n);
  EXPECT_EQ("a.c", n->name);
  EXPECT_FALSE(excluded);
  EXPECT_EQ(nullptr, view->FindNodeForDocument("", nullptr, true, false));
  // The search is limited to project "two", and the file belongs to "one".
  EXPECT_EQ(nullptr, view->FindNodeForDocument(One("src/a.c"), &P(1), true, false));

  // Excluded nodes only when accepted.
  auto options = std::make_unique<ProjectOptions>();
  options->excludeFromBuild = SetBool::true_;
  n->setOptions(std::move(options));
  EXPECT_EQ(nullptr, view->FindNodeForDocument(One("src/a.c"), nullptr, false, false));
  // Same path as before, but the third argument now accepts excluded nodes, and the flag reports
  // that this one is excluded.
  EXPECT_EQ(n, view->FindNodeForDocument(One("src/a.c"), nullptr, true, false, &excluded));
  EXPECT_TRUE(excluded);

  // A generated C file leads to its language source (C-object mode).
  bool cObject = false;
  ProjectNode* form =
      view->FindNodeForCompilingDocument((dir / "obj" / "form.c").string(), true, nullptr, &cObject);
  ASSERT_NE(nullptr, form);
  EXPECT_EQ("form.vx", form->name);
  EXPECT_TRUE(cObject);
  // value_or turns a missing name into "?", which fails the comparison instead of throwing.
  EXPECT_EQ("form.c", view->CompileNodeName((dir / "obj" / "form.c").string()).value_or("?"));
  EXPECT_EQ("t.c", view->CompileNodeName((dir / "two" / "t.c").string()).value_or("?"));
  EXPECT_FALSE(view->CompileNodeName((dir / "x.c").string()));
}

}  // namespace
}  // namespace vide::testing
