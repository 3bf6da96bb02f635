/*
 * Shows breakpoint records as table rows and turns cell edits into calls on the model. Each linked
 * row keeps the address of its record as a tag on its location cell, and rows are found by
 * comparing that tag. A user's edit travels from OnItemChanged through a zero-delay timer to
 * CellEdited, which trims and checks the text before the model hears of it. The view's own writes
 * raise the same Qt signal, so they run with filling_ above zero, which makes OnItemChanged ignore
 * them.
 */
#include "debugger/views/breakpointsview.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPersistentModelIndex>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>

#include <charconv>

#include "project/debugrecords.h"
#include "debugger/views/models.h"
#include "runtime/sys/text.h"

namespace vide {

namespace {

// Kept only on the location cell and apart from its display text, so rewriting the text leaves the
// link in place.
constexpr int tagRole = Qt::UserRole + 1;

constexpr std::string_view Trim(std::string_view text) { return vardo::sys::TrimBlanks(text); }

// The number columns take digits only (the stack depth also a leading
// minus), so a mistyped count is caught while typing; what still arrives
// (pasted text) is checked when the cell commits.
class NumberDelegate : public QStyledItemDelegate {
public:
  NumberDelegate(bool allowMinus, QObject* parent) : QStyledItemDelegate(parent), allowMinus_(allowMinus) {}
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
      QRegularExpression re(allowMinus_ ? QStringLiteral("\\s*-?\\d{0,9}\\s*") : QStringLiteral("\\s*\\d{0,9}\\s*"));
      // Nine digits at most keep the value inside an int: 999999999 is below 2147483647. A lone
      // "-" still passes here and is refused later by ParseWholeNumber. The line edit owns the
      // validator, so both go together.
      line->setValidator(new QRegularExpressionValidator(re, line));
    }
    return editor;
  }

private:
  bool allowMinus_;
};

}  // namespace

BreakpointsView::BreakpointsView(BreakpointsModel& model, QWidget* parent)
    : DebugDockView("breakpointsView", tr("Breakpoints"), parent), model_(model) {
  listBox_ = new DebugTable(0, columnCount, this);
  listBox_->setObjectName("breakpointsList");
  listBox_->setHorizontalHeaderLabels(
      {tr("Location"), tr("Hits"), tr("Breaks"), tr("Ignore Count"), tr("Stack Depth"), tr("Condition")});
  // In the order of the Column enum; the last width gives way because that section stretches.
  const int widths[columnCount] = {220, 28, 46, 80, 74, 130};
  for (int c = 0; c < columnCount; ++c) listBox_->setColumnWidth(c, widths[c]);
  listBox_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  listBox_->horizontalHeader()->setStretchLastSection(true);
  listBox_->verticalHeader()->hide();
  listBox_->setSelectionBehavior(QAbstractItemView::SelectItems);
  listBox_->setSelectionMode(QAbstractItemView::SingleSelection);
  // Double-click opens the source; a click on the current cell, F2 or typing edits.
  listBox_->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
  listBox_->setItemDelegateForColumn(ignore, new NumberDelegate(false, listBox_));
  listBox_->setItemDelegateForColumn(level, new NumberDelegate(true, listBox_));
  listBox_->setMinimumHeight(60);
  setWidget(listBox_);
  resize(width(), 240);
  // The filter sees keys before the table does, which lets eventFilter take Enter, Delete and
  // Escape.
  listBox_->installEventFilter(this);

  connect(listBox_, &QTableWidget::itemChanged, this, &BreakpointsView::OnItemChanged);
  connect(listBox_, &QTableWidget::itemDoubleClicked, this, [this](QTableWidgetItem* item) {
    // GoToBreakpoint works on the current row, so the clicked item has to become current first.
    listBox_->setCurrentItem(item);
    GoToBreakpoint();
  });
}

std::string BreakpointsView::LocationText(std::string_view userLocation) {
  // Shown as stored: '/' is this host's separator, and the text goes back
  // to the location parser unchanged when the user edits it.
  return std::string(userLocation);
}

// Zero is shown as a blank cell, and CellEdited reads a blank cell back as 0.
std::string BreakpointsView::IgnoreText(int ignore) { return ignore == 0 ? std::string() : std::to_string(ignore); }

// Only -1 is blank; level 0 is a real value and shows as "0".
std::string BreakpointsView::LevelText(int level) { return level == -1 ? std::string() : std::to_string(level); }

