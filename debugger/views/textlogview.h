// The read-only text views of the stopped program (call stack, threads):
// a text box with a 20-pixel margin strip on its left for marks, Edit items
// (Copy and Find) that the main window's Edit menu shows while the view has
// the focus, and an append that leaves the user's caret, selection and
// scroll position alone once the user moved away from the last line.
#pragma once

#include <QPlainTextEdit>

#include <string>
#include <string_view>

#include "debugger/views/debugdock.h"

class QAction;
class QMenu;

namespace vide {

class FindDialog;
class TextLogView;

// Where the text's lines sit beside the margin: a line n (from 1) has its
// top at (n - 1) * lineH - scrollY; the box is boxH high.
struct MarginGeometry {
  int lineH = 0;
  int scrollY = 0;
  int boxH = 0;
};

class LogEdit : public QPlainTextEdit {
  Q_OBJECT
public:
  LogEdit(TextLogView& view, QWidget* parent);
  MarginGeometry Geometry() const;
  // The text of the line under a point of the viewport.
  QString LineAt(const QPoint& point) const;
  QString CurrentLine() const;

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  TextLogView& view_;
};

class TextLogView : public DebugDockView {
  Q_OBJECT
public:
  static constexpr int marginWidth = 20;

  TextLogView(const QString& objectName, const QString& caption, QWidget* parent);

  // Appends text. From another thread the append is posted to the GUI thread.
  void Log(std::string_view text);
  // printf-style; the text is never cut.
  void Logf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void Clear() override;
  // Caret to the start of the text.
  void Home();
  void ApplyColorScheme(const IDEColorScheme& scheme) override;
  // The shell's code marks; without one no marks are drawn.
  void SetMarginPainter(MarginPainter painter) { painter_ = std::move(painter); }
  void SetTextFont(const QFont& font);

  // The Edit menu's find items: 0 Find Previous, 1 Find Next, 2 Find. An
  // empty search string opens the find box too.
  void MenuFind(int id);
  void RedrawMargin();

  LogEdit* editBox() const { return editBox_; }
  QMenu* editMenu() const { return editMenu_; }
  QAction* copyItem() const { return copyItem_; }
  FindDialog* findDialog() const { return findDialog_; }
  bool caretMoved() const { return caretMoved_; }
  // The last line is in view and stays there when the text grows or the box changes size.
  bool followingEnd() const { return followingEnd_; }
  bool logging() const { return logging_; }
  // Paints the margin strip as it is now (tests read what it draws).
  void PaintMarginOn(QPainter& painter);

  // The integer at the start of a line (after blanks, optional sign); 0 without one.
  static int LeadingInt(const QString& line);

protected:
  friend class LogEdit;
  // A line was chosen (double-click, Enter); true consumes the key.
  virtual bool OnLineChosen(const QString& line) = 0;
  // A key other than Enter on the text box; true consumes it.
  virtual bool OnKey(QKeyEvent& event) {
    (void)event;
    return false;
  }
  virtual void PaintMargin(QPainter& painter, const MarginGeometry& geometry) = 0;
  // The threads view follows the caret; the call stack view always appends at the end.
  void TrackCaret();
  bool DrawIcon(QPainter& painter, MarginIcon icon, int line, const MarginGeometry& g) const;

private:
  void CaretChanged();
  void AppendNow(const QString& text);
  void ScrollToEnd();
  void ScrollValueChanged(int value);
  void ScrollRangeChanged(int max);

  bool caretMoved_ = false;
  bool followingEnd_ = true;
  bool logging_ = false;
  FindDialog* findDialog_ = nullptr;
  LogEdit* editBox_ = nullptr;
  QWidget* margin_ = nullptr;
  QMenu* editMenu_ = nullptr;
  QAction* copyItem_ = nullptr;
  MarginPainter painter_;
};

}  // namespace vide
