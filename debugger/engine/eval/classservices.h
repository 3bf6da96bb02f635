// The evaluator's classes as the runtime has them: a class of the compiler
// library is the runtime's registered class of that full name when the
// runtime has one of the same kind (and, for structures, of the same size),
// whose own text and property functions then apply. Any other class (one of
// the program's own) has no functions inside the IDE and is shown by its
// kind's default: a unit or enumeration as its data type, a bit class and a
// structure member by member ("x = 3, y = -4").
#pragma once

#include "debugger/engine/eval/evaltarget.h"

namespace vardo::com {
struct DataClass;
}

namespace vide::eval {

class RuntimeClassServices : public ClassServices {
 public:
  std::optional<std::string> OnGetString(const vx::ClassSymbol* cls, const std::uint8_t* data,
                                         std::size_t size) override;
  bool RendersMember(const vx::ClassSymbol* cls, const vx::MemberSymbol* member) override;
  std::optional<double> UnitPropertyGet(const vx::ClassSymbol* cls, const vx::MemberSymbol* property,
                                        double value) override;
  std::optional<double> UnitPropertySet(const vx::ClassSymbol* cls, const vx::MemberSymbol* property,
                                        double value) override;
  std::optional<std::uint64_t> BitPropertySet(const vx::ClassSymbol* cls, const vx::MemberSymbol* property,
                                              std::uint64_t bits) override;
  bool StructPropertyGet(const vx::ClassSymbol* cls, const vx::MemberSymbol* property, const std::uint8_t* object,
                         std::size_t objectSize, std::uint8_t* value, std::size_t valueSize) override;
  bool InstancePropertySet(const vx::ClassSymbol* cls, const vx::MemberSymbol* property, std::uint8_t* data,
                           std::size_t size, const Value& value) override;

  // The runtime's class that stands for `cls`, or null.
  static const vardo::com::DataClass* Registered(const vx::ClassSymbol* cls);
};

// The one the IDE's watch resolution uses.
ClassServices* RuntimeClasses();

}  // namespace vide::eval
