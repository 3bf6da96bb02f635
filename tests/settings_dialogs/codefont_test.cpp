// The code editor's font: a stored face that is installed is kept, any other
// gives the system's fixed-pitch font, and the stored size applies.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QStringList>

#include "settings/dialogs/codefont.h"
#include "settings/idesettings.h"

namespace vide::dialogs {
namespace {

TEST(CodeEditorFont, AFaceThisSystemLacksGivesTheFixedPitchFont) {
  const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  const QString missing = "No Such Face 5f1c";
  ASSERT_FALSE(QFontDatabase::hasFamily(missing));
  for (const QString& face : {QString(), QString("  "), missing, QString("monospace")}) {
    const QFont font = CodeEditorFont(face, 13);
    EXPECT_EQ(font.family(), fixed.family()) << face.toStdString();
    EXPECT_EQ(font.pointSizeF(), 13) << face.toStdString();
  }
  // Older settings wrote "Courier New" for everyone.
  if (!QFontDatabase::hasFamily("Courier New")) {
    EXPECT_EQ(CodeEditorFont("Courier New", 10).family(), fixed.family());
  }
  EXPECT_EQ(CodeEditorFont({}, 0).pointSizeF(), fixed.pointSizeF());
  // Fresh settings hold the alias, not a face of another system.
  EXPECT_EQ(IDESettings().codeEditorFont(), "monospace");
}

TEST(CodeEditorFont, AnInstalledFaceIsKept) {
  const QStringList families = QFontDatabase::families();
  if (families.isEmpty()) GTEST_SKIP() << "no fonts installed";
  const QString installed = families.front();
  const QFont font = CodeEditorFont(installed, 11.5);
  EXPECT_EQ(font.family(), installed);
  EXPECT_EQ(font.pointSizeF(), 11.5);
}

}  // namespace
}  // namespace vide::dialogs
