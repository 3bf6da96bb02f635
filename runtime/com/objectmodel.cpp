/*
 * Keeps the process-wide records of classes and enumerations and moves values between objects and
 * Json through them. Registration stores one record for a type, and the Find functions look it up
 * by name or type, all under one mutex. WriteObjectTo walks a class's properties and sends them to
 * an Emitter, while ReadObjectFrom walks a Json object and hands its values to the properties that
 * match. The detail functions convert single values and report a mismatch through ReadContext,
 * which knows the path to the value at hand.
 */
#include "runtime/com/objectmodel.h"

#include <cmath>
#include <map>
#include <mutex>

#include "runtime/com/jsonbuilder.h"
#include "runtime/sys/text.h"

namespace vardo::com {

namespace {

// The vectors own the records and the maps only point to them. A growing vector moves the
// unique_ptrs and not the records, so these pointers stay good.
struct Registry {
  std::mutex mutex;
  // Records are never freed: callers keep references for the program's life.
  std::vector<std::unique_ptr<ClassInfo>> classes;
  std::map<std::string, const ClassInfo*, std::less<>> classByName;
  std::map<std::type_index, const ClassInfo*> classByType;
  std::vector<std::unique_ptr<EnumInfo>> enums;
  std::map<std::string, const EnumInfo*, std::less<>> enumByName;
  std::map<std::type_index, const EnumInfo*> enumByType;
};

Registry& registry() {
  static Registry* r = new Registry();  // outlives every static that looks classes up
  return *r;
}

const char* JsonTypeName(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "a boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "an integer";
    case Json::value_t::number_float: return "a number";
    case Json::value_t::string: return "a text";
    case Json::value_t::array: return "an array";
    case Json::value_t::object: return "an object";
    default: return "a value";
  }
}

}  // namespace

// ------------------------------------------------------------------ enums

const char* EnumInfo::NameOf(int value) const {
  // If two names share a value, the one listed first is given and so is the one written. The
  // pointer leads into this record.
  for (const auto& [n, v] : values)
    if (v == value) return n.c_str();
  return nullptr;
}

std::optional<int> EnumInfo::ValueOf(std::string_view name) const {
  // The exact spelling is tried over the whole list first, so with both a and A listed each is
  // found by its own name.
  for (const auto& [n, v] : values)
    if (n == name) return v;
  for (const auto& [n, v] : values)
    if (vardo::sys::EqualsNoCase(n, name)) return v;
  return std::nullopt;
}

const EnumInfo& RegisterEnum(std::string name, std::type_index type,
                             std::vector<std::pair<std::string, int>> values) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  // The first registration of a type wins: later calls get that record back, and their name and
  // values are dropped.
  if (auto it = r.enumByType.find(type); it != r.enumByType.end()) return *it->second;
  auto info = std::make_unique<EnumInfo>();
  info->name = std::move(name);
  info->values = std::move(values);
  bool hasFalse = false, hasTrue = false;
  for (const auto& [n, v] : info->values) {
    hasFalse |= n == "false";
    hasTrue |= n == "true";
  }
  info->boolNames = hasFalse && hasTrue;
  const EnumInfo* p = info.get();
  r.enums.push_back(std::move(info));
  // emplace keeps an entry that is already there, so when two types share a name the first keeps
  // the lookup by name and the second is found by type only.
  r.enumByName.emplace(p->name, p);
  r.enumByType.emplace(type, p);
  return *p;
}

const EnumInfo* FindEnum(std::string_view name) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  auto it = r.enumByName.find(name);
  return it == r.enumByName.end() ? nullptr : it->second;
}

const EnumInfo* FindEnum(std::type_index type) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  auto it = r.enumByType.find(type);
  return it == r.enumByType.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------- classes

const ClassInfo& RegisterClass(std::unique_ptr<ClassInfo> info) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  // A second record for a type is dropped and the first returned, so one type keeps one address.
  // IsDerivedFrom compares addresses and relies on that.
  if (auto it = r.classByType.find(info->type); it != r.classByType.end()) return *it->second;
  const ClassInfo* p = info.get();
  r.classes.push_back(std::move(info));
  r.classByName.emplace(p->name, p);
  r.classByType.emplace(p->type, p);
  return *p;
}

const ClassInfo* FindClass(std::string_view name) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  auto it = r.classByName.find(name);
  return it == r.classByName.end() ? nullptr : it->second;
}

const ClassInfo* FindClass(std::type_index type) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  auto it = r.classByType.find(type);
  return it == r.classByType.end() ? nullptr : it->second;
}

// An exact match anywhere in the list wins over an earlier one that differs in case. The result
// points into properties, so it holds only while these are unchanged.
const PropertyInfo* ClassInfo::FindProperty(std::string_view key) const {
  for (const PropertyInfo& p : properties)
    if (p.name == key) return &p;
  for (const PropertyInfo& p : properties)
    if (vardo::sys::EqualsNoCase(p.name, key)) return &p;
  return nullptr;
}

