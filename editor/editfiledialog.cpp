/*
 * Builds the name filters from a table of extensions and keeps two long-lived dialogs, one for
 * saving and one for opening. Both dialogs get the same filters and default suffix when they are
 * constructed. A save run creates the pair if needed, sets the start folder, preselects the
 * current name and turns the user's choice into an optional path.
 */
#include "editor/editfiledialog.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <memory>

namespace vide {

// Matching uses only `extensions`; the list in parentheses is cut off later. The description is
// also the translation key, so changing it loses its translations.
const std::array<EditFileFilter, 5> codeEditorFileFilters = {{
    {QT_TRANSLATE_NOOP("vardo-ide", "C/C++/Vx Files (*.vx, *.vxh, *.c, *.cpp, *.cc, *.cxx, *.h, *.hpp, *.hh, *.hxx)"),
     "vx, vxh, c, cpp, cc, cxx, h, hpp, hh, hxx"},
    {QT_TRANSLATE_NOOP("vardo-ide", "Header Files for C/C++ (*.vxh, *.h, *.hpp, *.hh, *.hxx)"), "vxh, h, hpp, hh, hxx"},
    {QT_TRANSLATE_NOOP("vardo-ide", "C/C++/Vx Source Files (*.vx, *.c, *.cpp, *.cc, *.cxx)"), "vx, c, cpp, cc, cxx"},
    {QT_TRANSLATE_NOOP("vardo-ide", "Text files (*.txt)"), "txt"},
    {QT_TRANSLATE_NOOP("vardo-ide", "All files"), nullptr},
}};

// The first entry supplies the dialogs' default suffix, so the order matters.
const std::array<EditFileType, 2> codeEditorFileTypes = {{
    {"Vx Source Code", "vx", 2},
    {"Text Files", "txt", 0},
}};

QStringList CodeEditorNameFilters() {
  QStringList out;
  for (const EditFileFilter& f : codeEditorFileFilters) {
    QString description = QCoreApplication::translate("vardo-ide", f.description);
    // Cut after translation, so a translated text must also keep " (" before its patterns. The
    // second row becomes "Header Files for C/C++ (*.vxh *.h *.hpp *.hh *.hxx)".
    const int paren = description.indexOf(" (");
    if (paren >= 0) description.truncate(paren);
    QStringList patterns;
    if (f.extensions) {
      for (const QString& e : QString(f.extensions).split(',', Qt::SkipEmptyParts)) patterns << "*." + e.trimmed();
    } else {
      patterns << "*";
    }
    out << description + " (" + patterns.join(' ') + ")";
  }
  return out;
}

EditFileDialog::EditFileDialog(QWidget* master, const QString& caption, QFileDialog::AcceptMode mode)
    : QFileDialog(master, caption) {
  setAcceptMode(mode);
  setNameFilters(CodeEditorNameFilters());
  setDefaultSuffix(codeEditorFileTypes[0].extension);
}

bool EditFileDialog::OnCreate(bool hasProjectView, std::string_view fileDialogLocation) {
  // The view need not end in a NUL, so its length is passed along.
  if (!hasProjectView && !fileDialogLocation.empty()) setDirectory(QString::fromUtf8(fileDialogLocation.data(), static_cast<int>(fileDialogLocation.size())));
  return true;
}

namespace {
std::unique_ptr<EditFileDialog> editorsDialog;
std::unique_ptr<EditFileDialog> designersDialog;
}  // namespace

// Calling this again destroys the earlier dialogs, so pointers from the getters below become
// invalid.
void CreateCodeEditorFileDialogs(QWidget* master) {
  editorsDialog = std::make_unique<EditFileDialog>(master, QCoreApplication::translate("vardo-ide", "Open"),
                                                   QFileDialog::AcceptSave);
  designersDialog = std::make_unique<EditFileDialog>(master, QCoreApplication::translate("vardo-ide", "Open Project"),
                                                     QFileDialog::AcceptOpen);
}

// With a non-null master this must run before the master is deleted, because Qt deletes children
// with their parent.
void DestroyCodeEditorFileDialogs() {
  designersDialog.reset();
  editorsDialog.reset();
}

EditFileDialog* codeEditorFileDialog() { return editorsDialog.get(); }
EditFileDialog* designerFileDialog() { return designersDialog.get(); }

std::string EditorsFileDialogFolder() {
  return editorsDialog ? editorsDialog->directory().absolutePath().toStdString() : std::string();
}

std::optional<std::string> RunCodeEditorSaveDialog(const std::string& current, bool hasProjectView,
                                                   std::string_view fileDialogLocation) {
  if (!editorsDialog) CreateCodeEditorFileDialogs();
  EditFileDialog& dialog = *editorsDialog;
  dialog.OnCreate(hasProjectView, fileDialogLocation);
  if (!current.empty()) dialog.selectFile(QString::fromStdString(current));
  // Cancelling and accepting without a file both give nullopt.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().front().toStdString();
}

}  // namespace vide
