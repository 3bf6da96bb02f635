/*
 * Resolves names to members, scope symbols and classes. Class lookups climb the base chain, scope
 * lookups climb the parent chain, and a module tries full names before it falls back to short
 * ones. Owning containers hold the objects, while the indexes and the returned results are raw
 * pointers into them, so a result is good only until its container is cleared.
 */
#include "vx/core/symbols.h"

namespace vx {

// Derived classes are searched first, so a redeclared member hides the base's. The guard ends the
// walk after 256 classes, which keeps a cyclic base chain from looping forever.
const MemberSymbol* ClassSymbol::FindMember(std::string_view memberName, MemberSymbolKind k) const {
  int guard = 0;
  for (const ClassSymbol* c = this; c && guard < 256; c = c->base, ++guard)
    for (const auto& m : c->members)
      if (m->kind == k && m->name == memberName) return m.get();
  return nullptr;
}

const MemberSymbol* ClassSymbol::FindAnyMember(std::string_view memberName) const {
  int guard = 0;
  for (const ClassSymbol* c = this; c && guard < 256; c = c->base, ++guard)
    for (const auto& m : c->members)
      if (m->name == memberName) return m.get();
  return nullptr;
}

bool ClassSymbol::DerivesFrom(const ClassSymbol* other) const {
  int guard = 0;
  for (const ClassSymbol* c = this; c && guard < 256; c = c->base, ++guard)
    if (c == other) return true;
  return false;
}

// The chain is gathered from the class upwards and walked in reverse. With base members a, b and
// own member c, the successor of b is c. A `current` outside the chain never sets `passed`, so the
// result is null.
const MemberSymbol* FindNextMember(const ClassSymbol* c, const MemberSymbol* current) {
  std::vector<const ClassSymbol*> chain;
  for (const ClassSymbol* k = c; k && chain.size() < 256; k = k->base) chain.push_back(k);
  bool passed = current == nullptr;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    for (const auto& m : (*it)->members) {
      if (!passed) {
        passed = m.get() == current;
        continue;
      }
      if (m->kind != kMethodSymbol && m->access != kPrivateAccess) return m.get();
    }
  return nullptr;
}

Symbol* Context::AddSymbol(std::unique_ptr<Symbol> s) {
  Symbol* raw = s.get();
  symbols.push_back(std::move(s));
  symbolIndex.emplace(raw->string, raw);  // the first declaration wins
  return raw;
}

Symbol* Context::AddType(std::unique_ptr<Symbol> s) {
  Symbol* raw = s.get();
  types.push_back(std::move(s));
  // As with symbols, a duplicate is kept in `types` but cannot be found by name.
  typeIndex.emplace(raw->string, raw);
  return raw;
}

Symbol* Context::FindSymbolHere(std::string_view name) const {
  auto it = symbolIndex.find(name);
  return it == symbolIndex.end() ? nullptr : it->second;
}

Symbol* Context::FindTypeHere(std::string_view name) const {
  auto it = typeIndex.find(name);
  return it == typeIndex.end() ? nullptr : it->second;
}

Symbol* Context::FindSymbol(std::string_view name) const {
  for (const Context* c = this; c; c = c->parent)
    if (Symbol* s = c->FindSymbolHere(name)) return s;
  return nullptr;
}

Symbol* Context::FindType(std::string_view name) const {
  for (const Context* c = this; c; c = c->parent)
    if (Symbol* s = c->FindTypeHere(name)) return s;
  return nullptr;
}

void Context::Clear() {
  symbolIndex.clear();
  typeIndex.clear();
  symbols.clear();
  types.clear();
}

// When the full name is already taken, the new class is destroyed and the existing one returned,
// so callers must go on with the returned pointer.
ClassSymbol* Module::AddClass(std::unique_ptr<ClassSymbol> c) {
  auto [it, added] = classes.emplace(c->fullName, nullptr);
  if (added) {
    it->second = std::move(c);
    byShortName[it->second->name].push_back(it->second.get());
    enumsValid_ = false;
  }
  return it->second.get();
}

const std::vector<ClassSymbol*>& Module::EnumClasses() const {
  if (!enumsValid_) {
    enums_.clear();
    for (const auto& [name, c] : classes)
      if (c->kind == kEnumClass) enums_.push_back(c.get());
    enumsValid_ = true;
  }
  return enums_;
}

// For "Button" in "gui::forms" the order is "Button", "gui::forms::Button", "gui::Button", then
// the short name.
ClassSymbol* Module::FindClass(std::string_view name, std::string_view nameSpace) const {
  if (name.empty()) return nullptr;
  bool rooted = name.substr(0, 2) == "::";
  if (rooted) name.remove_prefix(2);
  if (auto it = classes.find(name); it != classes.end()) return it->second.get();
  if (!rooted) {
    std::string ns(nameSpace);
    while (!ns.empty()) {
      std::string full = ns + "::" + std::string(name);
      if (auto it = classes.find(full); it != classes.end()) return it->second.get();
      std::size_t c = ns.rfind("::");
      ns = c == std::string::npos ? std::string() : ns.substr(0, c);
    }
  }
  if (rooted || name.find("::") != std::string_view::npos) return nullptr;
  auto it = byShortName.find(name);
  if (it == byShortName.end() || it->second.size() != 1) return nullptr;
  return it->second[0];
}

}  // namespace vx
