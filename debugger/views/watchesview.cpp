/*
 * Shows the model's watches in a three-column table and turns cell edits back into calls on the
 * model. An expression cell carries its Watch as a number under tagRole, and the Watch points back
 * to that cell through its row field, so rows may shift without being renumbered. A user's edit
 * goes from itemChanged through OnItemChanged and a zero timer to ExpressionEdited, which adds,
 * changes or removes a watch. Cells the view writes itself are written with filling_ raised, which
 * keeps them out of that path. Insertion and deletion work around the empty entry row at the end.
 */
#include "debugger/views/watchesview.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPersistentModelIndex>
#include <QPlainTextEdit>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>

#include "project/debugrecords.h"
#include "debugger/views/models.h"
#include "runtime/sys/text.h"

namespace vide {

namespace {

constexpr int tagRole = Qt::UserRole + 1;

constexpr std::string_view Trim(std::string_view text) { return vardo::sys::TrimBlanks(text); }

// Opens a value for reading and copying. The value belongs to the last
// evaluation, so nothing typed here is ever stored.
class ValueDelegate : public QStyledItemDelegate {
public:
  ValueDelegate(const WatchesView& view, QObject* parent) : QStyledItemDelegate(parent), view_(view) {}

  // The editor is chosen by the full value, not by the one-line text in the cell: a value with a
  // line feed gets the box, one with just tabs gets the line edit.
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
    const std::string text = FullValue(index);
    if (text.find('\n') != std::string::npos) {
      auto* box = new QPlainTextEdit(parent);
      box->setObjectName("watchValueBox");
      box->setReadOnly(true);
      box->setLineWrapMode(QPlainTextEdit::NoWrap);
      box->setFrameShape(QFrame::Box);
      box->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
      box->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
      return box;
    }
    auto* line = new QLineEdit(parent);
    line->setObjectName("watchValueLine");
    line->setReadOnly(true);
    return line;
  }

  // Reads the full value again, because the cell's text has escapes in it and may be cut.
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    const QString text = QString::fromStdString(FullValue(index));
    if (auto* box = qobject_cast<QPlainTextEdit*>(editor)) {
      box->setPlainText(text);
      box->selectAll();
    } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
      line->setText(text);
      line->selectAll();
    }
  }

  void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}

  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override {
    QRect r = option.rect;
    if (qobject_cast<QPlainTextEdit*>(editor)) {
      // Four rows high, kept inside the list.
      r.setHeight(4 * option.rect.height() + 2);
      const QWidget* area = editor->parentWidget();
      if (area) {
        // Bottom and right are corrected before top and left, so a list smaller than the box shows
        // the box's start. With rows 22 high the box is 4 * 22 + 2 = 90 high; in an area 200 high
        // a box from 140 to 229 moves to 110 to 199.
        if (r.bottom() > area->height() - 1) r.moveBottom(area->height() - 1);
        if (r.right() > area->width() - 1) r.moveRight(area->width() - 1);
        if (r.top() < 0) r.moveTop(0);
        if (r.left() < 0) r.moveLeft(0);
      }
    }
    editor->setGeometry(r);
  }

private:
  // Empty for a row without a live watch, such as the entry row, and for a watch that has no
  // value.
  std::string FullValue(const QModelIndex& index) const {
    const Watch* watch = view_.LiveWatchOf(index.row());
    return watch && watch->value ? *watch->value : std::string();
  }
  const WatchesView& view_;
};

}  // namespace

