// The object model: classes, their properties in registration order, and the
// enumerations whose value names the object notation writes.
//
// A class is described once with ClassBuilder<T> and registered by name; the
// JSON and VXON writers walk its properties in registration order and leave
// out every property whose set-test is false; the readers set a new object
// through its setters (see notation.h).
//
//   const vardo::com::ClassInfo& Foo::Class() {
//     static const vardo::com::ClassInfo& info =
//         vardo::com::ClassBuilder<Foo>("Foo")
//             .Member("count", &Foo::count)                          // data member, always written
//             .Property("path", &Foo::path, &Foo::setPath,           // getter, setter,
//                       vardo::com::whenNotEmpty)                    // set-test
//             .WriteOnly("allWarnings", &Foo::setAllWarnings)        // read, never written
//             .Alias("oldPath", "path")                              // older key: read, never written
//             .Register();
//     return info;
//   }
//
// Getters and setters are member function pointers, data member pointers or
// callables taking (const T&) / (T&, Arg). A set-test is a callable or member
// function taking the object (`bool (T::*)() const`, `bool(const T&)`) or one
// of the tags whenPresent / whenNotEmpty / whenNotDefault, which test the
// getter's value.
//
// Value types handled by the notation: bool; integers; float and double;
// enumerations (names from `const EnumInfo& EnumInfoOf(E)`, declared in E's
// own namespace so that argument-dependent lookup finds it, or from an
// earlier RegisterEnum<E>); std::string, std::string_view, const char* (setters
// may take std::optional<std::string_view>); std::optional<X>; std::vector<X>;
// std::unique_ptr<X>, std::shared_ptr<X>, X* (getters); registered classes by
// value or pointer; and nlohmann::ordered_json itself (free-form values).
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace vardo::com {

using Json = nlohmann::ordered_json;

struct ClassInfo;
struct PropertyInfo;

// ------------------------------------------------------------------ enums

struct EnumInfo {
  std::string name;
  std::vector<std::pair<std::string, int>> values;  // registration order
  // True when the names "false" and "true" are among the values: the notation
  // then writes those two as booleans.
  bool boolNames = false;

  const char* NameOf(int value) const;  // nullptr for an unnamed value
  // Exact name first, then ignoring letter case.
  std::optional<int> ValueOf(std::string_view name) const;
  bool HasValue(int value) const { return NameOf(value) != nullptr; }
};

// Registers (or returns the already registered) enumeration under `name`.
const EnumInfo& RegisterEnum(std::string name, std::type_index type,
                             std::vector<std::pair<std::string, int>> values);
template <class E>
const EnumInfo& RegisterEnum(std::string name, std::initializer_list<std::pair<const char*, E>> values) {
  std::vector<std::pair<std::string, int>> v;
  for (auto& [n, e] : values) v.emplace_back(n, static_cast<int>(e));
  return RegisterEnum(std::move(name), std::type_index(typeid(E)), std::move(v));
}
const EnumInfo* FindEnum(std::string_view name);
const EnumInfo* FindEnum(std::type_index type);

template <class E>
const EnumInfo* EnumFor() {
  if constexpr (requires { EnumInfoOf(E{}); }) {
    return &EnumInfoOf(E{});
  } else {
    return FindEnum(std::type_index(typeid(E)));
  }
}

// ------------------------------------------------------------- the model

enum class PropertyKind {
  boolean,
  integer,
  floating,
  enumeration,
  string,
  stringArray,
  object,
  objectArray,
  array,  // array of something else (numbers, enums, arrays)
  json,   // free-form value
};

// What the writers write into. JSON and VXON text writers and a Json tree
// builder implement it.
class Emitter {
 public:
  virtual ~Emitter() = default;
  virtual void Null() = 0;
  virtual void Bool(bool b) = 0;
  virtual void Int(std::int64_t v) = 0;
  virtual void UInt(std::uint64_t v) = 0;
  virtual void Double(double v) = 0;  // shortest text that reads back to v
  virtual void Float(float v) = 0;    // shortest text that reads back to v as a float
  virtual void String(std::string_view s) = 0;
  // An enumeration value name: a bare identifier in VXON, a string in JSON.
  virtual void Identifier(std::string_view name) = 0;
  virtual void BeginObject() = 0;
  virtual void Key(std::string_view key) = 0;
  virtual void EndObject() = 0;
  virtual void BeginArray() = 0;
  virtual void EndArray() = 0;
  // Writes a free-form value (strings stay strings).
  void Value(const Json& value);
};

// Collects what a reader met on its way that did not stop it: unknown keys,
// values of the wrong type (skipped), unnamed enumeration values.
class ReadContext {
 public:
  std::vector<std::string> warnings;
  // Called for each key no property of the class answers to; the default
  // records nothing (unknown keys are ignored).
  std::function<void(const std::string& path)> onUnknownKey;

  void Warn(const std::string& what);  // prefixed with the current path
  std::string Path() const;            // e.g. "options.includeDirs[2]"
  void PushKey(std::string_view key) { path_.emplace_back(key); }
  void PushIndex(std::size_t i) { path_.push_back("[" + std::to_string(i) + "]"); }
  void Pop() { path_.pop_back(); }

 private:
  std::vector<std::string> path_;
};

struct PropertyInfo {
  std::string name;
  PropertyKind kind = PropertyKind::json;
  const EnumInfo* enumInfo = nullptr;                  // enumeration kinds
  std::function<const ClassInfo*()> elementClass;      // object kinds (resolved lazily)
  bool readerOnly = false;                             // alias of an older key: never written

  std::function<void(const void* object, Emitter& out)> write;  // empty: no getter
  std::function<bool(const void* object)> isSet;                // empty: always set
  // Empty: no setter (read-only). Returns false when the value did not fit
  // the property's type (then nothing was set).
  std::function<bool(void* object, const Json& value, ReadContext& context)> read;

  bool hasGetter() const { return static_cast<bool>(write); }
  bool hasSetter() const { return static_cast<bool>(read); }
  // Would the writers write this property of `object`?
  bool IsWritten(const void* object) const {
    return !readerOnly && write && (!isSet || isSet(object));
  }
  // The getter's value as a tree (enumerations as their names).
  Json Get(const void* object) const;
  // Sets through the setter; false for a read-only property or a value of the wrong type.
  bool Set(void* object, const Json& value, ReadContext* context = nullptr) const;
};

struct ClassInfo {
  std::string name;
  std::type_index type = std::type_index(typeid(void));
  const ClassInfo* base = nullptr;
  std::vector<PropertyInfo> properties;  // registration order, base class first

  std::function<void*()> create;          // empty when not default-constructible
  std::function<void(void*)> destroy;
  // Text form: an object for which toText gives a text is written as that
  // string; a string where an object of this class is expected is read
  // through fromText.
  std::function<std::optional<std::string>(const void*)> toText;
  std::function<bool(void*, std::string_view)> fromText;

  // Exact name (aliases included), then ignoring letter case.
  const PropertyInfo* FindProperty(std::string_view key) const;
  bool IsDerivedFrom(const ClassInfo& other) const;
};

// Registration by name and by C++ type. A class is found by name once its
// registering function has run (call T::Class() at start-up where a by-name
// look-up must find it).
const ClassInfo& RegisterClass(std::unique_ptr<ClassInfo> info);
const ClassInfo* FindClass(std::string_view name);
const ClassInfo* FindClass(std::type_index type);
inline const ClassInfo* vSystem_FindClass(std::string_view name) { return FindClass(name); }
inline const PropertyInfo* vClass_FindProperty(const ClassInfo* cls, std::string_view name) {
  return cls ? cls->FindProperty(name) : nullptr;
}

template <class T>
const ClassInfo* ClassFor() {
  if constexpr (requires { T::Class(); }) {
    return &T::Class();
  } else {
    return FindClass(std::type_index(typeid(T)));
  }
}

// Walks `cls` over `object`: properties in registration order, each left out
// when its set-test is false.
void WriteObjectTo(Emitter& out, const ClassInfo& cls, const void* object);
// Sets `object` from `value` through the setters of `cls`, in the order of the
// keys of `value`. False when `value` is neither an object nor a text the
// class reads (nothing set then).
bool ReadObjectFrom(const Json& value, const ClassInfo& cls, void* object, ReadContext& context);

// ------------------------------------------------------------- set-tests

struct WhenPresent {};     // optional has a value / pointer is not null
struct WhenNotEmpty {};    // present and not empty (texts, arrays)
struct WhenNotDefault {};  // differs from the value-initialised value
inline constexpr WhenPresent whenPresent{};
inline constexpr WhenNotEmpty whenNotEmpty{};
inline constexpr WhenNotDefault whenNotDefault{};

// ---------------------------------------------------------- value codecs

namespace detail {

template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type { using type = T; };
template <class T> struct IsVector : std::false_type {};
template <class T, class A> struct IsVector<std::vector<T, A>> : std::true_type { using type = T; };
template <class T> struct IsUnique : std::false_type {};
template <class T, class D> struct IsUnique<std::unique_ptr<T, D>> : std::true_type { using type = T; };
template <class T> struct IsShared : std::false_type {};
template <class T> struct IsShared<std::shared_ptr<T>> : std::true_type { using type = T; };

template <class V> struct Codec;
template <class V> struct ElementClassOf;

template <class V>
concept ObjectType = std::is_class_v<V> && !std::is_same_v<V, std::string> &&
                     !std::is_same_v<V, std::string_view> && !std::is_same_v<V, Json> &&
                     !IsOptional<V>::value && !IsVector<V>::value && !IsUnique<V>::value &&
                     !IsShared<V>::value;

bool ReadBool(const Json& v, bool& out, ReadContext& c);
bool ReadInt(const Json& v, std::int64_t& out, ReadContext& c);
bool ReadUInt(const Json& v, std::uint64_t& out, ReadContext& c);
bool ReadDouble(const Json& v, double& out, ReadContext& c);
bool ReadString(const Json& v, std::string& out, ReadContext& c);
void WriteEnum(Emitter& e, const EnumInfo* info, int value);
bool ReadEnum(const Json& v, const EnumInfo* info, int& out, ReadContext& c);
void WriteObjectOrNull(Emitter& e, const ClassInfo* cls, const void* object, const char* typeName);
bool ReadObjectChecked(const Json& v, const ClassInfo* cls, void* object, ReadContext& c, const char* typeName);

template <>
struct Codec<bool> {
  static constexpr PropertyKind kind = PropertyKind::boolean;
  static void Write(Emitter& e, bool v) { e.Bool(v); }
  static bool Read(const Json& j, bool& out, ReadContext& c) { return ReadBool(j, out, c); }
};

template <class V>
  requires(std::is_integral_v<V> && !std::is_same_v<V, bool>)
struct Codec<V> {
  static constexpr PropertyKind kind = PropertyKind::integer;
  static void Write(Emitter& e, V v) {
    if constexpr (std::is_signed_v<V>) e.Int(static_cast<std::int64_t>(v));
    else e.UInt(static_cast<std::uint64_t>(v));
  }
  static bool Read(const Json& j, V& out, ReadContext& c) {
    if constexpr (std::is_signed_v<V>) {
      std::int64_t v = 0;
      if (!ReadInt(j, v, c)) return false;
      if (v < static_cast<std::int64_t>(std::numeric_limits<V>::min()) ||
          v > static_cast<std::int64_t>(std::numeric_limits<V>::max())) {
        c.Warn("number out of range");
        return false;
      }
      out = static_cast<V>(v);
    } else {
      std::uint64_t v = 0;
      if (!ReadUInt(j, v, c)) return false;
      if (v > static_cast<std::uint64_t>(std::numeric_limits<V>::max())) {
        c.Warn("number out of range");
        return false;
      }
      out = static_cast<V>(v);
    }
    return true;
  }
};

template <class V>
  requires std::is_floating_point_v<V>
struct Codec<V> {
  static constexpr PropertyKind kind = PropertyKind::floating;
  static void Write(Emitter& e, V v) {
    if constexpr (std::is_same_v<V, float>) e.Float(v);
    else e.Double(static_cast<double>(v));
  }
  static bool Read(const Json& j, V& out, ReadContext& c) {
    double d = 0;
    if (!ReadDouble(j, d, c)) return false;
    out = static_cast<V>(d);
    return true;
  }
};

template <class V>
  requires std::is_enum_v<V>
struct Codec<V> {
  static constexpr PropertyKind kind = PropertyKind::enumeration;
  static void Write(Emitter& e, V v) { WriteEnum(e, EnumFor<V>(), static_cast<int>(v)); }
  static bool Read(const Json& j, V& out, ReadContext& c) {
    int v = 0;
    if (!ReadEnum(j, EnumFor<V>(), v, c)) return false;
    out = static_cast<V>(v);
    return true;
  }
};

template <>
struct Codec<std::string> {
  static constexpr PropertyKind kind = PropertyKind::string;
  static void Write(Emitter& e, const std::string& v) { e.String(v); }
  static bool Read(const Json& j, std::string& out, ReadContext& c) {
    if (j.is_null()) {  // a null text reads as the empty text
      out.clear();
      return true;
    }
    return ReadString(j, out, c);
  }
};

template <>
struct Codec<std::string_view> {
  static constexpr PropertyKind kind = PropertyKind::string;
  static void Write(Emitter& e, std::string_view v) { e.String(v); }
};

template <>
struct Codec<const char*> {
  static constexpr PropertyKind kind = PropertyKind::string;
  static void Write(Emitter& e, const char* v) {
    if (v) e.String(v);
    else e.Null();
  }
};
template <>
struct Codec<char*> : Codec<const char*> {};

template <>
struct Codec<Json> {
  static constexpr PropertyKind kind = PropertyKind::json;
  static void Write(Emitter& e, const Json& v) { e.Value(v); }
  static bool Read(const Json& j, Json& out, ReadContext&) {
    out = j;
    return true;
  }
};

template <class X>
struct Codec<std::optional<X>> {
  static constexpr PropertyKind kind = Codec<X>::kind;
  static void Write(Emitter& e, const std::optional<X>& v) {
    if (v) Codec<X>::Write(e, *v);
    else e.Null();
  }
  static bool Read(const Json& j, std::optional<X>& out, ReadContext& c) {
    if (j.is_null()) {
      out.reset();
      return true;
    }
    X x{};
    if (!Codec<X>::Read(j, x, c)) return false;
    out = std::move(x);
    return true;
  }
};

template <class X>
constexpr PropertyKind ArrayKind() {
  if constexpr (Codec<X>::kind == PropertyKind::string) return PropertyKind::stringArray;
  else if constexpr (Codec<X>::kind == PropertyKind::object) return PropertyKind::objectArray;
  else return PropertyKind::array;
}

template <class X, class A>
struct Codec<std::vector<X, A>> {
  static constexpr PropertyKind kind = ArrayKind<X>();
  static void Write(Emitter& e, const std::vector<X, A>& v) {
    e.BeginArray();
    for (const auto& x : v) Codec<X>::Write(e, x);
    e.EndArray();
  }
  // Elements of the wrong type are skipped with a warning.
  static bool Read(const Json& j, std::vector<X, A>& out, ReadContext& c) {
    if (!j.is_array()) {
      c.Warn("expected an array");
      return false;
    }
    out.clear();
    out.reserve(j.size());
    for (std::size_t i = 0; i < j.size(); ++i) {
      c.PushIndex(i);
      // A null element of a list of objects names no object: every user of
      // the list would have to step over it, so it is not kept.
      if constexpr (IsUnique<X>::value || IsShared<X>::value) {
        if (j[i].is_null()) {
          const ClassInfo* cls = ElementClassOf<X>::Get();
          c.Warn("expected an object" + (cls ? " of class " + cls->name : std::string()) + ", found null");
          c.Pop();
          continue;
        }
      }
      X x{};
      if (Codec<X>::Read(j[i], x, c)) out.push_back(std::move(x));
      c.Pop();
    }
    return true;
  }
};

template <class X>
struct PointerCodec {
  static constexpr PropertyKind kind = Codec<std::remove_const_t<X>>::kind;
  template <class P>
  static void Write(Emitter& e, const P& p) {
    if (p) Codec<std::remove_const_t<X>>::Write(e, *p);
    else e.Null();
  }
};

template <class X, class D>
struct Codec<std::unique_ptr<X, D>> : PointerCodec<X> {
  static bool Read(const Json& j, std::unique_ptr<X, D>& out, ReadContext& c) {
    if (j.is_null()) {
      out.reset();
      return true;
    }
    if constexpr (std::is_default_constructible_v<X>) {
      auto p = std::make_unique<X>();
      if (!Codec<X>::Read(j, *p, c)) return false;
      out = std::move(p);
      return true;
    } else {
      c.Warn("cannot create this object");
      return false;
    }
  }
};

template <class X>
struct Codec<std::shared_ptr<X>> : PointerCodec<X> {
  static bool Read(const Json& j, std::shared_ptr<X>& out, ReadContext& c) {
    if (j.is_null()) {
      out.reset();
      return true;
    }
    auto p = std::make_shared<X>();
    if (!Codec<X>::Read(j, *p, c)) return false;
    out = std::move(p);
    return true;
  }
};

template <class X>
  requires(!std::is_same_v<std::remove_const_t<X>, char>)
struct Codec<X*> : PointerCodec<X> {};

template <class V>
  requires ObjectType<V>
struct Codec<V> {
  static constexpr PropertyKind kind = PropertyKind::object;
  static void Write(Emitter& e, const V& v) { WriteObjectOrNull(e, ClassFor<V>(), &v, typeid(V).name()); }
  static bool Read(const Json& j, V& out, ReadContext& c) {
    return ReadObjectChecked(j, ClassFor<V>(), &out, c, typeid(V).name());
  }
};

template <class V> struct ElementClassOf { static const ClassInfo* Get() { return nullptr; } };
template <class V> requires ObjectType<V> struct ElementClassOf<V> { static const ClassInfo* Get() { return ClassFor<V>(); } };
template <class V> struct ElementClassOf<std::optional<V>> : ElementClassOf<V> {};
template <class V, class A> struct ElementClassOf<std::vector<V, A>> : ElementClassOf<V> {};
template <class V, class D> struct ElementClassOf<std::unique_ptr<V, D>> : ElementClassOf<std::remove_const_t<V>> {};
template <class V> struct ElementClassOf<std::shared_ptr<V>> : ElementClassOf<std::remove_const_t<V>> {};
template <class V> struct ElementClassOf<V*> : ElementClassOf<std::remove_const_t<V>> {};

template <class V> struct EnumOf { static const EnumInfo* Get() { return nullptr; } };
template <class V> requires std::is_enum_v<V> struct EnumOf<V> { static const EnumInfo* Get() { return EnumFor<V>(); } };
template <class V> struct EnumOf<std::optional<V>> : EnumOf<V> {};
template <class V, class A> struct EnumOf<std::vector<V, A>> : EnumOf<V> {};

// What a setter is called with, and where the value read is kept meanwhile.
template <class A>
struct Arg {
  using Storage = A;
  static A Pass(Storage& s) { return std::move(s); }
};
template <>
struct Arg<std::string_view> {
  using Storage = std::string;
  static std::string_view Pass(Storage& s) { return s; }
};
template <>
struct Arg<std::optional<std::string_view>> {
  using Storage = std::optional<std::string>;
  static std::optional<std::string_view> Pass(Storage& s) {
    return s ? std::optional<std::string_view>(*s) : std::nullopt;
  }
};
template <>
struct Arg<const char*> {
  using Storage = std::optional<std::string>;
  static const char* Pass(Storage& s) { return s ? s->c_str() : nullptr; }
};

// Argument type of a setter.
template <class S> struct SetterArg;
template <class C, class R, class A> struct SetterArg<R (C::*)(A)> { using type = std::decay_t<A>; };
template <class C, class R, class A> struct SetterArg<R (C::*)(A) noexcept> { using type = std::decay_t<A>; };
template <class C, class M> requires(!std::is_function_v<M>) struct SetterArg<M C::*> { using type = M; };
template <class F, class R, class T, class A> struct SetterArg<R (F::*)(T, A) const> { using type = std::decay_t<A>; };
template <class F, class R, class T, class A> struct SetterArg<R (F::*)(T, A)> { using type = std::decay_t<A>; };
template <class R, class T, class A> struct SetterArg<R (*)(T, A)> { using type = std::decay_t<A>; };
template <class S>
  requires requires { &S::operator(); }
struct SetterArg<S> : SetterArg<decltype(&S::operator())> {};

template <class V>
bool TestValue(WhenPresent, const V& v) {
  if constexpr (IsOptional<V>::value || std::is_pointer_v<V> || IsUnique<V>::value || IsShared<V>::value)
    return static_cast<bool>(v);
  else return true;
}
template <class V>
bool TestValue(WhenNotEmpty, const V& v) {
  if constexpr (IsOptional<V>::value || std::is_pointer_v<V> || IsUnique<V>::value || IsShared<V>::value) {
    if (!v) return false;
    return TestValue(whenNotEmpty, *v);
  } else if constexpr (requires { v.empty(); }) {
    return !v.empty();
  } else {
    return true;
  }
}
template <class V>
bool TestValue(WhenNotDefault, const V& v) {
  if constexpr (IsOptional<V>::value || std::is_pointer_v<V> || IsUnique<V>::value || IsShared<V>::value)
    return static_cast<bool>(v);
  else return !(v == V{});
}

template <class Test>
constexpr bool IsValueTest = std::is_same_v<Test, WhenPresent> || std::is_same_v<Test, WhenNotEmpty> ||
                             std::is_same_v<Test, WhenNotDefault>;

struct NoTest {};

}  // namespace detail

// ------------------------------------------------------------ the builder

template <class T>
class ClassBuilder {
 public:
  explicit ClassBuilder(std::string name) : info_(std::make_unique<ClassInfo>()) {
    info_->name = std::move(name);
    info_->type = std::type_index(typeid(T));
    if constexpr (std::is_default_constructible_v<T>) {
      info_->create = [] { return static_cast<void*>(new T()); };
    }
    info_->destroy = [](void* p) { delete static_cast<T*>(p); };
  }

  // Takes over the properties of the registered base class B, first.
  template <class B>
  ClassBuilder& Base() {
    static_assert(std::is_base_of_v<B, T>);
    const ClassInfo* base = ClassFor<B>();
    info_->base = base;
    if (!base) return *this;
    for (const PropertyInfo& bp : base->properties) {
      PropertyInfo p = bp;
      auto up = [](const void* o) -> const void* { return static_cast<const B*>(static_cast<const T*>(o)); };
      auto upm = [](void* o) -> void* { return static_cast<B*>(static_cast<T*>(o)); };
      if (bp.write) p.write = [w = bp.write, up](const void* o, Emitter& e) { w(up(o), e); };
      if (bp.isSet) p.isSet = [t = bp.isSet, up](const void* o) { return t(up(o)); };
      if (bp.read)
        p.read = [r = bp.read, upm](void* o, const Json& v, ReadContext& c) { return r(upm(o), v, c); };
      info_->properties.push_back(std::move(p));
    }
    return *this;
  }

  // A property with getter and setter; either may be nullptr.
  template <class G, class S, class Test = detail::NoTest>
  ClassBuilder& Property(std::string name, G getter, S setter, Test isSet = {}) {
    PropertyInfo p;
    p.name = std::move(name);
    if constexpr (!std::is_null_pointer_v<G>) AddGetter(p, getter, isSet);
    if constexpr (!std::is_null_pointer_v<S>) AddSetter(p, setter);
    info_->properties.push_back(std::move(p));
    return *this;
  }

  // A public data member: read and written directly.
  template <class M, class Test = detail::NoTest>
  ClassBuilder& Member(std::string name, M T::*member, Test isSet = {}) {
    return Property(std::move(name), member, member, isSet);
  }

  // Written (by its set-test), never read.
  template <class G, class Test = detail::NoTest>
  ClassBuilder& ReadOnly(std::string name, G getter, Test isSet = {}) {
    return Property(std::move(name), getter, nullptr, isSet);
  }

  // Read through its setter, never written (no getter).
  template <class S>
  ClassBuilder& WriteOnly(std::string name, S setter) {
    return Property(std::move(name), nullptr, setter);
  }

  // An older key name: read like the property `current`, never written.
  ClassBuilder& Alias(std::string oldKey, std::string_view current) {
    for (const PropertyInfo& q : info_->properties) {
      if (q.name == current && !q.readerOnly) {
        PropertyInfo p;
        p.name = std::move(oldKey);
        p.kind = q.kind;
        p.enumInfo = q.enumInfo;
        p.elementClass = q.elementClass;
        p.read = q.read;
        p.readerOnly = true;
        info_->properties.push_back(std::move(p));
        return *this;
      }
    }
    throw std::logic_error("Alias of an unregistered property: " + std::string(current));
  }

  // Free-form property whose value is a tree.
  template <class Test = detail::NoTest>
  ClassBuilder& Custom(std::string name, std::function<Json(const T&)> get,
                       std::function<bool(T&, const Json&)> set, Test isSet = {}) {
    PropertyInfo p;
    p.name = std::move(name);
    p.kind = PropertyKind::json;
    if (get) {
      p.write = [get](const void* o, Emitter& e) { e.Value(get(*static_cast<const T*>(o))); };
      if constexpr (!std::is_same_v<Test, detail::NoTest>) {
        if constexpr (detail::IsValueTest<Test>)
          p.isSet = [get, isSet](const void* o) { return detail::TestValue(isSet, get(*static_cast<const T*>(o))); };
        else
          p.isSet = [isSet](const void* o) { return static_cast<bool>(std::invoke(isSet, *static_cast<const T*>(o))); };
      }
    }
    if (set) {
      p.read = [set](void* o, const Json& v, ReadContext& c) {
        if (set(*static_cast<T*>(o), v)) return true;
        c.Warn("value not accepted");
        return false;
      };
    }
    info_->properties.push_back(std::move(p));
    return *this;
  }

  // See ClassInfo::toText / fromText.
  ClassBuilder& TextForm(std::function<std::optional<std::string>(const T&)> toText,
                         std::function<bool(T&, std::string_view)> fromText) {
    if (toText) info_->toText = [toText](const void* o) { return toText(*static_cast<const T*>(o)); };
    if (fromText)
      info_->fromText = [fromText](void* o, std::string_view s) { return fromText(*static_cast<T*>(o), s); };
    return *this;
  }

  // Registers the class; the record lives for the rest of the program.
  const ClassInfo& Register() { return RegisterClass(std::move(info_)); }

 private:
  template <class G, class Test>
  void AddGetter(PropertyInfo& p, G getter, const Test& isSet) {
    using R = std::remove_cvref_t<std::invoke_result_t<G, const T&>>;
    p.kind = detail::Codec<R>::kind;
    p.enumInfo = detail::EnumOf<R>::Get();
    p.elementClass = [] { return detail::ElementClassOf<R>::Get(); };
    p.write = [getter](const void* o, Emitter& e) {
      decltype(auto) v = std::invoke(getter, *static_cast<const T*>(o));
      detail::Codec<R>::Write(e, v);
    };
    if constexpr (std::is_same_v<Test, detail::NoTest>) {
    } else if constexpr (detail::IsValueTest<Test>) {
      p.isSet = [getter, isSet](const void* o) {
        decltype(auto) v = std::invoke(getter, *static_cast<const T*>(o));
        return detail::TestValue(isSet, v);
      };
    } else {
      p.isSet = [isSet](const void* o) { return static_cast<bool>(std::invoke(isSet, *static_cast<const T*>(o))); };
    }
  }

  template <class S>
  void AddSetter(PropertyInfo& p, S setter) {
    using A = typename detail::SetterArg<S>::type;
    using AV = std::remove_cvref_t<A>;
    using Store = typename detail::Arg<AV>::Storage;
    if (!p.write) {
      p.kind = detail::Codec<Store>::kind;
      p.enumInfo = detail::EnumOf<Store>::Get();
      p.elementClass = [] { return detail::ElementClassOf<Store>::Get(); };
    }
    p.read = [setter](void* o, const Json& v, ReadContext& c) {
      Store s{};
      if (!detail::Codec<Store>::Read(v, s, c)) return false;
      T& obj = *static_cast<T*>(o);
      if constexpr (std::is_member_object_pointer_v<S>) {
        obj.*setter = detail::Arg<AV>::Pass(s);
      } else {
        std::invoke(setter, obj, detail::Arg<AV>::Pass(s));
      }
      return true;
    };
  }

  std::unique_ptr<ClassInfo> info_;
};

}  // namespace vardo::com
