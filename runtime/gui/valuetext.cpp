/*
 * Converts property values between JSON and Vx source text, with the property's kind deciding
 * which forms are accepted. ValueText writes; ValueFromInitializer and ValueFromExpression read.
 * Braced values recurse: ObjectText calls ValueText for each member, and ObjectFromList calls
 * ValueFromInitializer for each item. A member that fails makes the whole braced value fail, so no
 * half-converted value gets out. ApplyMemberInit puts the reading side to work on a live object.
 */
#include "runtime/gui/valuetext.h"

#include <cstdio>

#include "runtime/gui/designerbase.h"
#include "runtime/sys/text.h"
#include "vx/core/ast.h"
#include "vx/core/library.h"

namespace vardo::gui {
namespace {

// Members are written without names, so their order is the class's property order. Reader-only
// members are left out here and in ObjectFromList alike, which keeps the positions of both sides
// matched.
std::optional<std::string> ObjectText(const com::ClassInfo* cls, const com::Json& value) {
  if (!cls || !value.is_object()) return std::nullopt;
  std::string out = "{ ";
  bool first = true;
  for (const com::PropertyInfo& p : cls->properties) {
    if (p.readerOnly) continue;
    auto it = value.find(p.name);
    if (it == value.end()) return std::nullopt;  // positional values need every member
    auto text = ValueText(p, *it);
    if (!text) return std::nullopt;
    if (!first) out += ", ";
    out += *text;
    first = false;
  }
  return out + " }";
}

// Evaluates a constant with optional signs and brackets. For "-(5)" the operator has only exp2,
// the bracket unwraps to 5, and the result is -5. Names and two-operand expressions give nullopt.
std::optional<com::Json> Number(const vx::Expression& e, bool wantFloat) {
  if (e.kind == vx::kOpExp && !e.exp1 && e.exp2 && (e.op == '-' || e.op == '+')) {
    auto v = Number(*e.exp2, wantFloat);
    if (!v) return std::nullopt;
    if (e.op == '+') return v;
    // The type held decides here, not wantFloat: a character constant stays an integer even when a
    // float is wanted.
    if (v->is_number_float()) return com::Json(-v->get<double>());
    return com::Json(-v->get<std::int64_t>());
  }
  if (e.kind == vx::kBracketsExp && e.list.size() == 1) return Number(*e.list[0], wantFloat);
  if (e.kind != vx::kConstantExp) return std::nullopt;
  if (!e.constant.empty() && e.constant[0] == '\'') {
    // A character constant is its code.
    auto i = vx::ConstantInt64(e.constant);
    if (i) return com::Json(*i);
    return std::nullopt;
  }
  if (wantFloat) {
    auto d = vx::ConstantDouble(e.constant);
    if (d) return com::Json(*d);
    return std::nullopt;
  }
  auto i = vx::ConstantInt64(e.constant);
  if (i) return com::Json(*i);
  return std::nullopt;
}

// Braced values of a registered value class: positional, then named.
std::optional<com::Json> ObjectFromList(const com::ClassInfo* cls,
                                        const std::vector<const vx::Initializer*>& items,
                                        const std::vector<std::string>& names) {
  if (!cls) return std::nullopt;
  std::vector<const com::PropertyInfo*> members;
  for (const com::PropertyInfo& p : cls->properties)
    if (!p.readerOnly) members.push_back(&p);
  com::Json out = com::Json::object();
  // Index of the member that the next unnamed item fills.
  std::size_t next = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const com::PropertyInfo* p = nullptr;
    // A name also moves the position on. With members x, y, z, the items "y = 5, 6" set y to 5 and
    // next to 2, so 6 goes to z. An unknown name, or more items than members, leaves p null and
    // fails the value.
    if (!names[i].empty()) {
      for (std::size_t k = 0; k < members.size(); ++k)
        if (members[k]->name == names[i]) p = members[k], next = k + 1;
    } else if (next < members.size()) {
      p = members[next++];
    }
    if (!p || !items[i]) return std::nullopt;
    auto v = ValueFromInitializer(*p, *items[i]);
    if (!v) return std::nullopt;
    // A member given twice keeps the later value.
    out[p->name] = *v;
  }
  // Members not given keep the value class's defaults; the value lists them in member order.
  com::Json ordered = com::Json::object();
  // A temporary instance supplies the defaults and must be destroyed below. Without a create
  // function, members not given are simply absent from the result.
  void* fresh = cls->create ? cls->create() : nullptr;
  for (const com::PropertyInfo* p : members) {
    if (out.contains(p->name)) ordered[p->name] = out[p->name];
    else if (fresh && p->hasGetter()) ordered[p->name] = p->Get(fresh);
  }
  if (fresh) cls->destroy(fresh);
  return ordered;
}

}  // namespace

