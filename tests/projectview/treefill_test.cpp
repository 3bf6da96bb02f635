// A large tree fills in batches between GUI turns: its upper rows come at
// once, the rest later in the model's order, and every command that needs a
// row that is not there yet (revealing a node, opening a folder, adding to a
// folder, removing one) works on the tree while it fills.
#include <QCoreApplication>
#include <QTreeWidget>

#include <functional>

#include "projectview/nodeicons.h"
#include "tests/projectview/viewfixture.h"

namespace vide::testing {
namespace {

// 30 folders lib<n> of 80 files and a folder sub (20 files and a folder leaf
// with one file), beside a standard folder src: about 3,100 rows, more than
// the tree makes before it first shows.
std::string LargeVpj() {
  std::string files = R"("main.c", { "folder": "src", "files": [ "s0.c", "s1.c", { "folder": "inner", "files": [ "i.c" ] } ] })";
  for (int lib = 0; lib < 30; ++lib) {
    const std::string n = std::to_string(lib);
    files += ", { \"folder\": \"lib" + n + "\", \"files\": [ ";
    for (int f = 0; f < 80; ++f) files += "\"f" + n + "_" + std::to_string(f) + ".c\", ";
    files += "{ \"folder\": \"sub\", \"files\": [ ";
    for (int f = 0; f < 20; ++f) files += "\"g" + n + "_" + std::to_string(f) + ".h\", ";
    files += "{ \"folder\": \"leaf\", \"files\": [ \"leaf" + n + ".c\" ] } ] } ] }";
  }
  return R"({ "version": 0.2, "moduleName": "large", "options": { "targetFileName": "large" },
    "configurations": [ { "name": "Debug", "options": {} } ], "files": [ )" + files + " ] }";
}

class TreeFillTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    ProjectView::HoldBackgroundFill(hold_);
    std::vector<std::unique_ptr<Project>> ps;
    ps.push_back(MakeProject("large", LargeVpj()));
    Show(std::move(ps));
  }
  void TearDown() override {
    ProjectView::HoldBackgroundFill(false);
    ViewTest::TearDown();
  }
  ProjectNode& Node(const std::string& path) {
    ProjectNode* n = &P(0).topNode();
    std::size_t from = 0;
    while (from <= path.size()) {
      const std::size_t to = std::min(path.find('/', from), path.size());
      const std::string name = path.substr(from, to - from);
      ProjectNode* next = nullptr;
      for (auto& c : n->files)
        if (c->name == name) next = c.get();
      if (!next) {
        ADD_FAILURE() << "no " << path;
        return *n;
      }
      n = next;
      from = to + 1;
    }
    return *n;
  }
  int NodeCount(const ProjectNode& n) {
    int count = 1;
    for (auto& c : n.files) count += NodeCount(*c);
    return count;
  }
  int RowCount() {
    int count = 0;
    for (QTreeWidgetItemIterator it(view->fileList()); *it; ++it) ++count;
    return count;
  }
  // Turns of the event loop until the tree is whole (bounded in turns).
  void LetItFill() {
    for (int turn = 0; turn < 10000 && view->Filling(); ++turn) QCoreApplication::processEvents();
  }
  // Rows that exist are in the model's order and hold their node's text
  // and shared icon; a filled node has a row for every child.
  void ExpectRowsFollowTheModel(const ProjectNode& node) {
    QTreeWidgetItem* row = view->RowOf(node);
    if (!row) return;
    EXPECT_EQ(NodeIcon(node.icon).cacheKey(), row->icon(0).cacheKey()) << node.name;
    if (row->childCount() == 0) return;
    ASSERT_EQ(static_cast<int>(node.files.size()), row->childCount()) << node.name;
    for (int i = 0; i < row->childCount(); ++i) {
      EXPECT_EQ(node.files[static_cast<std::size_t>(i)].get(), view->NodeOf(row->child(i))) << node.name << " " << i;
      ExpectRowsFollowTheModel(*node.files[static_cast<std::size_t>(i)]);
    }
  }

  bool hold_ = false;
};

TEST_F(TreeFillTest, UpperRowsComeAtOnceAndTheRestOnLaterTurns) {
  ASSERT_TRUE(view->Filling());
  ASSERT_NE(nullptr, Row(P(0).topNode()));
  EXPECT_TRUE(Row(P(0).topNode())->isExpanded());
  EXPECT_TRUE(Row(Node("src"))->isExpanded());
  EXPECT_EQ(NodeIcons::openFolder, Node("src").icon);
  EXPECT_NE(nullptr, Row(Node("src/s1.c")));
  EXPECT_EQ(nullptr, Row(Node("lib29/sub/leaf/leaf29.c")));
  // A folder whose rows are still to come shows that it can be opened.
  EXPECT_EQ(QTreeWidgetItem::ShowIndicator, Row(Node("lib29"))->childIndicatorPolicy());
  ExpectRowsFollowTheModel(P(0).topNode());

  LetItFill();
  ASSERT_FALSE(view->Filling());
  EXPECT_EQ(NodeCount(P(0).topNode()), RowCount());
  ExpectRowsFollowTheModel(P(0).topNode());
  EXPECT_FALSE(Row(Node("lib0"))->isExpanded());
  EXPECT_FALSE(Row(Node("src/inner"))->isExpanded());
  EXPECT_EQ(NodeIcons::folder, Node("lib29/sub").icon);
  EXPECT_EQ(QTreeWidgetItem::DontShowIndicatorWhenChildless, Row(Node("lib29"))->childIndicatorPolicy());
}

