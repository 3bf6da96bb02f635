// A user changes the editor's font size, the colour scheme and the line
// numbers in Global Settings: the open editor and the project view follow
// at once.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "editor/codeeditor.h"
#include "editor/editbox.h"
#include "projectview/projectview.h"
#include "settings/colorscheme.h"
#include "settings/dialogs/fontpicker.h"
#include "settings/dialogs/globalsettingsdialog.h"
#include "shell/ideapp.h"
#include "tests/journeys/journey.h"

namespace vide {
namespace {

QColor Rgb(Color c) { return QColor((c >> 16) & 0xff, (c >> 8) & 0xff, c & 0xff); }

// What the text is drawn with: the edit box's first style (a lexer's default text).
int TextPointSize(CodeEditor* e) {
  return static_cast<int>(e->editBox->SendScintilla(QsciScintillaBase::SCI_STYLEGETSIZE, 0ul));
}
QColor TextBackground(CodeEditor* e) {
  const long bgr = e->editBox->SendScintilla(QsciScintillaBase::SCI_STYLEGETBACK, 0ul);
  return QColor(bgr & 0xff, (bgr >> 8) & 0xff, (bgr >> 16) & 0xff);
}

class SettingsJourney : public Journey {};

TEST_F(SettingsJourney, FontSchemeAndLineNumbersReachTheOpenEditorAndTheTreeAtOnce) {
  CopyTree("examples");
  ASSERT_TRUE(Start({"hello.vws"}));
  DoubleClickRow(Row("hello.c"));
  CodeEditor* editor = Editor("hello.c");
  ASSERT_NE(editor, nullptr);
  const int sizeBefore = TextPointSize(editor);
  const int marginBefore = editor->marginWidth();
  const bool numbersBefore = app().ideSettings().showLineNumbers;

  QString chosenScheme;
  OnNextDialog([&](QDialog* dialog) {
    auto* settings = qobject_cast<dialogs::GlobalSettingsDialog*>(dialog);
    if (!settings) return false;
    dialogs::EditorTab* tab = settings->editorTab;
    settings->tabControl->setCurrentWidget(tab);
    // One size up, with the keyboard as the user would.
    QComboBox* sizes = tab->fontPicker->sizeBox;
    sizes->setFocus();
    QTest::keyClick(sizes, Qt::Key_Down);
    // Another colour scheme.
    QComboBox* schemes = tab->colorSchemeBox;
    schemes->setFocus();
    QTest::keyClick(schemes, schemes->currentIndex() + 1 < schemes->count() ? Qt::Key_Down : Qt::Key_Up);
    chosenScheme = schemes->currentText();
    QTest::mouseClick(tab->showLineNumbersBox, Qt::LeftButton, {}, QPoint(5, tab->showLineNumbersBox->height() / 2));
    QTest::mouseClick(settings->ok, Qt::LeftButton);
    return true;
  });
  Choose("File/Global Settings...");
  ASSERT_TRUE(WaitFor([&] { return !dialogs().empty() && !QApplication::activeModalWidget(); }, 10));
  ASSERT_FALSE(chosenScheme.isEmpty());

  // The editor: the new size, the scheme's colours, the margin with or without numbers.
  EXPECT_GT(TextPointSize(editor), sizeBefore);
  EXPECT_EQ(app().ideSettings().showLineNumbers, !numbersBefore);
  if (numbersBefore)
    EXPECT_LT(editor->marginWidth(), marginBefore);
  else
    EXPECT_GT(editor->marginWidth(), marginBefore);
  const std::shared_ptr<IDEColorScheme> scheme = app().settingsContext().colorScheme();
  ASSERT_NE(scheme, nullptr);
  EXPECT_EQ(QString::fromStdString(scheme->name().value_or("")), chosenScheme);
  EXPECT_EQ(TextBackground(editor), Rgb(scheme->codeEditorBG));
  // The project view's tree.
  EXPECT_EQ(projectView()->fileList()->palette().color(QPalette::Base), Rgb(scheme->projectViewBackground));
  EXPECT_EQ(projectView()->fileList()->palette().color(QPalette::Text), Rgb(scheme->projectViewText));

  // A file opened now gets the same.
  WriteFile("more.c", "int more;\n");
  CodeEditor* more = Open("more.c");
  ASSERT_NE(more, nullptr);
  EXPECT_EQ(TextPointSize(more), TextPointSize(editor));
  EXPECT_EQ(TextBackground(more), Rgb(scheme->codeEditorBG));
  ASSERT_TRUE(Exit());
}

}  // namespace
}  // namespace vide
