// The runtime's data-type classes as Vx programs see them: the base types
// (int, double, bool, ...) and the runtime library's own bit, unit and
// struct classes, each with what the runtime can do with a value of it
// without the program: the text of a value (OnGetString) and the functions
// of its properties. Registered by their Vx full names; the debugger's
// evaluator calls them to show a stopped program's values.
//
// Units keep their values in the unit of the family's root class (Distance:
// meters). A conversion is a property named after another unit class: its
// set gives this class's value (in this class's own unit) from a kept value
// of the class it names, its get gives the named class's kept value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vardo::com {

// The runtime's class kinds, numbered as Vx numbers them.
enum class DataClassKind : int {
  normal = 0,
  structure = 1,
  bits = 2,
  unit = 3,
  enumeration = 4,
  noHead = 5,
  system = 1000,
};

// A value handed to a property's set function when an instance is built.
struct DataValue {
  enum class Kind { integer, floating, text } kind = Kind::integer;
  std::int64_t integer = 0;
  double floating = 0;
  std::string text;
};

struct DataProperty {
  std::string name;      // conversions: the full name of the class they convert with
  std::string typeName;  // the property's Vx type
  // Unit classes: on a value of the class's data type.
  std::function<double(double)> getUnit, setUnit;
  // Bit classes: on the class's bits.
  std::function<std::uint64_t(std::uint64_t)> getBits, setBits;
  // Struct classes: `value` (the property type's structure) from the object's bytes.
  std::function<bool(const std::uint8_t* object, std::uint8_t* value)> getData;
  // Any class: a value stored into the object's bytes.
  std::function<bool(std::uint8_t* object, const DataValue& value)> setData;
};

struct DataClass {
  std::string name;  // the Vx full name
  DataClassKind kind = DataClassKind::system;
  std::string baseName;      // the base class, empty for none
  std::string dataTypeName;  // bit and unit classes: "uint", "double"
  std::size_t size = 0;      // bytes of a value: the data type's, or the structure's
  std::vector<DataProperty> properties;
  // The text of a value (`size` bytes, little-endian as the target keeps
  // them); empty: the class has none of its own and its kind's default applies.
  std::function<std::optional<std::string>(const std::uint8_t* data, std::size_t size)> onGetString;
  // The class as a Vx declaration: what importing the runtime module gives a
  // program. Empty for the base types.
  std::string declaration;

  const DataProperty* FindProperty(std::string_view propertyName) const;
};

// By Vx full name; null when the runtime has no such class.
const DataClass* FindDataClass(std::string_view name);
// Adds a class (replacing one of the same name); the record lives for the
// rest of the program.
const DataClass& RegisterDataClass(DataClass dataClass);
// The declarations of the runtime's own classes, in registration order: the
// Vx text of what the runtime module exports.
std::string DataClassDeclarations();

// The base types' text of a value: "42", "4294967295", "2.5", "true", "'A'".
std::optional<std::string> PrintBaseValue(std::string_view typeName, const std::uint8_t* data, std::size_t size);

}  // namespace vardo::com