TEST_F(TreeFillTest, EveryProjectShowsItsUpperRowsAtOnce) {
  // Two projects each larger than the first batch: the second's upper rows
  // come with the first's, not after all of the first.
  std::vector<std::unique_ptr<Project>> ps;
  ps.push_back(MakeProject("first", LargeVpj()));
  ps.push_back(MakeProject("second", LargeVpj()));
  Show(std::move(ps));
  ASSERT_TRUE(view->Filling());
  for (std::size_t i = 0; i < 2; ++i) {
    ProjectNode& top = P(i).topNode();
    ASSERT_NE(nullptr, Row(top)) << i;
    EXPECT_TRUE(Row(top)->isExpanded()) << i;
    EXPECT_EQ(static_cast<int>(top.files.size()), Row(top)->childCount()) << i;
    ProjectNode* src = nullptr;
    for (auto& c : top.files)
      if (c->name == "src") src = c.get();
    ASSERT_NE(nullptr, src);
    EXPECT_TRUE(Row(*src)->isExpanded()) << i;
  }
  EXPECT_EQ(view->fileList()->topLevelItem(1), Row(P(1).topNode()));
}

class HeldTreeFillTest : public TreeFillTest {
 protected:
  void SetUp() override {
    hold_ = true;
    TreeFillTest::SetUp();
  }
};

TEST_F(HeldTreeFillTest, RowsThatAreAskedForAreMadeAtOnce) {
  const int before = RowCount();
  QCoreApplication::processEvents();
  EXPECT_EQ(before, RowCount());  // held: nothing more on its own

  // Revealing a deep node makes the rows on its way and opens them.
  ProjectNode& leaf = Node("lib29/sub/leaf/leaf29.c");
  ASSERT_EQ(nullptr, Row(leaf));
  view->ExpandRowsToRoot(leaf);
  ASSERT_NE(nullptr, Row(leaf));
  for (const ProjectNode* up = leaf.parent; up; up = up->parent) EXPECT_TRUE(Row(*up)->isExpanded()) << up->name;
  EXPECT_EQ(NodeIcons::openFolder, Node("lib29/sub/leaf").icon);

  // The user opens a folder whose rows are not there yet.
  ProjectNode& lib28 = Node("lib28");
  ASSERT_EQ(0, Row(lib28)->childCount());
  Row(lib28)->setExpanded(true);
  EXPECT_EQ(static_cast<int>(lib28.files.size()), Row(lib28)->childCount());
  EXPECT_EQ(NodeIcons::openFolder, lib28.icon);

  // A folder added under one that has no rows yet gets its row once, in order.
  ProjectNode& lib27 = Node("lib27");
  ASSERT_EQ(0, Row(lib27)->childCount());
  const std::string name = "added";
  ProjectNode* added = view->NewFolder(lib27, &name, false);
  ASSERT_NE(nullptr, added);
  EXPECT_EQ(Row(*added), view->fileList()->currentItem());
  EXPECT_EQ(view->NodeOf(view->fileList()->currentItem()), added);
  ExpectRowsFollowTheModel(P(0).topNode());

  // Selection and the node of the current row work on the filled part.
  Select({&Node("lib28/f28_5.c"), &leaf});
  EXPECT_EQ(&Node("lib28/f28_5.c"), view->GetSelectedNode(true));
  EXPECT_EQ(2u, view->SelectedNodes().size());
  EXPECT_NE(nullptr, view->MakePopupMenu(leaf, Qt::NoModifier));
}

TEST_F(HeldTreeFillTest, NodesRemovedBeforeTheirRowsCameLeaveNothingBehind) {
  // lib29 and lib28 and their folders have no rows yet; lib2's have.
  ProjectNode& lib29 = Node("lib29");
  ASSERT_EQ(0, Row(lib29)->childCount());
  ASSERT_EQ(0, Row(Node("lib28"))->childCount());
  ASSERT_NE(0, Row(Node("lib2"))->childCount());
  view->RemoveNode(Node("lib29/sub"));
  view->RemoveNode(Node("lib2"));
  view->RemoveNode(Node("lib28"));
  // A reloaded project drops all its rows and makes them again.
  view->DeleteNode(P(0).topNode());
  EXPECT_FALSE(view->Filling());
  view->AddNode(P(0).topNode());
  ASSERT_TRUE(view->Filling());
  ProjectView::HoldBackgroundFill(false);
  view->FinishFilling();
  EXPECT_FALSE(view->Filling());
  EXPECT_EQ(NodeCount(P(0).topNode()), RowCount());
  ExpectRowsFollowTheModel(P(0).topNode());
  EXPECT_EQ(static_cast<int>(lib29.files.size()), Row(lib29)->childCount());
}

TEST_F(HeldTreeFillTest, ABuildRunsWhileTheTreeFills) {
  Project& p = P(0);
  GenerateMakefiles(p);
  view->fileList()->setCurrentItem(Row(p.topNode()));
  EXPECT_TRUE(view->ProjectBuild(MenuItem(BuildOutputMode::normal)));
  EXPECT_FALSE(IsBuilding(view->buildInProgress()));
  EXPECT_NE(std::string::npos, MakeRuns().find("large")) << MakeRuns();
  EXPECT_TRUE(view->Filling());
}

}  // namespace
}  // namespace vide::testing
