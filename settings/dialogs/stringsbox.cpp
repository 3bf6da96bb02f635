/*
 * Implements an editable table with add, remove and move buttons, and its variants for plain
 * strings, directories and name/value pairs. The last row is kept empty as the place to type a new
 * entry, and readers leave it out. A committed edit passes through OnItemChanged, which cleans the
 * text, and the rows are adjusted only once the editor has closed. Changes made by the code itself
 * run under filling_, so that they aren't taken for the user's. Edits collect in listModified_ and
 * are reported once, when the focus leaves the control.
 */
#include "settings/dialogs/stringsbox.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QShortcut>
#include <QVBoxLayout>

#include "runtime/sys/path.h"
#include "runtime/sys/pathtext.h"
#include "settings/dialogs/dialogcommon.h"

namespace vide::dialogs {

// Commits before closing: the commit makes OnItemChanged note the cell, and the close then runs
// the hook that adjusts the rows. Rows may be added or removed here, so callers should read row
// numbers afterwards.
void EditList::EndEdit() {
  if (state() != QAbstractItemView::EditingState) return;
  if (QWidget* editor = indexWidget(currentIndex())) {
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
  }
}

void EditList::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
  // The base class closes the editor first; the hook may remove the very row it stood in.
  QTableWidget::closeEditor(editor, hint);
  if (afterEditorClosed) afterEditorClosed();
}

ListEditBox::ListEditBox(int columns, QWidget* parent) : QWidget(parent), columns_(columns) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  auto* buttons = new QHBoxLayout();
  buttons->setContentsMargins(0, 0, 8, 0);
  buttons->setSpacing(1);
  buttons->addStretch(1);
  add = MakePictureButton(this, ":/actions/listAdd.svg", QStringLiteral("+"), T("Add"));
  remove = MakePictureButton(this, ":/actions/listRemove.svg", QStringLiteral("-"), T("Remove"));
  up = MakePictureButton(this, ":/actions/goUp.svg", QString(QChar(0x2191)), T("Move Up"));
  down = MakePictureButton(this, ":/actions/goDown.svg", QString(QChar(0x2193)), T("Move Down"));
  for (QToolButton* b : {add, remove, up, down}) buttons->addWidget(b);
  outer->addLayout(buttons);

  list = new EditList(0, columns, this);
  list->setFrameShadow(QFrame::Sunken);
  list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                        QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
  list->verticalHeader()->hide();
  list->horizontalHeader()->hide();
  list->horizontalHeader()->setStretchLastSection(true);
  // Keys arrive at the list itself but mouse events at its viewport, so the filter is needed on
  // both.
  list->installEventFilter(this);
  list->viewport()->installEventFilter(this);
  outer->addWidget(list, 1);
  setFocusProxy(list);

  connect(add, &QToolButton::clicked, this, &ListEditBox::AddClicked);
  connect(remove, &QToolButton::clicked, this, &ListEditBox::RemoveClicked);
  connect(up, &QToolButton::clicked, this, &ListEditBox::UpClicked);
  connect(down, &QToolButton::clicked, this, &ListEditBox::DownClicked);
  // The Delete key is the list's own (see eventFilter); the others work
  // anywhere inside the control.
  auto shortcut = [this](QKeySequence keys, void (ListEditBox::*action)()) {
    auto* s = new QShortcut(keys, this);
    s->setContext(Qt::WidgetWithChildrenShortcut);
    connect(s, &QShortcut::activated, this, action);
  };
  shortcut(QKeySequence(Qt::Key_Equal), &ListEditBox::AddClicked);
  shortcut(QKeySequence(Qt::CTRL | Qt::Key_Up), &ListEditBox::UpClicked);
  shortcut(QKeySequence(Qt::CTRL | Qt::Key_Down), &ListEditBox::DownClicked);

  connect(list, &QTableWidget::itemChanged, this, &ListEditBox::OnItemChanged);
  list->afterEditorClosed = [this] {
    // Taken and reset in one step, so an edit is followed up once. An editor that committed
    // nothing leaves -1 here and the rows stay as they are.
    const int row = std::exchange(editedRow_, -1);
    if (row >= 0 && row < list->rowCount()) UpdateRowsAfterEdit(row, editedColumn_);
  };
  // Focus is watched for the whole application because it moves among the list, its cell editor
  // and the buttons; losing it in one of them doesn't mean leaving the control.
  connect(qApp, &QApplication::focusChanged, this, &ListEditBox::OnFocusChanged);

  // Even an empty control needs its trailing row, which AddClicked edits.
  Fill({});
}

// Without this the connection would last until QObject's destructor, and a focus change while the
// child widgets are being destroyed would call into a partly destroyed control.
ListEditBox::~ListEditBox() { disconnect(qApp, nullptr, this, nullptr); }

QString ListEditBox::cellText(int row, int column) const {
  const QTableWidgetItem* item = list->item(row, column);
  return item ? item->text() : QString();
}

