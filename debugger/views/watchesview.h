// The docked list of the workspace's watch expressions with the type and
// value of each from the last evaluation. The last row is always the empty
// entry row: typing an expression there adds a watch. Editing an expression
// changes its watch, emptying it or pressing Delete removes it. Values are
// shown on one line with \t, \r and \n; a value of several lines opens in a
// read-only box four rows high.
#pragma once

#include <string>
#include <string_view>

#include "debugger/views/debugdock.h"

class QTableWidget;
class QTableWidgetItem;
class QPersistentModelIndex;

namespace vide {

struct Watch;
class WatchesModel;

class WatchesView : public DebugDockView {
  Q_OBJECT
public:
  enum Column { expression = 0, type, value, columnCount };
  static constexpr int columnWidths[columnCount] = {130, 180, 330};

  WatchesView(WatchesModel& model, QWidget* parent = nullptr);

  // Inserts a row for the watch just before the entry row, links both and fills it.
  void AddWatchRow(Watch& watch);
  // Rewrites expression, type and value of the watch's row; nothing when it has none.
  void UpdateWatchRow(Watch& watch);
  // A row for every watch of the model, in order.
  void LoadWatches();
  // Only the entry row is left; the model's watches lose their rows.
  void Clear() override;
  void ApplyColorScheme(const IDEColorScheme& scheme) override;

  DebugTable* listBox() const { return listBox_; }
  Watch* WatchOf(int row) const;
  // The row's watch when the model still lists it; null otherwise.
  Watch* LiveWatchOf(int row) const;
  int RowOf(const Watch& watch) const;
  int entryRow() const;
  // The width that shows the three columns as they were made.
  int PreferredWidth() const;

  // The value as one line: tab, carriage return and line feed as \t, \r,
  // \n; cut once the shown text holds more than 8194 characters.
  static std::string DisplayValue(std::string_view value);
  static constexpr std::size_t displayLimit = 8194;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void OnItemChanged(QTableWidgetItem* item);
  void ExpressionEdited(const QPersistentModelIndex& index);
  void DeleteRow(int row);
  int InsertEmptyRow(int row);
  void SetCell(int row, int column, const QString& text);
  void Link(int row, Watch* watch);

  WatchesModel& model_;
  DebugTable* listBox_;
  int filling_ = 0;
};

}  // namespace vide
