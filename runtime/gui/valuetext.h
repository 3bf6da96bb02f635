// Property values as Vx source text, and back: what the write-back writes
// after "name = " and what the parse reads from an initializer.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "runtime/com/objectmodel.h"
#include "runtime/gui/designinfo.h"

namespace vx {
struct Initializer;
struct Expression;
}  // namespace vx

namespace vardo::gui {

// The characters of `s` for use inside a double-quoted literal: '"' and '\'
// escaped, a newline written "\n"; after a newline whose index is above 30
// the literal is closed and continues on the next line, indented 3.
void WriteEscapedString(std::string& out, std::string_view s);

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

}  // namespace vardo::gui
