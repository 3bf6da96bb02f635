// What the three position finders share: the compiler library's scope,
// reached only through its entry points, and position order.
#pragma once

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

}  // namespace vide::finderscope
