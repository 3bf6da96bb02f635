// The questions the IDE asks in message boxes: the title and the text fit the
// box at the application font and at 1.5 times it, and the button clicked is
// the answer.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "shell/messageboxprompter.h"
#include "tests/settings_dialogs/textfit.h"

namespace vide {
namespace {

// The parameter is the font scale. scale is a member, so it is constructed before the test body
// and destroyed after it, and the box that Ask opens falls within its life.
class MessageBoxFits : public ::testing::TestWithParam<double> {
 protected:
  textfit::FontScale scale{GetParam()};
};

TEST_P(MessageBoxFits, TitleAndTextFitAndTheClickedButtonAnswers) {
  struct Case {
    const char* title;
    const char* text;
    PromptButtons buttons;
    QMessageBox::StandardButton click;
    PromptAnswer answer;
  } cases[] = {
      {"Directory doesn't exist", "Create directory?", PromptButtons::yesNo, QMessageBox::Yes, PromptAnswer::yes},
      {"Project Already Exists", "Replace existing project?", PromptButtons::yesNo, QMessageBox::No, PromptAnswer::no},
      {"/home/user/projects/demo", "Error creating directory", PromptButtons::ok, QMessageBox::Ok, PromptAnswer::ok},
      {"Document has been modified",
       "The document /home/user/projects/demo/main.c was modified by another application.\n"
       "Would you like to reload it and lose your changes?",
       PromptButtons::yesNoCancel, QMessageBox::Cancel, PromptAnswer::cancel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    std::vector<std::string> problems;
    bool seen = false;
    QTimer answer;
    answer.setInterval(5);
    // Ask doesn't return until the box is answered, so the measuring and the click must come from
    // a timer that is started first and fires inside the box's own event loop.
    QObject::connect(&answer, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      // A tick may come before the box is up; returning leaves the timer running, so the next one
      // tries again 5 ms later.
      if (!box || !box->isVisible()) return;
      answer.stop();
      seen = true;
      textfit::Settle();
      // Measured before the click, which ends the box; problems keeps the result for the checks
      // after Ask.
      problems = textfit::Clipped(*box);
      box->button(c.click)->click();
    });
    answer.start();
    QWidget owner;
    MessageBoxPrompter prompter(&owner);
    EXPECT_EQ(prompter.Ask(c.title, c.text, c.buttons), c.answer);
    // Without this, an Ask that answered without a box would leave problems empty and pass.
    EXPECT_TRUE(seen);
    std::string all;
    for (const std::string& p : problems) all += "\n  " + p;
    EXPECT_TRUE(problems.empty()) << all;
  }
}

INSTANTIATE_TEST_SUITE_P(Fonts, MessageBoxFits, ::testing::Values(1.0, 1.5),
                         [](const ::testing::TestParamInfo<double>& info) {
                           return info.param == 1.0 ? std::string("DefaultFont") : std::string("OneAndAHalf");
                         });

}  // namespace
}  // namespace vide
