#include "shell/messageboxprompter.h"

#include <QMessageBox>

#include "settings/dialogs/dialogcommon.h"

namespace vide {

PromptAnswer MessageBoxPrompter::Ask(const std::string& title, const std::string& text, PromptButtons buttons) {
  QMessageBox::StandardButtons shown = QMessageBox::Ok;
  if (buttons == PromptButtons::yesNo) shown = QMessageBox::Yes | QMessageBox::No;
  if (buttons == PromptButtons::yesNoCancel) shown = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
  QMessageBox box(QMessageBox::Question, QString::fromStdString(title), QString::fromStdString(text), shown, owner_);
  // A short question under a longer title would otherwise get a box too narrow for the title.
  if (box.layout()) dialogs::KeepTitleWhole(box, *box.layout());
  box.exec();
  switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Ok: return PromptAnswer::ok;
    case QMessageBox::Yes: return PromptAnswer::yes;
    case QMessageBox::No: return PromptAnswer::no;
    default: return PromptAnswer::cancel;
  }
}

}  // namespace vide