WatchesView::WatchesView(WatchesModel& model, QWidget* parent)
    : DebugDockView("watchesView", tr("Watches"), parent), model_(model) {
  listBox_ = new DebugTable(0, columnCount, this);
  listBox_->setObjectName("watchesList");
  listBox_->setHorizontalHeaderLabels({tr("Expression"), tr("Type"), tr("Value")});
  for (int c = 0; c < columnCount; ++c) listBox_->setColumnWidth(c, columnWidths[c]);
  listBox_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  listBox_->horizontalHeader()->setStretchLastSection(true);
  listBox_->verticalHeader()->hide();
  listBox_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  listBox_->setSelectionBehavior(QAbstractItemView::SelectItems);
  listBox_->setSelectionMode(QAbstractItemView::SingleSelection);
  // No editing on a click into the selected cell: for a moment after it
  // the view would take a typed key for a search and edit the row that key
  // leads to. Typing, a double-click or F2 edit the cell.
  listBox_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
  listBox_->setItemDelegateForColumn(value, new ValueDelegate(*this, listBox_));
  setWidget(listBox_);
  resize(width(), 240);
  listBox_->installEventFilter(this);
  InsertEmptyRow(0);

  connect(listBox_, &QTableWidget::itemChanged, this, &WatchesView::OnItemChanged);
  // The signal that setCurrentCell raises in turn has the same row before and after, so it ends
  // there. Moving sideways within a row keeps the chosen column for the same reason.
  connect(listBox_, &QTableWidget::currentCellChanged, this, [this](int row, int column, int previousRow, int) {
    // A newly selected row is edited at its expression.
    if (row >= 0 && row != previousRow && column != expression) listBox_->setCurrentCell(row, expression);
  });
}

// The limit is tested before a character is added, so the result can pass it a little: 8195
// characters when the last one is plain, 8196 when an escape is added to 8194.
std::string WatchesView::DisplayValue(std::string_view text) {
  std::string shown;
  for (char c : text) {
    if (shown.size() > displayLimit) break;
    switch (c) {
      case '\t': shown += "\\t"; break;
      case '\r': shown += "\\r"; break;
      case '\n': shown += "\\n"; break;
      default: shown += c; break;
    }
  }
  return shown;
}

// Returns the tag as it was stored, null for a row that was not linked. The watch may be gone
// already, so compare the pointer but do not follow it; LiveWatchOf checks it first.
Watch* WatchesView::WatchOf(int row) const {
  QTableWidgetItem* item = listBox_->item(row, expression);
  if (!item) return nullptr;
  return reinterpret_cast<Watch*>(item->data(tagRole).value<quintptr>());
}

Watch* WatchesView::LiveWatchOf(int row) const {
  // Only a record the model still lists is handed back to it.
  Watch* tag = WatchOf(row);
  if (!tag) return nullptr;
  for (Watch* w : model_.Watches())
    if (w == tag) return tag;
  return nullptr;
}

// Searches the tags, since insertions and deletions shift row numbers. Callers use -1 as the sign
// that the watch is not shown.
int WatchesView::RowOf(const Watch& watch) const {
  for (int r = 0; r < listBox_->rowCount(); ++r)
    if (WatchOf(r) == &watch) return r;
  return -1;
}

int WatchesView::entryRow() const { return listBox_->rowCount() - 1; }

// Uses the constants and not the present header, so a user's resizing does not change the answer.
// The columns give 130 + 180 + 330 = 640; the scroll bar is added because it is permanently shown.
int WatchesView::PreferredWidth() const {
  int columns = 0;
  for (int w : columnWidths) columns += w;
  const int scrollBar = listBox_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, listBox_);
  return columns + scrollBar + 2 * listBox_->frameWidth() + 2 * style()->pixelMetric(QStyle::PM_DockWidgetFrameWidth);
}

// filling_ is a counter because InsertEmptyRow and Clear get here with it raised already; a flag
// lowered here would let their later writes pass as user edits.
void WatchesView::SetCell(int row, int column, const QString& text) {
  ++filling_;
  QTableWidgetItem* item = listBox_->item(row, column);
  if (!item) {
    item = new QTableWidgetItem;
    // The value cell stays editable so that the delegate's read-only editor can open on it.
    if (column == type) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    listBox_->setItem(row, column, item);
  }
  item->setText(text);
  --filling_;
}

int WatchesView::InsertEmptyRow(int row) {
  ++filling_;
  listBox_->insertRow(row);
  for (int c = 0; c < columnCount; ++c) SetCell(row, c, QString());
  --filling_;
  return row;
}

// With a null watch just the tag is cleared; the old watch's row pointer is left for the caller to
// reset, as DeleteRow does.
void WatchesView::Link(int row, Watch* watch) {
  ++filling_;
  listBox_->item(row, expression)->setData(tagRole, QVariant::fromValue(reinterpret_cast<quintptr>(watch)));
  --filling_;
  if (watch) watch->row = listBox_->item(row, expression);
}

