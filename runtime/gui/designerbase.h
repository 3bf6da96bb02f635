// The designer framework: the record of a designed object, the designer
// window's face that class designers call back into, and the class
// designers themselves.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "runtime/gui/controls.h"
#include "runtime/gui/designinfo.h"
#include "vx/core/location.h"

class QPoint;
class QWidget;

namespace vx {
struct Instantiation;
struct ClassDefinition;
}  // namespace vx

namespace vardo::gui {

// One designed class object (a class of the file whose base has a designer)
// or one of its instances, as the form-code parse builds them.
struct ObjectInfo {
  // The live design-time object: for a class object an instance of the
  // class's base class (the class itself is not compiled).
  std::shared_ptr<Window> instance;
  std::string name;  // as written; empty for an unnamed instance
  bool hasName = false;
  const vx::Instantiation* instantiation = nullptr;      // instances read from code
  const vx::ClassDefinition* classDefinition = nullptr;  // class objects
  bool deleted = false;
  bool modified = false;
  ObjectInfo* classObject = nullptr;  // a class object points to itself
  std::vector<std::unique_ptr<ObjectInfo>> instances;  // class objects only, code order
  // String properties read without the "$" marker: name → false.
  std::map<std::string, bool> untranslatedStrings;
  // Where the object's code stands (its class definition or instantiation),
  // kept in step with typing until the next parse; empty: no code.
  vx::Location range;
  // The property values as the parse read them (name → value), so that a
  // write-back rewrites only what the designer changed.
  std::map<std::string, com::Json> readValues;

  bool isClass() const { return classObject == this; }
};

// What a class designer may ask of the designer window around it.
class DesignerBase {
 public:
  virtual ~DesignerBase() = default;
  // True only for an instance name; a class name delivers the class's test
  // instance and still answers false.
  virtual bool FindObject(std::shared_ptr<Window>* instance, const std::string& name) = 0;
  virtual bool RenameObject(ObjectInfo* object, const std::string* name) = 0;
  virtual void SelectObjectFromDesigner(ObjectInfo* object) = 0;
  virtual void CodeAddObject(std::shared_ptr<Window> instance, ObjectInfo** object) = 0;
  virtual void SheetAddObject(ObjectInfo* object) = 0;
  virtual void AddToolBoxClass(const DesignClassInfo* cls) = 0;
  virtual void AddDefaultMethod(Window* instance, Window* classInstance) = 0;
  virtual void DeleteObject(ObjectInfo* object) = 0;
  virtual bool ObjectContainsCode(ObjectInfo* object) = 0;
  virtual void ModifyCode() = 0;
  virtual void UpdateProperties() = 0;
  // The widget class designers show their design in.
  virtual QWidget* designArea() = 0;
  // The class the toolbox is adding, if any (set by the toolbox).
  const DesignClassInfo* addingClass = nullptr;
  // A toolbox button is being dragged; its release is a drop.
  bool dragging = false;
  // `addingClass` changed: the current class designer places it at the next click.
  virtual void PlaceNextObject() {}
  // The dragged class is dropped at a point of the screen: true when the
  // current class designer placed an object there.
  virtual bool DropObjectAt(const QPoint& globalPos) {
    (void)globalPos;
    return false;
  }
};

// Shows and edits objects of the classes it was registered for. The
// class-level operations (CreateObject … PrepareTestObject) are called on
// the designer class's prototype, without a designer object.
class ClassDesignerBase {
 public:
  virtual ~ClassDesignerBase() = default;
  virtual const std::string& designerName() const = 0;

  // Class-level.
  virtual void CreateObject(DesignerBase* designer, Window* instance, ObjectInfo* object, bool isClass,
                            Window* classInstance) {
    (void)designer, (void)instance, (void)object, (void)isClass, (void)classInstance;
  }
  virtual void PostCreateObject(Window* instance, ObjectInfo* object, bool isClass, Window* classInstance) {
    (void)instance, (void)object, (void)isClass, (void)classInstance;
  }
  virtual void DroppedObject(Window* instance, ObjectInfo* object, bool isClass, Window* classInstance) {
    (void)instance, (void)object, (void)isClass, (void)classInstance;
  }
  virtual void DestroyObject(Window* instance) { (void)instance; }
  // Corrects the object after a property was set; true when it changed something.
  virtual bool FixProperty(const com::PropertyInfo& property, Window* instance) {
    (void)property, (void)instance;
    return false;
  }
  virtual void PrepareTestObject(DesignerBase* designer, Window* test) { (void)designer, (void)test; }

  // On the designer object.
  virtual void Create(DesignerBase* designer) { designer_ = designer; }
  virtual void Reset() {}
  virtual void SelectObject(ObjectInfo* object, Window* instance) { (void)object, (void)instance; }
  virtual void ListToolBoxClasses(DesignerBase* designer) { (void)designer; }
  // Adds an object of the designer's `addingClass` to the design at once.
  virtual void AddObject() {}
  // The designer's `addingClass` changed: the next click on the design places it.
  virtual void ObjectClassChanged() {}
  // Redraws the design from the objects' properties.
  virtual void Refresh() {}
  // The code of a new class `className` derived from `baseClass`, designed
  // for a client area of (width, height): what a new form file starts with.
  virtual std::string CreateNew(const std::string& className, const std::string& baseClass, int width, int height) {
    (void)className, (void)baseClass, (void)width, (void)height;
    return {};
  }
  // Places the object being added at a point of the screen; false when the
  // point is not on the design.
  virtual bool DropAt(const QPoint& globalPos) {
    (void)globalPos;
    return false;
  }
  DesignerBase* designer() const { return designer_; }

 private:
  DesignerBase* designer_ = nullptr;
};

// The designer of the active document (the shell sets it when the active
// document changes); null when none.
DesignerBase* GetActiveDesigner();
void SetActiveDesigner(DesignerBase* designer);

}  // namespace vardo::gui
