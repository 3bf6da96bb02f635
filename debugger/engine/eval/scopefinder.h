// Puts the compiler library's scope where a stopped frame's code is: the
// innermost block holding the frame's line becomes the current context and
// the class of the method running there the this-class, so that a watch's
// identifiers resolve to the frame's locals, parameters and members. A
// line-based twin of the editor's context finder: a node is entered when it
// holds the line; the column plays no part.
#pragma once

#include "vx/core/ast.h"

namespace vide::eval {

// Leaves the library's scope at the line's scope (the global context and no
// this-class when no function or method holds the line). Returns the
// identifier found at the line, or null; the debugger uses only the scope.
const vx::Identifier* DebugFindCtxTree(vx::AST* ast, int line, int charPos);
// The expression walker: it enters the operands, arguments, instances and
// member initialisers that hold the line and leaves the scope of the
// innermost one (an instance's class as this-class); the identifier found
// there, or null.
const vx::Identifier* DebugFindCtxExpression(const vx::Expression* exp, int line, int charPos);
const vx::Identifier* DebugFindCtxIdentifier(const vx::Identifier* id, int line, int charPos);

}  // namespace vide::eval
