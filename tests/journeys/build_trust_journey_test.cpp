// Builds a user can trust: a header edited in the editor rebuilds the
// program, a build that cannot run its tools says why, and a changed default
// objects folder moves the build and what Run starts.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include "editor/codeeditor.h"
#include "projectview/dialogs/newproject.h"
#include "settings/dialogs/dialogcommon.h"
#include "settings/dialogs/globalsettingsdialog.h"
#include "tests/journeys/journey.h"

namespace vide {
namespace {

class BuildTrustJourney : public Journey {
 protected:
  // A program whose value comes from a header, and a second source that
  // includes nothing.
  void WriteCounter(const std::string& projectOptions = {}) {
    WriteFile("counter.vpj", R"({ "version": 0.2, "moduleName": "counter",
      "options": { "targetFileName": "counter", "console": true)" + projectOptions + R"( },
      "configurations": [ { "name": "Debug", "options": { "debug": true } } ],
      "files": [ "main.c", "other.c", "value.h" ] })");
    WriteFile("main.c", "#include <stdio.h>\n#include \"value.h\"\nint other(void);\n"
                        "int main(void) { printf(\"value %d other %d\\n\", VALUE, other()); return 0; }\n");
    WriteFile("other.c", "int other(void) { return 7; }\n");
    WriteFile("value.h", "#define VALUE 1\n");
  }
  int Count(const QString& text, const QString& fragment) { return text.count(fragment); }
};

TEST_F(BuildTrustJourney, AnEditedHeaderRebuildsItsObjectAndTheProgramPrintsTheNewValue) {
  WriteCounter();
  ASSERT_TRUE(Start({"counter.vpj"}));
  ASSERT_NE(projectView(), nullptr);
  Key(Qt::Key_F7);
  ASSERT_TRUE(WaitBuildEnd());
  ASSERT_TRUE(BuildLogText().contains("no error")) << BuildLogText().toStdString();
  Key(QKeySequence("Ctrl+F5"));
  ASSERT_TRUE(WaitDebugLog("value 1 other 7")) << DebugLogText().toStdString();

  DoubleClickRow(Row("value.h"));
  CodeEditor* header = Editor("value.h");
  ASSERT_NE(header, nullptr);
  // Twice, as a user tries one value after another.
  for (const char* value : {"2", "3"}) {
    SCOPED_TRACE(value);
    ClickInto(header, 1);
    Key(Qt::Key_End);
    Key(Qt::Key_Backspace);
    Type(value);
    Key(QKeySequence("Ctrl+S"));
    ASSERT_EQ(ReadFile("value.h"), std::string("#define VALUE ") + value + "\n");
    Key(Qt::Key_F7);
    ASSERT_TRUE(WaitBuildEnd());
    const QString log = BuildLogText();
    EXPECT_TRUE(log.contains("no error")) << log.toStdString();
    EXPECT_TRUE(log.contains("main.c")) << "the object that includes the header is compiled\n" << log.toStdString();
    EXPECT_FALSE(log.contains("other.c")) << "the other one is not\n" << log.toStdString();
    Key(QKeySequence("Ctrl+F5"));
    EXPECT_TRUE(WaitDebugLog(QString("value %1 other 7").arg(value))) << DebugLogText().toStdString();
  }
  ASSERT_TRUE(Exit());
}

// The Vx tools are not installed here: a project with a form is refused
// before make, with the reason once, at every F7.
TEST_F(BuildTrustJourney, AProjectWithAFormSaysTheVxToolsAreMissing) {
  WriteFile("formapp.vpj", R"({ "version": 0.2, "moduleName": "formapp", "options": { "targetFileName": "formapp" },
      "configurations": [ { "name": "Debug" } ], "files": [ "form1.vx" ] })");
  WriteFile("form1.vx", "int vx_main(int argc, char** argv) { return 0; }\n");
  ASSERT_TRUE(Start({"formapp.vpj"}));
  ASSERT_NE(projectView(), nullptr);
  for (int press = 0; press < 2; ++press) {
    SCOPED_TRACE(press);
    Key(Qt::Key_F7);
    ASSERT_TRUE(WaitBuildEnd());
    const QString log = BuildLogText();
    EXPECT_EQ(Count(log, "the Vx tools (vxp, vxc, vxs) are not installed: they are not on the build PATH"), 1)
        << log.toStdString();
    EXPECT_TRUE(log.contains("make is not run until the problems above are solved")) << log.toStdString();
    EXPECT_FALSE(log.contains("Fatal Error")) << log.toStdString();
  }
  EXPECT_FALSE(QFileInfo::exists(Path("obj"))) << "make did not run";
  ASSERT_TRUE(Exit());
}

