// The frame every debug view shares: a docked window that never closes
// (closing hides it, unless the main window itself is closing), that says
// when the user changed its visibility so that the shell re-lays out the
// documents, and that hands Escape back to the shell.
#pragma once

#include <QDockWidget>
#include <QTableWidget>

#include <functional>

class QPainter;

namespace vide {

class IDEColorScheme;
enum class MarginIcon;

// Draws a margin icon for the 1-based text `line` of height `lineH` in a
// box of height `boxH` scrolled by `scrollY`; the shell passes its bitmaps
// and DrawLineMarginIcon. Returns whether it drew.
using MarginPainter = std::function<bool(QPainter& surface, MarginIcon icon, int line, int lineH, int scrollY, int boxH)>;

class DebugDockView : public QDockWidget {
  Q_OBJECT
public:
  DebugDockView(const QString& objectName, const QString& caption, QWidget* parent);

  // Empties the view.
  virtual void Clear() = 0;
  // Visible and active; the shell re-lays out the docked views.
  void Show();
  void SetParentClosing(bool closing) { parentClosing_ = closing; }
  // Background, text and selection colours of the view's list or text box.
  virtual void ApplyColorScheme(const IDEColorScheme& scheme) = 0;

signals:
  void VisibilityChangedByUser();
  // Escape: the shell returns the focus to the active document.
  void EscapePressed();

protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  bool parentClosing_ = false;
};

// The lists of the breakpoints and watches views: a table that tells
// whether a cell editor is open (its keys are then the editor's).
class DebugTable : public QTableWidget {
  Q_OBJECT
public:
  using QTableWidget::QTableWidget;
  bool isEditing() const { return state() == QAbstractItemView::EditingState; }
};

// Sets the views' colours of a list or text box: background, text, selection.
void ApplyViewColors(QWidget& widget, const IDEColorScheme& scheme);

}  // namespace vide
