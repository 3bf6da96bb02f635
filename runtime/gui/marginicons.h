// The margin icons shared by the code editor's margin and the call stack
// view, and the one routine that places them on a text line.
#pragma once

#include <QPixmap>

#include <array>

class QPainter;

namespace vide {

enum class MarginIcon {
  breakpoint,
  breakpointDisabled,
  breakpointHalf,
  breakpointHalfDisabled,
  cursor,
  cursorError,
  topFrame,
  topFrameError,
  topFrameHalf,
  topFrameHalfError,
};
inline constexpr int marginIconCount = 10;

// Resource paths, in MarginIcon order.
extern const std::array<const char*, marginIconCount> marginIconPaths;

// Loads the ten icons; a missing picture stays a null pixmap and is never drawn.
std::array<QPixmap, marginIconCount> LoadMarginIcons();

// Draws `icon` for the 1-based text `line` of height `lineH` in a box of
// height `boxH` scrolled by `scrollY`. Line 0, a line not strictly inside
// the box (its bottom edge at or past the box's bottom edge), and a null
// icon draw nothing. Returns whether it drew.
bool DrawLineMarginIcon(QPainter& surface, const QPixmap& icon, int line, int lineH, int scrollY, int boxH);

}  // namespace vide
