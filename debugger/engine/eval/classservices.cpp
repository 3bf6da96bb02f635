/*
 * Renders the raw bytes of a program's class values as text and passes property reads and writes
 * on to the functions registered in the runtime's class table. OnGetString starts a Renderer,
 * whose Class picks a form by class kind while Value handles each nested member or element, the
 * two calling each other until plain values are reached. A part that cannot be rendered makes the
 * whole result nullopt rather than a partial text. Registered decides whether the runtime's entry
 * may be used for a class symbol. Symbols are taken as const, yet layouts and member types are
 * worked out on demand and may be stored in them.
 */
#include "debugger/engine/eval/classservices.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "debugger/engine/eval/printing.h"
#include "runtime/com/dataclasses.h"
#include "vx/core/library.h"

namespace vide::eval {

using namespace vx;
using vardo::com::DataClass;
using vardo::com::DataClassKind;
using vardo::com::DataProperty;

namespace {

// Structures inside structures: deeper than this is a cycle or nonsense.
constexpr int kMaxDepth = 16;
// Longer arrays are not spelt out element by element.
constexpr int kMaxElements = 256;

// Assembles the bytes as little-endian, the first byte lowest: 34 12 gives 0x1234. Bytes past the
// eighth are ignored, and a size of 0 gives 0.
std::uint64_t ReadUnsigned(const std::uint8_t* data, std::size_t size) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < size && i < 8; ++i) v |= static_cast<std::uint64_t>(data[i]) << (8 * i);
  return v;
}

// Copies the top bit of a value `bits` wide into all higher bits: 0xFF with 8 bits becomes -1,
// 0x7F stays 127. Widths of 0 and 64 skip the shift, which C++ leaves undefined for a count of 64.
std::int64_t SignExtend(std::uint64_t v, int bits) {
  if (bits > 0 && bits < 64 && ((v >> (bits - 1)) & 1)) v |= ~0ull << bits;
  return static_cast<std::int64_t>(v);
}

TypePtr MemberTypeOf(const MemberSymbol* m) {
  if (!m) return nullptr;
  // The type is parsed from its string on first use and kept in the symbol, so later calls return
  // the same type without parsing again.
  if (!m->type && !m->typeString.empty()) const_cast<MemberSymbol*>(m)->type = ProcessTypeString(m->typeString, false);
  return m->type;
}

// The runtime's base type a value of `t` is, by its kind and sign.
const char* BaseTypeName(const Type* t) {
  if (!t) return nullptr;
  // A null result also serves as the test for "not a base type": Value and RendersMember both
  // branch on it.
  switch (t->kind) {
    case kCharType: return t->isSigned ? "char" : "byte";
    case kShortType: return t->isSigned ? "short" : "uint16";
    case kIntType: return t->isSigned ? "int" : "uint";
    case kInt64Type: case kLongType: return t->isSigned ? "int64" : "uint64";
    case kIntPtrType: return t->isSigned ? "intptr" : "uintptr";
    case kIntSizeType: return t->isSigned ? "intsize" : "uintsize";
    case kFloatType: return "float";
    case kDoubleType: return "double";
    case kBoolType: return "bool";
    default: return nullptr;
  }
}

// Formats an address: 0 gives "null", 4096 gives "0x1000".
std::string Reference(std::uint64_t v) {
  if (!v) return "null";
  char buf[32];
  std::snprintf(buf, sizeof buf, "0x%" PRIx64, v);
  return buf;
}

// The classes from the outermost base to `cls`, so members come in layout order.
std::vector<const ClassSymbol*> BaseFirst(const ClassSymbol* cls) {
  std::vector<const ClassSymbol*> chain;
  // A class that is its own base ends the walk, and the limit of 256 ends it for longer cycles.
  for (const ClassSymbol* c = cls; c && chain.size() < 256; c = c->base == c ? nullptr : c->base) chain.push_back(c);
  return {chain.rbegin(), chain.rend()};
}

// Base classes are searched first, so when a base and a derived class both name the same number,
// the base's name is the one shown.
const EnumValue* FindEnumValue(const ClassSymbol* cls, std::int64_t v) {
  for (const ClassSymbol* c : BaseFirst(cls))
    for (const EnumValue& ev : c->enumValues)
      if (ev.value == v) return &ev;
  return nullptr;
}