std::optional<std::string> ValueText(const com::PropertyInfo& property, const com::Json& value, ValueForm form,
                                     bool translatable) {
  switch (property.kind) {
    case com::PropertyKind::boolean:
      if (!value.is_boolean()) return std::nullopt;
      return value.get<bool>() ? "true" : "false";
    case com::PropertyKind::integer: {
      if (!value.is_number_integer()) return std::nullopt;
      if (form == ValueForm::hexColor) {
        char buf[16];
        // Padded to six digits: 255 becomes 0x0000FF.
        std::snprintf(buf, sizeof buf, "0x%06llX", static_cast<unsigned long long>(value.get<std::uint64_t>()));
        return buf;
      }
      // Unsigned values are read as such, because one above the signed 64-bit maximum would not
      // fit the other branch.
      return value.is_number_unsigned() ? std::to_string(value.get<std::uint64_t>())
                                        : std::to_string(value.get<std::int64_t>());
    }
    case com::PropertyKind::floating: {
      if (!value.is_number()) return std::nullopt;
      std::string t = vardo::sys::ShortestReal(value.get<double>(), true);
      // Written as the float it is only when the text shows a decimal point.
      if (t.find('.') != std::string::npos) t += "f";
      return t;
    }
    case com::PropertyKind::enumeration: {
      if (!value.is_string()) return std::nullopt;
      return value.get<std::string>();
    }
    case com::PropertyKind::string: {
      // A null string has a text too: the empty literal.
      if (value.is_null()) return std::string(translatable ? "$\"\"" : "\"\"");
      if (!value.is_string()) return std::nullopt;
      std::string out = translatable ? "$\"" : "\"";
      WriteEscapedString(out, value.get<std::string>());
      return out + "\"";
    }
    case com::PropertyKind::object:
      return ObjectText(property.elementClass ? property.elementClass() : nullptr, value);
    default:
      return std::nullopt;
  }
}

std::optional<std::string> PropertyValueText(const Window& object, const DesignProperty& property,
                                             bool translatable) {
  return ValueText(*property.property, GetPropertyValue(object, *property.property), property.form, translatable);
}

std::optional<com::Json> ValueFromExpression(const com::PropertyInfo& property, const vx::Expression& exp,
                                             bool* translatable) {
  // Outer brackets around a single expression are peeled off first, so "((true))" is matched like
  // "true". A bracket holding several expressions stays and is refused below.
  const vx::Expression* e = &exp;
  while (e->kind == vx::kBracketsExp && e->list.size() == 1) e = e->list[0].get();
  switch (property.kind) {
    case com::PropertyKind::boolean:
      // Only an unqualified name is taken for the constant; other identifiers fall through to
      // Number, which rejects them.
      if (e->kind == vx::kIdentifierExp && e->identifier && !e->identifier->classQualifier) {
        if (e->identifier->string == "true") return com::Json(true);
        if (e->identifier->string == "false") return com::Json(false);
      }
      // A number other than 0 counts as true, so 2 reads as true.
      if (auto n = Number(*e, false)) return com::Json(n->get<std::int64_t>() != 0);
      return std::nullopt;
    case com::PropertyKind::integer:
      return Number(*e, false);
    case com::PropertyKind::floating:
      return Number(*e, true);
    case com::PropertyKind::enumeration: {
      if (!property.enumInfo) return std::nullopt;
      if (e->kind == vx::kIdentifierExp && e->identifier) {
        // "Alignment::center" or "center".
        if (auto v = property.enumInfo->ValueOf(e->identifier->string)) return com::Json(property.enumInfo->NameOf(*v));
        return std::nullopt;
      }
      if (auto n = Number(*e, false)) {
        // Enumeration values are held by name, so a number is accepted only when the enumeration
        // names it.
        const char* name = property.enumInfo->NameOf(static_cast<int>(n->get<std::int64_t>()));
        if (name) return com::Json(name);
      }
      return std::nullopt;
    }
    case com::PropertyKind::string:
      if (e->kind == vx::kStringExp) {
        // The flag is written only for a string literal. For "null" and for other kinds the
        // caller's initial value stands.
        if (translatable) *translatable = !e->constant.empty() && e->constant[0] == '$';
        return com::Json(vx::ReadString(e->constant));
      }
      if (e->kind == vx::kIdentifierExp && e->identifier && e->identifier->string == "null") return com::Json();
      return std::nullopt;
    // The members of an instance expression are flattened into two parallel lists, values and
    // names, with an empty name marking a positional value.
    case com::PropertyKind::object: {
      if (e->kind != vx::kInstanceExp || !e->instance) return std::nullopt;
      std::vector<const vx::Initializer*> items;
      std::vector<std::string> names;
      for (const auto& group : e->instance->members) {
        // A group that is not a list of data members has no values to take, so the whole
        // expression is refused.
        if (group->kind != vx::kDataMembersInit) return std::nullopt;
        for (const auto& m : group->dataMembers) {
          // A dotted name would reach into a member of a member, which ObjectFromList cannot
          // place.
          if (m->identifiers.size() > 1) return std::nullopt;
          items.push_back(m->initializer.get());
          names.push_back(m->identifiers.empty() ? std::string() : m->identifiers[0]->string);
        }
      }
      return ObjectFromList(property.elementClass ? property.elementClass() : nullptr, items, names);
    }
    default:
      return std::nullopt;
  }
}

