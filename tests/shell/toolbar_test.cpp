/*
 * Checks the tool bar's configuration, compiler and bit depth boxes against fake projects and
 * compilers. The update calls on ide read the fakes and fill the boxes; the select handlers on the
 * tool bar go the other way, from a row number to the workspace and, through the project view, to
 * the compiler files. A change made to a fake shows in a box after the matching update call, so
 * the tests set the data first and update second.
 */
#include <QComboBox>

#include <gtest/gtest.h>

#include "shell/idemainframe.h"
#include "shell/idetoolbar.h"
#include "shell/ideworkspace.h"
#include "tests/shell/fakes.h"

namespace vide {
namespace {

using testing::FakeCompilers;
using testing::FakeProjectView;
using testing::FakeWorkspace;

QStringList Rows(QComboBox* box) {
  QStringList rows;
  for (int i = 0; i < box->count(); ++i) rows << box->itemText(i);
  return rows;
}

// nullopt means no active configuration, while "" means an active one without a name; both leave
// the name empty, and the flag tells them apart.
ProjectConfigs P(std::vector<std::string> names, std::optional<std::string> active) {
  return ProjectConfigs{std::move(names), active.has_value(), active.value_or("")};
}

struct ToolBarTest : ::testing::Test {
  IDEMainFrame frame;
  IDEWorkSpace& ide = *frame.ideWorkSpace;
  FakeWorkspace ws;
  FakeProjectView* view = nullptr;
  FakeCompilers compilers;