// 0 stands for a missing data type or an unknown size; callers must treat it as a failure, not as
// an empty value.
std::size_t DataTypeSize(ClassSymbol* cls) {
  TypePtr dt = ClassDataType(cls);
  int size = dt ? ComputeTypeSize(dt.get(), GetTargetBits()) : 0;
  return size > 0 ? static_cast<std::size_t>(size) : 0;
}

// The flag lets a nested value get braces while the outermost one goes without: OnGetString takes
// the text and drops the flag.
struct Text {
  std::string text;
  bool memberWise = false;  // "a = 1, b = 2": braced when it is a member's
};

// Keeps no state between calls; what limits the recursion is `depth`, and `size` is the number of
// bytes still readable at `data`. Code added here must check `size` before reading and pass a
// larger depth to nested values.
class Renderer {
 public:
  std::optional<Text> Class(const ClassSymbol* cls, const std::uint8_t* data, std::size_t size, int depth) {
    if (!cls || !data || depth > kMaxDepth) return std::nullopt;
    // A registered formatter has the last word: when it declines, the value fails and is not spelt
    // out from the class's layout instead.
    if (const DataClass* reg = RuntimeClassServices::Registered(cls); reg && reg->onGetString) {
      if (std::optional<std::string> t = reg->onGetString(data, size)) return Text{*t, false};
      return std::nullopt;
    }
    auto* c = const_cast<ClassSymbol*>(cls);
    switch (cls->kind) {
      case kUnitClass: {
        // A unit class is shown as the plain value of its data type.
        TypePtr dt = ClassDataType(c);
        std::optional<std::string> t = dt ? Value(dt, data, size, depth + 1) : std::nullopt;
        if (!t) return std::nullopt;
        return Text{*t, false};
      }
      case kEnumClass: {
        TypePtr dt = ClassDataType(c);
        std::size_t n = std::min<std::size_t>(DataTypeSize(c), size);
        if (!n) return std::nullopt;
        std::uint64_t u = ReadUnsigned(data, n);
        // Only a signed data type is widened with its sign: the single byte FF is looked up as 255
        // when unsigned and as -1 when signed.
        std::int64_t v = dt && !dt->isSigned ? static_cast<std::int64_t>(u) : SignExtend(u, static_cast<int>(n * 8));
        if (const EnumValue* ev = FindEnumValue(cls, v)) return Text{ev->name, false};
        // A number without a name is printed from `u` when unsigned, so a 64-bit value with its
        // top bit set does not come out negative.
        return Text{dt && !dt->isSigned ? std::to_string(u) : std::to_string(v), false};
      }
      // With fewer than 8 bytes, the bits that were not read count as 0.
      case kBitClass: return Bits(cls, ReadUnsigned(data, std::min<std::size_t>(size, 8)), depth);
      case kStructClass:
      case kNormalClass:
      case kNoHeadClass: return Members(cls, data, size, depth);
      default: return std::nullopt;
    }
  }

  // A value of type `t` at `data`, as a member shows it.
  std::optional<std::string> Value(const TypePtr& t, const std::uint8_t* data, std::size_t size, int depth) {
    if (!t || depth > kMaxDepth) return std::nullopt;
    int bits = GetTargetBits();
    int typeSize = ComputeTypeSize(t.get(), bits);
    // Base types come first because the runtime prints them itself; the switch below sees only the
    // other kinds.
    if (const char* base = BaseTypeName(t.get())) {
      if (typeSize <= 0 || static_cast<std::size_t>(typeSize) > size) return std::nullopt;
      return vardo::com::PrintBaseValue(base, data, static_cast<std::size_t>(typeSize));
    }
    switch (t->kind) {
      case kEnumType: {
        if (typeSize <= 0 || static_cast<std::size_t>(typeSize) > size) return std::nullopt;
        // A C enum is widened as signed whatever its type says, so four FF bytes match an
        // enumerator of -1.
        std::int64_t v = SignExtend(ReadUnsigned(data, static_cast<std::size_t>(typeSize)), typeSize * 8);
        for (const EnumValue& ev : t->enumValues)
          if (ev.value == v) return ev.name;
        return std::to_string(v);
      }
      case kPointerType: {
        // The pointer width is that of the debugged program, not of the debugger: 4 bytes for a
        // 32-bit target.
        std::size_t n = static_cast<std::size_t>(bits / 8);
        if (n > size) return std::nullopt;
        return Reference(ReadUnsigned(data, n));
      }
      case kArrayType: return Array(t, data, size, depth);
      case kStructType: return CStruct(t.get(), data, size, depth);
      case kClassType: {
        ClassSymbol* c = ClassOf(t.get());
        // Without a class symbol, the runtime's table is searched by name.
        if (!c) return Unregistered(t->className, data, size, depth);
        switch (c->kind) {
          case kNormalClass:
          case kNoHeadClass:
          case kSystemClass: {
            // Variables of these classes hold a reference, so only the address is shown. The
            // object behind it is not followed, which also keeps linked objects from recursing.
            std::size_t n = static_cast<std::size_t>(bits / 8);
            if (n > size) return std::nullopt;
            return Reference(ReadUnsigned(data, n));
          }
          case kStructClass: {
            // A structure is stored in place. Its layout must be worked out before structSize is
            // read, and the whole structure must fit in the remaining bytes.
            LayoutClass(c);
            if (c->structSize < 0 || static_cast<std::size_t>(c->structSize) > size) return std::nullopt;
            return Braced(Class(c, data, static_cast<std::size_t>(c->structSize), depth + 1));
          }
          default: {
            // The remaining kinds are stored as their data type, so its size says how many bytes
            // belong to the value.
            std::size_t n = DataTypeSize(c);
            if (!n || n > size) return std::nullopt;
            return Braced(Class(c, data, n, depth + 1));
          }
        }
      }
      default: return std::nullopt;
    }
  }

