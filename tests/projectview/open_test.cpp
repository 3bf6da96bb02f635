// Opening a project file makes (or reads) its workspace; a workspace file is read as it is.
#include "projectview/openworkspace.h"
#include "tests/projectview/viewfixture.h"

namespace vide::testing {
namespace {

using OpenTest = ViewTest;

TEST_F(OpenTest, ProjectFileOpensWithItsWorkspaceAndTheWorkspaceReopens) {
  auto p = MakeProject("app", Vpj(kTwoConfigs, "app"), kTwoConfigsFiles);
  ASSERT_TRUE(p);
  p.reset();
  std::string error;
  auto ws = OpenWorkspaceOrProject((dir / "app" / "app.vpj").string(), {}, &error);
  ASSERT_TRUE(ws) << error;
  ASSERT_EQ(1u, ws->projects.size());
  EXPECT_EQ("app", ws->projects[0]->name());
  EXPECT_TRUE(fs::exists(dir / "app" / "app.vws"));
  ws.reset();

  ws = OpenWorkspaceOrProject((dir / "app" / "app.vws").string(), {}, &error);
  ASSERT_TRUE(ws) << error;
  ASSERT_EQ(1u, ws->projects.size());
  // Shown in the view, the tree has the project.
  view->project = ws->projects[0].get();
  view->setWorkspace(std::move(ws));
  EXPECT_EQ(1, view->fileList()->topLevelItemCount());
}

TEST_F(OpenTest, NothingToOpenSaysWhy) {
  std::string error;
  EXPECT_FALSE(OpenWorkspaceOrProject((dir / "none.vws").string(), {}, &error));
  EXPECT_FALSE(error.empty());
  WriteText(dir / "bad.vpj", "{ \"version\": 0.2, ");
  error.clear();
  EXPECT_FALSE(OpenWorkspaceOrProject((dir / "bad.vpj").string(), {}, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(fs::exists(dir / "bad.vws"));
}

}  // namespace
}  // namespace vide::testing