std::optional<int> BreakpointsView::ParseWholeNumber(std::string_view text) {
  text = Trim(text);
  if (text.empty()) return std::nullopt;
  int value = 0;
  // from_chars stops at the first character that is no digit, so "12x" leaves end short of the
  // text and gives nullopt. A number too large for int sets ec and gives nullopt as well.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A row without the tag yields an invalid QVariant, which converts to 0 and so to null. The
// pointer is just the stored address; use LiveBreakpointOf where the record may be gone.
Breakpoint* BreakpointsView::BreakpointOf(int row) const {
  QTableWidgetItem* item = listBox_->item(row, location);
  if (!item) return nullptr;
  return reinterpret_cast<Breakpoint*>(item->data(tagRole).value<quintptr>());
}

Breakpoint* BreakpointsView::LiveBreakpointOf(int row) const {
  // Only a record the model still lists is handed back to it: a row of a
  // workspace that went away without clearing the view has none.
  Breakpoint* tag = BreakpointOf(row);
  if (!tag) return nullptr;
  for (Breakpoint* b : model_.UserBreakpoints())
    if (b == tag) return tag;
  return nullptr;
}

int BreakpointsView::RowOf(const Breakpoint& breakpoint) const { return RowOfTag(&breakpoint); }

// A null argument would match the first unlinked row, so callers pass a real address.
int BreakpointsView::RowOfTag(const Breakpoint* breakpoint) const {
  // Compares the rows' tags only: a row never dereferences its link.
  for (int r = 0; r < listBox_->rowCount(); ++r)
    if (BreakpointOf(r) == breakpoint) return r;
  return -1;
}

// filling_ is a counter because calls nest: AppendEmptyRow raises it to 1, SetCell to 2 and back
// to 1, and the outer guard still holds. setText emits itemChanged before it returns, so the guard
// must span it.
void BreakpointsView::SetCell(int row, int column, const QString& text) {
  ++filling_;
  QTableWidgetItem* item = listBox_->item(row, column);
  if (!item) {
    item = new QTableWidgetItem;
    if (column == hits || column == breaks) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    listBox_->setItem(row, column, item);
  }
  item->setText(text);
  --filling_;
}

// The new row carries no tag, so BreakpointOf gives null for it until AddBreakpointRow links it.
int BreakpointsView::AppendEmptyRow() {
  int row = listBox_->rowCount();
  ++filling_;
  listBox_->insertRow(row);
  for (int c = 0; c < columnCount; ++c) SetCell(row, c, QString());
  --filling_;
  return row;
}

// Writes texts only; the row's tag and the record stay untouched. A missing condition, or one
// without an expression, gives a blank cell.
void BreakpointsView::FillRow(int row, const Breakpoint& breakpoint) {
  auto text = [](const std::string& s) { return QString::fromStdString(s); };
  SetCell(row, location, text(LocationText(model_.UserLocation(breakpoint))));
  SetCell(row, hits, QString::number(breakpoint.hits));
  SetCell(row, breaks, QString::number(breakpoint.breaks));
  SetCell(row, ignore, text(IgnoreText(breakpoint.ignore)));
  SetCell(row, level, text(LevelText(breakpoint.level)));
  const Watch* cond = breakpoint.condition.get();
  SetCell(row, condition, cond && cond->expression ? text(*cond->expression) : QString());
}

// Adding a record that already has a row refreshes that row, so repeated calls make no duplicates.
void BreakpointsView::AddBreakpointRow(Breakpoint& breakpoint) {
  if (RowOf(breakpoint) >= 0) {
    UpdateBreakpointRow(breakpoint);
    return;
  }
  int row = AppendEmptyRow();
  // setData emits itemChanged too, so setting the tag needs the guard.
  ++filling_;
  listBox_->item(row, location)->setData(tagRole, QVariant::fromValue(reinterpret_cast<quintptr>(&breakpoint)));
  --filling_;
  breakpoint.row = listBox_->item(row, location);
  FillRow(row, breakpoint);
  emit BreakpointRowsChanged();
}

void BreakpointsView::UpdateBreakpointRow(Breakpoint& breakpoint) {
  int row = RowOf(breakpoint);
  if (row < 0) return;
  FillRow(row, breakpoint);
}

void BreakpointsView::RemoveBreakpointRow(Breakpoint& breakpoint) {
  int row = RowOf(breakpoint);
  // Cleared before the row is looked up, so the link goes even when this view has no row for the
  // record. removeRow deletes the item it pointed to.
  breakpoint.row = nullptr;
  if (row < 0) return;
  ++filling_;
  listBox_->removeRow(row);
  --filling_;
  emit BreakpointRowsChanged();
}

// After the model's call the pointer may only be compared, not followed. If the model has already
// taken the row away through RemoveBreakpointRow, RowOfTag gives -1 and the signal is not sent a
// second time.
void BreakpointsView::RemoveThroughModel(Breakpoint* breakpoint) {
  model_.RemoveBreakpoint(*breakpoint);
  // The model frees the record; a row it did not take away goes now, found
  // by the link's value alone.
  int row = RowOfTag(breakpoint);
  if (row < 0) return;
  ++filling_;
  listBox_->removeRow(row);
  --filling_;
  emit BreakpointRowsChanged();
}

void BreakpointsView::LoadBreakpoints() {
  for (Breakpoint* b : model_.UserBreakpoints())
    if (b && b->type == BreakpointType::user) AddBreakpointRow(*b);
}

void BreakpointsView::Clear() {
  // The links go first, since setRowCount(0) deletes the items they point to.
  for (Breakpoint* b : model_.UserBreakpoints())
    if (b) b->row = nullptr;
  ++filling_;
  listBox_->setRowCount(0);
  --filling_;
  emit BreakpointRowsChanged();
}

// Uses the text of the location cell, not the record, so it also works on a row that has no
// breakpoint.
void BreakpointsView::GoToBreakpoint() {
  int row = listBox_->currentRow();
  QTableWidgetItem* item = row >= 0 ? listBox_->item(row, location) : nullptr;
  if (!item) return;
  std::string text(Trim(item->text().toStdString()));
  if (!text.empty()) model_.GoToCodeLocation(text);
}

void BreakpointsView::ApplyColorScheme(const IDEColorScheme& scheme) { ApplyViewColors(*listBox_, scheme); }

void BreakpointsView::OnItemChanged(QTableWidgetItem* item) {
  if (filling_ || !item) return;
  // Handled once the cell editor has let go of the item: the edit may
  // remove the row.
  QPersistentModelIndex index(listBox_->model()->index(item->row(), item->column()));
  QTimer::singleShot(0, this, [this, index] { CellEdited(index); });
}

void BreakpointsView::Refuse(int row, const QString& message) {
  // The model was not told of the refused text, so refilling from the record brings the old value
  // back.
  if (Breakpoint* b = BreakpointOf(row)) FillRow(row, *b);
  emit InputRefused(message);
}

void BreakpointsView::CellEdited(const QPersistentModelIndex& index) {
  if (!index.isValid()) return;
  const int row = index.row();
  const int column = index.column();
  QTableWidgetItem* item = listBox_->item(row, column);
  if (!item) return;
  const std::string typed = item->text().toStdString();
  const std::string text(Trim(typed));
  // Written through SetCell, so the trimmed text does not come back as a second edit.
  if (text != typed) SetCell(row, column, QString::fromStdString(text));
  Breakpoint* breakpoint = LiveBreakpointOf(row);

  switch (column) {
    case location:
      // Clearing the location of a linked row deletes its breakpoint; on an unlinked row it does
      // nothing.
      if (!text.empty()) {
        // Text in the last row uses up the blank line, so another is added before the model is
        // called.
        if (row == listBox_->rowCount() - 1) AppendEmptyRow();
        // The breakpoint is null for an unlinked row. Rows may shift during the call, so the row
        // is looked up again afterwards instead of reusing the old number.
        model_.ChangeBreakpoint(breakpoint, text);
        // The cell shows what the breakpoint now holds, also when the text
        // read as the same location.
        if (breakpoint && RowOf(*breakpoint) >= 0) FillRow(RowOf(*breakpoint), *breakpoint);
      } else if (breakpoint) {
        RemoveThroughModel(breakpoint);
      }
      break;
    case condition:
      if (breakpoint)
        model_.ChangeBreakpointCondition(*breakpoint, text.empty() ? std::nullopt : std::optional<std::string_view>(text));
      break;
    case ignore: {
      // Blank means 0 here, matching IgnoreText; text such as "12x" gives nullopt and is refused.
      std::optional<int> n = text.empty() ? std::optional<int>(0) : ParseWholeNumber(text);
      if (!n) {
        Refuse(row, tr("The ignore count must be a whole number."));
        break;
      }
      // Zero and negative counts both become 0 with a blank cell: "-5" is stored as 0.
      if (*n <= 0) {
        n = 0;
        SetCell(row, column, QString());
      }
      if (breakpoint) model_.ChangeBreakpointIgnore(*breakpoint, *n);
      break;
    }
    case level: {
      // Blank means -1, matching LevelText, so 0 remains a depth of its own.
      std::optional<int> n = text.empty() ? std::optional<int>(-1) : ParseWholeNumber(text);
      if (!n) {
        Refuse(row, tr("The stack depth must be a whole number."));
        break;
      }
      // Rewriting from the number normalises the text: "007" becomes "7", while a negative entry
      // leaves the cell blank.
      if (*n < 0)
        SetCell(row, column, QString());
      else
        SetCell(row, column, QString::number(*n));
      if (breakpoint) model_.ChangeBreakpointLevel(*breakpoint, *n);
      break;
    }
    default:
      break;
  }
}

// Returning true keeps the key from the table. While a cell editor is open the keys pass on, so
// Enter and Escape can end the edit. Delete is swallowed even when the current row has no live
// breakpoint.
bool BreakpointsView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == listBox_ && event->type() == QEvent::KeyPress &&
      !listBox_->isEditing()) {
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
      case Qt::Key_Escape:
        emit EscapePressed();
        return true;
      case Qt::Key_Return:
      case Qt::Key_Enter:
        GoToBreakpoint();
        return true;
      case Qt::Key_Delete:
        if (Breakpoint* b = LiveBreakpointOf(listBox_->currentRow())) RemoveThroughModel(b);
        return true;
      default:
        break;
    }
  }
  return DebugDockView::eventFilter(watched, event);
}

}  // namespace vide