  void Open() {
    auto v = std::make_unique<FakeProjectView>(&ws);
    view = v.get();
    ide.SetCompilerList(&compilers);
    ide.SetProjectView(std::move(v));
    // Opening may itself be logged; clearing lets the tests compare the whole log with what one
    // choice caused. view stays owned by ide.
    view->log.clear();
  }
  QComboBox* configs() { return frame.toolBar->activeConfig(); }
};

TEST_F(ToolBarTest, WithoutAWorkspaceOnlyMixedIsListed) {
  ide.UpdateToolBarActiveConfigs(false);
  EXPECT_EQ(Rows(configs()), QStringList{"(Mixed)"});
  EXPECT_EQ(configs()->currentText(), "(Mixed)");
  EXPECT_FALSE(configs()->isEnabled());
}

TEST_F(ToolBarTest, TheConfigurationBoxShowsTheCommonNameOrMixed) {
  // A project without an active configuration has no say, so Test and nothing gives Test, but an
  // active one with an empty name counts as different, so Debug and "" gives (Mixed). Ghost is
  // active but isn't in the list, so no row is selected.
  struct Case {
    const char* name;
    std::vector<ProjectConfigs> projects;
    QStringList rows;
    QString selected;  // "" for no row selected
  } cases[] = {
      {"both Debug", {P({"Debug", "Release"}, "Debug"), P({"Release", "Debug"}, "Debug")},
       {"(Mixed)", "Debug", "Release"}, "Debug"},
      {"Debug and Release", {P({"Debug", "Release"}, "Debug"), P({"Debug", "Release"}, "Release")},
       {"(Mixed)", "Debug", "Release"}, "(Mixed)"},
      {"names shared appear once, sorted", {P({"Release", "Debug", "Test"}, "Test"), P({"Debug", "Alpha"}, std::nullopt)},
       {"(Mixed)", "Alpha", "Debug", "Release", "Test"}, "Test"},
      {"an unnamed active configuration differs", {P({"Debug"}, "Debug"), P({"", "Debug"}, "")},
       {"(Mixed)", "Debug"}, "(Mixed)"},
      {"no named active configuration", {P({"Debug"}, std::nullopt), P({"Release"}, "")},
       {"(Mixed)", "Debug", "Release"}, "(Mixed)"},
      {"a name no row has selects nothing", {P({"Debug"}, "Ghost")}, {"(Mixed)", "Debug"}, ""},
  };
  Open();
  for (const Case& c : cases) {
    ws.projects = c.projects;
    ide.UpdateToolBarActiveConfigs(false);
    EXPECT_EQ(Rows(configs()), c.rows) << c.name;
    EXPECT_EQ(configs()->currentIndex() < 0 ? QString() : configs()->currentText(), c.selected) << c.name;
  }
}

TEST_F(ToolBarTest, SelectionOnlyKeepsTheRows) {
  Open();
  ws.projects = {P({"Debug", "Release"}, "Debug")};
  ide.UpdateToolBarActiveConfigs(false);
  // New is added to the data, but true updates the selection alone, so it gets no row while the
  // selection still moves to Release.
  ws.projects = {P({"Debug", "Release", "New"}, "Release")};
  ide.UpdateToolBarActiveConfigs(true);
  EXPECT_EQ(Rows(configs()), (QStringList{"(Mixed)", "Debug", "Release"}));
  EXPECT_EQ(configs()->currentText(), "Release");
}

TEST_F(ToolBarTest, ChoosingAConfigurationSelectsItInTheWorkspace) {
  Open();
  ws.projects = {P({"Debug", "Release"}, "Debug")};
  ide.UpdateToolBarActiveConfigs(false);
  // The argument is the row: 2 is Release, after (Mixed) and Debug. The row's text is what reaches
  // the workspace, (Mixed) included.
  frame.toolBar->OnActiveConfigSelect(2);
  frame.toolBar->OnActiveConfigSelect(0);
  EXPECT_EQ(ws.selected, (std::vector<std::string>{"Release", "(Mixed)"}));
}

TEST_F(ToolBarTest, TheCompilerBoxSelectsTheWorkspacesCompilerOrTheFirst) {
  compilers.names = {"Default", "gcc-12", "clang"};
  Open();
  EXPECT_EQ(Rows(frame.toolBar->activeCompilers()), (QStringList{"Default", "gcc-12", "clang"}));
  EXPECT_EQ(frame.toolBar->activeCompilers()->currentText(), "Default");
  ws.activeCompiler = "clang";
  ws.bitDepth = 64;
  ide.UpdateToolBarCompilers();
  EXPECT_EQ(frame.toolBar->activeCompilers()->currentText(), "clang");
  EXPECT_EQ(frame.toolBar->activeBitDepth()->currentText(), "64 bit");
  EXPECT_TRUE(frame.toolBar->activeCompilers()->isEnabled());
}

TEST_F(ToolBarTest, ChoosingTheActiveCompilerDoesNothing) {
  compilers.names = {"Default", "gcc-12"};
  ws.activeCompiler = "Default";
  ws.projects = {P({"Debug"}, "Debug")};
  Open();
  frame.toolBar->OnActiveCompilerSelect(0);
  EXPECT_TRUE(view->log.empty());
  EXPECT_EQ(ws.saves, 0);
}

TEST_F(ToolBarTest, ChoosingAnotherCompilerWritesTheCompilerFiles) {
  compilers.names = {"Default", "gcc-12"};
  ws.activeCompiler = "Default";
  // Two projects show that the files are prepared per project, by index, while the workspace is
  // saved once.
  ws.projects = {P({"Debug"}, "Debug"), P({"Debug"}, "Debug")};
  Open();
  frame.toolBar->OnActiveCompilerSelect(1);
  EXPECT_EQ(*ws.activeCompiler, "gcc-12");
  EXPECT_EQ(view->log, (std::vector<std::string>{"ShowBuildLog(clear)", "DisplayCompiler(gcc-12)",
                                                 "PrepareCompiler(0,gcc-12)", "PrepareCompiler(1,gcc-12)"}));
  EXPECT_EQ(ws.saves, 1);
}

TEST_F(ToolBarTest, DuringABuildTheChoiceIsMadeSilently) {
  compilers.names = {"Default", "gcc-12"};
  ws.activeCompiler = "Default";
  ws.projects = {P({"Debug"}, "Debug")};
  Open();
  view->building = BuildState::buildingMainProject;
  frame.toolBar->OnActiveBitDepthSelect(2);
  EXPECT_EQ(ws.bitDepth, 64);
  // Compared with a compiler choice outside a build, the log isn't cleared, the compiler isn't
  // displayed and the preparing is silent; the value is stored and saved all the same.
  EXPECT_EQ(view->log, (std::vector<std::string>{"ShowBuildLog", "PrepareCompiler(0,Default,silent)"}));
  EXPECT_EQ(ws.saves, 1);
}

TEST_F(ToolBarTest, WithoutAProjectViewTheBoxesDoNothing) {
  compilers.names = {"Default", "gcc-12"};
  ide.SetCompilerList(&compilers);
  ide.UpdateToolBarCompilers();
  frame.toolBar->OnActiveCompilerSelect(1);
  frame.toolBar->OnActiveBitDepthSelect(1);
  EXPECT_EQ(frame.toolBar->activeCompilers()->currentText(), "Default");
}

TEST_F(ToolBarTest, ADestroyedToolBarIsForgotten) {
  delete frame.toolBar;
  // The frame's pointer is cleared by hand; ide has to notice the deletion by itself, and its
  // updates must then cope with no tool bar.
  frame.toolBar = nullptr;
  EXPECT_EQ(ide.toolBar(), nullptr);
  ide.UpdateToolBarActiveConfigs(false);
  ide.UpdateToolBarCompilers();
  ide.UpdateMenus();
}

}  // namespace
}  // namespace vide
