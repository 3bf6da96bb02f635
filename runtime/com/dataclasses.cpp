/*
 * Keeps a process-wide table of data-type classes and turns raw little-endian value bytes into
 * text, numbers and converted values. The first look-up or registration builds the single
 * registry, whose constructor fills in the base types and the unit, colour and structure classes.
 * Later calls find records by name, and callers then invoke the function objects stored in them
 * directly. One mutex guards the name map and the registration list, but not calls into a record's
 * functions. Base-type records print through PrintBaseValue, which reads the constant type table
 * and takes no lock.
 */
#include "runtime/com/dataclasses.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "runtime/sys/text.h"

namespace vardo::com {

namespace {

// Assembles the value byte by byte, lowest first, so the result doesn't depend on the host's byte
// order or on alignment: bytes 34 12 give 0x1234. Size 0 gives 0.
std::uint64_t ReadUnsigned(const std::uint8_t* data, std::size_t size) {
  std::uint64_t v = 0;
  // Each byte is widened to 64 bits before shifting, since a shift of 32 or more on an int would
  // be undefined. The cap at 8 keeps the shift below 64 and ignores further bytes.
  for (std::size_t i = 0; i < size && i < 8; ++i) v |= static_cast<std::uint64_t>(data[i]) << (8 * i);
  return v;
}

std::int64_t ReadSigned(const std::uint8_t* data, std::size_t size) {
  std::uint64_t v = ReadUnsigned(data, size);
  // Copies the sign bit into all higher bits. One byte FE reads as 254, bit 7 is set, and filling
  // from bit 8 up gives -2. Size 8 must skip this, as a shift by 64 is undefined and the value is
  // already full width.
  if (size > 0 && size < 8 && ((v >> (size * 8 - 1)) & 1)) v |= ~0ull << (size * 8);
  return static_cast<std::int64_t>(v);
}

// The caller must supply at least offset + 4 readable bytes; nothing is checked here.
std::int32_t ReadInt(const std::uint8_t* data, std::size_t offset) {
  return static_cast<std::int32_t>(ReadSigned(data + offset, 4));
}

void WriteInt(std::uint8_t* data, std::size_t offset, std::int32_t v) {
  // Goes through an unsigned value so that negative numbers split into bytes by plain shifts, the
  // inverse of ReadInt.
  auto u = static_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) data[offset + i] = static_cast<std::uint8_t>(u >> (8 * i));
}

// A character between quotes when it shows as one, else its number.
std::string CharacterText(std::int64_t code, bool unicode) {
  // Control codes, surrogates and values outside the Unicode range fall back to their number.
  // Without the unicode flag only printable ASCII is quoted, so a char byte E9, read as -23, shows
  // as "-23".
  bool shows = unicode ? (code >= 0x20 && code <= 0x10FFFF && code != 0x7F && !(code >= 0xD800 && code <= 0xDFFF) &&
                          !(code >= 0x80 && code < 0xA0))
                       : (code >= 0x20 && code < 0x7F);
  if (!shows) return std::to_string(code);
  // The quote and the backslash get a backslash in front so the quoted text stays unambiguous.
  if (code == '\'' || code == '\\') return std::string("'\\") + static_cast<char>(code) + "'";
  return "'" + vardo::sys::Utf8Of(static_cast<std::uint32_t>(code)) + "'";
}

struct BaseType {
  const char* name;
  enum Form { signedInt, unsignedInt, real, boolean, character, unicode } form;
  std::size_t size;  // on a 64-bit target
};

// Several names share a form and size, such as int and int32, and differ only in name. The size
// here becomes the registered class's size; PrintBaseValue goes by the size its caller passes.
constexpr BaseType kBaseTypes[] = {
    {"char", BaseType::character, 1},      {"byte", BaseType::unsignedInt, 1},     {"int8", BaseType::signedInt, 1},
    {"uint8", BaseType::unsignedInt, 1},   {"short", BaseType::signedInt, 2},      {"uint16", BaseType::unsignedInt, 2},
    {"int16", BaseType::signedInt, 2},     {"int", BaseType::signedInt, 4},        {"uint", BaseType::unsignedInt, 4},
    {"int32", BaseType::signedInt, 4},     {"uint32", BaseType::unsignedInt, 4},   {"int64", BaseType::signedInt, 8},
    {"uint64", BaseType::unsignedInt, 8},  {"intptr", BaseType::signedInt, 8},     {"uintptr", BaseType::unsignedInt, 8},
    {"intsize", BaseType::signedInt, 8},   {"uintsize", BaseType::unsignedInt, 8}, {"float", BaseType::real, 4},
    {"double", BaseType::real, 8},         {"bool", BaseType::boolean, 4},         {"unichar", BaseType::unicode, 4},
};

const BaseType* FindBaseType(std::string_view name) {
  for (const BaseType& b : kBaseTypes)
    if (name == b.name) return &b;
  return nullptr;
}

class Registry {
 public:
  Registry() { RegisterBuiltins(); }

