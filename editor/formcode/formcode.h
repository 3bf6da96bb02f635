// Writes the form designer's changes into a Vx source. The writer works on
// plain text and the library's syntax tree only: each change is planned as
// text edits against the tree of the text it applies to, the text is
// re-parsed before the next change, and the caller receives the whole
// result as one replacement, so the editor applies it as one undo step.
// Text outside the changed spans stays byte for byte as it was.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vx/core/ast.h"
#include "vx/core/parser.h"

namespace vide {

enum class FormChangeKind {
  kSetProperty,     // name = value (value as code), in the class or an instance
  kClearProperty,   // the assignment of `name` is removed: the default applies
  kAddObject,       // a new instance of class `name`, named `value` (empty: a free name)
  kRenameObject,    // `object` (empty: the class itself) is renamed to `value`
  kDeleteObject,    // `object` and its code are removed
  kAddMethod,       // `object` implements method `name` with `signature`
  kDeleteMethod,    // the body of `function` and the assignments naming it are removed
  kAttachMethod,    // event `name` is handled by `function` (handler code: `value`, else the function's name)
  kDetachMethod,    // event `name` leaves `function`; `value`: the body's new name when the body is the object's own
  kOverrideMethod,  // class function `function` becomes the override of method `name`
};

struct MethodSignature {
  std::string returnType = "void";
  std::vector<std::pair<std::string, std::string>> parameters;  // type, name
  std::string thisClass;  // written "thisClass::" before the name (not for static methods)
  bool isStatic = false;
  // The class whose implementation the new body calls; empty: no base
  // implementation (the body returns a default).
  std::string baseClass;
};

struct FormChange {
  FormChangeKind kind = FormChangeKind::kSetProperty;
  std::string className;  // the class being designed
  std::string object;     // the instance; empty: the class object (or `objectIndex`)
  // An instance by its place among the class's instance declarations (from
  // 0), for unnamed ones; used when `object` is empty and this is not -1.
  int objectIndex = -1;
  std::string name;
  std::string value;
  std::string function;
  MethodSignature signature;
  // Names a new or renamed object must not take besides the class's own
  // (the base class's properties and methods, which only the runtime knows).
  std::vector<std::string> takenNames;
  std::string after;  // add object: goes right after this instance; empty: at the end of the class
};

struct TextEdit {
  int start = 0;  // byte offsets in the text the edit applies to
  int end = 0;
  std::string text;
  bool operator==(const TextEdit&) const = default;
};

struct FormEditResult {
  bool ok = false;
  std::string error;  // why a change was refused; nothing is changed then
  std::string text;   // the edited text
  // The one replacement that turns the old text into `text` (start == end
  // and empty text: nothing changed).
  TextEdit edit;
};

// Applies `changes` in order, all or nothing. `ast` is the tree of `source`
// (null: parsed here); `options` are used for the re-parses. A change that
// names a missing class, object or function, uses an invalid or clashing
// name, or would leave the text with more parse errors than before is
// refused.
FormEditResult WriteFormChanges(std::string_view source, const vx::AST* ast, const std::vector<FormChange>& changes,
                                const vx::ParseOptions& options = {});

// Non-overlapping edits, applied from the last to the first.
std::string ApplyTextEdits(std::string_view source, std::vector<TextEdit> edits);

// Starts with a letter or '_', continues with letters, digits and '_'.
bool IsValidObjectName(std::string_view name);

// A string's characters for use inside a double-quoted literal; after a
// newline beyond index 30 the literal is closed and continued on the next line.
std::string WriteEscapedString(std::string_view s);

// Property values as code: a string literal ("$" marks it translatable),
// and a float as its text with an 'f' when the text has a decimal point.
std::string StringValueText(std::string_view value, bool translatable);
std::string FloatValueText(std::string_view text);

// The smallest "<class with lower-case first letter><n>" from 1 that no
// object, member or function of the class uses.
std::string FreeObjectName(const vx::ClassDefinition& cls, std::string_view className);

}  // namespace vide
