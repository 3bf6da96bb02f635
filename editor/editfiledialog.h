// The code editors' file dialogs: one shared by every editor's Save As
// (caption "Open") and one shared by every designer (caption "Open
// Project"), both with the source, header and text filters.
#pragma once

#include <QFileDialog>

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace vide {

struct EditFileFilter {
  const char* description;  // translatable
  const char* extensions;   // "vx, vxh, ..."; null: all files
};
extern const std::array<EditFileFilter, 5> codeEditorFileFilters;

struct EditFileType {
  const char* name;
  const char* extension;
  int typeOption;
};
extern const std::array<EditFileType, 2> codeEditorFileTypes;

// The filters in the form Qt's dialogs match ("Description (*.vx *.vxh)").
QStringList CodeEditorNameFilters();

class EditFileDialog : public QFileDialog {
  Q_OBJECT
 public:
  EditFileDialog(QWidget* master, const QString& caption, QFileDialog::AcceptMode mode);
  // Without a project view, a remembered folder of the settings is where the dialog starts.
  bool OnCreate(bool hasProjectView, std::string_view fileDialogLocation);
};

// Made at start-up and released at shut-down.
void CreateCodeEditorFileDialogs(QWidget* master = nullptr);
void DestroyCodeEditorFileDialogs();
EditFileDialog* codeEditorFileDialog();
EditFileDialog* designerFileDialog();
// The editors' dialog's current folder; "" without dialogs.
std::string EditorsFileDialogFolder();

// Runs the editors' dialog for Save As; none when cancelled. Modal: the
// shell's host calls it, tests never do.
std::optional<std::string> RunCodeEditorSaveDialog(const std::string& current, bool hasProjectView,
                                                   std::string_view fileDialogLocation);

}  // namespace vide
