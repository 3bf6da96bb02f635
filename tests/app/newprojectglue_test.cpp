// A project file on the command line that does not exist proposes the new
// project dialog with its name and folder filled in.
#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdlib>

#include <gtest/gtest.h>

#include "app/newprojectglue.h"
#include "projectview/dialogs/newproject.h"
#include "settings/dialogs/dialogcommon.h"
#include "shell/ideapp.h"
#include "shell/ideworkspace.h"

namespace vide {
namespace {

TEST(NewProjectInTheShell, AMissingProjectFileProposesANewProject) {
  QTemporaryDir settings, folder;
  setenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit().constData(), 1);
  const QString missing = folder.filePath("fresh.vpj");
  IDEApp app({"vardo-ide", missing, "later.vx"});
  const auto dialogsHost = InstallNewProjectDialog(app);
  std::string name, location;
  QTimer::singleShot(300, [&] {
    if (auto* d = qobject_cast<pdialogs::NewProjectDialog*>(QApplication::activeModalWidget())) {
      name = d->projectName->text().toStdString();
      location = d->location;
      d->reject();
    }
  });
  ASSERT_TRUE(app.Init());
  EXPECT_EQ(name, "fresh");
  EXPECT_NE(location.find(folder.path().toStdString()), std::string::npos) << location;
  // Cancelled: no project, and the rest of the command line was dropped.
  EXPECT_FALSE(app.ide().project());
  EXPECT_TRUE(app.ide().subWindowList().isEmpty());
}

}  // namespace
}  // namespace vide
