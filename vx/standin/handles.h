// What the C handles of libvx.so stand for.
#pragma once

#include "vx/core/library.h"
#include "vx/vxapi.h"

struct VxList {
  int kind = 0;  // 0 defines, 1 imports
  vx::DefineList defines;
  vx::ImportList imports;
};

struct VxType {
  vx::TypePtr ref;
};

struct VxExcludedSymbols {
  std::vector<std::string> names;
};

namespace vxabi {

// Lists made by MkList and not yet freed: a pointer that is none of them is
// taken as no list rather than read.
bool IsLiveList(const VxList* list);

inline vx::Module* M(VxModule* m) { return reinterpret_cast<vx::Module*>(m); }
inline VxModule* M(vx::Module* m) { return reinterpret_cast<VxModule*>(m); }
inline vx::Context* C(VxContext* c) { return reinterpret_cast<vx::Context*>(c); }
inline VxContext* C(vx::Context* c) { return reinterpret_cast<VxContext*>(c); }
inline vx::ClassSymbol* K(VxClass* c) { return reinterpret_cast<vx::ClassSymbol*>(c); }
inline VxClass* K(vx::ClassSymbol* c) { return reinterpret_cast<VxClass*>(c); }
inline vx::AST* A(VxAST* a) { return reinterpret_cast<vx::AST*>(a); }
inline VxAST* A(vx::AST* a) { return reinterpret_cast<VxAST*>(a); }
inline vx::Expression* E(VxExpression* e) { return reinterpret_cast<vx::Expression*>(e); }
inline VxExpression* E(vx::Expression* e) { return reinterpret_cast<VxExpression*>(e); }
inline const vx::TypeName* TN(const VxTypeName* t) { return reinterpret_cast<const vx::TypeName*>(t); }
inline const vx::Declarator* D(const VxDeclarator* d) { return reinterpret_cast<const vx::Declarator*>(d); }
inline const VxDeclarator* D(const vx::Declarator* d) { return reinterpret_cast<const VxDeclarator*>(d); }
inline const VxIdentifier* I(const vx::Identifier* i) { return reinterpret_cast<const VxIdentifier*>(i); }
inline vx::GlobalData* G(VxGlobalData* g) { return reinterpret_cast<vx::GlobalData*>(g); }
inline VxGlobalData* G(vx::GlobalData* g) { return reinterpret_cast<VxGlobalData*>(g); }

}  // namespace vxabi
