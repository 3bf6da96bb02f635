// Small operations on the editor's text and on the parsed design model,
// shared by the write-back, the object and method edits and the sheet.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "editor/designer/editstream.h"
#include "runtime/gui/designerbase.h"
#include "vx/core/ast.h"
#include "vx/core/type.h"

namespace vx {
struct ClassSymbol;
}

namespace vide {

// Appends a library type as source text: "const char * s", "unsigned __int64",
// "int a[10]". Nothing for a null type.
void OutputType(std::string& f, const vx::Type* type, bool outputName);

// Deletes the white space just before `pos`. With `position` (the running
// position, in the terms of the text the last parse saw) the stream first
// moves by pos − *position, and *position becomes pos; the stream then
// stands where the white space began.
void DeleteJunkBefore(EditStream& f, int pos, int* position);

// The text of `loc` (positions of the last parse; the stream stands at the
// running `position`), with room reserved for `pad` more bytes and
// `linePad` more per line spanned. The stream is left where it was.
std::string GetLocText(const EditStream& f, int position, const vx::Location& loc, int pad, int linePad);

// Lets the object's class designer correct the object after `property` was
// set on it; true when it changed something.
bool Code_FixProperty(const vardo::com::PropertyInfo& property, vardo::gui::Window* object);

// Whether the selected object's value of `property` differs from the test
// instance's (or the test reports it unset); a differing value is copied
// onto the test, so that the next object is judged against it.
bool Code_IsPropertyModified(vardo::gui::Window& test, const vardo::gui::ObjectInfo& selected,
                             const vardo::com::PropertyInfo& property);

// Whether the object's code assigns the property with a value the parse
// could not evaluate (the sheet shows it disabled).
bool Code_IsPropertyDisabled(const vardo::gui::ObjectInfo& selected, std::string_view name);

// A method as the default-body test sees it.
struct MethodInfo {
  std::string name;
  vx::TypePtr type;                    // method or function type: return type and named parameters
  bool hasBaseImplementation = false;  // the object's class's virtual table has an entry for it
};

// Whether a method body does nothing beyond the default: "return true" / "return 0",
// nothing for void, or a mere call of the base implementation with "this"
// and the parameters.
bool Code_IsFunctionEmpty(const vx::ClassFunction& function, const MethodInfo& method, const vardo::gui::ObjectInfo& object);

// Type test for attaching a function to a method (asked of the compiler
// library): the function's return and parameter types fit the method's type
// string; a method type without a this-class is judged as one of
// `thisClass` unless `keepThisClass`.
bool MatchFunctionToMethodType(std::string_view methodTypeString, const vx::Type* functionType, bool keepThisClass,
                               vx::ClassSymbol* thisClass);

// The name a new object of `className` gets among the class object's
// instances: the class name with its first character in lower case and the
// smallest number from 1 that no non-deleted instance uses ("button1").
std::string NewObjectName(const vardo::gui::ObjectInfo& classObject, std::string_view className);

// An integer stored in `size` bytes, unsigned for "byte", "uint16" and "uint"
// of their sizes; 0 for any other size.
std::int64_t ReadIntegerOfSize(std::string_view typeName, int size, const void* data);

}  // namespace vide
