// The docked list of the workspace's user breakpoints: one row each with
// its location, hit and break counts, ignore count, stack depth and
// condition. Location, ignore count, stack depth and condition are edited in
// place (Enter or leaving the cell commits, Escape cancels); every edit goes
// to the model, which changes the workspace and saves it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "debugger/views/debugdock.h"

class QTableWidget;
class QTableWidgetItem;
class QPersistentModelIndex;

namespace vide {

class Breakpoint;
class BreakpointsModel;

class BreakpointsView : public DebugDockView {
  Q_OBJECT
public:
  enum Column { location = 0, hits, breaks, ignore, level, condition, columnCount };

  BreakpointsView(BreakpointsModel& model, QWidget* parent = nullptr);

  // Appends a row for the breakpoint, links both and fills it.
  void AddBreakpointRow(Breakpoint& breakpoint);
  // Rewrites the six cells of the breakpoint's row; nothing when it has none.
  void UpdateBreakpointRow(Breakpoint& breakpoint);
  // Deletes the breakpoint's row and clears its link.
  void RemoveBreakpointRow(Breakpoint& breakpoint);
  // A row for every user breakpoint of the model, in list order.
  void LoadBreakpoints();
  // Empties the list and clears the rows' links of the model's breakpoints.
  void Clear() override;
  // Opens the location of the current row.
  void GoToBreakpoint();
  void ApplyColorScheme(const IDEColorScheme& scheme) override;

  DebugTable* listBox() const { return listBox_; }
  // The breakpoint of a row; null for a row without one.
  Breakpoint* BreakpointOf(int row) const;
  // The row of a breakpoint; -1 when it has none in this view.
  int RowOf(const Breakpoint& breakpoint) const;

  // What the cells show.
  static std::string LocationText(std::string_view userLocation);
  static std::string IgnoreText(int ignore);
  static std::string LevelText(int level);
  // A cell's whole-number text, trimmed: nullopt when it is not one.
  static std::optional<int> ParseWholeNumber(std::string_view text);

signals:
  // Rows were added or removed: the call stack view's marks may change.
  void BreakpointRowsChanged();
  // An edit was refused (a number that is not one); the cell shows the old value again.
  void InputRefused(const QString& message);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void OnItemChanged(QTableWidgetItem* item);
  void CellEdited(const QPersistentModelIndex& index);
  void FillRow(int row, const Breakpoint& breakpoint);
  int AppendEmptyRow();
  void SetCell(int row, int column, const QString& text);
  void Refuse(int row, const QString& message);
  void RemoveThroughModel(Breakpoint* breakpoint);
  int RowOfTag(const Breakpoint* breakpoint) const;
  Breakpoint* LiveBreakpointOf(int row) const;

  BreakpointsModel& model_;
  DebugTable* listBox_;
  int filling_ = 0;  // cells written by the view, not by the user
};

}  // namespace vide
