// What the expression evaluator needs of the stopped program. The debugger
// implements it over its GDB session; tests fake it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx {
struct ClassSymbol;
struct MemberSymbol;
}  // namespace vx

namespace vide::eval {

// Result kinds of the target's operations, in the compiler library's
// expression-kind numbering.
enum EvalKind : int {
  kEvalNoError = 16,
  kEvalSymbolError = 18,
  kEvalMemoryError = 20,
  kEvalUnknownError = 21,
  kEvalNoDebugger = 22,
};

class DebugTarget {
 public:
  virtual ~DebugTarget() = default;
  // A workspace is open and the program is stopped.
  virtual bool IsStopped() const = 0;
  // GDB's value of an expression text; nullopt with `kind` 18, 20, 21, or 22
  // when not stopped (no command is sent then).
  virtual std::optional<std::string> GdbEvaluateIfStopped(std::string_view expression, int* kind) = 0;
  // One value of `size` bytes at `address` in GDB's format `format`; `kind`
  // 16, or 20 when nothing or "N/A" came back. The text is returned in both cases.
  virtual std::optional<std::string> GdbReadMemoryValue(std::uint64_t address, int size, char format, int* kind) = 0;
  // `byteCount` bytes; nullopt when they cannot be read.
  virtual std::optional<std::vector<std::uint8_t>> GdbReadMemory(std::uint64_t address, int byteCount) = 0;
};

// Services of the runtime's registered classes that run inside the IDE
// (unit conversions, data-type printing). Optional: without them unit values
// stay unconverted and class data is left to GDB.
class ClassServices {
 public:
  virtual ~ClassServices() = default;
  // The conversion property's set function applied to `value`; nullopt
  // when the class has no such function.
  virtual std::optional<double> ApplyConversion(const vx::ClassSymbol* cls, const vx::MemberSymbol* conversion,
                                                double value) = 0;
  // A property's get function applied to a unit value.
  virtual std::optional<double> GetUnitProperty(const vx::ClassSymbol* cls, const vx::MemberSymbol* property,
                                                double value) = 0;
  // The class's data-type text of `data` (OnGetString); nullopt for none.
  virtual std::optional<std::string> OnGetString(const vx::ClassSymbol* cls, const std::uint8_t* data,
                                                 std::size_t size) = 0;
};

}  // namespace vide::eval
