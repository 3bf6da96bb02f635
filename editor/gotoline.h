// The code editor's Go To Line window: one line number, from 1 to the
// number of lines, starting at the caret's line.
#pragma once

#include <QDialog>

class QDialogButtonBox;
class QLabel;
class QSpinBox;

namespace vide {

class GoToLineDialog : public QDialog {
  Q_OBJECT
 public:
  GoToLineDialog(int lineCount, int currentLine, QWidget* parent = nullptr);
  // The 1-based line chosen.
  int line() const;

  QLabel* label = nullptr;
  QSpinBox* lineBox = nullptr;
  QDialogButtonBox* buttons = nullptr;
};

}  // namespace vide
