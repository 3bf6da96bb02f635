/*
 * Paints the strip beside the edit box and turns clicks in its mark column into breakpoint
 * toggles. The margin stores no scroll or text state: painting and clicking read line height,
 * scroll offset and line count from the edit box at that moment, so a change there shows only
 * after a repaint. Painting goes from background to line numbers to marks, with later layers
 * covering earlier ones.
 */
#include "editor/editormargin.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include "editor/codeeditor.h"
#include "editor/editbox.h"
#include "editor/editorrules.h"

namespace vide {

namespace {
// The colour is packed as 0xRRGGBB, so 0x0000FF is blue; bits above the red byte are dropped.
QColor FromRgb(Color c) { return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }
}  // namespace

EditorMargin::EditorMargin(CodeEditor& editor) : QWidget(&editor), editor_(editor) {
  // Qt no longer erases the widget before painting, so paintEvent has to cover the whole strip
  // itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void EditorMargin::UpdateRow(int line) {
  if (line <= 0) return;
  const int h = editor_.editBox->lineHeight();
  const int scrollY = editor_.editBox->scrollY();
  update(0, (line - 1) * h - scrollY, width(), h);
}

bool DrawMarginIcon(QPainter& surface, const QPixmap& bitmap, int line, int lineHeight, int scrollY,
                    int clientHeight) {
  if (!MarginRowVisible(line, lineHeight, scrollY, clientHeight) || bitmap.isNull()) return false;
  surface.drawPixmap(0, MarginIconY(line, lineHeight, scrollY, bitmap.height()), bitmap);
  return true;
}

void EditorMargin::mousePressEvent(QMouseEvent* event) {
  // Only a coloured file has the mark column.
  const int x = static_cast<int>(event->position().x());
  if (event->button() != Qt::LeftButton || !editor_.syntaxHighlighting() || x < 0 || x >= markColumnWidth) {
    QWidget::mousePressEvent(event);
    return;
  }
  EditBox& box = *editor_.editBox;
  const int line = MarginLineAt(static_cast<int>(event->position().y()), box.lineHeight(), box.scrollY());
  // The strip reaches below the text area when the horizontal scroll bar shows, and a short text
  // ends above the bottom; neither place belongs to a line.
  if (line < 1 || line > box.numLines() || event->position().y() >= box.clientHeight()) return;
  editor_.ToggleBreakpointAtLine(line);
  event->accept();
}

void EditorMargin::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

void EditorMargin::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const EditorOptions& o = editor_.options();
  const IDEColorScheme* scheme = o.colorScheme.get();
  const QColor marginColor = scheme ? FromRgb(scheme->marginColor) : QColor(0xE0, 0xE0, 0xE0);
  const QColor selectedColor = scheme ? FromRgb(scheme->selectedMarginColor) : QColor(0xC8, 0xC8, 0xC8);
  const QColor numbersColor = scheme ? FromRgb(scheme->lineNumbersColor) : QColor(0x60, 0x60, 0x60);
  EditBox& box = *editor_.editBox;
  const int width = editor_.marginWidth();
  const int boxHeight = box.clientHeight();
  const int h = box.lineHeight();
  const int scrollY = box.scrollY();

  p.fillRect(0, 0, width, height(), marginColor);

  if (o.showLineNumbers && editor_.maxLineNumberLength > 0) {
    p.setFont(editor_.font);
    p.setPen(numbersColor);
    const int numLines = box.numLines();
    const int caretLine = box.lineNumber() + 1;
    const int x = editor_.syntaxHighlighting() ? markColumnWidth : 0;
    int line = scrollY / h + 1;
    // A row with four pixels or fewer left at the bottom gets no number.
    for (int y = 0; y < boxHeight - 4; y += h, ++line) {
      // The highlight also spans the mark column, so it must be painted before the marks.
      if (line == caretLine) p.fillRect(0, y, width, h, selectedColor);
      if (line <= numLines) {
        const QString text = QString::fromStdString(LineNumberText(static_cast<unsigned>(line), editor_.maxLineNumberLength));
        p.drawText(QRect(x, y + 1, width - x, h), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, text);
      }
    }
  }

  if (editor_.syntaxHighlighting() && !editor_.fileNameRef().empty() && editor_.host().HasProjectView()) {
    const FileCodeMarks marks = editor_.host().GetFileCodeMarks(editor_.fileNameRef());
    // The plan is already in drawing order; sorting it would change which icon ends up on top.
    for (const PlannedMark& m : PlanCodeMarks(marks))
      DrawMarginIcon(p, editor_.host().MarginBitmap(m.mark), m.line, h, scrollY, boxHeight);
  }

  if (width > 0 && box.horizontalScrollBarShown())
    p.fillRect(0, boxHeight, width, height() - boxHeight, QColor::fromRgba(marginCornerColor));
}

}  // namespace vide
