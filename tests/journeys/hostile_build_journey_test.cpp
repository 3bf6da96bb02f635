// A user builds projects someone handed them: names that make would read as
// code build as the text they are, and a project whose makefile cannot be
// written is refused with the reason while make stays unstarted.
#include <QDir>
#include <QFileInfo>

#include "tests/journeys/journey.h"

namespace vide {
namespace {

class HostileBuildJourney : public Journey {
 protected:
  // A workspace with one project of main.c and the given file entries.
  void Project(const std::string& files) {
    WriteFile("p.vws",
              "{ format: \"Vardo IDE Workspace File\", version: \"0.1\", workspace: { name: \"p\", "
              "activeCompiler: \"Default\", bitDepth: 0, addedProjects: [ { path: \"p.vpj\", activeConfig: "
              "\"Debug\" } ] } }\n");
    WriteFile("p.vpj", "{ \"version\": 0.2, \"moduleName\": \"p\", \"options\": { \"targetFileName\": \"app\" }, "
                       "\"configurations\": [ { \"name\": \"Debug\", \"options\": { \"debug\": true } } ], "
                       "\"files\": [ \"main.c\", " + files + " ] }\n");
    WriteFile("main.c", "int part(void);\nint main(void) { return part() == 7 ? 0 : 1; }\n");
  }
};

TEST_F(HostileBuildJourney, AFileNamedLikeAMakeFunctionBuildsAsText) {
  Project("\"$(shell touch planted-marker).c\"");
  WriteFile("$(shell touch planted-marker).c", "int part(void) { return 7; }\n");
  ASSERT_TRUE(Start({"p.vws"}));
  Key(Qt::Key_F7);
  ASSERT_TRUE(WaitBuildEnd());
  EXPECT_TRUE(BuildLogText().contains("no error")) << BuildLogText().toStdString();
  EXPECT_TRUE(QFileInfo::exists(Path("obj/debug.linux/$(shell touch planted-marker).o")));
  EXPECT_FALSE(QFileInfo::exists(Path("planted-marker")));
  ASSERT_TRUE(Exit());
}

TEST_F(HostileBuildJourney, TwoSourcesWithOneObjectAreRefusedWithoutMake) {
  Project("{ \"folder\": \"lib\", \"files\": [ \"a.c\" ] }, { \"folder\": \"other\", \"files\": [ \"a.c\" ] }");
  WriteFile("lib/a.c", "int part(void) { return 7; }\n");
  WriteFile("other/a.c", "int other(void) { return 1; }\n");
  ASSERT_TRUE(Start({"p.vws"}));
  // Each F7 says it once, though the makefile's generation and the check
  // before make both find it.
  for (int press = 0; press < 2; ++press) {
    Key(Qt::Key_F7);
    ASSERT_TRUE(WaitBuildEnd());
    const QString log = BuildLogText();
    EXPECT_EQ(log.count("lib/a.c and other/a.c would both be compiled to the object file a"), 1) << log.toStdString();
    EXPECT_TRUE(log.contains("make is not run")) << log.toStdString();
    EXPECT_FALSE(log.contains("writable")) << log.toStdString();
  }
  EXPECT_FALSE(QFileInfo::exists(Path("p-Debug.Makefile")));
  EXPECT_FALSE(QDir(Path("obj")).exists());
  ASSERT_TRUE(Exit());
}

}  // namespace
}  // namespace vide