 private:
  // Braces only member lists: "a = 1, b = 2" becomes "{ a = 1, b = 2 }", while an enum name stays
  // as it is. A failure is passed on.
  static std::optional<std::string> Braced(const std::optional<Text>& t) {
    if (!t) return std::nullopt;
    return t->memberWise ? "{ " + t->text + " }" : t->text;
  }

  std::optional<Text> Members(const ClassSymbol* cls, const std::uint8_t* data, std::size_t size, int depth) {
    // The offsets read below come from this layout, so it has to run first.
    LayoutClass(const_cast<ClassSymbol*>(cls));
    std::string out;
    for (const ClassSymbol* c : BaseFirst(cls))
      for (const auto& m : c->members) {
        if (m->kind != kDataMemberSymbol) continue;
        // An offset equal to `size` passes with no bytes left; Value then refuses any base type,
        // as that needs at least one byte.
        if (m->offset < 0 || static_cast<std::size_t>(m->offset) > size) return std::nullopt;
        std::optional<std::string> v =
            Value(MemberTypeOf(m.get()), data + m->offset, size - static_cast<std::size_t>(m->offset), depth + 1);
        if (!v) return std::nullopt;
        if (!out.empty()) out += ", ";
        out += m->name + " = " + *v;
      }
    return Text{out, true};
  }

  std::optional<Text> Bits(const ClassSymbol* cls, std::uint64_t bits, int depth) {
    LayoutClass(const_cast<ClassSymbol*>(cls));
    std::string out;
    for (const ClassSymbol* c : BaseFirst(cls))
      for (const auto& m : c->members) {
        // Members without a mask occupy no bits and are left out.
        if (m->kind != kDataMemberSymbol || !m->mask) continue;
        // With mask 0x0C and bitPos 2, the bits 0x0D give 0x0C after masking and 3 after the
        // shift.
        std::uint64_t v = (bits & m->mask) >> m->bitPos;
        TypePtr t = MemberTypeOf(m.get());
        std::string shown;
        ClassSymbol* mc = ClassOf(t.get());
        if (t && t->kind == kBoolType) {
          shown = v ? "true" : "false";
        } else if (mc && mc->kind == kEnumClass) {
          const EnumValue* ev = FindEnumValue(mc, static_cast<std::int64_t>(v));
          shown = ev ? ev->name : std::to_string(v);
        } else if (t && t->isSigned && IsIntegerKind(t->kind)) {
          // The sign bit is the field's own top bit: a signed field 2 bits wide that holds 3 is
          // shown as -1.
          shown = std::to_string(SignExtend(v, m->bitSize));
        } else {
          shown = std::to_string(v);
        }
        if (!out.empty()) out += ", ";
        out += m->name + " = " + shown;
        (void)depth;
      }
    return Text{out, true};
  }