// Gives every column an item, with empty text where `cells` is too short; AddClicked relies on
// finding one to edit.
void ListEditBox::AddRow(const std::vector<QString>& cells) {
  const int row = list->rowCount();
  list->insertRow(row);
  for (int c = 0; c < columns_; ++c)
    list->setItem(row, c, new QTableWidgetItem(c < static_cast<int>(cells.size()) ? cells[static_cast<size_t>(c)] : QString()));
}

void ListEditBox::Fill(const std::vector<std::vector<QString>>& rows) {
  // Set before EndEdit, so text still in an open editor is dropped with the old rows and not
  // handled as an edit.
  filling_ = true;
  list->EndEdit();
  list->setRowCount(0);
  for (const auto& r : rows) AddRow(r);
  AddRow({});
  list->setCurrentCell(0, 0);
  list->scrollToTop();
  filling_ = false;
  listModified_ = false;
}

bool ListEditBox::RowEmpty(int row) const {
  for (int c = 0; c < columns_; ++c)
    if (!cellText(row, c).isEmpty()) return false;
  return true;
}

void ListEditBox::OnItemChanged(QTableWidgetItem* item) {
  if (filling_ || !item) return;
  const QString cleaned = CleanEditedText(item->text());
  if (cleaned != item->text()) {
    // setText emits itemChanged again; the flag stops that second call at the top.
    filling_ = true;
    item->setText(cleaned);
    filling_ = false;
  }
  listModified_ = true;
  if (list->editing()) {
    // an editor commits: its view closes it next, and then the rows follow
    editedRow_ = item->row();
    editedColumn_ = item->column();
    return;
  }
  UpdateRowsAfterEdit(item->row(), item->column());
}

// With rows "a", "b" and the empty row 2, typing "c" in row 2 adds an empty row 3 and moves there
// in the same column. Clearing row 1 removes it, while clearing the trailing row does nothing. A
// row of two columns stays as long as either cell has text.
void ListEditBox::UpdateRowsAfterEdit(int row, int column) {
  if (!RowEmpty(row)) {
    if (row == trailingRow()) {
      filling_ = true;
      AddRow({});
      filling_ = false;
      list->setCurrentCell(trailingRow(), column);
    }
  } else if (row != trailingRow()) {
    list->removeRow(row);
  }
}

void ListEditBox::AddClicked() {
  // Ended first because text typed in the trailing row makes a new one; the row number read next
  // is then the new row's.
  list->EndEdit();
  const int row = trailingRow();
  list->setCurrentCell(row, 0);
  list->editItem(list->item(row, 0));
}

void ListEditBox::RemoveClicked() {
  list->EndEdit();
  const int row = list->currentRow();
  if (row < 0 || row >= trailingRow()) return;
  list->removeRow(row);
  // The row that moved up becomes current. Removing row 1 of two filled rows leaves the trailing
  // row at 1, and that is selected.
  list->setCurrentCell(std::min(row, trailingRow()), 0);
  listModified_ = true;
}

// Swaps the items themselves. Both are taken out before either is put back, since setItem deletes
// an item still in the target cell and the table owns what it holds.
void ListEditBox::MoveRow(int from, int to) {
  filling_ = true;
  for (int c = 0; c < columns_; ++c) {
    QTableWidgetItem* a = list->takeItem(from, c);
    QTableWidgetItem* b = list->takeItem(to, c);
    list->setItem(from, c, b);
    list->setItem(to, c, a);
  }
  filling_ = false;
  list->setCurrentCell(to, std::max(0, list->currentColumn()));
  listModified_ = true;
}

void ListEditBox::UpClicked() {
  list->EndEdit();
  const int row = list->currentRow();
  if (row <= 0 || row >= trailingRow()) return;
  MoveRow(row, row - 1);
}

void ListEditBox::DownClicked() {
  list->EndEdit();
  const int row = list->currentRow();
  // The last filled row can't go below the empty one: with filled rows 0 to 2 and the trailing row
  // at 3, row 2 stops here because 2 + 1 >= 3.
  if (row < 0 || row + 1 >= trailingRow()) return;
  MoveRow(row, row + 1);
}

// `to` is the row's final position. Moving A in A, B, C from 0 to 2 first leaves B, C and then
// inserts at 2, giving B, C, A. A target outside the filled rows, such as the -1 rowAt gives below
// the last row, means the last filled place.
bool ListEditBox::DropRow(int from, int to) {
  const int trailing = trailingRow();
  if (from < 0 || from >= trailing) return false;
  if (to < 0 || to >= trailing) to = trailing - 1;
  if (to == from) return false;
  list->EndEdit();
  filling_ = true;
  std::vector<QTableWidgetItem*> items;
  // Taken out before removeRow, which would delete them with the row.
  for (int c = 0; c < columns_; ++c) items.push_back(list->takeItem(from, c));
  list->removeRow(from);
  list->insertRow(to);
  for (int c = 0; c < columns_; ++c) list->setItem(to, c, items[static_cast<size_t>(c)]);
  filling_ = false;
  list->setCurrentCell(to, 0);
  listModified_ = true;
  return true;
}

