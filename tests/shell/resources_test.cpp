// The pictures other windows look up in the program's resources.
#include <QFile>
#include <QIcon>
#include <QPixmap>

#include <gtest/gtest.h>

namespace vide {
namespace {

TEST(Resources, TheSettingsDialogsButtonPicturesAreThere) {
  for (const char* name : {"listAdd", "listRemove", "goUp", "goDown", "attach", "editCopy", "delete2"}) {
    const QString path = QString(":/actions/%1.svg").arg(name);
    ASSERT_TRUE(QFile::exists(path)) << name;
    EXPECT_FALSE(QIcon(path).pixmap(16, 16).isNull()) << name;
  }
}

}  // namespace
}  // namespace vide
