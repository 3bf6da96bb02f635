/*
 * Implements the show, hide and Escape handling the debug views inherit, plus the helper that
 * colours their contents; a view starts hidden and appears through Show.
 */
#include "debugger/views/debugdock.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPalette>

#include "settings/colorscheme.h"

namespace vide {

DebugDockView::DebugDockView(const QString& objectName, const QString& caption, QWidget* parent)
    : QDockWidget(caption, parent) {
  setObjectName(objectName);
  setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable);
  hide();
}

void DebugDockView::Show() {
  setVisible(true);
  raise();
  activateWindow();
  if (widget()) widget()->setFocus();
  emit VisibilityChangedByUser();
}

void DebugDockView::closeEvent(QCloseEvent* event) {
  hide();
  // The dock is hidden either way. SetParentClosing(true) must come before the close event for it
  // to be accepted, and then no visibility signal is sent.
  if (parentClosing_) {
    event->accept();
  } else {
    emit VisibilityChangedByUser();
    event->ignore();
  }
}

void DebugDockView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    emit EscapePressed();
    event->accept();
    return;
  }
  QDockWidget::keyPressEvent(event);
}

void ApplyViewColors(QWidget& widget, const IDEColorScheme& scheme) {
  // Forces full opacity: 0x123456 becomes 0xFF123456.
  auto color = [](Color c) { return QColor(QRgb(0xFF000000u | c)); };
  // Starting from the widget's own palette keeps the roles not set below.
  QPalette palette = widget.palette();
  palette.setColor(QPalette::Base, color(scheme.viewsBackground));
  palette.setColor(QPalette::Text, color(scheme.viewsText));
  palette.setColor(QPalette::Highlight, color(scheme.selectionColor));
  palette.setColor(QPalette::HighlightedText, color(scheme.selectionText));
  widget.setPalette(palette);
}

}  // namespace vide
