// The form designer's docked windows as the shell drives them: the
// property and method sheet and the toolbox. The editor's sheet and toolbox
// derive from these, and the application installs them
// (IDEWorkSpace::SetFormDocks); until then these plain, empty ones keep
// their places. Header only, so that the editor's windows need nothing of
// the shell's library.
#pragma once

#include <QCloseEvent>
#include <QDockWidget>

#include "shell/services.h"

namespace vide {

class FormDock : public QDockWidget {
 public:
  FormDock(const QString& objectName, const QString& caption, QWidget* parent = nullptr)
      : QDockWidget(caption, parent) {
    setObjectName(objectName);
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable);
    hide();
  }

  // The code editor whose form the dock serves; null: none.
  Document* codeEditor() const { return document_; }
  virtual void setCodeEditor(Document* editor) { document_ = editor; }
  // Visible and raised; the shell re-lays out the docked views when it shows.
  virtual void Show() {
    setVisible(true);
    raise();
  }
  // While the IDE closes, a close really closes; otherwise it only hides.
  void SetParentClosing(bool closing) { parentClosing_ = closing; }

 protected:
  void closeEvent(QCloseEvent* event) override {
    hide();
    if (parentClosing_) event->accept();
    else event->ignore();
  }
  bool parentClosing_ = false;

 private:
  Document* document_ = nullptr;
};

enum class SheetType { methods = 0, properties = 1 };

class SheetDock : public FormDock {
 public:
  SheetDock(const QString& objectName, const QString& caption, QWidget* parent = nullptr)
      : FormDock(objectName, caption, parent) {}
  virtual SheetType sheetSelected() const { return selected_; }
  virtual void setSheetSelected(SheetType type) {
    selected_ = type;
    setWindowTitle(type == SheetType::properties ? QObject::tr("Properties") : QObject::tr("Methods"));
  }

 private:
  SheetType selected_ = SheetType::properties;
};

}  // namespace vide
