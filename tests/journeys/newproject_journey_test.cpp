// A new user makes a project, adds a C file and builds and runs it with the
// default settings: the runtime the IDE carries is found without a word of
// configuration. And a settings file the IDE had to keep aside is told in a
// window at start-up.
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <cstdlib>
#include <fstream>

#include "projectview/dialogs/newproject.h"
#include "projectview/projectview.h"
#include "settings/dialogs/dialogcommon.h"
#include "shell/ideapp.h"
#include "shell/ideworkspace.h"
#include "tests/journeys/journey.h"

namespace vide {
namespace {

class NewProjectJourney : public Journey {
 protected:
  // The IDE here is a test program: where the runtime sits is said as an
  // installation finds it beside the program.
  NewProjectJourney() { setenv("VARDO_RUNTIME_DIR", VARDO_RUNTIME_LIBRARY_DIR, 1); }
  ~NewProjectJourney() override { unsetenv("VARDO_RUNTIME_DIR"); }

  // Answers Project > New: the name typed, the location chosen, OK.
  void AnswerNewProject(const QString& name, const QString& location, bool withForm = false) {
    OnNextDialog([name, location, withForm](QDialog* d) {
      auto* dialog = qobject_cast<pdialogs::NewProjectDialog*>(d);
      if (!dialog) return false;
      dialog->locationEditBox->setPath(location);
      dialog->OnLocationModified();
      dialog->projectName->setText(name);
      dialog->OnProjectNameModified();
      // A C program unless asked: no form of the Vx runtime's window classes.
      dialog->createFormCheck->setChecked(withForm);
      if (!dialog->okButton->isEnabled()) return false;
      dialog->okButton->click();
      return true;
    });
  }
};

TEST_F(NewProjectJourney, ANewProjectWithACFileBuildsWithF7AndRunsWithCtrlF5) {
  ASSERT_TRUE(Start());
  AnswerNewProject("hello", Path(""));
  Answer("Yes");  // "Create directory?"
  Choose("Project/New...");
  ASSERT_TRUE(WaitFor([this] { return projectView() != nullptr; }, 20)) << MessagesSeen().join("\n").toStdString();
  ASSERT_TRUE(QFileInfo::exists(Path("hello/hello.vpj")));
  EXPECT_NE(ReadFile("hello/hello.vpj").find("\"vardo\""), std::string::npos) << "a new program links the runtime";

  // The program uses the runtime's header and library, and says it ran.
  const QString marker = Path("hello/ran.txt");
  WriteFile("hello/main.c", "#include <stdio.h>\n"
                            "#include <vardo/vardo_abi.h>\n"
                            "int main(void) {\n"
                            "  vardo_abi_LogEnable(0);\n"
                            "  FILE* f = fopen(\"" + marker.toStdString() + "\", \"w\");\n"
                            "  if (!f) return 1;\n"
                            "  fprintf(f, \"ran with %u log entries\\n\", (unsigned)vardo_abi_LogCount());\n"
                            "  return fclose(f) != 0;\n"
                            "}\n");
  QTreeWidgetItem* top = projectView()->fileList()->topLevelItem(0);
  ASSERT_NE(top, nullptr);
  ChooseFile("hello/main.c");
  QMenu* menu = RightClickRow(top);
  ASSERT_NE(menu, nullptr);
  ClickPopupItem(menu, "Add Files to Project...");
  ASSERT_TRUE(WaitFor([this] { return Row("main.c") != nullptr; }, 10)) << RowLabels().join(", ").toStdString();

  EXPECT_TRUE(Enabled("Project/Build"));
  Key(Qt::Key_F7);
  ASSERT_TRUE(WaitBuildEnd());
  const QString log = BuildLogText();
  EXPECT_TRUE(log.contains("no error")) << log.toStdString();
  EXPECT_FALSE(log.contains("cannot find -lvardo")) << log.toStdString();

  EXPECT_TRUE(Enabled("Project/Run")) << "the build has ended";
  Key(QKeySequence(Qt::CTRL | Qt::Key_F5));
  ASSERT_TRUE(WaitFor([&] { return QFileInfo::exists(marker); }, 60)) << BuildLogText().toStdString();
  EXPECT_TRUE(WaitBuildEnd());
  EXPECT_EQ(ReadFile("hello/ran.txt"), "ran with 0 log entries\n");
  Answer("Yes");  // "Save changes to hello?": the added file is kept
  ASSERT_TRUE(Exit());
  EXPECT_NE(ReadFile("hello/hello.vpj").find("main.c"), std::string::npos);
}

// A new project is saved as it is made, with its first form or without:
// its row has no star and leaving the IDE asks about nothing.
TEST_F(NewProjectJourney, ANewProjectIsSavedAndLeavingAsksNothing) {
  ASSERT_TRUE(Start());
  for (const bool withForm : {false, true}) {
    const QString name = withForm ? "withform" : "plain";
    AnswerNewProject(name, Path(""), withForm);
    Answer("Yes");  // "Create directory?"
    Choose("Project/New...");
    ASSERT_TRUE(WaitFor([&] { return projectView() != nullptr && !RowLabels().isEmpty(); }, 20))
        << MessagesSeen().join("\n").toStdString();
    EXPECT_TRUE(RowLabels().front().startsWith(name + ".vpj (")) << RowLabels().join(", ").toStdString();
    if (withForm) {
      ASSERT_TRUE(WaitFor([&] { return Row("form1.vx") != nullptr; }, 20)) << RowLabels().join(", ").toStdString();
      EXPECT_NE(ReadFile(name + "/" + name + ".vpj").find("form1.vx"), std::string::npos);
    }
  }
  ASSERT_TRUE(Exit());
  EXPECT_TRUE(MessagesSeen().filter("modified projects").isEmpty()) << MessagesSeen().join(" | ").toStdString();
}

TEST_F(NewProjectJourney, ABrokenSettingsFileIsKeptAsideAndToldInAWindow) {
  const QString file = QDir(settingsDir_.path()).filePath("VardoIDE/config.vxon");
  QDir().mkpath(QFileInfo(file).path());
  {
    std::ofstream out(file.toStdString(), std::ios::binary);
    out << "{ useFreeCaret: tru";
  }
  // Answered with OK; the main window then has the focus back, as a window
  // manager would give it.
  OnNextDialog([](QDialog* d) {
    auto* box = qobject_cast<QMessageBox*>(d);
    if (!box || !box->button(QMessageBox::Ok)) return false;
    QWidget* owner = box->parentWidget() ? box->parentWidget()->window() : nullptr;
    box->button(QMessageBox::Ok)->click();
    if (owner) owner->activateWindow();
    return true;
  });
  ASSERT_TRUE(Start());
  ASSERT_TRUE(WaitFor([this] { return !MessagesSeen().isEmpty(); }, 10));
  const QString seen = MessagesSeen().join("\n");
  EXPECT_TRUE(seen.contains(file)) << seen.toStdString();
  EXPECT_TRUE(seen.contains(".corrupt-")) << seen.toStdString();
  bool kept = false;
  for (const QString& n : QDir(QFileInfo(file).path()).entryList(QDir::Files))
    kept = kept || n.startsWith("config.vxon.corrupt-");
  EXPECT_TRUE(kept);
  ASSERT_TRUE(Exit());
}

}  // namespace
}  // namespace vide
