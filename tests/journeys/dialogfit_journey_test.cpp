// A user opens the IDE's dialogs and questions at the usual font and at one
// half as large again: Global Settings opens at its least size or more with
// every page's texts whole, and the New Project dialog and its "Create
// directory?" question show their titles and texts whole.
#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "projectview/dialogs/newproject.h"
#include "settings/dialogs/dialogcommon.h"
#include "settings/dialogs/globalsettingsdialog.h"
#include "tests/journeys/journey.h"
#include "tests/settings_dialogs/textfit.h"

namespace vide {
namespace {

class DialogFitJourney : public Journey, public ::testing::WithParamInterface<double> {
 protected:
  textfit::FontScale scale_{GetParam()};

  static std::string Lines(const std::vector<std::string>& problems) {
    std::string all;
    for (const std::string& p : problems) all += "\n  " + p;
    return all;
  }
};

TEST_P(DialogFitJourney, GlobalSettingsOpensAtItsLeastSizeWithEveryPageWhole) {
  ASSERT_TRUE(Start());
  // Twice: the window is made anew at each showing.
  for (int round = 0; round < 2; ++round) {
    QSize size;
    std::vector<std::string> problems;
    OnNextDialog([&](QDialog* d) {
      auto* dialog = qobject_cast<dialogs::GlobalSettingsDialog*>(d);
      if (!dialog) return false;
      size = dialog->size();
      problems = textfit::ClippedOnEveryPage(*dialog);
      dialog->cancel->click();
      return true;
    });
    Choose("File/Global Settings...");
    ASSERT_TRUE(WaitFor([&] { return size.isValid(); }, 20)) << round;
    EXPECT_GE(size.width(), 560) << round;
    EXPECT_GE(size.height(), 542) << round;
    EXPECT_TRUE(problems.empty()) << Lines(problems);
  }
  ASSERT_TRUE(Exit());
  ExpectNoUnansweredDialogs();
}

TEST_P(DialogFitJourney, TheCreateDirectoryQuestionShowsItsTitleWhole) {
  ASSERT_TRUE(Start());
  std::vector<std::string> dialogProblems, questionProblems;
  QString question;
  OnNextDialog([&](QDialog* d) {
    auto* dialog = qobject_cast<pdialogs::NewProjectDialog*>(d);
    if (!dialog) return false;
    dialog->locationEditBox->setPath(Path("fresh/folder"));
    dialog->OnLocationModified();
    dialog->projectName->setText("demo");
    dialog->OnProjectNameModified();
    dialog->createFormCheck->setChecked(false);
    dialogProblems = textfit::Clipped(*dialog);
    dialog->okButton->click();
    return true;
  });
  OnNextDialog([&](QDialog* d) {
    auto* box = qobject_cast<QMessageBox*>(d);
    if (!box) return false;
    question = box->windowTitle() + ": " + box->text();
    textfit::Settle();
    questionProblems = textfit::Clipped(*box);
    box->button(QMessageBox::Yes)->click();
    return true;
  });
  Choose("Project/New...");
  ASSERT_TRUE(WaitFor([&] { return projectView() != nullptr; }, 20)) << MessagesSeen().join("\n").toStdString();
  EXPECT_EQ(question, "Directory doesn't exist: Create directory?");
  EXPECT_TRUE(dialogProblems.empty()) << Lines(dialogProblems);
  EXPECT_TRUE(questionProblems.empty()) << Lines(questionProblems);
  EXPECT_TRUE(QFileInfo::exists(Path("fresh/folder/demo/demo.vpj")));  // the name is a folder of its own
  ASSERT_TRUE(Exit());
  ExpectNoUnansweredDialogs();
}

INSTANTIATE_TEST_SUITE_P(Fonts, DialogFitJourney, ::testing::Values(1.0, 1.5),
                         [](const ::testing::TestParamInfo<double>& info) {
                           return info.param == 1.0 ? std::string("DefaultFont") : std::string("OneAndAHalf");
                         });

}  // namespace
}  // namespace vide
