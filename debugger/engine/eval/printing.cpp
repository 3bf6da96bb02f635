/*
 * Writes floating values as text the expression parser can take back, holds the math function
 * tables, and maps class types to the plain types that store their values. ApplyUnitConverters
 * joins most of these: it finds the class of an expression, its data type and the property leading
 * to the base unit, then replaces the expression with a printed constant. The parsed data type is
 * cached in the class symbol, so these lookups can modify shared symbols.
 */
#include "debugger/engine/eval/printing.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "runtime/sys/text.h"
#include "vx/core/library.h"

namespace vide::eval {

// A null expression does not count as an error.
bool ExpressionIsError(const vx::Expression* exp) { return exp && vx::IsErrorKind(exp->kind); }

namespace {
// A '.' goes before an exponent so that "1e+20" becomes "1.e+20", which
// still parses as a floating constant.
void AddDot(std::string& s, bool zero) {
  if (s.find('.') != std::string::npos) return;
  std::size_t e = s.find_first_of("eE");
  // With `zero`, "5" becomes "5.0" and "1e+20" becomes "1.0e+20"; without it "5" becomes "5.",
  // ready for the float suffix.
  std::string dot = zero ? ".0" : ".";
  if (e == std::string::npos) s += dot;
  else s.insert(e, dot);
}
}  // namespace

// The whole text must match, in any letter case: "-NaN" passes, "infinity" does not. Lengths are
// compared first because a string_view need not end in a null character.
bool IsNanOrInfText(std::string_view text) {
  for (const char* t : {"nan", "-nan", "inf", "-inf"})
    if (text.size() == std::strlen(t) && strncasecmp(text.data(), t, text.size()) == 0) return true;
  return false;
}

// Not-a-number and infinities keep their names: "nan.f" would not parse back.
std::string DebugPrintFloat(float result) {
  // The sign has to come from signbit, because comparing a NaN with 0 is false for either sign.
  if (std::isnan(result)) return std::signbit(result) ? "-nan" : "nan";
  if (std::isinf(result)) return result < 0 ? "-inf" : "inf";
  std::string s = vardo::sys::ShortestReal(result, true);
  AddDot(s, false);
  return s + 'f';
}

// The names are returned before AddDot runs, which would turn "inf" into "inf.0".
std::string DebugPrintDouble(double result) {
  if (std::isnan(result)) return std::signbit(result) ? "-nan" : "nan";
  if (std::isinf(result)) return result < 0 ? "-inf" : "inf";
  std::string s = vardo::sys::ShortestReal(result, false);
  AddDot(s, true);
  return s;
}

// Built on the first call and kept for the life of the program, so the reference stays valid. The
// transparent std::less<> allows a lookup by string_view without building a string.
const std::map<std::string, MathFunction1, std::less<>>& MathFunctions1() {
  static const std::map<std::string, MathFunction1, std::less<>> map = {
      {"sqrt", [](double x) { return std::sqrt(x); }},   {"log", [](double x) { return std::log(x); }},
      {"log10", [](double x) { return std::log10(x); }}, {"sin", [](double x) { return std::sin(x); }},
      {"cos", [](double x) { return std::cos(x); }},     {"tan", [](double x) { return std::tan(x); }},
      {"asin", [](double x) { return std::asin(x); }},   {"acos", [](double x) { return std::acos(x); }},
      {"atan", [](double x) { return std::atan(x); }},   {"sinh", [](double x) { return std::sinh(x); }},
      {"cosh", [](double x) { return std::cosh(x); }},   {"tanh", [](double x) { return std::tanh(x); }},
      {"asinh", [](double x) { return std::asinh(x); }}, {"acosh", [](double x) { return std::acosh(x); }},
      {"atanh", [](double x) { return std::atanh(x); }}, {"exp", [](double x) { return std::exp(x); }},
      {"floor", [](double x) { return std::floor(x); }}, {"ceil", [](double x) { return std::ceil(x); }},
      {"fabs", [](double x) { return std::fabs(x); }},
  };
  return map;
}

// Arguments keep the C library's order: atan2 takes the ordinate first, so (1, 0) gives about
// 1.5708, and fmod keeps the sign of its first argument, so (-7, 3) gives -1.
const std::map<std::string, MathFunction2, std::less<>>& MathFunctions2() {
  static const std::map<std::string, MathFunction2, std::less<>> map = {
      {"pow", [](double x, double y) { return std::pow(x, y); }},
      {"atan2", [](double x, double y) { return std::atan2(x, y); }},
      {"fmod", [](double x, double y) { return std::fmod(x, y); }},
  };
  return map;
}

// The type text is parsed on first need and the result stored in the class, so later calls share
// one type object. Other class kinds give null, as does a class with neither a type nor a type
// text.
vx::TypePtr ClassDataType(vx::ClassSymbol* cls) {
  if (!cls) return nullptr;
  if (cls->kind != vx::kBitClass && cls->kind != vx::kUnitClass && cls->kind != vx::kEnumClass) return nullptr;
  if (!cls->dataType && !cls->dataTypeString.empty()) cls->dataType = vx::ProcessTypeString(cls->dataTypeString, false);
  return cls->dataType;
}

// The linked symbol wins; the search by name serves types that carry only a class name.
vx::ClassSymbol* ClassOf(const vx::Type* type) {
  if (!type || type->kind != vx::kClassType) return nullptr;
  if (type->classSymbol) return type->classSymbol;
  return type->className.empty() ? nullptr : vx::FindClass(type->className);
}

// A type with no data type behind it, such as a struct class or null, comes back unchanged. The
// "unichar" rule applies only when no class of that name is found, so a declared one takes
// precedence.
vx::TypePtr EffectiveType(const vx::TypePtr& type) {
  if (vx::ClassSymbol* c = ClassOf(type.get())) {
    if (vx::TypePtr d = ClassDataType(c)) return d;
  } else if (type && type->kind == vx::kClassType && type->className == "unichar") {
    // The runtime's code point needs no declaration in the program.
    return vx::MakeType(vx::kIntType, false);
  }
  return type;
}

namespace {
// `text` is taken by value, so it survives the release of the expression's old contents.
void BecomeMarkedConstant(vx::Expression* exp, std::string text) {
  vx::FreeExpContents(exp);
  exp->kind = vx::kConstantExp;
  exp->constant = std::move(text);
  exp->isConstant = true;
}

// Picks the first property, in member order, that is named after the base or after another class
// which itself has a property named after the base.
const vx::MemberSymbol* SelectConversion(const vx::ClassSymbol* cls, const vx::ClassSymbol* base) {
  for (const auto& m : cls->members) {
    if (m->kind != vx::kPropertySymbol) continue;
    if (m->name == base->fullName) return m.get();
    const vx::ClassSymbol* named = vx::FindClass(m->name);
    if (named && named != cls) {
      const vx::MemberSymbol* back = named->FindMember(base->fullName, vx::kPropertySymbol);
      // The owner test rejects a property that `named` does not declare itself.
      if (back && back->owner == named) return m.get();
    }
  }
  return nullptr;
}
}  // namespace

// Changes only values of a unit class whose base is also a unit class and that has a matching
// conversion property; other expressions stay as they are.
void ApplyUnitConverters(vx::Expression* exp, ClassServices* services) {
  if (!exp) return;
  vx::ClassSymbol* cls = ClassOf(exp->expType.get());
  if (!cls || (cls->kind != vx::kBitClass && cls->kind != vx::kUnitClass && cls->kind != vx::kEnumClass)) return;
  // Runs before the narrower unit test, so bit and enumeration classes also get their data type
  // parsed and cached here.
  vx::TypePtr dataType = ClassDataType(cls);
  if (cls->kind != vx::kUnitClass || !cls->base || cls->base->kind != vx::kUnitClass) return;
  const vx::MemberSymbol* conversion = SelectConversion(cls, cls->base);
  if (!conversion || !dataType) return;
  using namespace vx;
  const Type& t = *dataType;
  // The data type chooses the getter and the literal form. When a getter fails, the expression is
  // left untouched. Only the floating case calls the unit's property function; the others rewrite
  // the value in the form of its type.
  switch (t.kind) {
    case kCharType:
      if (t.isSigned) {
        char v;
        if (GetChar(exp, &v)) BecomeMarkedConstant(exp, PrintChar(v));
      } else {
        unsigned char v;
        if (GetUChar(exp, &v)) BecomeMarkedConstant(exp, PrintUChar(v));
      }
      break;
    case kShortType:
      if (t.isSigned) {
        short v;
        if (GetShort(exp, &v)) BecomeMarkedConstant(exp, PrintShort(v));
      } else {
        unsigned short v;
        if (GetUShort(exp, &v)) BecomeMarkedConstant(exp, PrintUShort(v));
      }
      break;
    case kIntType:
      if (t.isSigned) {
        int v;
        if (GetInt(exp, &v)) BecomeMarkedConstant(exp, PrintInt(v));
      } else {
        unsigned v;
        if (GetUInt(exp, &v)) BecomeMarkedConstant(exp, PrintUInt(v));
      }
      break;
    case kInt64Type:
      if (t.isSigned) {
        std::int64_t v;
        if (GetInt64(exp, &v)) BecomeMarkedConstant(exp, PrintInt64(v));
      } else {
        std::uint64_t v;
        if (GetUInt64(exp, &v)) BecomeMarkedConstant(exp, PrintUInt64(v));
      }
      break;
    case kFloatType:
    case kDoubleType: {
      // A constant already spelled as one of these names is kept, without reading or converting
      // it.
      if (exp->kind == kConstantExp && IsNanOrInfText(exp->constant)) break;
      double v;
      if (!GetDouble(exp, &v)) break;
      // Without services, or when they have no such function, `v` keeps its value and is still
      // reprinted.
      if (services)
        if (auto converted = services->UnitPropertySet(cls, conversion, v)) v = *converted;
      BecomeMarkedConstant(exp, t.kind == kFloatType ? DebugPrintFloat(static_cast<float>(v)) : DebugPrintDouble(v));
      break;
    }
    case kClassType:
    case kPointerType: {
      std::uint64_t v;
      if (GetUInt64(exp, &v)) BecomeMarkedConstant(exp, PrintHexUInt64(v));
      break;
    }
    default: break;
  }
}

}  // namespace vide::eval
