/*
 * Bridges the parsed code and the designer: it writes parsed types back as source, cuts and copies
 * stretches of the editor's text, and judges whether properties and method bodies still hold their
 * defaults. The functions keep no state of their own; what carries over between calls lives in the
 * arguments. The running position pairs with the stream, so both must be handed on together from
 * one edit to the next. The test instance likewise changes as objects are compared with it, which
 * makes the order of those comparisons matter. Parsed trees are only read here.
 */
#include "editor/designer/codemodel.h"

#include <cctype>
#include <cstring>

#include "editor/designer/designer.h"
#include "vx/compilerlibrary.h"
#include "vx/core/symbols.h"

namespace vide {

// Works by recursion from the outside in: a pointer first has its target written, then adds its
// own star and const. A constant pointer p to int gives "int", " *", " const" and " p", so "int *
// const p". Inner calls pass false for outputName, so the name comes once, from the outermost
// type.
void OutputType(std::string& f, const vx::Type* type, bool outputName) {
  if (!type) return;
  if (type->kind == vx::kPointerType) {
    OutputType(f, type->type.get(), false);
    f += " *";
    if (type->constant) f += " const";
  } else {
    if (type->constant) f += "const ";
    auto integer = [&](const char* word) {
      if (!type->isSigned) f += "unsigned ";
      f += word;
    };
    switch (type->kind) {
      case vx::kVoidType: f += "void"; break;
      case vx::kCharType: integer("char"); break;
      case vx::kShortType: integer("short"); break;
      case vx::kIntType: integer("int"); break;
      case vx::kInt64Type: integer("__int64"); break;
      case vx::kLongType: integer("long"); break;
      case vx::kFloatType: f += "float"; break;
      case vx::kDoubleType: f += "double"; break;
      // The library keeps these as kinds of their own; a stub needs their names.
      case vx::kBoolType: f += "bool"; break;
      case vx::kIntPtrType: integer("intptr"); break;
      case vx::kIntSizeType: integer("intsize"); break;
      case vx::kClassType:
        // The class name "class" is split by classObjectType, where 3 gives any_object and other
        // values typed_object; only these two get the reference mark. Otherwise the symbol's name
        // is preferred to className, which serves when the symbol is absent or nameless.
        if (type->className == "class") {
          f += type->classObjectType == 3 ? "any_object" : "typed_object";
          if (type->flags & vx::kTypeByReference) f += " &";
        } else if (type->classSymbol && !type->classSymbol->name.empty()) {
          f += type->classSymbol->name;
        } else {
          f += type->className;
        }
        break;
      // Only the element type is written here. The brackets must follow the name, so they wait
      // until the end of the function.
      case vx::kArrayType: OutputType(f, type->type.get(), false); break;
      case vx::kEllipsisType: f += "..."; break;
      default: break;
    }
  }
  if (outputName && !type->name.empty()) {
    f += " ";
    f += type->name;
  }
  if (type->kind == vx::kArrayType) {
    f += "[";
    // A negative size stands for an unsized array and leaves the brackets empty; a size of 0 is
    // still written.
    if (type->arraySize >= 0) f += std::to_string(type->arraySize);
    f += "]";
  }
}

void DeleteJunkBefore(EditStream& f, int pos, int* position) {
  // Parse positions and stream offsets drift apart as edits are made, so only the distance is
  // used: with the stream at 120 for position 100, a pos of 110 moves it to 130.
  if (position) f.Seek(pos - *position);
  int end = f.Tell();
  int start = end;
  while (start > 0) {
    int c = f.CharAt(start - 1);
    // The test for a negative value comes first because isspace accepts only unsigned char values
    // and EOF.
    if (c < 0 || !std::isspace(c)) break;
    --start;
  }
  f.Delete(start, end);
  // The removed white space counts as passed. If four blanks before 130 were deleted, the stream
  // stands at 126 and now represents position 110, so a later move to position 115 correctly lands
  // on 131.
  if (position) *position = pos;
}

std::string GetLocText(const EditStream& f, int position, const vx::Location& loc, int pad, int linePad) {
  // Both ends are offsets from the running position, so the location must still be unedited text.
  // With the stream at 126 for position 110, a start of 112 is read from 128.
  int start = f.Tell() + (loc.start.pos - position);
  int end = f.Tell() + (loc.end.pos - position);
  std::string text = f.Text(start, end);
  int lines = loc.end.line - loc.start.line + 1;
  // Reserving now spares the caller reallocations when it indents the text. Three lines with a
  // linePad of 4 and a pad of 10 reserve 3 * 4 + 10 + 1 = 23 extra bytes; negative pads count as 0
  // and the line count as at least 1.
  text.reserve(text.size() + static_cast<std::size_t>(lines > 0 ? lines : 1) * (linePad > 0 ? linePad : 0) +
               (pad > 0 ? pad : 0) + 1);
  return text;
}

bool Code_FixProperty(const vardo::com::PropertyInfo& property, vardo::gui::Window* object) {
  return Designer_FixProperty(property, object);
}

bool Code_IsPropertyModified(vardo::gui::Window& test, const vardo::gui::ObjectInfo& selected,
                             const vardo::com::PropertyInfo& property) {
  vardo::gui::Window* object = selected.instance.get();
  if (!object || !property.hasGetter()) return false;
  // A property the object itself reports as unset is never modified, whatever its getter returns.
  if (property.isSet && !property.isSet(object->Address())) return false;
  const vardo::com::PropertyInfo* testProperty = test.GetClass().FindProperty(property.name);
  if (!testProperty || !testProperty->hasGetter()) return true;  // nothing to judge against: written
  vardo::com::Json value = vardo::gui::GetPropertyValue(*object, property);
  vardo::com::Json testValue = vardo::gui::GetPropertyValue(test, *testProperty);
  // This has to be read before the setter below runs on the test instance. An unset test property
  // counts as different even when both getters return the same value.
  bool testUnset = testProperty->isSet && !testProperty->isSet(test.Address());
  if (!testUnset && value == testValue) return false;
  if (testProperty->hasSetter()) {
    vardo::gui::SetPropertyValue(test, *testProperty, value);
    // A test object that shares state with the real one must not change it.
    if (property.name != "name" && property.hasSetter()) {
      // The object is read again after the test was written, and its value is put back if that
      // write changed it. The name is left out of this repair.
      vardo::com::Json again = vardo::gui::GetPropertyValue(*object, property);
      if (again != value) vardo::gui::SetPropertyValue(*object, property, value);
    }
  }
  return true;
}

namespace {

// Only the first identifier is compared, so an initializer that goes on to further identifiers
// still counts against the property it starts with.
bool AnyNotEvaluable(const vx::OwnList<vx::MemberInit>& inits, std::string_view name) {
  for (const auto& m : inits)
    if (m->notEvaluable && !m->identifiers.empty() && m->identifiers[0]->string == name) return true;
  return false;
}

// A method type wraps its function type, so one layer is peeled off first. Anything that is not a
// function gives null, which IsVoid then treats as void.
const vx::Type* ReturnType(const vx::Type* t) {
  if (t && t->kind == vx::kMethodType) t = t->type.get();
  return t && t->kind == vx::kFunctionType ? t->type.get() : nullptr;
}

bool IsVoid(const vx::Type* t) { return !t || t->kind == vx::kVoidType; }

// The type can arrive either as the built-in kind or as a class named "bool"; both must be
// recognized.
bool IsBool(const vx::Type* t) {
  return t && (t->kind == vx::kBoolType || (t->kind == vx::kClassType && t->className == "bool"));
}

const vx::Type* FunctionOf(const vx::Type* t) {
  if (t && t->kind == vx::kMethodType) t = t->type.get();
  return t && t->kind == vx::kFunctionType ? t : nullptr;
}

// A qualified name does not match, so a member of some class is not mistaken for a plain parameter
// or "this".
bool IsIdentifier(const vx::Expression* e, std::string_view name) {
  return e && e->kind == vx::kIdentifierExp && e->identifier && !e->identifier->classQualifier &&
         e->identifier->string == name;
}

std::string OwnClassName(const vardo::gui::ObjectInfo& object) {
  if (object.isClass()) return object.name;
  return object.instance ? object.instance->GetClass().name : std::string();
}

// "Base::Method(this, a, b)" with the method's parameters in order.
bool IsBaseCall(const vx::Expression* e, const MethodInfo& method, const vardo::gui::ObjectInfo& object) {
  if (!e || e->kind != vx::kCallExp || !e->exp) return false;
  const vx::Expression* callee = e->exp.get();
  if (callee->kind != vx::kIdentifierExp || !callee->identifier || !callee->identifier->classQualifier) return false;
  const std::string& qualifier = callee->identifier->classQualifier->name;
  // A call qualified with the object's own class is not a base call, so it must not make the body
  // look like a default one.
  if (qualifier.empty() || qualifier == OwnClassName(object) || callee->identifier->string != method.name)
    return false;
  // A void entry in the parameter list stands for no parameter and is skipped. Parameters a and b
  // need three arguments, "this", a and b; a method without parameters needs just "this".
  std::vector<std::string> params;
  if (const vx::Type* f = FunctionOf(method.type.get()))
    for (const auto& p : f->params)
      if (p && p->kind != vx::kVoidType) params.push_back(p->name);
  if (e->list.size() != params.size() + 1 || !IsIdentifier(e->list[0].get(), "this")) return false;
  // Order counts, and an unnamed parameter can match nothing, so such a method is reported as
  // having code of its own.
  for (std::size_t i = 0; i < params.size(); ++i)
    if (params[i].empty() || !IsIdentifier(e->list[i + 1].get(), params[i])) return false;
  return true;
}

}  // namespace

// A class keeps its values in the default properties of its definition, an instance in the data
// members of its instantiation. Without the parsed part there is nothing to disable.
bool Code_IsPropertyDisabled(const vardo::gui::ObjectInfo& selected, std::string_view name) {
  if (selected.isClass()) {
    if (!selected.classDefinition) return false;
    for (const auto& def : selected.classDefinition->definitions)
      if (def->kind == vx::kDefaultPropertiesClassDef && AnyNotEvaluable(def->defProperties, name)) return true;
    return false;
  }
  if (!selected.instantiation) return false;
  for (const auto& group : selected.instantiation->members)
    if (group->kind == vx::kDataMembersInit && AnyNotEvaluable(group->dataMembers, name)) return true;
  return false;
}

bool Code_IsFunctionEmpty(const vx::ClassFunction& function, const MethodInfo& method, const vardo::gui::ObjectInfo& object) {
  const vx::Type* ret = ReturnType(method.type.get());
  const vx::Statement* body = function.body.get();
  // Doing nothing is the default only for a void method without a base. Where a base
  // implementation exists, an empty body suppresses it and therefore counts as real code; the same
  // test applies below to a block without statements.
  if (!body || body->kind != vx::kCompoundStmt) return !method.hasBaseImplementation && IsVoid(ret);
  if (!body->declarations.empty()) return false;
  for (const auto& s : body->statements)
    if (s && s->decl) return false;  // a declaration among the statements
  if (body->statements.size() >= 2) return false;
  if (body->statements.empty()) return !method.hasBaseImplementation && IsVoid(ret);
  const vx::Statement& s = *body->statements[0];
  if (!method.hasBaseImplementation) {
    if (IsVoid(ret)) return false;
    if (s.kind != vx::kReturnStmt || s.expressions.size() != 1) return false;
    const vx::Expression* e = s.expressions[0].get();
    // The default result depends on the type: bool methods must return true or the constant 1,
    // others the constant 0. So "return 0" in a bool method is not empty.
    if (IsBool(ret)) return IsIdentifier(e, "true") || (e->kind == vx::kConstantExp && e->constant == "1");
    return e->kind == vx::kConstantExp && e->constant == "0";
  }
  // A void method calls its base as a plain statement, any other must return the result; dropping
  // that result makes the body differ from the default.
  vx::StatementKind expected = IsVoid(ret) ? vx::kExpressionStmt : vx::kReturnStmt;
  if (s.kind != expected || s.expressions.size() != 1) return false;
  return IsBaseCall(s.expressions[0].get(), method, object);
}

bool MatchFunctionToMethodType(std::string_view methodTypeString, const vx::Type* functionType, bool keepThisClass,
                               vx::ClassSymbol* thisClass) {
  auto match = compilerLibrary().core().MatchMethodTypes;
  if (!match || !functionType) return false;
  // A string_view need not end in a null character, so the text is copied before it goes to the
  // library as a C string.
  const std::string method(methodTypeString);
  return match(reinterpret_cast<const VxTypeRecord*>(functionType), method.c_str(),
               keepThisClass ? nullptr : reinterpret_cast<VxClass*>(thisClass)) != 0;
}

std::string NewObjectName(const vardo::gui::ObjectInfo& classObject, std::string_view className) {
  std::string stem(className);
  // "gui::Button" names its objects after the class's own name.
  if (auto c = stem.rfind("::"); c != std::string::npos) stem = stem.substr(c + 2);
  if (!stem.empty()) stem[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(stem[0])));
  // Numbers freed by deletion are used again: with button1 and button3 alive, the next name is
  // button2. The loop ends because the instances are finite.
  for (int n = 1;; ++n) {
    std::string name = stem + std::to_string(n);
    bool used = false;
    for (const auto& o : classObject.instances)
      if (!o->deleted && o->hasName && o->name == name) used = true;
    if (!used) return name;
  }
}

// The bytes are copied with memcpy, so data needs no alignment, but size bytes must be readable. A
// single byte 0xFF gives 255 for "byte" and -1 for any other type name.
std::int64_t ReadIntegerOfSize(std::string_view typeName, int size, const void* data) {
  switch (size) {
    case 1: {
      std::uint8_t v;
      std::memcpy(&v, data, 1);
      return typeName == "byte" ? static_cast<std::int64_t>(v) : static_cast<std::int64_t>(static_cast<std::int8_t>(v));
    }
    case 2: {
      std::uint16_t v;
      std::memcpy(&v, data, 2);
      return typeName == "uint16" ? static_cast<std::int64_t>(v) : static_cast<std::int64_t>(static_cast<std::int16_t>(v));
    }
    case 4: {
      std::uint32_t v;
      std::memcpy(&v, data, 4);
      return typeName == "uint" ? static_cast<std::int64_t>(v) : static_cast<std::int64_t>(static_cast<std::int32_t>(v));
    }
    // Eight bytes are read as signed whatever the type name says.
    case 8: {
      std::int64_t v;
      std::memcpy(&v, data, 8);
      return v;
    }
    default:
      return 0;
  }
}

}  // namespace vide
