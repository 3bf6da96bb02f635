#include "editor/gotoline.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace vide {

GoToLineDialog::GoToLineDialog(int lineCount, int currentLine, QWidget* parent) : QDialog(parent) {
  setWindowTitle(tr("Go To Line"));
  // A count of 0 still gives the range 1 to 1; std::clamp below needs its upper bound no lower
  // than 1.
  const int last = std::max(1, lineCount);
  label = new QLabel(tr("&Line number (1 - %1):").arg(last), this);
  lineBox = new QSpinBox(this);
  lineBox->setRange(1, last);
  lineBox->setValue(std::clamp(currentLine, 1, last));
  lineBox->setAccessibleName(tr("Line number"));
  // Alt+L, from the label's ampersand, reaches the box only through this link.
  label->setBuddy(lineBox);
  buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addWidget(lineBox);
  layout->addWidget(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  lineBox->setFocus();
  // Typing then replaces the preset number.
  lineBox->selectAll();
}

int GoToLineDialog::line() const { return lineBox->value(); }

}  // namespace vide
