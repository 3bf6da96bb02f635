// The node pictures: every kind has one, kinds listed with the same picture
// share one icon, and the tree's rows hold the shared icons rather than
// making a picture per row.
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QTreeWidget>

#include <set>

#include "projectview/nodeicons.h"
#include "tests/projectview/viewfixture.h"

namespace vide::testing {
namespace {

// Checks the node pictures first through NodeIconPath and NodeIcon alone, then on the rows of a
// project shown in the view. Sharing is measured with QIcon's cacheKey, which copies of one icon
// have in common and separately made icons do not. A picture counts as drawn when at least one
// pixel of its 16 by 16 rendering is not fully transparent. The tests without the view fixture
// call EnsureApp first, because pixmaps need a running Qt application.
bool HasOpaquePixels(const QIcon& icon) {
  const QImage image = icon.pixmap(16, 16).toImage();
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) > 0) return true;
  return false;
}

TEST(NodeIconsTest, EveryKindHasAPictureThatDraws) {
  EnsureApp();
  // A set, so kinds that share a picture count once.
  std::set<QString> pictures;
  for (int i = 0; i < nodeIconCount; ++i) {
    const auto kind = static_cast<NodeIcons>(i);
    SCOPED_TRACE(i);
    EXPECT_TRUE(QFile::exists(NodeIconPath(kind))) << NodeIconPath(kind).toStdString();
    EXPECT_FALSE(NodeIcon(kind).isNull());
    // An icon made from a file name can be non-null and still draw nothing, so the pixels are
    // checked as well.
    EXPECT_TRUE(HasOpaquePixels(NodeIcon(kind)));
    pictures.insert(NodeIconPath(kind));
  }
  EXPECT_EQ(18u, pictures.size());
}

TEST(NodeIconsTest, KindsWithOnePictureShareOneIcon) {
  EnsureApp();
  const struct {
    NodeIcons a, b;
    bool same;
  } cases[] = {
      {NodeIcons::sFile, NodeIcons::cFile, true},     {NodeIcons::mFile, NodeIcons::genFile, true},
      {NodeIcons::mmFile, NodeIcons::genFile, true},  {NodeIcons::cFile, NodeIcons::hFile, false},
      {NodeIcons::cppFile, NodeIcons::cFile, false},  {NodeIcons::folder, NodeIcons::openFolder, false},
      {NodeIcons::vxFile, NodeIcons::vxhFile, false}, {NodeIcons::vpjFile, NodeIcons::vwsFile, false},
  };
  for (const auto& c : cases) {
    // Packs both kinds into one number for the failure message: kinds 3 and 12 would show as 312.
    SCOPED_TRACE(static_cast<int>(c.a) * 100 + static_cast<int>(c.b));
    EXPECT_EQ(c.same, NodeIcon(c.a).cacheKey() == NodeIcon(c.b).cacheKey());
  }
  // Asking again gives the same icon, not a new picture.
  EXPECT_EQ(NodeIcon(NodeIcons::hFile).cacheKey(), NodeIcon(NodeIcons::hFile).cacheKey());
  // Values just outside the range, nodeIconCount here and -1 below, fall back to the genFile icon.
  EXPECT_EQ(NodeIcon(NodeIcons::genFile).cacheKey(), NodeIcon(static_cast<NodeIcons>(nodeIconCount)).cacheKey());
  EXPECT_EQ(NodeIcon(NodeIcons::genFile).cacheKey(), NodeIcon(static_cast<NodeIcons>(-1)).cacheKey());
}

class NodeIconRowsTest : public ViewTest {};

TEST_F(NodeIconRowsTest, RowsHoldTheSharedIconOfTheirNodesKind) {
  const char* vpj = R"({ "version": 0.2, "moduleName": "icons", "options": { "targetFileName": "icons" },
    "configurations": [ { "name": "Debug", "options": {} } ],
    "files": [ "main.c", "b.c", "x.S", "y.h", "z.cpp", "w.hpp", "f.vx", "g.vxh", "readme.txt", "page.html",
               "logo.png", "beep.wav", "all.zip", "pkg.deb", "disc.iso", "k.m", "l.mm", "other.xyz",
               { "folder": "src", "files": [ "in.c" ] }, { "folder": "shut", "files": [ "in2.c" ] },
               { "folder": "empty" } ] })";
  std::vector<std::unique_ptr<Project>> ps;
  ps.push_back(MakeProject("icons", vpj));
  Show(std::move(ps));
  int rows = 0;
  // The iterator visits child rows too, whether or not their folder is expanded.
  for (QTreeWidgetItemIterator it(view->fileList()); *it; ++it, ++rows) {
    const ProjectNode* node = view->NodeOf(*it);
    ASSERT_NE(nullptr, node);
    SCOPED_TRACE(node->name);
    EXPECT_EQ(NodeIcon(node->icon).cacheKey(), (*it)->icon(0).cacheKey());
  }
  EXPECT_EQ(25, rows);  // the project, 21 files and folders, 2 files in them, the resources
  ProjectNode& top = P(0).topNode();
  // Looks only at the direct children of the project node. ADD_FAILURE does not leave the
  // function, so a kind must still be returned after it.
  auto kindOf = [&](const std::string& name) {
    for (auto& c : top.files)
      if (c->name == name) return c->icon;
    ADD_FAILURE() << name;
    return NodeIcons::genFile;
  };
  EXPECT_EQ(NodeIcons::cFile, kindOf("main.c"));
  EXPECT_EQ(NodeIcons::hppFile, kindOf("w.hpp"));
  EXPECT_EQ(NodeIcons::opticalMediaImageFile, kindOf("disc.iso"));
  // An extension without a picture of its own gets the general one.
  EXPECT_EQ(NodeIcons::genFile, kindOf("other.xyz"));
  EXPECT_EQ(NodeIcons::openFolder, kindOf("src"));
  // Listed in the same shape as "src", with one C file inside, yet expected closed where "src" is
  // open.
  EXPECT_EQ(NodeIcons::folder, kindOf("shut"));
  EXPECT_EQ(NodeIcons::openFolder, kindOf("empty"));
}

}  // namespace
}  // namespace vide::testing