  const DataClass* Find(std::string_view name) {
    // The lock covers only the search. The returned pointer stays valid after it because records
    // live on the heap and are never erased.
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = classes_.find(name);
    return it == classes_.end() ? nullptr : it->second.get();
  }

  const DataClass& Add(DataClass c) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = classes_.find(c.name);
    if (it != classes_.end()) return *it->second;  // the first registration stays
    // The name is copied out before the record is moved, and the reference is taken before the
    // owning pointer moves into the map. Moving that pointer leaves the record's address
    // unchanged.
    std::string name = c.name;
    auto owned = std::make_unique<DataClass>(std::move(c));
    const DataClass& added = *owned;
    classes_.emplace(std::move(name), std::move(owned));
    order_.push_back(&added);
    return added;
  }

  std::string Declarations() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string out;
    // Walks registration order rather than the map's alphabetical order, so Size is declared
    // before Box, which uses it.
    for (const DataClass* c : order_)
      if (!c->declaration.empty()) out += c->declaration + "\n";
    return out;
  }

 private:
  void RegisterBuiltins();
  // Takes no lock itself: it runs only during construction, before another thread can reach the
  // registry. Names must be distinct, because a refused insert would destroy the record and leave
  // its pointer in the order list.
  void AddLocked(DataClass c) {
    std::string name = c.name;
    auto owned = std::make_unique<DataClass>(std::move(c));
    order_.push_back(owned.get());
    classes_.emplace(std::move(name), std::move(owned));
  }

  std::mutex mutex_;
  // The transparent comparison lets a string_view be looked up without building a string.
  std::map<std::string, std::unique_ptr<DataClass>, std::less<>> classes_;
  std::vector<const DataClass*> order_;
};

DataProperty UnitConversion(std::string name, std::function<double(double)> set, std::function<double(double)> get) {
  DataProperty p;
  // Must copy the name before the next line moves it away.
  p.typeName = name;
  p.name = std::move(name);
  p.setUnit = std::move(set);
  p.getUnit = std::move(get);
  return p;
}

DataClass Unit(std::string name, std::string base, std::string declaration) {
  DataClass c;
  c.name = std::move(name);
  c.kind = DataClassKind::unit;
  c.baseName = std::move(base);
  c.dataTypeName = "double";
  c.size = 8;
  c.declaration = std::move(declaration);
  return c;
}

// Exchanges bits 0-7 with bits 16-23 and keeps green and the top byte: 0x112233 becomes 0x332211.
// Bits above 31 are dropped.
std::uint64_t SwapRedAndBlue(std::uint64_t v) {
  return (v & 0xFF00FF00ull) | ((v & 0xFF) << 16) | ((v >> 16) & 0xFF);
}

