// Property values as Vx source text, and back: what the write-back writes
// after "name = " and what the parse reads from an initializer.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "runtime/com/objectmodel.h"
#include "runtime/gui/designinfo.h"
#include "vx/core/lexer.h"

namespace vx {
struct Initializer;
struct Expression;
struct MemberInit;
}  // namespace vx

namespace vardo::gui {

// The characters of `s` for use inside a double-quoted literal (the language
// library's one writer, so what is written reads back through its lexer).
using vx::WriteEscapedString;

// The Vx text of a value of the property: "true", "12", "1.5f", $"OK",
// "{ 10, 20 }", "0xD4D0C8", an enumeration value's name. `translatable`
// false writes a string without the "$" marker. Nullopt when the value has
// no text (an unnamed enumeration value, a free-form value).
std::optional<std::string> ValueText(const com::PropertyInfo& property, const com::Json& value,
                                     ValueForm form = ValueForm::plain, bool translatable = true);
std::optional<std::string> PropertyValueText(const Window& object, const DesignProperty& property,
                                             bool translatable = true);

// The value an initializer gives a property of that kind, ready for
// PropertyInfo::Set; nullopt when it cannot be evaluated at design time (the
// sheet then shows the property disabled). `translatable` tells whether a
// string literal carried the "$" marker.
std::optional<com::Json> ValueFromInitializer(const com::PropertyInfo& property, const vx::Initializer& init,
                                              bool* translatable = nullptr);
std::optional<com::Json> ValueFromExpression(const com::PropertyInfo& property, const vx::Expression& exp,
                                             bool* translatable = nullptr);

// The text a sheet cell shows for a value: a string as it is, "10, 20" for
// a braced value, the colour as 0xRRGGBB, an enumeration value's name.
std::string DisplayText(const com::PropertyInfo& property, const com::Json& value, ValueForm form = ValueForm::plain);

// A member of a braced value (a point's "x"): read, and set by writing the
// whole value back through the property's setter.
std::optional<com::Json> GetSubPropertyValue(const Window& object, const com::PropertyInfo& property,
                                             std::string_view member);
bool SetSubPropertyValue(Window& object, const com::PropertyInfo& property, std::string_view member,
                         const com::Json& value);

struct ObjectInfo;
// Applies one parsed "name = value" of the object's code to its live
// instance. A value that cannot be evaluated at design time marks the
// initializer not evaluable and changes nothing; a string written without
// the "$" marker is recorded in the object's untranslatedStrings. False
// when the name is no property of the instance's class (an event
// assignment, a data member) or the value was not applied.
bool ApplyMemberInit(ObjectInfo& object, vx::MemberInit& init);

}  // namespace vardo::gui
