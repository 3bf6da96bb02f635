// What the expression evaluator needs of the stopped program. The debugger
// implements it over its GDB session; tests fake it.
#pragma once

#include <cstddef>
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

// What the runtime's registered classes do inside the IDE: the text of a
// value, property functions and conversions. The evaluator reaches every
// class through it; without it (null) unit values stay unconverted, class
// data is left to GDB and properties are the property error.
class ClassServices {
 public:
  virtual ~ClassServices() = default;
  // The text of a value of the class (its data type's OnGetString): `data`
  // holds the value's bytes (the data type's for bit, unit and enumeration
  // classes, the structure for the others); nullopt when it has none.
  virtual std::optional<std::string> OnGetString(const vx::ClassSymbol* cls, const std::uint8_t* data,
                                                 std::size_t size) = 0;
  // Whether a data member of a struct class is shown by the data type of its
  // class: false for a member whose type has no class or whose class is a
  // normal or no-header class (GDB then shows the structure).
  virtual bool RendersMember(const vx::ClassSymbol* cls, const vx::MemberSymbol* member) = 0;
  // A unit class's property functions on a value of its data type; nullopt
  // when the runtime has no such function.
  virtual std::optional<double> UnitPropertyGet(const vx::ClassSymbol* cls, const vx::MemberSymbol* property,
                                                double value) = 0;
  virtual std::optional<double> UnitPropertySet(const vx::ClassSymbol* cls, const vx::MemberSymbol* property,
                                                double value) = 0;
  // A bit class's property set function on its bits.
  virtual std::optional<std::uint64_t> BitPropertySet(const vx::ClassSymbol* cls, const vx::MemberSymbol* property,
                                                      std::uint64_t bits) = 0;
  // A struct class's property get function: `value` (`valueSize` bytes, the
  // property type's structure) filled from the object's bytes.
  virtual bool StructPropertyGet(const vx::ClassSymbol* cls, const vx::MemberSymbol* property,
                                 const std::uint8_t* object, std::size_t objectSize, std::uint8_t* value,
                                 std::size_t valueSize) = 0;
  // A property's set function storing `value` into an instance's data block.
  struct Value {
    enum class Kind { integer, floating, text } kind = Kind::integer;
    std::int64_t integer = 0;
    double floating = 0;
    std::string text;
  };
  virtual bool InstancePropertySet(const vx::ClassSymbol* cls, const vx::MemberSymbol* property, std::uint8_t* data,
                                   std::size_t size, const Value& value) = 0;
};

}  // namespace vide::eval