bool ListEditBox::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  const bool isMouse = type == QEvent::MouseButtonPress || type == QEvent::MouseMove ||
                       type == QEvent::MouseButtonRelease;
  if (watched == list->viewport() && isMouse) {
    // Only mouse events are QMouseEvents; the viewport sees paint, resize and others too.
    auto* mouse = static_cast<QMouseEvent*>(event);
    switch (type) {
      case QEvent::MouseButtonPress:
        // Only remembered, not consumed, so the list still selects the pressed row. A press below
        // the rows gives -1 and can't start a drag.
        if (mouse->button() == Qt::LeftButton) {
          dragRow_ = list->rowAt(mouse->position().toPoint().y());
          dragStart_ = mouse->position().toPoint();
          dragging_ = false;
        }
        break;
      case QEvent::MouseMove:
        if (dragRow_ >= 0 && (mouse->buttons() & Qt::LeftButton) &&
            (mouse->position().toPoint() - dragStart_).manhattanLength() >= QApplication::startDragDistance())
          dragging_ = true;
        // Once a drag has begun the list no longer sees the moves, so it can't change the
        // selection along the way.
        if (dragging_) return true;
        break;
      case QEvent::MouseButtonRelease:
        if (dragging_) {
          const int to = list->rowAt(mouse->position().toPoint().y());
          DropRow(dragRow_, to);
          dragRow_ = -1;
          dragging_ = false;
          return true;
        }
        dragRow_ = -1;
        break;
      default:
        break;
    }
  }
  if (watched == list && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
      RemoveClicked();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Moves between the control's own widgets change nothing. A null `now`, as when the application
// loses the focus, counts as leaving.
void ListEditBox::OnFocusChanged(QWidget* old, QWidget* now) {
  const bool wasInside = old && (old == this || isAncestorOf(old));
  const bool isInside = now && (now == this || isAncestorOf(now));
  if (isInside && !active_) OnActivate(true);
  if (wasInside && !isInside) OnActivate(false);
}

void ListEditBox::OnActivate(bool active) {
  active_ = active;
  if (active) return;
  // Must come before the test below, so that text still in an editor counts as a change.
  list->EndEdit();
  if (!listModified_) return;
  // Cleared before the callback: each stay in the control that changed something gives one
  // notification, and a later one needs new edits.
  listModified_ = false;
  modifiedDocument = true;
  if (NotifyModified) NotifyModified(*this);
}

void ListEditBox::SetForeground(const QColor& c) {
  QPalette p = list->palette();
  p.setColor(QPalette::Text, c);
  list->setPalette(p);
}

void ListEditBox::SetBackground(const QColor& c) {
  QPalette p = list->palette();
  p.setColor(QPalette::Base, c);
  list->setPalette(p);
}

// ------------------------------------------------------------------------

StringsBox::StringsBox(QWidget* parent) : ListEditBox(1, parent) {}

// Reads the cells, so text in an open editor is missing until it is committed. An empty value
// given to setStrings shows as a row but isn't returned.
std::vector<std::string> StringsBox::strings() const {
  std::vector<std::string> out;
  for (int r = 0; r < trailingRow(); ++r) {
    const QString text = cellText(r, 0);
    if (!text.isEmpty()) out.push_back(vardo::sys::CopyUnixPath(S(text)));
  }
  return out;
}

void StringsBox::setStrings(const std::vector<std::string>& values) {
  std::vector<std::vector<QString>> rows;
  rows.reserve(values.size());
  for (const std::string& v : values) rows.push_back({Q(v)});
  Fill(rows);
}

// Called from OnItemChanged for edits only; paths set through setStrings are shown as given,
// because Fill runs with filling_ set.
QString DirectoriesBox::CleanEditedText(const QString& text) const {
  return Q(vardo::sys::BasicValidatePathText(S(text)));
}

NamedStringsBox::NamedStringsBox(QWidget* parent) : ListEditBox(2, parent) {
  list->setColumnWidth(0, 120);
}

// A pair with only one side filled stays visible in the table but is left out here. Order and
// repeated names are kept.
std::vector<NamedString> NamedStringsBox::namedStrings() const {
  std::vector<NamedString> out;
  for (int r = 0; r < trailingRow(); ++r) {
    const QString name = cellText(r, 0);
    const QString value = cellText(r, 1);
    if (!name.isEmpty() && !value.isEmpty()) out.emplace_back(S(name), S(value));
  }
  return out;
}

void NamedStringsBox::setNamedStrings(const std::vector<NamedString>& values) {
  std::vector<std::vector<QString>> rows;
  rows.reserve(values.size());
  // A missing name or value becomes an empty cell, so namedStrings won't return such an entry.
  for (const NamedString& v : values) rows.push_back({Q(v.name.value_or("")), Q(v.string.value_or(""))});
  Fill(rows);
}

}  // namespace vide::dialogs
