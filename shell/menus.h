// The building blocks of the workspace window's menus: an item's text with
// its mnemonic, and the places where a document merges its own items.
#pragma once

#include <QAction>
#include <QList>
#include <QPointer>
#include <QString>

class QMenu;

namespace vide {

// "Save All" with mnemonic L -> "Save A&ll": the first occurrence of the letter, ignoring case.
QString WithMnemonic(const QString& text, char mnemonic);

// Where a document's own menu items are merged into a menu: before an
// invisible anchor action, or (for a top-level placement) as the whole
// content of a menu that shows only while it has content.
class MenuPlacement {
public:
  MenuPlacement() = default;
  MenuPlacement(QMenu* menu, QAction* anchor) : menu_(menu), anchor_(anchor) {}
  void Merge(const QList<QAction*>& actions);
  void Clear();
  QMenu* menu() const { return menu_; }
  QList<QAction*> merged() const;

private:
  QMenu* menu_ = nullptr;
  QAction* anchor_ = nullptr;  // null: the placement is the whole menu
  // A document's items go with the document, possibly before the next merge.
  QList<QPointer<QAction>> merged_;
};

}  // namespace vide
