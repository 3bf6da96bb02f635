// A user leaves the IDE with unsaved edits: asked once per document (and
// once for the modified projects); Yes saves, No leaves the file as it was,
// Cancel keeps the IDE open.
#include <QLineEdit>
#include <QTest>

#include "editor/codeeditor.h"
#include "projectview/dialogs/nodeproperties.h"
#include "shell/ideapp.h"
#include "shell/idemainframe.h"
#include "tests/journeys/journey.h"

namespace vide {
namespace {

class CloseJourney : public Journey {
 protected:
  // Opens the example, edits hello.c and returns its text on disk before.
  std::string StartAndEdit() {
    CopyTree("examples");
    const std::string before = ReadFile("hello.c");
    EXPECT_TRUE(Start({"hello.vws"}));
    DoubleClickRow(Row("hello.c"));
    editor_ = Editor("hello.c");
    EXPECT_NE(editor_, nullptr);
    if (!editor_) return before;
    ClickInto(editor_, 1);
    Type("/* unsaved */\n");
    EXPECT_EQ(TitleOf(editor_), "hello.c*");
    return before;
  }
  CodeEditor* editor_ = nullptr;
};

TEST_F(CloseJourney, CancelKeepsTheIDEOpenAndYesSavesOnTheWayOut) {
  const std::string before = StartAndEdit();
  ASSERT_NE(editor_, nullptr);
  Answer("Cancel");
  Choose("File/Exit");
  ASSERT_EQ(MessagesSeen().size(), 1);
  EXPECT_TRUE(MessagesSeen().front().contains("Save changes to")) << MessagesSeen().front().toStdString();
  EXPECT_TRUE(MessagesSeen().front().contains("hello.c")) << MessagesSeen().front().toStdString();
  EXPECT_TRUE(app().mainFrame().isVisible());
  EXPECT_EQ(ReadFile("hello.c"), before);
  EXPECT_EQ(TitleOf(editor_), "hello.c*");

  Answer("Yes");
  ASSERT_TRUE(Exit());
  EXPECT_EQ(ReadFile("hello.c"), "/* unsaved */\n" + before);
}

TEST_F(CloseJourney, NoLeavesTheFileAsItWas) {
  const std::string before = StartAndEdit();
  ASSERT_NE(editor_, nullptr);
  Answer("No");
  ASSERT_TRUE(Exit());
  EXPECT_EQ(MessagesSeen().size(), 1);
  EXPECT_EQ(ReadFile("hello.c"), before);
}

TEST_F(CloseJourney, AModifiedProjectIsAskedAboutTooAndSavedOnYes) {
  const std::string before = StartAndEdit();
  ASSERT_NE(editor_, nullptr);
  // A new folder, named in its properties window, marks the project modified.
  OnNextDialog([](QDialog* dialog) {
    auto* window = qobject_cast<pdialogs::NodeProperties*>(dialog);
    if (!window) return false;
    window->nameBox->selectAll();
    QTest::keyClicks(window->nameBox, "docs");
    QTest::keyClick(window->nameBox, Qt::Key_Return);
    return true;
  });
  ClickRow(Row("hello.vpj (Debug)"));
  Key(QKeySequence("Ctrl+F"));
  ASSERT_NE(Row("hello.vpj * (Debug)"), nullptr) << RowLabels().join(", ").toStdString();
  Answer("No");   // hello.c
  Answer("Yes");  // the project
  ASSERT_TRUE(Exit());
  ASSERT_EQ(MessagesSeen().size(), 2) << MessagesSeen().join(" | ").toStdString();
  EXPECT_TRUE(MessagesSeen()[1].contains("You have modified projects.\nSave changes to hello?"))
      << MessagesSeen()[1].toStdString();
  EXPECT_EQ(ReadFile("hello.c"), before);
  EXPECT_NE(ReadFile("hello.vpj").find("\"docs\""), std::string::npos) << ReadFile("hello.vpj");
}

}  // namespace
}  // namespace vide