// A new project with "Create Form" on this machine says so once, when it is made.
TEST_F(BuildTrustJourney, ANewProjectWithAFormSaysOnceThatTheVxToolsAreMissing) {
  ASSERT_TRUE(Start());
  OnNextDialog([&](QDialog* dialog) {
    auto* d = dynamic_cast<pdialogs::NewProjectDialog*>(dialog);
    if (!d) return false;
    d->projectName->setText("tools");
    d->OnProjectNameModified();
    d->locationEditBox->setPath(Path("tools"));
    d->OnLocationModified();
    EXPECT_TRUE(d->createFormCheck->isChecked());
    d->okButton->click();
    return true;
  });
  Answer("Yes");  // "Create directory?"
  Choose("Project/New...");
  ASSERT_TRUE(WaitFor([&] { return projectView() != nullptr && Row("form1.vx") != nullptr; }, 30))
      << MessagesSeen().join(" | ").toStdString();
  const QString log = BuildLogText();
  EXPECT_EQ(Count(log, "The Vx tools (vxp, vxc, vxs) are not installed"), 1) << log.toStdString();
  EXPECT_TRUE(log.contains("the project's forms cannot be built until then")) << log.toStdString();
  Answer("Yes");  // the new form's instance makes the project modified: kept
  ASSERT_TRUE(Exit());
}

// Global Settings > Project's default objects folder changed with the
// project open: F7 builds into the new folder, and Ctrl+F5 runs what it built.
TEST_F(BuildTrustJourney, AChangedDefaultObjectsFolderMovesTheBuildAndTheRun) {
  WriteCounter();
  ASSERT_TRUE(Start({"counter.vpj"}));
  ASSERT_NE(projectView(), nullptr);
  Key(Qt::Key_F7);
  ASSERT_TRUE(WaitBuildEnd());
  ASSERT_TRUE(QFileInfo::exists(Path("obj/debug.linux/counter"))) << BuildLogText().toStdString();

  for (const char* folder : {"build/$(CONFIG)", "out/$(CONFIG)"}) {
    SCOPED_TRACE(folder);
    OnNextDialog([&](QDialog* dialog) {
      auto* settings = qobject_cast<dialogs::GlobalSettingsDialog*>(dialog);
      if (!settings) return false;
      settings->tabControl->setCurrentWidget(settings->projectOptionsTab);
      QLineEdit* edit = settings->projectOptionsTab->intermediateDirBox->lineEdit();
      edit->setFocus();
      QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(edit, folder);
      QTest::mouseClick(settings->ok, Qt::LeftButton);
      return true;
    });
    Choose("File/Global Settings...");
    ASSERT_TRUE(WaitFor([&] { return !QApplication::activeModalWidget(); }, 10));
    const QString built = QString(folder).replace("$(CONFIG)", "debug") + "/counter";
    Key(QKeySequence("Ctrl+F5"));
    ASSERT_TRUE(WaitBuildEnd());
    EXPECT_TRUE(QFileInfo::exists(Path(built))) << BuildLogText().toStdString();
    EXPECT_TRUE(WaitDebugLog("value 1 other 7")) << DebugLogText().toStdString();
    EXPECT_FALSE(BuildLogText().contains("Cannot run the program")) << BuildLogText().toStdString();
  }
  ASSERT_TRUE(Exit());
}

// Run of a program that is not there says so instead of starting nothing.
TEST_F(BuildTrustJourney, RunOfAProgramThatWasNotBuiltSaysSo) {
  // A post-build command that takes the program away again: the build succeeds.
  WriteFile("nothing.vpj", R"j({ "version": 0.2, "moduleName": "nothing",
      "options": { "targetFileName": "nothing", "postbuildCommands": [ "rm -f $(TARGET)" ] },
      "configurations": [ { "name": "Debug", "options": { "debug": true } } ], "files": [ "main.c" ] })j");
  WriteFile("main.c", "int main(void) { return 0; }\n");
  ASSERT_TRUE(Start({"nothing.vpj"}));
  ASSERT_NE(projectView(), nullptr);
  for (int press = 0; press < 2; ++press) {
    Key(QKeySequence("Ctrl+F5"));
    ASSERT_TRUE(WaitBuildEnd());
    const QString log = BuildLogText();
    EXPECT_EQ(Count(log, "Cannot run the program: "), 1) << log.toStdString();
    EXPECT_TRUE(log.contains("/obj/debug.linux/nothing does not exist.")) << log.toStdString();
  }
  ASSERT_TRUE(Exit());
}

}  // namespace
}  // namespace vide