void Registry::RegisterBuiltins() {
  for (const BaseType& b : kBaseTypes) {
    DataClass c;
    c.name = b.name;
    c.kind = DataClassKind::system;
    c.size = b.size;
    std::string name = b.name;
    c.onGetString = [name](const std::uint8_t* data, std::size_t size) { return PrintBaseValue(name, data, size); };
    AddLocked(std::move(c));
  }

  // Distances, kept in meters.
  AddLocked(Unit("Distance", "", "class Distance : double;"));
  {
    DataClass c = Unit("Meters", "Distance",
                       "class Meters : Distance\n{\n   property Distance { set { } get { } }\n};");
    c.properties.push_back(UnitConversion("Distance", [](double v) { return v; }, [](double v) { return v; }));
    AddLocked(std::move(c));
  }
  {
    DataClass c = Unit("Centimeters", "Distance",
                       "class Centimeters : Distance\n{\n   property Meters { set { } get { } }\n};");
    // The argument of set is in meters, so 2.5 gives 250 centimeters. The get is the identity
    // because a Centimeters value is itself kept in meters.
    c.properties.push_back(UnitConversion("Meters", [](double v) { return v * 100; }, [](double v) { return v; }));
    AddLocked(std::move(c));
  }
  {
    DataClass c = Unit("Feet", "Distance", "class Feet : Distance\n{\n   property Meters { set { } get { } }\n};");
    c.properties.push_back(UnitConversion("Meters", [](double v) { return v / 0.3048; }, [](double v) { return v; }));
    AddLocked(std::move(c));
  }

  // Colours as 0xRRGGBB, and the same with red and blue the other way round.
  {
    DataClass c;
    c.name = "Color";
    c.kind = DataClassKind::bits;
    c.dataTypeName = "uint";
    c.size = 4;
    c.declaration = "class Color : uint\n{\n   byte r:8:16;\n   byte g:8:8;\n   byte b:8:0;\n};";
    AddLocked(std::move(c));
  }
  {
    DataClass c;
    c.name = "ColorBGR";
    c.kind = DataClassKind::bits;
    c.dataTypeName = "uint";
    c.size = 4;
    c.declaration =
        "class ColorBGR : uint\n{\n   byte b:8:16;\n   byte g:8:8;\n   byte r:8:0;\n"
        "   property Color { set { } get { } }\n};";
    DataProperty p;
    p.name = p.typeName = "Color";
    // One function serves both directions, since swapping twice restores the original 32-bit
    // colour.
    p.setBits = SwapRedAndBlue;
    p.getBits = SwapRedAndBlue;
    c.properties.push_back(std::move(p));
    AddLocked(std::move(c));
  }

  // Geometry and dates.
  {
    DataClass c;
    c.name = "Point";
    c.kind = DataClassKind::structure;
    c.size = 8;
    c.declaration = "struct Point\n{\n   int x, y;\n};";
    AddLocked(std::move(c));
  }
  {
    DataClass c;
    c.name = "Size";
    c.kind = DataClassKind::structure;
    c.size = 8;
    c.declaration = "struct Size\n{\n   int w, h;\n};";
    AddLocked(std::move(c));
  }
  {
    DataClass c;
    c.name = "Box";
    c.kind = DataClassKind::structure;
    c.size = 16;
    c.declaration =
        "struct Box\n{\n   int left, top, right, bottom;\n   property Size size { get { } }\n"
        "   property int width { set { } get { } }\n};";
    DataProperty size;
    size.name = "size";
    size.typeName = "Size";
    // The fields lie at byte offsets 0, 4, 8 and 12 in declaration order. The caller must provide
    // 16 bytes for the box and 8 for the result.
    size.getData = [](const std::uint8_t* box, std::uint8_t* value) {
      WriteInt(value, 0, ReadInt(box, 8) - ReadInt(box, 0));
      WriteInt(value, 4, ReadInt(box, 12) - ReadInt(box, 4));
      return true;
    };
    c.properties.push_back(std::move(size));
    DataProperty width;
    width.name = "width";
    width.typeName = "int";
    width.setData = [](std::uint8_t* box, const DataValue& v) {
      // A floating or text value is refused before anything is written, so the box stays
      // unchanged.
      if (v.kind != DataValue::Kind::integer) return false;
      WriteInt(box, 8, static_cast<std::int32_t>(ReadInt(box, 0) + v.integer));
      return true;
    };
    c.properties.push_back(std::move(width));
    AddLocked(std::move(c));
  }
  {
    DataClass c;
    c.name = "Date";
    c.kind = DataClassKind::structure;
    c.size = 12;
    c.declaration = "struct Date\n{\n   int year, month, day;\n};";
    c.onGetString = [](const std::uint8_t* data, std::size_t size) -> std::optional<std::string> {
      if (size < 12) return std::nullopt;
      // Three ints take at most 11 characters each; with two dashes and the terminator that is 36,
      // within the buffer. Fields are padded but not validated: 7, 3, 9 prints as "0007-03-09".
      char buf[48];
      std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", ReadInt(data, 0), ReadInt(data, 4), ReadInt(data, 8));
      return std::string(buf);
    };
    AddLocked(std::move(c));
  }
}

Registry& TheRegistry() {
  // Built on first use, with thread-safe initialization, so other files' static initializers can
  // register classes too. The constructor must not call back into this function, as re-entering
  // the initialization is undefined.
  static Registry registry;
  return registry;
}

}  // namespace

const DataProperty* DataClass::FindProperty(std::string_view propertyName) const {
  // The result points into this object's own vector, so it lasts only while that vector is left
  // unchanged.
  for (const DataProperty& p : properties)
    if (p.name == propertyName) return &p;
  return nullptr;
}

const DataClass* FindDataClass(std::string_view name) { return TheRegistry().Find(name); }

const DataClass& RegisterDataClass(DataClass dataClass) { return TheRegistry().Add(std::move(dataClass)); }

std::string DataClassDeclarations() { return TheRegistry().Declarations(); }

std::optional<std::string> PrintBaseValue(std::string_view typeName, const std::uint8_t* data, std::size_t size) {
  const BaseType* b = FindBaseType(typeName);
  // Integer forms accept any width from 1 to 8 bytes; an unknown name, null data or another size
  // yields no text.
  if (!b || !data || size == 0 || size > 8) return std::nullopt;
  switch (b->form) {
    case BaseType::signedInt: return std::to_string(ReadSigned(data, size));
    case BaseType::unsignedInt: return std::to_string(ReadUnsigned(data, size));
    case BaseType::boolean: return ReadUnsigned(data, size) ? "true" : "false";
    // Only the first byte counts, whatever size is passed.
    case BaseType::character: return CharacterText(ReadSigned(data, 1), false);
    case BaseType::unicode: return CharacterText(static_cast<std::int64_t>(ReadUnsigned(data, size)), true);
    case BaseType::real:
      if (size == 4) {
        float f;
        // Copied rather than cast, because the bytes may be unaligned and reading them through a
        // float pointer would break aliasing rules.
        std::memcpy(&f, data, 4);
        return vardo::sys::ShortestReal(f, true);
      }
      if (size == 8) {
        double d;
        std::memcpy(&d, data, 8);
        return vardo::sys::ShortestReal(d, false);
      }
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace vardo::com
