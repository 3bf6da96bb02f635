// What the form designer knows of a designable class beyond its registered
// properties: each property's sheet category and value form, the class's
// virtual methods (events among them), how to make an instance, and its
// class designer. Found by the class's registered name.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/com/objectmodel.h"
#include "runtime/gui/controls.h"

namespace vardo::gui {

class ClassDesignerBase;

// How a property's value is written as Vx text.
enum class ValueForm {
  plain,     // by the property's kind
  hexColor,  // an integer written 0xRRGGBB
};

struct DesignProperty {
  const com::PropertyInfo* property = nullptr;
  std::string category;  // "Appearance", "Layout", "Behavior", "Data"
  ValueForm form = ValueForm::plain;
};

// A virtual method of a designable class. A method whose `thisClass` is set
// is an event: it is written in the class that holds the object ("bool
// Window::NotifyClicked(Button button, ...)").
struct DesignMethod {
  std::string name;
  std::string typeString;  // as the Vx type parser reads it, without name
  std::string thisClass;   // "" for methods of the object's own class
  int vid = 0;             // position in the class's virtual table
};

struct DesignClassInfo {
  const com::ClassInfo* cls = nullptr;
  const DesignClassInfo* base = nullptr;
  std::vector<DesignProperty> properties;  // base class first, registration order
  std::vector<DesignMethod> methods;       // this class's own virtual methods
  std::function<std::shared_ptr<Window>()> create;
  // The class designer class that shows objects of this class; empty: none.
  std::string designerName;
  bool inToolBox = true;

  const std::string& name() const { return cls->name; }
  const DesignProperty* FindProperty(std::string_view name) const;
  // The properties of one category, in order.
  std::vector<const DesignProperty*> PropertiesIn(std::string_view category) const;
  // The categories in first-use order.
  std::vector<std::string> Categories() const;
  bool IsDerivedFrom(const DesignClassInfo& other) const;
};

// By registered class name: exact first, then ignoring letter case.
const DesignClassInfo* FindDesignClass(std::string_view name);
const DesignClassInfo& DesignClassOf(const Window& object);
// Every designable class, in registration order.
std::vector<const DesignClassInfo*> DesignClasses();

// A new instance of a designable class by name; null for an unknown name.
std::shared_ptr<Window> CreateInstance(std::string_view className);

// Class designers are registered by name; each makes a fresh designer object.
void RegisterClassDesigner(std::string name, std::function<std::unique_ptr<ClassDesignerBase>()> create);
// The name of the class designer class of the object's class (walking up
// to the bases); empty when none.
std::string vInstance_GetDesigner(const Window* object);
std::string vClass_GetDesigner(const DesignClassInfo* cls);
std::unique_ptr<ClassDesignerBase> CreateClassDesigner(std::string_view designerName);
// The designer class's shared (class-level) operations, without a designer object.
ClassDesignerBase* ClassDesignerPrototype(std::string_view designerName);

// The Vx declarations of a runtime module ("vardo": the designable classes
// above), which the compiler library reads into a form file's parse; empty
// for a module this runtime does not have.
std::string_view RuntimeModuleDeclarations(std::string_view moduleName);

// Property values through the object model.
com::Json GetPropertyValue(const Window& object, const com::PropertyInfo& property);
bool SetPropertyValue(Window& object, const com::PropertyInfo& property, const com::Json& value);
// Whether the property would be written for the object (its set-test).
bool IsPropertySet(const Window& object, const com::PropertyInfo& property);
// Copies one property's value from one object to another of a class that has it.
bool CopyProperty(const Window& from, Window& to, const com::PropertyInfo& property);

}  // namespace vardo::gui
