// The strip left of the edit box: the 20-pixel column of debugger marks of
// a coloured file, then the line numbers, with the caret's row highlighted
// and the corner beside the horizontal scroll bar filled. A click in the
// mark column toggles the breakpoint of that row's line.
#pragma once

#include <QWidget>

class QPainter;
class QPixmap;

namespace vide {

class CodeEditor;

// The colour of the corner below the edit box's text area.
inline constexpr unsigned marginCornerColor = 0xFFD4D0C8;

class EditorMargin : public QWidget {
  Q_OBJECT
 public:
  explicit EditorMargin(CodeEditor& editor);
  // Repaints the rows of 1-based `line` (no-op for line 0).
  void UpdateRow(int line);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  // A double click toggles once, as its first click did.
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  CodeEditor& editor_;
};

// The 1-based line of the margin row at `y` (pixels from the strip's top).
inline int MarginLineAt(int y, int lineHeight, int scrollY) {
  return lineHeight > 0 && y >= 0 ? (y + scrollY) / lineHeight + 1 : 0;
}

// Blits `bitmap` whole at x 0 on the row of 1-based `line`; false (nothing
// drawn) when the row is out of the box or the bitmap is not loaded.
bool DrawMarginIcon(QPainter& surface, const QPixmap& bitmap, int line, int lineHeight, int scrollY,
                    int clientHeight);

}  // namespace vide
