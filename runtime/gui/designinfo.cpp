/*
 * Keeps one registry of designable classes and class designers for the whole program and answers
 * the form designer's look-ups in it. A one-time registration adds Window and then its derived
 * classes, joining each reflected property with a sheet category and value form. Class look-ups
 * trigger that registration themselves; the designer look-ups by name do not, so it must have run
 * before them. Class entries are never removed, so pointers to them stay valid while the registry
 * lives. The property helpers at the end pass an object's own address to the reflected getters and
 * setters.
 */
#include "runtime/gui/designinfo.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "runtime/gui/designerbase.h"
#include "runtime/gui/windowdesigner.h"

namespace vardo::gui {
namespace {

bool EqualNoCase(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal reads as many chars from b as a has. The casts
  // matter because std::tolower is undefined for negative char values.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

struct Registry {
  // Held by pointer so that an entry keeps its address when the vector grows; base links and
  // look-up results rely on this.
  std::vector<std::unique_ptr<DesignClassInfo>> classes;
  struct Designer {
    std::function<std::unique_ptr<ClassDesignerBase>()> create;
    std::unique_ptr<ClassDesignerBase> prototype;
  };
  // std::less<> lets find() take a string_view without building a std::string.
  std::map<std::string, Designer, std::less<>> designers;
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

struct CategoryOf {
  const char* property;
  const char* category;
  ValueForm form = ValueForm::plain;
};

// Builds and stores the design entry of T. A property takes its category and form from the given
// list, else from the base entry, else "Misc": for Button, "checked" is listed as "Data", while
// "caption" gets "Appearance" from Window. The base must therefore be added first.
template <class T>
DesignClassInfo& Add(const DesignClassInfo* base, std::initializer_list<CategoryOf> categories,
                     std::vector<DesignMethod> methods) {
  auto info = std::make_unique<DesignClassInfo>();
  info->cls = &T::Class();
  info->base = base;
  info->create = [] { return std::make_shared<T>(); };
  info->designerName = "WindowDesigner";
  info->methods = std::move(methods);
  for (const com::PropertyInfo& p : info->cls->properties) {
    if (p.readerOnly) continue;
    // Points into the registered class's own property list, so that list must not change
    // afterwards.
    DesignProperty d{&p, "Misc", ValueForm::plain};
    bool found = false;
    for (const CategoryOf& c : categories) {
      if (p.name == c.property) {
        d.category = c.category;
        d.form = c.form;
        found = true;
      }
    }
    // The value form is inherited together with the category, which is how a Button's background
    // is still written as a hex colour.
    if (!found && base) {
      if (const DesignProperty* b = base->FindProperty(p.name)) {
        d.category = b->category;
        d.form = b->form;
      }
    }
    info->properties.push_back(d);
  }
  TheRegistry().classes.push_back(std::move(info));
  return *TheRegistry().classes.back();
}

// Not owned: it must be changed or cleared before the designer it points to is destroyed.
DesignerBase* activeDesigner = nullptr;

}  // namespace

DesignerBase* GetActiveDesigner() { return activeDesigner; }
void SetActiveDesigner(DesignerBase* designer) { activeDesigner = designer; }

void RegisterDesignableClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The value types and enums are registered with the object model but get no design entry, as
    // they are not windows.
    Point::Class();
    Size::Class();
    EnumInfoOf(Alignment{});
    EnumInfoOf(BorderStyle{});
    // Window has to be the first entry: DesignClassOf() falls back to the front of the list, and
    // the entries below take this one as their base.
    DesignClassInfo& window = Add<Window>(
        nullptr,
        {{"caption", "Appearance"},
         {"background", "Appearance", ValueForm::hexColor},
         {"foreground", "Appearance", ValueForm::hexColor},
         {"borderStyle", "Appearance"},
         {"position", "Layout"},
         {"size", "Layout"},
         {"visible", "Behavior"},
         {"hasClose", "Behavior"}},
        {{"OnCreate", "bool ()", "", 1},
         {"OnClose", "bool (bool parentClosing)", "", 2},
         {"OnActivate", "bool (bool active, Window previous, bool * goOnWithActivation, bool direct)", "", 3},
         {"OnKeyHit", "bool (Key key, unichar ch)", "", 4}});
    Add<Button>(&window, {{"isDefault", "Behavior"}, {"isCheckbox", "Behavior"}, {"checked", "Data"}},
                {{"NotifyClicked", "bool (Button button, int x, int y, Modifiers mods)", "Window", 10}});
    Add<Label>(&window, {{"alignment", "Appearance"}}, {});
    Add<EditBox>(&window,
                 {{"contents", "Data"}, {"multiLine", "Behavior"}, {"readOnly", "Behavior"}, {"maxLineSize", "Behavior"}},
                 {{"NotifyModified", "bool (EditBox editBox)", "Window", 11},
                  {"NotifyUpdate", "bool (EditBox editBox)", "Window", 12}});
    // Still inside call_once, so nothing run from here may call FindDesignClass(), DesignClasses()
    // or another function that registers first: entering the same once_flag again would deadlock.
    WindowDesigner::Register();
  });
}

