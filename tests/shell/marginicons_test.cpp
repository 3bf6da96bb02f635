#include "runtime/gui/marginicons.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "shell/resources.h"

namespace vide {
namespace {

// The first painted row of a 20 x 100 surface, -1 when nothing was painted.
int DrawnTop(const QPixmap& icon, int line, int lineH, int scrollY, int boxH, bool* drew) {
  QImage surface(20, 100, QImage::Format_ARGB32);
  surface.fill(Qt::transparent);
  {
    QPainter p(&surface);
    *drew = DrawLineMarginIcon(p, icon, line, lineH, scrollY, boxH);
  }
  for (int y = 0; y < surface.height(); ++y)
    for (int x = 0; x < surface.width(); ++x)
      if (qAlpha(surface.pixel(x, y))) return y;
  return -1;
}

TEST(MarginIcons, TheTenIconsLoad) {
  InitShellResources();
  for (const QPixmap& icon : LoadMarginIcons()) EXPECT_FALSE(icon.isNull());
}

TEST(MarginIcons, DrawLineMarginIconPlacesTheIconOnItsLine) {
  QPixmap icon(16, 10);
  icon.fill(Qt::red);
  struct Case {
    int line, lineH, scrollY, boxH;
    int top;  // -1: not drawn
  } cases[] = {
      {1, 16, 0, 100, 0 + (16 - 10) / 2 + 1},   // first line
      {3, 16, 0, 100, 32 + 3 + 1},               // third line
      {3, 16, 20, 100, 32 - 20 + 3 + 1},         // scrolled
      {0, 16, 0, 100, -1},                       // line 0 never
      {5, 20, 0, 100, -1},                       // bottom edge exactly at the box's bottom edge
      {5, 20, 1, 100, 80 - 1 + 5 + 1},           // one pixel further it fits
      {1, 16, 16, 100, -1},                      // scrolled out at the top
      {2, 9, 0, 100, 9 + (9 - 10) / 2 + 1},      // taller icon: truncation toward zero
  };
  for (const Case& c : cases) {
    bool drew = false;
    EXPECT_EQ(DrawnTop(icon, c.line, c.lineH, c.scrollY, c.boxH, &drew), c.top) << c.line << "," << c.scrollY;
    EXPECT_EQ(drew, c.top >= 0);
  }
  bool drew = true;
  EXPECT_EQ(DrawnTop(QPixmap(), 1, 16, 0, 100, &drew), -1);
  EXPECT_FALSE(drew);
}

}  // namespace
}  // namespace vide
