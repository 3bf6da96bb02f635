// The class designer of windows and their controls: shows the designed
// class as a form with a preview of each of its objects, every one of them
// drawn so that it can be seen and picked (an outline where the object
// itself draws nothing). A click selects the object under the mouse, a drag
// moves it, the eight handles around the selection resize it, Delete
// removes it and the arrow keys nudge it (with Shift they resize it); the
// toolbox's class is placed where the user clicks next, where a dragged
// toolbox button is released, or at once in the middle of the form. Every
// change is reported once it is complete (ModifyCode), never while the mouse
// moves. The form that had the keyboard focus gives it to the form shown
// next, so that the keys go on reaching the design when each change is
// written back and the design rebuilt from the code.
#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "runtime/gui/designerbase.h"

namespace vardo::gui {

class WindowDesigner : public QObject, public ClassDesignerBase {
  Q_OBJECT
 public:
  static const std::string& Name();
  // Registers the designer class under Name(); idempotent.
  static void Register();

  WindowDesigner();
  ~WindowDesigner() override;
  const std::string& designerName() const override { return Name(); }

  // Class-level.
  void DroppedObject(Window* instance, ObjectInfo* object, bool isClass, Window* classInstance) override;
  bool FixProperty(const com::PropertyInfo& property, Window* instance) override;
  void PrepareTestObject(DesignerBase* designer, Window* test) override;

  void Create(DesignerBase* designer) override;
  void Reset() override;
  void SelectObject(ObjectInfo* object, Window* instance) override;
  void ListToolBoxClasses(DesignerBase* designer) override;
  void AddObject() override;
  void ObjectClassChanged() override;
  bool DropAt(const QPoint& globalPos) override;
  std::string CreateNew(const std::string& className, const std::string& baseClass, int width, int height) override;

  // The form shown (null before the first selection), the preview of an object.
  QWidget* form() const { return form_; }
  QWidget* PreviewOf(const ObjectInfo* object) const;
  ObjectInfo* selected() const { return selected_; }
  bool adding() const { return adding_; }
  // A click on the form at a point in its coordinates: places the object
  // being added, else selects the object under the point (the form's class
  // object when none).
  void ClickAt(QPoint point);
  // Rebuilds the previews from the objects' properties.
  void Refresh() override;

  // The selection handles, in form coordinates: top-left, top, top-right,
  // right, bottom-right, bottom, bottom-left, left. Empty without a selected control.
  enum Handle { topLeft, top, topRight, right, bottomRight, bottom, bottomLeft, left, handleCount, none = -1 };
  static constexpr int handleSize = 6;
  std::array<QRect, handleCount> HandleRects() const;
  // The outlines drawn around objects that draw nothing themselves, in form coordinates.
  std::vector<QRect> OutlineRects() const;
  // The mouse on the form, in its coordinates (what the event filter hands on).
  void MousePress(QPoint point);
  void MouseMove(QPoint point);
  void MouseRelease(QPoint point);
  // A key on the form; true when it was the designer's (Delete, arrows).
  bool KeyPress(int key, Qt::KeyboardModifiers modifiers);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Build(ObjectInfo* classObject);
  // Deletes the form; the keyboard focus it had waits on the design area.
  void DropForm();
  // Places a new object of the toolbox's class (or `instance`, made of it)
  // at a point of the form.
  void PlaceAt(QPoint point, std::shared_ptr<Window> instance = nullptr);
  // A preview of `object` on the form that leaves the mouse to the designer.
  QWidget* AddPreview(ObjectInfo& object);
  void Highlight();
  void UpdateHandles();
  ObjectInfo* ObjectAt(QPoint point) const;
  Handle HandleAt(QPoint point) const;
  // The geometry of an object's preview from its properties.
  static QRect GeometryOf(const Window& object);
  void SetGeometry(ObjectInfo& object, const QRect& r);
  void Changed();

  QPointer<QWidget> form_;
  QPointer<QWidget> handles_;  // draws the handles over the previews
  ObjectInfo* shownClass_ = nullptr;
  ObjectInfo* selected_ = nullptr;
  std::map<const ObjectInfo*, QPointer<QWidget>> previews_;
  bool adding_ = false;
  // The drag in progress: what it moves or resizes and from where.
  struct Drag {
    bool active = false;
    bool moved = false;
    Handle handle = none;
    QPoint start;
    QRect startGeometry;
  } drag_;
};

}  // namespace vardo::gui
