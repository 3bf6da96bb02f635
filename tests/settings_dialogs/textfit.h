// Whether a window's texts fit: its title, every visible label, button, check
// box, tab, combo box and one-line box of a window, its tab pages one after another,
// got the room its text needs, and every list shows a few rows. Used at the
// application font and at 1.5 times it (FontScale), so that layouts are
// made from size hints and not from pixel sizes that fit one font only.
#pragma once

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace vide::textfit {

// The application font scaled for the lifetime of the object.
class FontScale {
 public:
  explicit FontScale(double factor) : saved_(QApplication::font()) {
    QFont f = saved_;
    f.setPointSizeF((saved_.pointSizeF() > 0 ? saved_.pointSizeF() : 9.0) * factor);
    QApplication::setFont(f);
  }
  ~FontScale() { QApplication::setFont(saved_); }
  FontScale(const FontScale&) = delete;
  FontScale& operator=(const FontScale&) = delete;

 private:
  QFont saved_;
};

inline QString Plain(QString text) {
  text.replace("&&", "\x01");
  text.remove('&');
  text.replace("\x01", "&");
  return text;
}

inline QString Name(const QWidget* w) {
  QString name = w->metaObject()->className();
  if (!w->objectName().isEmpty()) name += "#" + w->objectName();
  if (!w->accessibleName().isEmpty()) name += " \"" + w->accessibleName() + "\"";
  return name;
}

inline QString Size(QSize s) { return QString("%1x%2").arg(s.width()).arg(s.height()); }

// The width a window system's title bar needs for the window's title: the
// text in the bold application font, beside an icon and three buttons a
// little more than a line high each.
inline int TitleBarWidth(const QWidget& window) {
  QFont bold = QApplication::font();
  bold.setBold(true);
  const QFontMetrics fm(bold);
  return fm.horizontalAdvance(window.windowTitle()) + 4 * (fm.height() + 8);
}

// Widgets whose insides another window part lays out itself.
using Skip = std::function<bool(const QWidget&)>;

// The problems of the widgets now on view inside `top`, one line each;
// widgets inside one that `skip` names are left out.
inline std::vector<std::string> Clipped(QWidget& top, const Skip& skip = {}) {
  std::vector<std::string> problems;
  auto report = [&](const QWidget* w, const QString& text, QSize needed, QSize got) {
    problems.push_back((Name(w) + " '" + text + "' needs " + Size(needed) + ", has " + Size(got)).toStdString());
  };
  if (top.isWindow() && !top.windowTitle().isEmpty() && top.width() < TitleBarWidth(top))
    report(&top, top.windowTitle() + " (title)", {TitleBarWidth(top), 0}, top.size());
  const QList<QWidget*> all = top.findChildren<QWidget*>();
  for (QWidget* w : all) {
    if (!w->isVisible() || !w->isVisibleTo(&top) || w->window() != top.window()) continue;
    bool skipped = false;
    for (const QWidget* up = w->parentWidget(); skip && up && up != &top && !skipped; up = up->parentWidget())
      skipped = skip(*up);
    if (skipped) continue;
    // A widget scrolled out of a scroll area or clipped by its parent would
    // need the parent checks; the layouts here keep children inside.
    const QFontMetrics fm = w->fontMetrics();
    if (auto* label = qobject_cast<QLabel*>(w)) {
      if (label->text().isEmpty() || label->pixmap().isNull() == false) continue;
      const QSize needed = label->minimumSizeHint();
      if (label->wordWrap()) {
        const int h = label->heightForWidth(label->width());
        if (h > label->height()) report(label, label->text(), {label->width(), h}, label->size());
      } else if (label->width() < needed.width() || label->height() < needed.height()) {
        report(label, label->text(), needed, label->size());
      }
    } else if (auto* button = qobject_cast<QPushButton*>(w)) {
      if (button->text().isEmpty()) continue;
      QStyleOptionButton opt;
      opt.initFrom(button);
      opt.rect = button->rect();
      opt.text = button->text();
      opt.icon = button->icon();
      opt.iconSize = button->iconSize();
      const QRect contents = button->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, button);
      const int iconWidth = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
      const QSize needed(fm.horizontalAdvance(Plain(button->text())) + iconWidth, fm.height());
      if (contents.width() < needed.width() || contents.height() < needed.height())
        report(button, button->text(), needed, contents.size());
    } else if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
      auto* b = static_cast<QAbstractButton*>(w);
      if (b->text().isEmpty()) continue;
      const QSize needed = b->sizeHint();
      if (b->width() < needed.width() || b->height() < needed.height()) report(b, b->text(), needed, b->size());
    } else if (auto* tool = qobject_cast<QToolButton*>(w)) {
      if (tool->text().isEmpty() || tool->toolButtonStyle() == Qt::ToolButtonIconOnly) continue;
      if (!tool->icon().isNull() && tool->toolButtonStyle() != Qt::ToolButtonTextOnly) continue;
      const QSize needed(fm.horizontalAdvance(Plain(tool->text())), fm.height());
      if (tool->width() < needed.width() || tool->height() < needed.height())
        report(tool, tool->text(), needed, tool->size());
    } else if (auto* bar = qobject_cast<QTabBar*>(w)) {
      for (int i = 0; i < bar->count(); ++i) {
        const QRect r = bar->tabRect(i);
        const QSize needed(fm.horizontalAdvance(Plain(bar->tabText(i))) +
                               bar->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, bar),
                           fm.height());
        if (r.width() < needed.width() || r.height() < needed.height() || !bar->rect().contains(r))
          report(bar, bar->tabText(i), needed, r.size());
      }
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
      QStyleOptionComboBox opt;
      opt.initFrom(combo);
      opt.rect = combo->rect();
      opt.editable = combo->isEditable();
      const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, combo);
      int widest = 0;
      for (int i = 0; i < combo->count(); ++i) widest = std::max(widest, fm.horizontalAdvance(combo->itemText(i)));
      const QSize needed(widest, fm.height());
      if (field.width() < needed.width() || field.height() < needed.height())
        report(combo, combo->currentText(), needed, field.size());
    } else if (qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w)) {
      if (qobject_cast<QAbstractSpinBox*>(w->parentWidget())) continue;  // the spin box's own line
      const int needed = w->minimumSizeHint().height();
      if (w->height() < needed) report(w, QString(), {0, needed}, w->size());
    } else if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
      if (qobject_cast<QHeaderView*>(view)) continue;
      if (qobject_cast<QComboBox*>(view->parentWidget())) continue;
      // A list shows at least three rows, and its rows' texts whole.
      const int needed = 3 * (fm.height() + 2);
      if (view->viewport()->height() < needed) report(view, QString(), {0, needed}, view->viewport()->size());
      if (auto* list = qobject_cast<QListWidget*>(view)) {
        for (int i = 0; i < list->count(); ++i) {
          const QListWidgetItem* item = list->item(i);
          const int room = view->viewport()->width() - 4 - (item->icon().isNull() ? 0 : list->iconSize().width() + 4);
          const int wide = QFontMetrics(item->font()).horizontalAdvance(item->text());
          if (!item->isHidden() && wide > room) report(view, item->text(), {wide, 0}, {room, 0});
        }
      }
    }
  }
  return problems;
}

