// Small services of the expression evaluator: the error-kind test, float
// and double printing that parses back as the right type, unit conversion
// to a base unit, and the math functions watch expressions may call.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "debugger/engine/eval/evaltarget.h"
#include "vx/core/ast.h"
#include "vx/core/symbols.h"

namespace vide::eval {

bool ExpressionIsError(const vx::Expression* exp);

// "3.f", "1.5f": always an 'f', and a '.' when the digits have none.
std::string DebugPrintFloat(float result);
// "3.0", "1.5": a ".0" when the digits have no '.'.
std::string DebugPrintDouble(double result);

using MathFunction1 = double (*)(double);
using MathFunction2 = double (*)(double, double);
// By exact name: sqrt, log, log10, sin, cos, tan, asin, acos, atan, sinh,
// cosh, tanh, asinh, acosh, atanh, exp, floor, ceil, fabs.
const std::map<std::string, MathFunction1, std::less<>>& MathFunctions1();
// pow, atan2, fmod.
const std::map<std::string, MathFunction2, std::less<>>& MathFunctions2();

// The data type of a bit, unit or enumeration class, processed once and
// kept on the class; null for other classes or without a data type.
vx::TypePtr ClassDataType(vx::ClassSymbol* cls);
// The class a class type names, or null.
vx::ClassSymbol* ClassOf(const vx::Type* type);
// A class type of a bit, unit or enumeration class reads as its data type.
vx::TypePtr EffectiveType(const vx::TypePtr& type);

// A unit-class constant converted to its base unit's class (through the
// class's conversion to it); bit and enumeration classes only get their
// data type computed. `services` may be null.
void ApplyUnitConverters(vx::Expression* exp, ClassServices* services);

// A constant text that is "nan", "-nan", "inf" or "-inf" in any case.
bool IsNanOrInfText(std::string_view text);

}  // namespace vide::eval
