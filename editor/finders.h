// Position finders over the last parse's syntax tree: what is at a 1-based
// (line, charPos). Each leaves the compiler library's scope (current
// context, this-class) at the scope of the position; callers put back the
// editor's global context and a null this-class. One search of each kind
// at a time, on the GUI thread.
#pragma once

#include <memory>
#include <string>

#include "vx/core/ast.h"
#include "vx/core/symbols.h"
#include "vx/core/type.h"

namespace vide {

// ---- context finder --------------------------------------------------------
struct FindCtxState {
  // The innermost expression around the position with a destination type,
  // or `temporary` carrying the type a member or parameter expects there.
  const vx::Expression* ctxExpression = nullptr;
  bool ctxExpressionIsTemporary = false;
  std::unique_ptr<vx::Expression> temporary;
  const vx::ClassSymbol* ctxMemberClass = nullptr;  // members of it can be written here
  bool ctxThisClassSeen = false;
  const vx::ClassFunction* ctxOverrideFunction = nullptr;  // a body-less method whose declarator holds the position
  const void* ctxOverrideItem = nullptr;                   // the ClassDef or MembersInit holding it
  bool ctxInMemberValue = false;
  const vx::ClassSymbol* ctxWalkedClass = nullptr;
  int ctxArgIndex = -1;  // the last call's argument count at the position
};
const FindCtxState& FindCtxResults();

const vx::Identifier* FindCtxTree(const vx::AST* ast, int line, int charPos);
const vx::Identifier* FindCtxExpression(const vx::Expression* exp, int line, int charPos);
const vx::Identifier* FindCtxIdentifier(const vx::Identifier* id, int line, int charPos);
void FindCtx_Terminate();

// ---- expression finder -----------------------------------------------------
// The member access whose member name the position is on, or the innermost
// expression ending exactly at the position; null when none.
const vx::Expression* FindExpTree(const vx::AST* ast, int line, int charPos);
const vx::Expression* FindExpExpression(const vx::Expression* exp, int line, int charPos);

// ---- call finder -----------------------------------------------------------
struct FindParamsState {
  const vx::Expression* tipFoundExpression = nullptr;
  bool tipFoundIsTemporary = false;
  std::unique_ptr<vx::Expression> temporary;
  vx::TypePtr tipFoundFunction;    // the callee's function type
  std::string tipFoundFunctionName;  // the callee's name as written (its type may carry none)
  vx::TypePtr tipFoundMemberType;  // an instance member whose value holds the position
  std::string tipFoundMemberName;
  int tipFoundArgIndex = -1;
  bool tipInMemberValue = false;
  bool tipCallDone = false;
  const vx::ClassSymbol* tipWalkedClass = nullptr;
};
const FindParamsState& FindParamsResults();

const vx::Identifier* FindParamsTree(const vx::AST* ast, int line, int charPos);
const vx::Identifier* FindParamsExpression(const vx::Expression* exp, int line, int charPos);
inline const vx::Identifier* FindParamsIdentifier(const vx::Identifier* id, int, int) { return id; }
void FindParams_Terminate();

// ---- shared helpers --------------------------------------------------------
// The member's type, processed from its type string once when the library left it unset.
vx::TypePtr MemberTypeOf(const vx::MemberSymbol* m);
// A method type's function type; other types as they are.
vx::TypePtr FunctionTypeOf(const vx::TypePtr& t);
// The library's printed text of a type ("" for none).
std::string PrintTypeText(const vx::TypePtr& t, bool printName, bool fullName);

}  // namespace vide