inline void Settle() {
  for (int i = 0; i < 4; ++i) {
    QApplication::sendPostedEvents();
    QApplication::processEvents();
  }
}

// Checks the window as it is now and then every page of its tab widgets,
// each brought on view through `showPage` (the dialog's own way; by default
// the tab widget's current index). `where` names the window in failures.
inline std::vector<std::string> ClippedOnEveryPage(
    QWidget& window, const std::function<bool(QTabWidget&, int)>& showPage = {}, const Skip& skip = {}) {
  std::vector<std::string> problems;
  auto add = [&](const QString& page) {
    Settle();
    for (const std::string& p : Clipped(window, skip)) problems.push_back(page.toStdString() + ": " + p);
  };
  add("first view");
  std::function<void(QTabWidget&, const QString&)> walk = [&](QTabWidget& tabs, const QString& path) {
    for (int i = 0; i < tabs.count(); ++i) {
      if (!tabs.isTabEnabled(i) || !tabs.isTabVisible(i)) continue;
      const bool shown = showPage ? showPage(tabs, i) : (tabs.setCurrentIndex(i), tabs.currentIndex() == i);
      if (!shown) continue;
      const QString here = path + "/" + Plain(tabs.tabText(i));
      add(here);
      for (QTabWidget* inner : tabs.widget(i)->findChildren<QTabWidget*>())
        if (inner->parentWidget() && inner->isVisible()) {
          // Only the tab widgets directly on this page; deeper ones are walked through them.
          QWidget* up = inner->parentWidget();
          while (up && up != tabs.widget(i) && !qobject_cast<QTabWidget*>(up)) up = up->parentWidget();
          if (up == tabs.widget(i)) walk(*inner, here);
        }
    }
  };
  for (QTabWidget* tabs : window.findChildren<QTabWidget*>()) {
    QWidget* up = tabs->parentWidget();
    while (up && up != &window && !qobject_cast<QTabWidget*>(up)) up = up->parentWidget();
    if (up == &window) walk(*tabs, QString());
  }
  return problems;
}

}  // namespace vide::textfit
