/*
 * Drives the breakpoints and watches views through their table widgets and checks that edits reach
 * the Workspace records behind them. The fixture fills a workspace with one breakpoint and one
 * watch; a model finds it through an accessor callback, and a view built on that model loads the
 * rows. The tests then set cell texts or send keys and compare table and workspace, calling Settle
 * after cell edits and before reading their results.
 */
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include "debugger/views/factories.h"
#include "debugger/views/workspacemodels.h"
#include "project/workspace.h"
#include "tests/debugger_views/viewstest.h"

namespace vide {
namespace {

class WorkspaceModelsTest : public ::testing::Test {
protected:
  void SetUp() override {
    test::EnsureApp();
    auto b = std::make_unique<Breakpoint>();
    b->absoluteFilePath = "/src/app/main.c";
    b->relativeFilePath = "main.c";
    b->line = 8;
    b->type = BreakpointType::user;
    workspace.breakpoints.push_back(std::move(b));
    workspace.watches.push_back(std::make_unique<Watch>("count"));
  }
  Workspace workspace;
  WorkspaceAccessor accessor = [this] { return &workspace; };
};

TEST_F(WorkspaceModelsTest, BreakpointEditsChangeTheWorkspacesRecords) {
  std::vector<std::string> opened;
  WorkspaceBreakpointsModel model(accessor, [&](std::string_view l) { opened.emplace_back(l); });
  std::unique_ptr<BreakpointsView> view(CreateBreakpointsView(model, nullptr));
  view->LoadBreakpoints();
  // The reference points into a record the workspace owns. The Delete key below removes that
  // record, so b must not be used after it.
  Breakpoint& b = *workspace.breakpoints[0];
  QTableWidget* list = view->listBox();
  ASSERT_EQ(list->rowCount(), 1);
  EXPECT_EQ(list->item(0, 0)->text().toStdString(), b.MakeUserLocation(&workspace));

  list->item(0, BreakpointsView::ignore)->setText("3");
  list->item(0, BreakpointsView::level)->setText("1");
  list->item(0, BreakpointsView::condition)->setText("count > 1");
  test::Settle();
  EXPECT_EQ(b.ignore, 3);
  EXPECT_EQ(b.level, 1);
  ASSERT_NE(b.condition, nullptr);
  EXPECT_EQ(*b.condition->expression, "count > 1");

  list->setCurrentCell(0, 0);
  QTest::keyClick(list, Qt::Key_Return);
  EXPECT_EQ(opened.size(), 1u);

  // Without a host the workspace does not take the row away: the view does.
  QTest::keyClick(list, Qt::Key_Delete);
  EXPECT_TRUE(workspace.breakpoints.empty());
  EXPECT_EQ(list->rowCount(), 0);
}

TEST_F(WorkspaceModelsTest, WatchEditsChangeTheWorkspacesList) {
  WorkspaceWatchesModel model(
      accessor, [](Watch& w) { w.value = "value of " + *w.expression; }, [](const Watch&) { return "int"; });
  std::unique_ptr<WatchesView> view(CreateWatchesView(model, nullptr));
  view->LoadWatches();
  QTableWidget* list = view->listBox();
  // One watch gives two rows: the last row is for entry, and typing into it below appends a second
  // watch.
  ASSERT_EQ(list->rowCount(), 2);

  list->item(1, WatchesView::expression)->setText("total");
  test::Settle();
  ASSERT_EQ(workspace.watches.size(), 2u);
  EXPECT_EQ(*workspace.watches[1]->expression, "total");
  EXPECT_EQ(list->item(1, WatchesView::value)->text(), "value of total");
  EXPECT_EQ(list->item(1, WatchesView::type)->text(), "int");

  list->item(0, WatchesView::expression)->setText("count * 2");
  test::Settle();
  EXPECT_EQ(list->item(0, WatchesView::value)->text(), "value of count * 2");

  list->setCurrentCell(0, 0);
  QTest::keyClick(list, Qt::Key_Delete);
  ASSERT_EQ(workspace.watches.size(), 1u);
  EXPECT_EQ(*workspace.watches[0]->expression, "total");
  // One watch is left after the deletion, plus the entry row.
  EXPECT_EQ(list->rowCount(), 2);
}

}  // namespace
}  // namespace vide
