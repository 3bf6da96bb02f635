#pragma once
// List-editing controls: StringsBox (one column of texts) and NamedStringsBox
// (name and value). Both keep a trailing empty row that stands for a new
// entry, and tell their owner about changes once, when the keyboard focus
// leaves the control.

#include <QAbstractItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "settings/namedstring.h"

namespace vide::dialogs {

// The list of the controls; exposes the editor commit for "end any edit,
// keeping it". Rows are added or removed for an edit only once its editor
// has closed (`afterEditorClosed`): changing them while the editor commits
// would take the editor from under the view that is about to close it.
class EditList : public QTableWidget {
  Q_OBJECT
 public:
  using QTableWidget::QTableWidget;
  void EndEdit();
  bool editing() const { return state() == QAbstractItemView::EditingState; }
  std::function<void()> afterEditorClosed;

 protected:
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
};

class ListEditBox : public QWidget {
  Q_OBJECT
 public:
  ListEditBox(int columns, QWidget* parent);
  ~ListEditBox() override;

  QToolButton* add = nullptr;
  QToolButton* remove = nullptr;
  QToolButton* up = nullptr;
  QToolButton* down = nullptr;
  EditList* list = nullptr;

  // The owner's handler, called with the control when the focus left it
  // after its rows were changed. May be empty.
  std::function<bool(ListEditBox&)> NotifyModified;

  // The list's modified mark (set by every user change of the rows, cleared
  // by the setters and after each notification) and the control's own mark.
  bool listModified() const { return listModified_; }
  bool modifiedDocument = false;

  int rowCount() const { return list->rowCount(); }
  int trailingRow() const { return list->rowCount() - 1; }
  QString cellText(int row, int column) const;

  // The button actions (also their keys).
  void AddClicked();
  void RemoveClicked();
  void UpClicked();
  void DownClicked();
  // Drags a row to the place of row `to`: refused for the trailing row; a
  // drop on the trailing row (or below it) lands just before it.
  bool DropRow(int from, int to);
  // Activation changes; losing it notifies the owner when the rows changed.
  void OnActivate(bool active);

  void SetForeground(const QColor& c);
  void SetBackground(const QColor& c);

 protected:
  // Cleans an edited cell's text before it is looked at (a directory list
  // cleans its paths). The default keeps it.
  virtual QString CleanEditedText(const QString& text) const { return text; }
  // Rows from the setters; the trailing row is added after them.
  void Fill(const std::vector<std::vector<QString>>& rows);
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void AddRow(const std::vector<QString>& cells);
  void OnItemChanged(QTableWidgetItem* item);
  // The trailing row after an edit of `row`: a new one when it was filled,
  // the row gone when it was emptied.
  void UpdateRowsAfterEdit(int row, int column);
  void OnFocusChanged(QWidget* old, QWidget* now);
  void MoveRow(int from, int to);
  bool RowEmpty(int row) const;

  int columns_;
  int dragRow_ = -1;
  QPoint dragStart_;
  bool dragging_ = false;
  bool listModified_ = false;
  bool filling_ = false;
  bool active_ = false;
  int editedRow_ = -1, editedColumn_ = 0;  // waiting for its editor to close
};

class StringsBox : public ListEditBox {
  Q_OBJECT
 public:
  explicit StringsBox(QWidget* parent = nullptr);
  // Every non-empty row, in row order, with '\' separators turned into '/'.
  std::vector<std::string> strings() const;
  void setStrings(const std::vector<std::string>& values);
};

// A StringsBox of folders: each edited path is cleaned before it is stored.
class DirectoriesBox : public StringsBox {
  Q_OBJECT
 public:
  using StringsBox::StringsBox;

 protected:
  QString CleanEditedText(const QString& text) const override;
};

class NamedStringsBox : public ListEditBox {
  Q_OBJECT
 public:
  explicit NamedStringsBox(QWidget* parent = nullptr);
  // Every row whose name and value are both non-empty, in row order.
  std::vector<NamedString> namedStrings() const;
  void setNamedStrings(const std::vector<NamedString>& values);
};

}  // namespace vide::dialogs