std::optional<com::Json> ValueFromInitializer(const com::PropertyInfo& property, const vx::Initializer& init,
                                              bool* translatable) {
  if (init.kind == vx::kExpInitializer) {
    if (!init.exp) return std::nullopt;
    return ValueFromExpression(property, *init.exp, translatable);
  }
  // A bare braced list fits only a property of object kind.
  if (property.kind != com::PropertyKind::object) return std::nullopt;
  std::vector<const vx::Initializer*> items;
  std::vector<std::string> names;
  for (const auto& i : init.list) {
    items.push_back(i.get());
    // The empty name keeps both lists the same length, as ObjectFromList indexes them together.
    names.emplace_back();
  }
  return ObjectFromList(property.elementClass ? property.elementClass() : nullptr, items, names);
}

std::string DisplayText(const com::PropertyInfo& property, const com::Json& value, ValueForm form) {
  // Shown without quotes or escapes; null shows as an empty cell.
  if (property.kind == com::PropertyKind::string) return value.is_string() ? value.get<std::string>() : std::string();
  if (property.kind == com::PropertyKind::object && value.is_object() && property.elementClass) {
    std::string out;
    const com::ClassInfo* cls = property.elementClass();
    if (!cls) return out;
    for (const com::PropertyInfo& p : cls->properties) {
      // An absent member is passed over here, where ObjectText would give up on the whole value.
      if (p.readerOnly || !value.contains(p.name)) continue;
      if (!out.empty()) out += ", ";
      out += DisplayText(p, value[p.name]);
    }
    return out;
  }
  // A value that has no source text shows as an empty cell.
  return ValueText(property, value, form).value_or(std::string());
}

std::optional<com::Json> GetSubPropertyValue(const Window& object, const com::PropertyInfo& property,
                                             std::string_view member) {
  com::Json v = GetPropertyValue(object, property);
  if (!v.is_object()) return std::nullopt;
  auto it = v.find(std::string(member));
  if (it == v.end()) return std::nullopt;
  return *it;
}

bool SetSubPropertyValue(Window& object, const com::PropertyInfo& property, std::string_view member,
                         const com::Json& value) {
  com::Json v = GetPropertyValue(object, property);
  // The member must already be there, so a wrong name cannot add a key to the value.
  if (!v.is_object() || !v.contains(std::string(member))) return false;
  // Only the copy changes here. With { x 10, y 20 }, member "y" and value 5, the setter receives
  // 10 and 5.
  v[std::string(member)] = value;
  return SetPropertyValue(object, property, v);
}

bool ApplyMemberInit(ObjectInfo& object, vx::MemberInit& init) {
  // Only a single plain name is applied. Refusals up to the evaluation below leave init unmarked,
  // which tells them apart from a value that could not be evaluated or set.
  if (!object.instance || init.identifiers.size() != 1 || !init.initializer) return false;
  const std::string& name = init.identifiers[0]->string;
  const com::PropertyInfo* p = object.instance->GetClass().FindProperty(name);
  if (!p || p->readerOnly || !p->hasGetter() || !p->hasSetter()) return false;
  // Starts as true so that a value without a literal, such as null, is not recorded as
  // untranslated.
  bool translatable = true;
  std::optional<com::Json> v = ValueFromInitializer(*p, *init.initializer, &translatable);
  if (!v || !SetPropertyValue(*object.instance, *p, *v)) {
    init.notEvaluable = true;
    return false;
  }
  if (p->kind == com::PropertyKind::string) {
    // An entry left by an earlier application must go once the string carries the marker.
    if (translatable) object.untranslatedStrings.erase(p->name);
    else object.untranslatedStrings[p->name] = false;
  }
  return true;
}

}  // namespace vardo::gui