// A watch that has a row is refreshed in place, so LoadWatches can run again without doubling
// rows. With two watches the entry row is 2: the new row goes in at 2 and the entry row moves to
// 3.
void WatchesView::AddWatchRow(Watch& watch) {
  if (RowOf(watch) >= 0) {
    UpdateWatchRow(watch);
    return;
  }
  int row = InsertEmptyRow(entryRow());
  Link(row, &watch);
  UpdateWatchRow(watch);
}

void WatchesView::UpdateWatchRow(Watch& watch) {
  int row = RowOf(watch);
  if (row < 0) return;
  SetCell(row, expression, watch.expression ? QString::fromStdString(*watch.expression) : QString());
  SetCell(row, type, QString::fromStdString(model_.WatchType(watch)));
  SetCell(row, value, watch.value ? QString::fromStdString(DisplayValue(*watch.value)) : QString());
}

void WatchesView::LoadWatches() {
  for (Watch* w : model_.Watches())
    if (w) AddWatchRow(*w);
}

// The row pointers are dropped first, since setRowCount(0) deletes the items they point to.
void WatchesView::Clear() {
  for (Watch* w : model_.Watches())
    if (w) w->row = nullptr;
  ++filling_;
  listBox_->setRowCount(0);
  InsertEmptyRow(0);
  --filling_;
}

void WatchesView::ApplyColorScheme(const IDEColorScheme& scheme) { ApplyViewColors(*listBox_, scheme); }

void WatchesView::OnItemChanged(QTableWidgetItem* item) {
  if (filling_ || !item || item->column() != expression) return;
  // Handled once the cell editor has let go of the item: the edit may
  // delete the row.
  QPersistentModelIndex index(listBox_->model()->index(item->row(), item->column()));
  // The persistent index follows the cell if rows move before the timer fires, and turns invalid
  // if its row is removed.
  QTimer::singleShot(0, this, [this, index] { ExpressionEdited(index); });
}

void WatchesView::ExpressionEdited(const QPersistentModelIndex& index) {
  if (!index.isValid()) return;
  const int row = index.row();
  QTableWidgetItem* item = listBox_->item(row, expression);
  if (!item) return;
  const std::string typed = item->text().toStdString();
  const std::string text(Trim(typed));
  if (text != typed) SetCell(row, expression, QString::fromStdString(text));
  Watch* watch = LiveWatchOf(row);

  if (!text.empty()) {
    SetCell(row, value, QString());
    // The entry row becomes the new watch's row, so a fresh one must follow it before anything
    // else relies on entryRow().
    if (row == entryRow()) {
      InsertEmptyRow(row + 1);
      listBox_->setCurrentCell(row + 1, expression);
    }
    if (watch) {
      model_.ChangeWatch(*watch, text);
      if (RowOf(*watch) >= 0) UpdateWatchRow(*watch);
    } else if (Watch* added = model_.AddWatch(text)) {
      Link(row, added);
      UpdateWatchRow(*added);
    }
    return;
  }
  if (row == entryRow() && !watch) {
    SetCell(row, value, QString());
    return;
  }
  DeleteRow(row);
}

// The link is cut on both sides before RemoveWatch, which may free the watch. A current row of -1,
// when nothing is selected, is stopped by the range test.
void WatchesView::DeleteRow(int row) {
  if (row < 0 || row >= entryRow()) return;  // the entry row stays
  if (Watch* watch = LiveWatchOf(row)) {
    Link(row, nullptr);
    watch->row = nullptr;
    model_.RemoveWatch(*watch);
  }
  ++filling_;
  listBox_->removeRow(row);
  --filling_;
}

// Takes Escape and Delete before the table sees them, but leaves them to an open cell editor,
// where they belong to the text.
bool WatchesView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == listBox_ && event->type() == QEvent::KeyPress &&
      !listBox_->isEditing()) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape) {
      emit EscapePressed();
      return true;
    }
    if (key->key() == Qt::Key_Delete) {
      DeleteRow(listBox_->currentRow());
      return true;
    }
  }
  return DebugDockView::eventFilter(watched, event);
}

}  // namespace vide