  std::optional<std::string> Array(const TypePtr& t, const std::uint8_t* data, std::size_t size, int depth) {
    if (!t->type || t->arraySize < 0) return std::nullopt;
    int elementSize = ComputeTypeSize(t->type.get(), GetTargetBits());
    if (elementSize <= 0) return std::nullopt;
    // Multiplied as size_t, since a large element count could overflow int and slip past the size
    // check.
    std::size_t total = static_cast<std::size_t>(elementSize) * static_cast<std::size_t>(t->arraySize);
    if (total > size) return std::nullopt;
    // Character arrays become a quoted, escaped string that ends at the first zero byte or,
    // without one, at the array's end. This comes before the element limit, so long text buffers
    // are still shown.
    if (t->type->kind == kCharType) {
      std::size_t n = 0;
      while (n < total && data[n]) ++n;
      return "\"" + EscapeString(std::string_view(reinterpret_cast<const char*>(data), n)) + "\"";
    }
    if (t->arraySize > kMaxElements) return std::nullopt;
    std::string out = "{ ";
    for (int i = 0; i < t->arraySize; ++i) {
      std::optional<std::string> v = Value(t->type, data + static_cast<std::size_t>(i) * elementSize,
                                           static_cast<std::size_t>(elementSize), depth + 1);
      if (!v) return std::nullopt;
      out += (i ? ", " : "") + *v;
    }
    return out + " }";
  }

  // A C structure, laid out as C lays it out.
  std::optional<std::string> CStruct(const Type* t, const std::uint8_t* data, std::size_t size, int depth) {
    int bits = GetTargetBits();
    int off = 0;
    std::string out;
    for (const TypePtr& m : t->members) {
      int align = std::max(1, ComputeTypeAlignment(m.get(), bits));
      // Rounds the offset up to the member's alignment: after one char, an int aligned to 4 moves
      // from offset 1 to 4. The minimum alignment of 1 keeps the division valid.
      off = (off + align - 1) / align * align;
      if (static_cast<std::size_t>(off) > size) return std::nullopt;
      std::optional<std::string> v = Value(m, data + off, size - static_cast<std::size_t>(off), depth + 1);
      if (!v) return std::nullopt;
      if (!out.empty()) out += ", ";
      out += m->name + " = " + *v;
      off += ComputeTypeSize(m.get(), bits);
    }
    return "{ " + out + " }";
  }

  // A class the library does not know (unichar, a runtime class the program did not declare).
  std::optional<std::string> Unregistered(const std::string& name, const std::uint8_t* data, std::size_t size,
                                          int depth) {
    const DataClass* reg = vardo::com::FindDataClass(name);
    if (!reg || depth > kMaxDepth) return std::nullopt;
    // Object classes are shown as the reference held in the variable, as Value does for classes
    // that have a symbol.
    if (reg->kind == DataClassKind::normal || reg->kind == DataClassKind::noHead) {
      std::size_t n = static_cast<std::size_t>(GetTargetBits() / 8);
      return n <= size ? std::optional<std::string>(Reference(ReadUnsigned(data, n))) : std::nullopt;
    }
    // There are no member symbols to fall back on here, so a formatter is required, and the
    // registered size must be known and fit.
    if (!reg->onGetString || reg->size == 0 || reg->size > size) return std::nullopt;
    return reg->onGetString(data, reg->size);
  }
};

// Converts by number, so DataClassKind and ClassKind must keep the same values for the same kinds;
// otherwise Registered would compare unrelated kinds.
ClassKind KindOf(DataClassKind k) { return static_cast<ClassKind>(static_cast<int>(k)); }

// A property of the registered class, or of the registered base classes.
const DataProperty* RegisteredProperty(const ClassSymbol* cls, const MemberSymbol* property) {
  if (!property) return nullptr;
  // The nearest class wins. A class that Registered turns down is skipped, and the walk goes on to
  // its base.
  for (const ClassSymbol* c = cls; c; c = c->base == c ? nullptr : c->base)
    if (const DataClass* reg = RuntimeClassServices::Registered(c))
      if (const DataProperty* p = reg->FindProperty(property->name)) return p;
  return nullptr;
}

}  // namespace

// Finds the runtime's entry by full name, then accepts it only if the kind agrees and the size or
// data type does not contradict it. Null means the class must be handled from its symbols alone.
const DataClass* RuntimeClassServices::Registered(const ClassSymbol* cls) {
  if (!cls) return nullptr;
  const DataClass* reg = vardo::com::FindDataClass(cls->fullName);
  if (!reg || KindOf(reg->kind) != cls->kind) return nullptr;
  // A class of the program that only shares a runtime class's name must not
  // be read with the runtime's layout.
  if (cls->kind == kStructClass || cls->kind == kNormalClass || cls->kind == kNoHeadClass) {
    // structSize is valid only after the layout, so this must come before the comparison.
    LayoutClass(const_cast<ClassSymbol*>(cls));
    if (cls->structSize != static_cast<int>(reg->size)) return nullptr;
  } else if (!reg->dataTypeName.empty() && !cls->dataTypeString.empty() && reg->dataTypeName != cls->dataTypeString) {
    return nullptr;
  }
  return reg;
}