bool ClassInfo::IsDerivedFrom(const ClassInfo& other) const {
  for (const ClassInfo* c = this; c; c = c->base)
    if (c == &other) return true;
  return false;
}

// ---------------------------------------------------------------- emitter

void Emitter::Value(const Json& v) {
  // Replays a tree as emitter calls, depth first and in the tree's own order. Binary values have
  // no call of their own and come out as null.
  switch (v.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded: Null(); break;
    case Json::value_t::boolean: Bool(v.get<bool>()); break;
    case Json::value_t::number_integer: Int(v.get<std::int64_t>()); break;
    case Json::value_t::number_unsigned: UInt(v.get<std::uint64_t>()); break;
    case Json::value_t::number_float: Double(v.get<double>()); break;
    case Json::value_t::string: String(v.get_ref<const std::string&>()); break;
    case Json::value_t::binary: Null(); break;
    case Json::value_t::array:
      BeginArray();
      for (const Json& e : v) Value(e);
      EndArray();
      break;
    case Json::value_t::object:
      BeginObject();
      for (auto it = v.begin(); it != v.end(); ++it) {
        Key(it.key());
        Value(it.value());
      }
      EndObject();
      break;
  }
}

// ----------------------------------------------------------- read context

std::string ReadContext::Path() const {
  std::string s;
  for (const std::string& p : path_) {
    // A part that starts with a bracket takes no dot: options, items, [2] and name give
    // options.items[2].name.
    if (!s.empty() && p[0] != '[') s += '.';
    s += p;
  }
  return s;
}

void ReadContext::Warn(const std::string& what) {
  std::string p = Path();
  warnings.push_back(p.empty() ? what : p + ": " + what);
}

// ------------------------------------------------------------- properties

Json PropertyInfo::Get(const void* object) const {
  // A property without write gives null. Otherwise its writer runs against a JsonBuilder, so the
  // value has the form it would have in a document.
  if (!write) return nullptr;
  JsonBuilder b;
  write(object, b);
  return b.Take();
}

bool PropertyInfo::Set(void* object, const Json& value, ReadContext* context) const {
  if (!read) return false;
  // Without a context the warnings go to this local one and are lost; the result still comes from
  // the property's reader.
  ReadContext local;
  return read(object, value, context ? *context : local);
}

void WriteObjectTo(Emitter& out, const ClassInfo& cls, const void* object) {
  // The text form is decided for each object: when toText gives nothing for this one, it is
  // written as an object.
  if (cls.toText) {
    if (std::optional<std::string> text = cls.toText(object)) {
      out.String(*text);
      return;
    }
  }
  out.BeginObject();
  for (const PropertyInfo& p : cls.properties) {
    // The test comes before Key, because a key without a value would spoil the output.
    if (!p.IsWritten(object)) continue;
    out.Key(p.name);
    p.write(object, out);
  }
  out.EndObject();
}

bool ReadObjectFrom(const Json& value, const ClassInfo& cls, void* object, ReadContext& context) {
  // Text for a class without fromText falls through to the warning below.
  if (value.is_string() && cls.fromText) {
    if (cls.fromText(object, value.get_ref<const std::string&>())) return true;
    context.Warn("text not accepted as " + cls.name);
    return false;
  }
  if (!value.is_object()) {
    context.Warn(std::string("expected an object of class ") + cls.name + ", found " + JsonTypeName(value));
    return false;
  }
  // A property that refuses its value neither stops the loop nor changes the result, so the others
  // are still set.
  for (auto it = value.begin(); it != value.end(); ++it) {
    const std::string& key = it.key();
    // Pushed before anything is reported, so that warnings and unknown keys carry the full path.
    // Each turn must reach the Pop, or later paths would be wrong.
    context.PushKey(key);
    const PropertyInfo* p = cls.FindProperty(key);
    if (!p) {
      if (context.onUnknownKey) context.onUnknownKey(context.Path());
    } else if (p->read) {
      p->read(object, it.value(), context);
    }  // a read-only property's key is known and left alone
    context.Pop();
  }
  return true;
}

