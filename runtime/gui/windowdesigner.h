// The class designer of windows and their controls: shows the designed
// class as a form with a preview of each of its objects, selects an object
// when its preview is clicked, and places the toolbox's class where the
// user clicks next.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <map>
#include <string>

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
  void Refresh();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Build(ObjectInfo* classObject);
  void Highlight();

  QPointer<QWidget> form_;
  ObjectInfo* shownClass_ = nullptr;
  ObjectInfo* selected_ = nullptr;
  std::map<const ObjectInfo*, QPointer<QWidget>> previews_;
  bool adding_ = false;
};

}  // namespace vardo::gui
