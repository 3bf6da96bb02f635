// Where the keyboard goes. A command given in a document or in the tree
// (a build, a run, a debug start) shows the output panel and the debug
// views as its work goes on; the keyboard stays where the user was typing
// until the user clicks or chooses something else. While the tree has the
// keyboard, its own keys win over the window's shortcuts for the active
// document.
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>

#include "debugger/views/breakpointsview.h"
#include "debugger/views/callstackview.h"
#include "debugger/views/threadsview.h"
#include "debugger/views/watchesview.h"
#include "shell/idemainframe.h"
#include "shell/ideworkspace.h"

namespace vide {

void IDEWorkSpace::KeepKeyboard() {
  // After a menu the window system hands the keyboard back to the window's last focus.
  QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : frame_.focusWidget();
  QWidget* tree = projectView_ ? projectView_->Widget() : nullptr;
  keyboardKeeper_ = focus && (InsideOf(focus, this) || (tree && InsideOf(focus, tree))) ? focus : nullptr;
}

void IDEWorkSpace::LetKeyboardGo() { keyboardKeeper_ = nullptr; }

void IDEWorkSpace::LetKeyboardGoOnEveryCommand() {
  // Connected before the items' own commands, so that a command that asks
  // for a view (View > Output, Debug > Break) gets the keyboard there.
  std::vector<QMenu*> menus(menus_.begin(), menus_.end());
  for (size_t i = 0; i < menus.size(); ++i)
    for (QAction* a : menus[i]->actions()) {
      if (a->menu()) menus.push_back(a->menu());
      if (!a->isSeparator()) connect(a, &QAction::triggered, this, &IDEWorkSpace::LetKeyboardGo);
    }
}

bool IDEWorkSpace::InDockedView(QWidget* widget) const {
  for (QWidget* dock : std::initializer_list<QWidget*>{outputView, callStackView, watchesView, threadsView,
                                                       breakpointsView})
    if (dock && InsideOf(widget, dock)) return true;
  return false;
}

bool IDEWorkSpace::FilterKeyboardEvent(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      LetKeyboardGo();
      return false;
    case QEvent::FocusIn: {
      // Only what the IDE itself moved goes back: a click, Tab or a window's activation stay.
      auto* widget = qobject_cast<QWidget*>(watched);
      if (!keyboardKeeper_ || !widget || widget == keyboardKeeper_ ||
          static_cast<QFocusEvent*>(event)->reason() != Qt::OtherFocusReason || !InDockedView(widget))
        return false;
      QTimer::singleShot(0, this, [this, back = keyboardKeeper_] {
        if (back && back == keyboardKeeper_ && back->isVisible()) back->setFocus(Qt::OtherFocusReason);
      });
      return false;
    }
    case QEvent::ShortcutOverride: {
      // Ctrl+F7 in the tree compiles the tree's selection, not the active document.
      auto* widget = qobject_cast<QWidget*>(watched);
      QWidget* tree = projectView_ ? projectView_->Widget() : nullptr;
      if (!projectCompileItem || !widget || !tree || !InsideOf(widget, tree)) return false;
      const auto* key = static_cast<QKeyEvent*>(event);
      if (QKeySequence(key->keyCombination()) != projectCompileItem->shortcut()) return false;
      event->accept();
      return true;
    }
    default:
      return false;
  }
}

}  // namespace vide