namespace detail {

// A non-zero integer is true, and text matches in any case, so a VXON True, which arrives as text,
// is accepted. On failure out keeps its old value, here and in the readers below.
bool ReadBool(const Json& v, bool& out, ReadContext& c) {
  if (v.is_boolean()) {
    out = v.get<bool>();
    return true;
  }
  if (v.is_number_integer() || v.is_number_unsigned()) {
    out = v.get<std::int64_t>() != 0;
    return true;
  }
  if (v.is_string()) {
    const std::string& s = v.get_ref<const std::string&>();
    if (vardo::sys::EqualsNoCase(s, "true")) { out = true; return true; }
    if (vardo::sys::EqualsNoCase(s, "false")) { out = false; return true; }
  }
  c.Warn(std::string("expected a boolean, found ") + JsonTypeName(v));
  return false;
}

bool ReadInt(const Json& v, std::int64_t& out, ReadContext& c) {
  if (v.is_number_integer()) {
    out = v.get<std::int64_t>();
    return true;
  }
  if (v.is_number_unsigned()) {
    std::uint64_t u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      c.Warn("number out of range");
      return false;
    }
    out = static_cast<std::int64_t>(u);
    return true;
  }
  if (v.is_number_float()) {
    double d = v.get<double>();
    // A floating value passes when it is whole: 3.0 gives 3, while 3.5 ends at the warning. The
    // bound lies just under the int64 limit of about 9.22e18, so the cast cannot overflow.
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.2e18) {
      out = static_cast<std::int64_t>(d);
      return true;
    }
  }
  if (v.is_boolean()) {
    out = v.get<bool>() ? 1 : 0;
    return true;
  }
  c.Warn(std::string("expected an integer, found ") + JsonTypeName(v));
  return false;
}

bool ReadUInt(const Json& v, std::uint64_t& out, ReadContext& c) {
  if (v.is_number_unsigned()) {
    out = v.get<std::uint64_t>();
    return true;
  }
  std::int64_t i = 0;
  if (!ReadInt(v, i, c)) return false;
  // A value of -1 passes ReadInt and is stopped here, before the cast could turn it into a huge
  // number.
  if (i < 0) {
    c.Warn("number out of range");
    return false;
  }
  out = static_cast<std::uint64_t>(i);
  return true;
}

bool ReadDouble(const Json& v, double& out, ReadContext& c) {
  if (v.is_number()) {
    out = v.get<double>();
    return true;
  }
  c.Warn(std::string("expected a number, found ") + JsonTypeName(v));
  return false;
}

bool ReadString(const Json& v, std::string& out, ReadContext& c) {
  if (v.is_string()) {
    out = v.get_ref<const std::string&>();
    return true;
  }
  c.Warn(std::string("expected a text, found ") + JsonTypeName(v));
  return false;
}

void WriteEnum(Emitter& e, const EnumInfo* info, int value) {
  const char* name = info ? info->NameOf(value) : nullptr;
  if (!name) {
    e.Int(value);
    return;
  }
  // Such a value goes out as a real boolean, not as a quoted name, and the boolean branch of
  // ReadEnum finds it again.
  if (info->boolNames) {
    std::string_view n(name);
    if (n == "true") return e.Bool(true);
    if (n == "false") return e.Bool(false);
  }
  e.Identifier(name);
}

bool ReadEnum(const Json& v, const EnumInfo* info, int& out, ReadContext& c) {
  if (v.is_string()) {
    if (info) {
      if (std::optional<int> x = info->ValueOf(v.get_ref<const std::string&>())) {
        out = *x;
        return true;
      }
    }
    c.Warn("unknown value name '" + v.get<std::string>() + "'" + (info ? " of " + info->name : ""));
    return false;
  }
  // The name is looked up first, so if true is listed with value 5, out becomes 5. Only without
  // such a name does a boolean count as 1 or 0.
  if (v.is_boolean()) {
    const char* name = v.get<bool>() ? "true" : "false";
    if (info) {
      if (std::optional<int> x = info->ValueOf(name)) {
        out = *x;
        return true;
      }
    }
    out = v.get<bool>() ? 1 : 0;
    return true;
  }
  if (v.is_number_integer() || v.is_number_unsigned()) {
    std::int64_t i = v.get<std::int64_t>();
    if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max() ||
        (info && !info->HasValue(static_cast<int>(i)))) {
      c.Warn("value " + std::to_string(i) + " is not one of " + (info ? info->name : std::string("the enumeration")));
      return false;
    }
    out = static_cast<int>(i);
    return true;
  }
  c.Warn(std::string("expected a value name, found ") + JsonTypeName(v));
  return false;
}

void WriteObjectOrNull(Emitter& e, const ClassInfo* cls, const void* object, const char* typeName) {
  if (!cls) {
    // A class that was never registered cannot be written: its record says null.
    (void)typeName;
    e.Null();
    return;
  }
  WriteObjectTo(e, *cls, object);
}

bool ReadObjectChecked(const Json& v, const ClassInfo* cls, void* object, ReadContext& c, const char* typeName) {
  if (!cls) {
    c.Warn(std::string("class not registered: ") + typeName);
    return false;
  }
  return ReadObjectFrom(v, *cls, object, c);
}

}  // namespace detail

}  // namespace vardo::com