// Starts at depth 0 with the bytes of one value; nullopt means it could not be rendered
// completely.
std::optional<std::string> RuntimeClassServices::OnGetString(const ClassSymbol* cls, const std::uint8_t* data,
                                                             std::size_t size) {
  std::optional<Text> t = Renderer().Class(cls, data, size, 0);
  if (!t) return std::nullopt;
  return t->text;
}

// Decides from the member's type alone, without reading data. Pointers, arrays and members of
// normal or headless classes answer false.
bool RuntimeClassServices::RendersMember(const ClassSymbol*, const MemberSymbol* member) {
  TypePtr t = MemberTypeOf(member);
  if (!t) return false;
  if (BaseTypeName(t.get()) || t->kind == kEnumType || t->kind == kStructType || t->kind == kUnionType) return true;
  if (t->kind != kClassType) return false;
  if (ClassSymbol* c = ClassOf(t.get())) return c->kind != kNormalClass && c->kind != kNoHeadClass;
  const DataClass* reg = vardo::com::FindDataClass(t->className);
  return reg && reg->kind != DataClassKind::normal && reg->kind != DataClassKind::noHead;
}

// Works on the bare number, so a property found on a registered base class serves as well. Nullopt
// means no conversion is registered, which differs from a result of 0.
std::optional<double> RuntimeClassServices::UnitPropertyGet(const ClassSymbol* cls, const MemberSymbol* property,
                                                            double value) {
  const DataProperty* p = RegisteredProperty(cls, property);
  if (!p || !p->getUnit) return std::nullopt;
  return p->getUnit(value);
}

std::optional<double> RuntimeClassServices::UnitPropertySet(const ClassSymbol* cls, const MemberSymbol* property,
                                                            double value) {
  const DataProperty* p = RegisteredProperty(cls, property);
  if (!p || !p->setUnit) return std::nullopt;
  return p->setUnit(value);
}

std::optional<std::uint64_t> RuntimeClassServices::BitPropertySet(const ClassSymbol* cls,
                                                                  const MemberSymbol* property, std::uint64_t bits) {
  const DataProperty* p = RegisteredProperty(cls, property);
  if (!p || !p->setBits) return std::nullopt;
  return p->setBits(bits);
}

// Asks only the entry of `cls` itself, not those of its bases, because the object's bytes are
// checked against that entry's size.
bool RuntimeClassServices::StructPropertyGet(const ClassSymbol* cls, const MemberSymbol* property,
                                             const std::uint8_t* object, std::size_t objectSize, std::uint8_t* value,
                                             std::size_t valueSize) {
  const DataClass* reg = Registered(cls);
  const DataProperty* p = reg ? reg->FindProperty(property ? property->name : std::string_view()) : nullptr;
  if (!p || !p->getData || !object || !value || objectSize < reg->size) return false;
  // getData is not told how large the buffer is, so the property's class is looked up to make sure
  // its value fits.
  const DataClass* valueClass = vardo::com::FindDataClass(p->typeName);
  if (!valueClass || valueClass->size > valueSize) return false;
  return p->getData(object, value);
}

bool RuntimeClassServices::InstancePropertySet(const ClassSymbol* cls, const MemberSymbol* property,
                                               std::uint8_t* data, std::size_t size, const Value& value) {
  const DataClass* reg = Registered(cls);
  const DataProperty* p = reg ? reg->FindProperty(property ? property->name : std::string_view()) : nullptr;
  // setData receives no size either, so a buffer shorter than the registered class is refused
  // before the call.
  if (!p || !p->setData || !data || size < reg->size) return false;
  vardo::com::DataValue v;
  // The kind is carried over by number: both Kind enums must list their values in the same order.
  v.kind = static_cast<vardo::com::DataValue::Kind>(static_cast<int>(value.kind));
  v.integer = value.integer;
  v.floating = value.floating;
  v.text = value.text;
  return p->setData(data, v);
}

// The one shared instance is created on the first call and lives until the program ends; callers
// must not delete it.
ClassServices* RuntimeClasses() {
  static RuntimeClassServices services;
  return &services;
}

}  // namespace vide::eval
