// The IDE's one toolbox window: a "Pointer" button and one button per class
// the selected object's class designer offers. Pushing a button chooses the
// class the designer places next (a click on the form places it); dragging
// a button and releasing it over the form drops it there, over the code it
// adds the object at that point; a double-click adds one at once. The
// choice itself is the window-free ToolBoxModel's. GUI thread only.
#pragma once

#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

#include "editor/formcode/toolbox.h"
#include "shell/formdocks.h"

class QAbstractButton;
class QMenu;
class QVBoxLayout;

namespace vardo::gui {
struct ObjectInfo;
}

namespace vide {

// What the toolbox needs of the code editor it serves; the editor
// implements it, tests fake it.
class ToolBoxEditor {
 public:
  virtual ~ToolBoxEditor() = default;
  // The selected class's designer answers with AddControl calls.
  virtual void ListToolBoxClasses() = 0;
  // An object of the chosen class is added at once.
  virtual void StartAddingObject() = 0;
  // The dragged class was released over the code at a point of the screen:
  // true when the editor took it.
  virtual bool DroppedOnCode(const QPoint& globalPos) = 0;
  // The class object of the editor's selection (null: none).
  virtual const vardo::gui::ObjectInfo* SelectedClass() const = 0;
};

class ToolBox : public FormDock {
  Q_OBJECT
 public:
  explicit ToolBox(QWidget* parent = nullptr);
  ~ToolBox() override;

  ToolBoxEditor* editor() const { return editor_; }
  void setEditor(ToolBoxEditor* editor);
  void setCodeEditor(Document* document) override;
  std::function<ToolBoxEditor*(Document*)> editorOf;

  const std::string& controlClass() const { return model_.controlClass(); }
  // Whatever the value: back on the pointer.
  void SetControlClass(std::string_view name) { model_.SetControlClass(name); }
  // The class object whose designer the buttons belong to (null: none).
  void SetSelectedClass(const vardo::gui::ObjectInfo* classObject);
  void AddControl(const std::string& className);

  // The buttons as shown, the pointer first.
  const std::vector<QAbstractButton*>& buttons() const { return buttons_; }
  const ToolBoxModel& model() const { return model_; }
  // A button pushed, double-clicked, or released after a push (the drag's end).
  void Push(std::size_t index);
  void DoubleClick(std::size_t index);
  bool Release(const QPoint& globalPos);

  QMenu* viewMenu = nullptr;  // "View Toolbox", which the main View menu stands for

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Rebuild();
  ToolBoxModel model_;
  ToolBoxEditor* editor_ = nullptr;
  QVBoxLayout* layout_ = nullptr;
  std::vector<QAbstractButton*> buttons_;
  bool pressed_ = false;
};

}  // namespace vide
