/*
 * Loads the margin pictures and paints one beside a text line, cutting off lines outside the
 * scrolled box.
 */
#include "runtime/gui/marginicons.h"

#include <QPainter>

namespace vide {

const std::array<const char*, marginIconCount> marginIconPaths = {
    ":/codeMarks/breakpoint.svg",   ":/codeMarks/breakpointDisabled.svg",
    ":/codeMarks/breakpointHalf.svg", ":/codeMarks/breakpointHalfDisabled.svg",
    ":/codeMarks/cursor.svg",       ":/codeMarks/cursorError.svg",
    ":/codeMarks/topFrame.svg",     ":/codeMarks/topFrameError.svg",
    ":/codeMarks/topFrameHalf.svg", ":/codeMarks/topFrameHalfError.svg",
};

std::array<QPixmap, marginIconCount> LoadMarginIcons() {
  std::array<QPixmap, marginIconCount> icons;
  for (int i = 0; i < marginIconCount; ++i) icons[i] = QPixmap(marginIconPaths[i]);
  return icons;
}

bool DrawLineMarginIcon(QPainter& surface, const QPixmap& icon, int line, int lineH, int scrollY, int boxH) {
  if (line == 0) return false;
  const int top = (line - 1) * lineH;
  const int bottom = top + lineH;
  if (!(scrollY < bottom && bottom < scrollY + boxH)) return false;
  if (icon.isNull()) return false;
  // A pixmap counts device pixels: 32 at ratio 2 take 16 on the surface.
  const int iconH = static_cast<int>(icon.height() / icon.devicePixelRatio());
  surface.drawPixmap(0, top - scrollY + (lineH - iconH) / 2 + 1, icon);
  return true;
}

}  // namespace vide
