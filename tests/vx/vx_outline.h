// A text outline of a syntax tree, for table tests: one line per
// declaration with its location.
#pragma once

#include <string>

#include "vx/core/ast.h"
#include "vx/core/library.h"

namespace vxtest {

inline std::string Loc(const vx::Location& l) {
  return std::to_string(l.start.line) + ":" + std::to_string(l.start.charPos) + "-" + std::to_string(l.end.line) +
         ":" + std::to_string(l.end.charPos);
}

// Returns the text without a newline, because Outline ends the line. An instance declaration whose
// inst is null skips this branch and comes out as "data".
inline std::string DeclNames(const vx::Declaration& d) {
  std::string s;
  if (d.kind == vx::kInstDeclaration && d.inst) {
    s = "instance " + (d.inst->_class ? d.inst->_class->name : std::string("?"));
    if (d.inst->exp && d.inst->exp->identifier) s += " " + d.inst->exp->identifier->string;
    int inits = 0, methods = 0;
    for (const auto& g : d.inst->members) {
      // A data group counts once for each initializer it holds, any other group counts once. A
      // group of two initializers followed by one method gives "inits=2 methods=1".
      if (g->kind == vx::kDataMembersInit) inits += static_cast<int>(g->dataMembers.size());
      else ++methods;
    }
    s += " inits=" + std::to_string(inits) + " methods=" + std::to_string(methods);
    return s;
  }
  if (d.kind == vx::kDefineDeclaration) return "define " + d.id->string + " = " + vx::PrintExpression(d.exp.get());
  if (d.kind == vx::kStructDeclaration) {
    for (const auto& sp : d.specifiers) s += (s.empty() ? "" : " ") + std::string(sp->kind == vx::kEnumSpecifier ? "enum " : "struct ") + sp->name;
    return s;
  }
  s = "data";
  for (const auto& id : d.declarators) {
    // GetDeclId looks through pointers and arrays, so "int *a, b[3] = {...}" gives "data a b=".
    // The "=" only marks that a value is present; the value itself is not printed.
    const vx::Identifier* i = vx::GetDeclId(id->declarator.get());
    s += " " + (i ? i->string : std::string("?"));
    if (id->initializer) s += "=";
  }
  return s;
}

inline std::string Outline(const vx::AST& ast) {
  std::string out;
  for (const auto& e : ast.externals) {
    switch (e->kind) {
      case vx::kImportExternal: out += "import " + e->importString; break;
      case vx::kPreprocessorExternal: out += "#" + e->preprocessor; break;
      case vx::kNameSpaceExternal: out += "namespace " + e->nameSpace; break;
      case vx::kFunctionExternal: {
        const vx::Identifier* id = vx::GetDeclId(e->function->declarator.get());
        out += "function " + (id ? id->string : std::string("?"));
        break;
      }
      case vx::kDeclarationExternal: out += DeclNames(*e->declaration); break;
      case vx::kClassExternal: {
        const vx::ClassDefinition& c = *e->_class;
        out += "class " + c.name;
        for (const auto& b : c.baseSpecs) out += " : " + b->name;
        // The class writes its own header line here, before its members, which follow indented by
        // two spaces.
        out += " @" + Loc(c.loc) + "\n";
        for (const auto& d : c.definitions) {
          out += "  ";
          switch (d->kind) {
            case vx::kFunctionClassDef: {
              const vx::Identifier* id = vx::GetDeclId(d->function->declarator.get());
              out += std::string(d->function->isVirtual ? "virtual " : "") + "method " + (id ? id->string : "?") +
                     (d->function->body ? " body@" + Loc(d->function->body->loc) : std::string(" no body"));
              break;
            }
            case vx::kDefaultPropertiesClassDef:
              out += "defaults";
              // Only the first identifier of a dotted name is printed, and a positional value,
              // which has no names, prints as "_".
              for (const auto& m : d->defProperties) out += " " + (m->identifiers.empty() ? std::string("_") : m->identifiers[0]->string);
              break;
            case vx::kDeclarationClassDef: out += DeclNames(*d->decl); break;
            case vx::kPropertyClassDef:
              out += "property " + d->propertyDef->id->string + (d->propertyDef->setStmt ? " set" : "") +
                     (d->propertyDef->getStmt ? " get" : "") + (d->propertyDef->issetStmt ? " isset" : "");
              break;
            case vx::kAccessClassDef: out += d->access == 1 ? "public:" : "private:"; break;
            // Class-level statements land here, as "item 4".
            default: out += "item " + std::to_string(d->kind); break;
          }
          out += "\n";
        }
        // Goes straight to the next external. The class has already ended each of its lines, so a
        // break here would reach the shared newline below and add a blank line.
        continue;
      }
    }
    out += "\n";
  }
  return out;
}

}  // namespace vxtest
