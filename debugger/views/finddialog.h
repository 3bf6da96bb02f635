// The find box of the call stack and threads views: a search text with
// whole-word and match-case switches, searching the view's text box up or
// down. It opens without blocking the caller.
#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;

namespace vide {

class FindDialog : public QDialog {
  Q_OBJECT
public:
  FindDialog(QPlainTextEdit& target, QWidget* parent);

  QString searchString() const;
  void setSearchString(const QString& text);
  bool wholeWord() const;
  bool matchCase() const;
  void setWholeWord(bool on);
  void setMatchCase(bool on);
  // Searches the target from its caret; false when nothing more was found.
  bool Find(bool down);

private:
  QPlainTextEdit& target_;
  QLineEdit* text_;
  QCheckBox* wholeWord_;
  QCheckBox* matchCase_;
};

}  // namespace vide
