/*
 * Builds the search box and turns its state into one QPlainTextEdit search per button press. The
 * widgets themselves hold the search text and the two switches, so the getters and setters go
 * straight to them and Find reads them afresh on each call. A match is selected in the target,
 * whose caret thus carries the position from one search to the next.
 */
#include "debugger/views/finddialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vide {

FindDialog::FindDialog(QPlainTextEdit& target, QWidget* parent) : QDialog(parent), target_(target) {
  setObjectName("findDialog");
  setWindowTitle(tr("Find"));
  text_ = new QLineEdit(this);
  text_->setObjectName("findText");
  wholeWord_ = new QCheckBox(tr("Match &whole word"), this);
  matchCase_ = new QCheckBox(tr("Match &case"), this);
  auto* label = new QLabel(tr("Fi&nd what:"), this);
  label->setBuddy(text_);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* next = buttons->addButton(tr("Find &Next"), QDialogButtonBox::ActionRole);
  QPushButton* previous = buttons->addButton(tr("Find &Previous"), QDialogButtonBox::ActionRole);
  buttons->addButton(QDialogButtonBox::Close);
  // The default button answers Enter, so Enter in the text box searches down.
  next->setDefault(true);
  connect(next, &QPushButton::clicked, this, [this] { Find(true); });
  connect(previous, &QPushButton::clicked, this, [this] { Find(false); });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* row = new QHBoxLayout;
  row->addWidget(label);
  row->addWidget(text_, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row);
  layout->addWidget(wholeWord_);
  layout->addWidget(matchCase_);
  layout->addWidget(buttons);
}

QString FindDialog::searchString() const { return text_->text(); }
void FindDialog::setSearchString(const QString& text) { text_->setText(text); }
bool FindDialog::wholeWord() const { return wholeWord_->isChecked(); }
bool FindDialog::matchCase() const { return matchCase_->isChecked(); }
void FindDialog::setWholeWord(bool on) { wholeWord_->setChecked(on); }
void FindDialog::setMatchCase(bool on) { matchCase_->setChecked(on); }

// Repeated calls walk from match to match, and the search stops at either end of the text without
// wrapping round. With both switches off, case is ignored and parts of words match.
bool FindDialog::Find(bool down) {
  if (text_->text().isEmpty()) return false;
  QTextDocument::FindFlags flags;
  if (!down) flags |= QTextDocument::FindBackward;
  if (wholeWord()) flags |= QTextDocument::FindWholeWords;
  if (matchCase()) flags |= QTextDocument::FindCaseSensitively;
  return target_.find(text_->text(), flags);
}

}  // namespace vide
