// A user whose IDE is set to Spanish: the toolkit's own texts (the buttons of
// the IDE's questions) read in Spanish, the IDE's own texts stay English as
// they have no translation yet, and the Language menu shows every flag.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QTimer>

#include "editor/codeeditor.h"
#include "settings/idesettings.h"
#include "settings/settingscontainer.h"
#include "settings/settingscontext.h"
#include "shell/ideworkspace.h"
#include "tests/journeys/journey.h"

namespace vide {
namespace {

class LanguageJourney : public Journey {
protected:
  // As a language chosen in an earlier session is stored.
  void StoreLanguage(const char* code) {
    SettingsContext earlier;
    earlier.settingsContainer().Load();
    earlier.ideSettings().setLanguage(std::string_view(code));
    ASSERT_EQ(earlier.settingsContainer().Save(), SettingsResult::success);
  }
  // Edits a file and closes its window: the question's buttons as the user reads them, answered No.
  QStringList CloseEditedFileAnsweringNo(const QString& file) {
    CodeEditor* editor = Editor(file);
    if (!editor) return {};
    editor->setFocus();
    Type("more ");
    QStringList buttons;
    OnNextDialog([&buttons](QDialog* dialog) {
      auto* box = qobject_cast<QMessageBox*>(dialog);
      if (!box || !box->button(QMessageBox::No)) return false;
      for (QAbstractButton* b : box->buttons()) buttons << b->text().remove('&');
      box->button(QMessageBox::No)->click();
      return true;
    });
    // As the document window's close button does.
    QTimer::singleShot(0, WindowOf(editor), &QWidget::close);
    WaitFor([this, file] { return Editor(file) == nullptr; }, 10);
    return buttons;
  }
};

TEST_F(LanguageJourney, SpanishTranslatesTheToolkitsTextsAndTheMenuShowsEveryFlag) {
  StoreLanguage("es");
  WriteFile("notes.txt", "hello\n");
  ASSERT_TRUE(Start({"notes.txt"}));

  const QStringList buttons = CloseEditedFileAnsweringNo("notes.txt");
  EXPECT_TRUE(buttons.contains("Sí")) << buttons.join(", ").toStdString();
  EXPECT_TRUE(buttons.contains("Cancelar")) << buttons.join(", ").toStdString();
  EXPECT_EQ(Editor("notes.txt"), nullptr);
  EXPECT_EQ(ReadFile("notes.txt"), "hello\n") << "No keeps the file as it was";

  // The IDE's own texts have no Spanish yet.
  EXPECT_EQ(Text("File/Global Settings..."), "Global Settings...");
  const std::vector<QAction*> languages = ide().languageItems;
  ASSERT_EQ(languages.size(), 10u);
  for (QAction* item : languages) EXPECT_FALSE(item->icon().isNull()) << item->text().toStdString();
  EXPECT_TRUE(Item("View/Language/Español")->isChecked());
  ASSERT_TRUE(Exit());
}

// A language the toolkit has no catalogue of starts in English without a fuss.
TEST_F(LanguageJourney, ALanguageWithoutAToolkitCatalogueStaysEnglish) {
  StoreLanguage("vi");
  WriteFile("notes.txt", "hello\n");
  ASSERT_TRUE(Start({"notes.txt"}));
  const QStringList buttons = CloseEditedFileAnsweringNo("notes.txt");
  EXPECT_TRUE(buttons.contains("Yes")) << buttons.join(", ").toStdString();
  EXPECT_TRUE(buttons.contains("Cancel")) << buttons.join(", ").toStdString();
  EXPECT_TRUE(Item("View/Language/Tiếng Việt (12%)")->isChecked());
  ASSERT_TRUE(Exit());
}

}  // namespace
}  // namespace vide
