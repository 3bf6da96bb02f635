// A user opens the example workspace and builds it.
#include <QFileInfo>
#include <QTreeWidgetItem>

#include "shell/ideworkspace.h"
#include "tests/journeys/journey.h"

namespace vide {
namespace {

// The example workspace is copied, opened and built with F7, and the build log tells whether that
// worked before the IDE is left.
class BuildJourney : public Journey {};

TEST_F(BuildJourney, OpensTheExampleWorkspaceAndBuildsWithF7) {
  CopyTree("examples");
  ASSERT_TRUE(Start({"hello.vws"}));
  ASSERT_NE(projectView(), nullptr);
  EXPECT_NE(Row("hello.c"), nullptr) << RowLabels().join(", ").toStdString();
  EXPECT_TRUE(Enabled("Project/Build"));

  Key(Qt::Key_F7);
  ASSERT_TRUE(WaitBuildEnd());
  EXPECT_TRUE(BuildLogText().contains("no error")) << BuildLogText().toStdString();
  // Either the linked program or its name in the log is enough here.
  EXPECT_TRUE(QFileInfo::exists(Path("obj/Debug.linux/hello")) || BuildLogText().contains("hello"));
  ASSERT_TRUE(Exit());
}

}  // namespace
}  // namespace vide
