#include "shell/messageboxprompter.h"

#include <QMessageBox>

namespace vide {

PromptAnswer MessageBoxPrompter::Ask(const std::string& title, const std::string& text, PromptButtons buttons) {
  QMessageBox::StandardButtons shown = QMessageBox::Ok;
  if (buttons == PromptButtons::yesNo) shown = QMessageBox::Yes | QMessageBox::No;
  if (buttons == PromptButtons::yesNoCancel) shown = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
  const auto answer = QMessageBox::question(owner_, QString::fromStdString(title), QString::fromStdString(text), shown);
  switch (answer) {
    case QMessageBox::Ok: return PromptAnswer::ok;
    case QMessageBox::Yes: return PromptAnswer::yes;
    case QMessageBox::No: return PromptAnswer::no;
    default: return PromptAnswer::cancel;
  }
}

}  // namespace vide
