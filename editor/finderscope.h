// What the three position finders share: the compiler library's scope,
// reached only through its entry points, and position order.
#pragma once

#include <cstddef>
#include <string>

#include "vx/compilerlibrary.h"
#include "vx/core/ast.h"
#include "vx/core/symbols.h"
#include "vx/core/type.h"

namespace vide::finderscope {

inline const CompilerLibrary& Lib() { return compilerLibrary(); }
inline vx::ClassSymbol* GetThis() {
  auto f = Lib().core().GetThisClass;
  return f ? reinterpret_cast<vx::ClassSymbol*>(f()) : nullptr;
}
inline void SetThis(const vx::ClassSymbol* c) {
  if (auto f = Lib().core().SetThisClass) f(reinterpret_cast<VxClass*>(const_cast<vx::ClassSymbol*>(c)));
}
inline VxContext* GetTop() { return Lib().core().GetTopContext ? Lib().core().GetTopContext() : nullptr; }
inline VxContext* GetCurrent() { return Lib().core().GetCurrentContext ? Lib().core().GetCurrentContext() : nullptr; }
inline VxContext* GetGlobal() { return Lib().core().GetGlobalContext ? Lib().core().GetGlobalContext() : nullptr; }
inline void SetTop(VxContext* c) { Lib().SetTopContext(c); }
inline void SetCurrent(VxContext* c) { Lib().SetCurrentContext(c); }
inline VxContext* Handle(const vx::Context* c) { return reinterpret_cast<VxContext*>(const_cast<vx::Context*>(c)); }
inline vx::ClassSymbol* FindCls(const std::string& name) {
  auto f = Lib().core().FindClass;
  return f && !name.empty() ? reinterpret_cast<vx::ClassSymbol*>(f(name.c_str())) : nullptr;
}

// The library's this-class and top context, to put back when a walk into a
// body found nothing there.
struct SavedScope {
  const vx::ClassSymbol* thisClass = GetThis();
  VxContext* top = GetTop();
  void Restore() const {
    SetThis(thisClass);
    SetTop(top);
  }
};

// -1, 0 or 1 as the first position lies before, at or after the second.
inline int Cmp(int l1, int c1, int l2, int c2) {
  if (l1 != l2) return l1 < l2 ? -1 : 1;
  if (c1 != c2) return c1 < c2 ? -1 : 1;
  return 0;
}
inline int Cmp(const vx::CodePosition& p, int l, int c) { return Cmp(p.line, p.charPos, l, c); }

inline const vx::ClassSymbol* MethodThisClass(const vx::ClassFunction& f) {
  if (f.type && f.type->thisClass) return f.type->thisClass;
  if (f.type && f.type->type && f.type->type->thisClass) return f.type->type->thisClass;
  return nullptr;
}

// Where the values of an instantiation's member list stand at a position, as
// the compiler assigns them: a value named after a data member or property
// moves `current` there; a name that is neither may be a method's (`method`);
// after an unnamed value, `current` moves on to the next member.
struct InstanceMembersAt {
  const vx::MemberSymbol* current = nullptr;
  const vx::MemberSymbol* method = nullptr;
  bool inMethodGroup = false;  // the position is in a method written in the instance
  bool inside = false;         // the position is between the braces
};

// Walks the member groups of `inst` (of class `cls`, null when unknown) up to
// the position, filling `at`. The data-member initializer that holds the
// position goes to `atValue`, the method group that holds it strictly to
// `atMethod`; either ends the walk with its result.
template <class AtValue, class AtMethod>
const vx::Identifier* WalkInstanceMembers(const vx::Instantiation& inst, const vx::ClassSymbol* cls, int line,
                                          int charPos, InstanceMembersAt& at, AtValue atValue, AtMethod atMethod) {
  at = {};
  const bool started = !inst.insideLoc.empty() && Cmp(inst.insideLoc.start, line, charPos) <= 0;
  at.current = started && cls ? vx::FindNextMember(cls, nullptr) : nullptr;
  const vx::Identifier* r = nullptr;
  bool done = false;
  for (const auto& g : inst.members) {
    if (!g || done || Cmp(g->loc.start, line, charPos) > 0) break;
    if (g->kind == vx::kDataMembersInit) {
      if (!started || !cls) continue;
      for (std::size_t i = 0; i < g->dataMembers.size(); ++i) {
        const vx::MemberInit& mi = *g->dataMembers[i];
        bool namedNotFound = false;
        if (!mi.identifiers.empty() && mi.identifiers[0]) {
          const std::string& name = mi.identifiers[0]->string;
          const vx::MemberSymbol* m = cls->FindMember(name, vx::kDataMemberSymbol);
          if (!m) m = cls->FindMember(name, vx::kPropertySymbol);
          at.method = nullptr;
          if (m) {
            at.current = m;
          } else {
            at.method = cls->FindMember(name, vx::kMethodSymbol);
            at.current = nullptr;
            namedNotFound = true;
          }
        }
        if (mi.realLoc.Inside(line, charPos)) {
          r = atValue(mi);
          done = true;
          break;
        }
        if (Cmp(mi.realLoc.end, line, charPos) < 0) {
          const bool lastHeld = i + 1 == g->dataMembers.size() && g->loc.InsideStrict(line, charPos);
          if (!namedNotFound && !lastHeld) {
            at.current = vx::FindNextMember(cls, at.current);
            at.method = nullptr;
          }
        }
      }
    } else if (g->kind == vx::kMethodMembersInit && g->function && g->loc.InsideStrict(line, charPos)) {
      at.inMethodGroup = true;
      r = atMethod(*g);
      done = true;
    }
  }
  at.inside = !inst.insideLoc.start.included && inst.insideLoc.Inside(line, charPos);
  return r;
}

}  // namespace vide::finderscope
