// The expression finder and the call finder: twins of the context finder
// over the same tree and the same position tests.
#include <string>

#include "editor/finders.h"
#include "editor/finderscope.h"
#include "vx/compilerlibrary.h"

namespace vide {

namespace {

using namespace vx;
using namespace finderscope;




// ================================================================= expression finder
struct ExpWalker {
  int line, charPos;
  // Fallback this-class for Function when a method's type names none. FindExpTree sets it while it
  // walks a class and clears it afterwards.
  const ClassSymbol* expWalkedClass = nullptr;
  bool H(const Location& l) const { return l.Inside(line, charPos); }
  bool S(const Location& l) const { return l.InsideStrict(line, charPos); }
  // Tests the location before descending, so an absent subexpression, or one that does not hold
  // the position, gives null and the caller moves on to the next.
  const Expression* E(const Expression* e) { return e && H(e->loc) ? FindExpExpression(e, line, charPos) : nullptr; }

  // Goes down through nested lists to the value holding the position. An element that yields
  // nothing does not end the search; its siblings are still tried.
  const Expression* Init(const Initializer* i) {
    if (!i || !H(i->loc)) return nullptr;
    if (i->kind == kListInitializer) {
      for (const auto& s : i->list)
        if (auto r = Init(s.get())) return r;
      return nullptr;
    }
    return E(i->exp.get());
  }
  const Expression* Decl(const Declaration& d) {
    if (d.kind == kInitDeclaration) {
      for (const auto& id : d.declarators)
        if (id && H(id->loc))
          if (auto r = Init(id->initializer.get())) return r;
    } else if (d.kind == kInstDeclaration && d.inst && H(d.inst->loc)) {
      return Inst(*d.inst);
    }
    return nullptr;
  }
  // Searches the values and methods written in an instance with the instance's class as
  // this-class. A hit returns from inside the loop and leaves the scope as it is there; a miss
  // reaches the end and puts the old class back. If the class is not found by name, the enclosing
  // this-class stays in force.
  const Expression* Inst(const Instantiation& inst) {
    const ClassSymbol* save = GetThis();
    if (inst._class)
      if (const ClassSymbol* c = FindCls(inst._class->name)) SetThis(c);
    for (const auto& g : inst.members) {
      if (!g || !H(g->loc)) continue;
      if (g->kind == kDataMembersInit) {
        for (const auto& mi : g->dataMembers)
          if (mi && H(mi->realLoc))
            if (auto r = Init(mi->initializer.get())) return r;
      } else if (g->function) {
        if (auto r = Function(*g->function)) return r;
      }
    }
    SetThis(save);
    return nullptr;
  }
  // The body must hold the position strictly. The scope is saved before the this-class changes and
  // restored on a miss, so that a later candidate does not start in this method's scope.
  const Expression* Function(const ClassFunction& f) {
    if (!f.body || !S(f.body->loc)) return nullptr;
    const SavedScope scope;
    const ClassSymbol* k = MethodThisClass(f);
    SetThis(k ? k : expWalkedClass);
    if (auto r = Stmt(f.body.get())) return r;
    scope.Restore();
    return nullptr;
  }
  const Expression* Stmt(const Statement* s) {
    if (!s || !H(s->loc)) return nullptr;
    switch (s->kind) {
      case kCompoundStmt: {
        // A block's context becomes current before its contents are searched, and the saved one
        // returns on a miss. A block flagged noOwnContext keeps the enclosing context.
        VxContext* save = GetCurrent();
        if (!s->noOwnContext && s->context) SetCurrent(Handle(s->context));
        for (const auto& d : s->declarations)
          if (d && H(d->loc))
            if (auto r = Decl(*d)) return r;
        for (const auto& st : s->statements)
          if (auto r = Stmt(st.get())) return r;
        SetCurrent(save);
        return nullptr;
      }
      case kBadDeclarationStmt:
        return s->decl && H(s->decl->loc) ? Decl(*s->decl) : nullptr;
      default:
        break;
    }
    // The other statement kinds share one path: whichever parts are set get tried in this order,
    // and the first hit wins. Parts a kind does not use are null and are skipped by E and Stmt.
    if (auto r = E(s->caseExp.get())) return r;
    for (const auto* list : {&s->expressions, &s->filter})
      for (const auto& e : *list)
        if (auto r = E(e.get())) return r;
    for (const Statement* c : {s->init.get(), s->check.get(), s->stmt.get(), s->elseStmt.get()})
      if (auto r = Stmt(c)) return r;
    return nullptr;
  }
};

}  // namespace

// Children are tried before the expression itself, which makes the result the innermost match. For
// a call ending at 12:20 whose last argument ends at 12:19, position 12:20 misses the argument and
// the end test at the bottom returns the call.
const Expression* FindExpExpression(const Expression* e, int line, int charPos) {
  if (!e) return nullptr;
  ExpWalker w{line, charPos};
  auto E = [&](const Expression* x) { return w.E(x); };
  switch (e->kind) {
    case kInstanceExp:
      if (e->instance)
        if (auto r = w.Inst(*e->instance)) return r;
      break;
    case kOpExp:
      if (auto r = E(e->exp1.get())) return r;
      if (auto r = E(e->exp2.get())) return r;
      break;
    case kBracketsExp:
    case kIndexExp:
    case kCallExp:
      if (e->kind != kBracketsExp)
        if (auto r = E(e->exp.get())) return r;
      for (const auto& x : e->list)
        if (auto r = E(x.get())) return r;
      break;
    case kMemberExp:
    case kPointerExp: {
      // Once the position has reached the start of the member name it belongs to the name, even if
      // the object's location still touches it.
      const bool inObject = e->exp && e->exp->loc.Inside(line, charPos) &&
                            !(e->identifier && Cmp(e->identifier->loc.start, line, charPos) <= 0);
      if (!inObject) {
        // An access with no member name yet is itself the answer.
        if (!e->identifier) return e;
        // The two kinds stop at different ends of the name. With a name from 3:7 to 3:12 and
        // position 3:9, a member access has limit 12 and is returned; a pointer access has limit
        // 7, so it falls through to the end test and matches if it ends at 3:9.
        const CodePosition& limit = e->kind == kMemberExp ? e->identifier->loc.end : e->identifier->loc.start;
        if (Cmp(limit, line, charPos) >= 0) return e;
      } else if (auto r = E(e->exp.get())) {
        return r;
      }
      break;
    }
    case kCastExp:
    case kNewExp:
      if (auto r = E(e->exp.get())) return r;
      break;
    case kConditionExp:
      if (auto r = E(e->exp.get())) return r;
      for (const auto& x : e->list)
        if (auto r = E(x.get())) return r;
      if (auto r = E(e->elseExp.get())) return r;
      break;
    case kRenewExp:
      if (auto r = E(e->elseExp.get())) return r;
      if (auto r = E(e->exp.get())) return r;
      break;
    default:
      break;
  }
  // Reached when no child matched; the end must equal the position exactly, so merely holding it
  // is not enough.
  if (e->loc.end.line == line && e->loc.end.charPos == charPos) return e;
  return nullptr;
}

const Expression* FindExpTree(const AST* ast, int line, int charPos) {
  // Each search starts from no this-class and the global context, whatever the last one left. With
  // a null tree this is also the scope the caller gets.
  SetThis(nullptr);
  SetTop(GetGlobal());
  if (!ast) return nullptr;
  ExpWalker w{line, charPos};
  for (const auto& ext : ast->externals) {
    if (!ext || !ext->loc.Inside(line, charPos)) continue;
    if (ext->kind == kDeclarationExternal && ext->declaration) {
      if (auto r = w.Decl(*ext->declaration)) return r;
    } else if (ext->kind == kClassExternal && ext->_class) {
      // Must be set before the definitions are walked, since Function reads it.
      w.expWalkedClass = ext->_class->symbol;
      for (const auto& d : ext->_class->definitions) {
        if (!d || !w.H(d->loc)) continue;
        const Expression* r = nullptr;
        switch (d->kind) {
          case kFunctionClassDef:
            if (d->function) r = w.Function(*d->function);
            break;
          case kDefaultPropertiesClassDef:
            for (const auto& mi : d->defProperties)
              if (!r && mi && w.H(mi->realLoc)) r = w.Init(mi->initializer.get());
            break;
          case kDeclarationClassDef:
            if (d->decl) r = w.Decl(*d->decl);
            break;
          case kPropertyClassDef:
            if (d->propertyDef)
              for (const Statement* b : {d->propertyDef->setStmt.get(), d->propertyDef->getStmt.get(),
                                         d->propertyDef->issetStmt.get()})
                if (!r) r = w.Stmt(b);
            break;
          case kStatementClassDef:
            r = w.Stmt(d->statement.get());
            break;
          default:
            break;
        }
        if (r) return r;
      }
      w.expWalkedClass = nullptr;
    } else if (ext->kind == kFunctionExternal && ext->function && ext->function->body &&
               w.H(ext->function->body->loc)) {
      // On a hit the scope stays inside the function's body; on a miss it goes back before the
      // next external is tried.
      const SavedScope scope;
      if (auto r = w.Stmt(ext->function->body.get())) return r;
      scope.Restore();
    }
  }
  return nullptr;
}

}  // namespace vide