// Two passes, so that an exact match late in the list wins over an earlier one that differs only
// in letter case.
const DesignProperty* DesignClassInfo::FindProperty(std::string_view propertyName) const {
  for (const DesignProperty& p : properties)
    if (p.property->name == propertyName) return &p;
  for (const DesignProperty& p : properties)
    if (EqualNoCase(p.property->name, propertyName)) return &p;
  return nullptr;
}

std::vector<const DesignProperty*> DesignClassInfo::PropertiesIn(std::string_view category) const {
  std::vector<const DesignProperty*> out;
  for (const DesignProperty& p : properties)
    if (p.category == category) out.push_back(&p);
  return out;
}

// For Button this gives Appearance, Layout, Behavior, Data: the first three come from Window's
// properties, and "checked" adds the last.
std::vector<std::string> DesignClassInfo::Categories() const {
  std::vector<std::string> out;
  for (const DesignProperty& p : properties)
    if (std::find(out.begin(), out.end(), p.category) == out.end()) out.push_back(p.category);
  return out;
}

// A class counts as derived from itself. Entries are compared by address, so a copied
// DesignClassInfo would not match.
bool DesignClassInfo::IsDerivedFrom(const DesignClassInfo& other) const {
  for (const DesignClassInfo* c = this; c; c = c->base)
    if (c == &other) return true;
  return false;
}

const DesignClassInfo* FindDesignClass(std::string_view name) {
  RegisterDesignableClasses();
  for (const auto& c : TheRegistry().classes)
    if (c->name() == name) return c.get();
  for (const auto& c : TheRegistry().classes)
    if (EqualNoCase(c->name(), name)) return c.get();
  return nullptr;
}

const DesignClassInfo& DesignClassOf(const Window& object) {
  RegisterDesignableClasses();
  // GetClass() is virtual, so a Button passed as a Window still finds the Button entry.
  const com::ClassInfo& cls = object.GetClass();
  for (const auto& c : TheRegistry().classes)
    if (c->cls == &cls) return *c;
  return *TheRegistry().classes.front();  // a class not registered here reads as a Window
}

std::vector<const DesignClassInfo*> DesignClasses() {
  RegisterDesignableClasses();
  std::vector<const DesignClassInfo*> out;
  for (const auto& c : TheRegistry().classes) out.push_back(c.get());
  return out;
}

std::shared_ptr<Window> CreateInstance(std::string_view className) {
  const DesignClassInfo* c = FindDesignClass(className);
  return c && c->create ? c->create() : nullptr;
}

void RegisterClassDesigner(std::string name, std::function<std::unique_ptr<ClassDesignerBase>()> create) {
  auto& d = TheRegistry().designers[name];
  // The prototype must be made before the next line moves the factory away. Registering a name
  // again destroys the earlier prototype, and pointers to it with it.
  d.prototype = create ? create() : nullptr;
  d.create = std::move(create);
}

std::string vClass_GetDesigner(const DesignClassInfo* cls) {
  // A designer name that is not registered is passed over, and the walk goes on to the base class.
  for (const DesignClassInfo* c = cls; c; c = c->base)
    if (!c->designerName.empty() && TheRegistry().designers.count(c->designerName)) return c->designerName;
  return {};
}

std::string vInstance_GetDesigner(const Window* object) {
  return object ? vClass_GetDesigner(&DesignClassOf(*object)) : std::string();
}

std::unique_ptr<ClassDesignerBase> CreateClassDesigner(std::string_view designerName) {
  auto it = TheRegistry().designers.find(designerName);
  return it != TheRegistry().designers.end() && it->second.create ? it->second.create() : nullptr;
}

// The registry keeps ownership of the result. Null means an unknown name or a designer registered
// without a working factory.
ClassDesignerBase* ClassDesignerPrototype(std::string_view designerName) {
  auto it = TheRegistry().designers.find(designerName);
  return it != TheRegistry().designers.end() ? it->second.prototype.get() : nullptr;
}

com::Json GetPropertyValue(const Window& object, const com::PropertyInfo& property) {
  return property.hasGetter() ? property.Get(object.Address()) : com::Json();
}

// The property must belong to the object's own class, because Address() gives the address of the
// most derived type and no check is made here.
bool SetPropertyValue(Window& object, const com::PropertyInfo& property, const com::Json& value) {
  return property.Set(object.Address(), value);
}

bool IsPropertySet(const Window& object, const com::PropertyInfo& property) {
  return property.IsWritten(object.Address());
}

// Looks the property up by name in both classes, so a caption can go from a Button to a Label. The
// value passes through the target's setter and is corrected there: contents copied into an EditBox
// with a limit of 4 are cut to 4 bytes.
bool CopyProperty(const Window& from, Window& to, const com::PropertyInfo& property) {
  const com::PropertyInfo* src = from.GetClass().FindProperty(property.name);
  const com::PropertyInfo* dst = to.GetClass().FindProperty(property.name);
  if (!src || !dst || !src->hasGetter() || !dst->hasSetter()) return false;
  return dst->Set(to.Address(), src->Get(from.Address()));
}

}  // namespace vardo::gui
