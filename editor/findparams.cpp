// The call finder: the call, or the instance member whose value is being
// written, around a position.
#include <string>

#include "editor/finders.h"
#include "editor/finderscope.h"
#include "vx/compilerlibrary.h"

namespace vide {

namespace {

using namespace vx;
using namespace finderscope;

// The name a call's callee is written with: f(...), a.f(...), p->f(...), C::f(...).
std::string CalleeName(const Expression* callee) {
  // Gives an empty name when the callee is not written as a name, such as the result of another
  // call.
  if (!callee || !callee->identifier) return {};
  if (callee->kind == kIdentifierExp || callee->kind == kMemberExp || callee->kind == kPointerExp)
    return callee->identifier->string;
  return {};
}


// Markers told apart by address; their contents are not read. Being non-null, they end the walk
// like a real identifier would, and FindParamsTree turns both into null before returning.
const Identifier kContextFoundMark{};
const Identifier kValueFoundMark{};
const Identifier* const contextFound = &kContextFoundMark;
const Identifier* const valueFound = &kValueFoundMark;

// The one result record, shared by every walker and by nested FindParamsExpression calls.
// FindParamsResults hands out a reference to it, so the next search overwrites what a caller still
// holds.
FindParamsState tip;

// Holds just the position; findings go into `tip`. A non-null return from a method means the
// search is over, null means the caller should try its next candidate.
struct ParamsWalker {
  int line, charPos;
  bool H(const Location& l) const { return l.Inside(line, charPos); }
  bool S(const Location& l) const { return l.InsideStrict(line, charPos); }
  const Identifier* E(const Expression* e) { return e && H(e->loc) ? FindParamsExpression(e, line, charPos) : nullptr; }

  const Identifier* Init(const Initializer* i) {
    if (!i) return nullptr;
    if (i->kind == kListInitializer) {
      for (const auto& s : i->list)
        if (s && H(s->loc))
          if (auto r = Init(s.get())) return r;
      return nullptr;
    }
    // Callers have checked that the initializer holds the position. If its expression does not,
    // the position is in the space around the value, and that expression is recorded as the one
    // being written.
    if (!i->exp) return nullptr;
    if (H(i->exp->loc)) return FindParamsExpression(i->exp.get(), line, charPos);
    tip.tipFoundExpression = i->exp.get();
    return contextFound;
  }
  // Tries the value, then the member name, then the rest of the initializer. The value goes first
  // so that a call inside it can record itself.
  const Identifier* MemberInit(const MemberInit& mi) {
    if (mi.initializer && H(mi.initializer->loc))
      if (auto r = Init(mi.initializer.get())) {
        if (!mi.identifiers.empty()) tip.tipInMemberValue = true;
        return r;
      }
    // On the member's own name there is no value to describe, so the walk stops without touching
    // the found expression.
    if (!mi.identifiers.empty() && mi.identifiers[0] && H(mi.identifiers[0]->loc)) return valueFound;
    // Reached when the value's search gave null, for example for an expression kind that
    // FindParamsExpression has no case for. The whole value then becomes the found expression.
    if (mi.initializer && S(mi.initializer->loc)) {
      if (!mi.identifiers.empty()) tip.tipInMemberValue = true;
      if (mi.initializer->kind == kExpInitializer && mi.initializer->exp) {
        tip.tipFoundExpression = mi.initializer->exp.get();
        return contextFound;
      }
    }
    return nullptr;
  }
  const Identifier* Decl(const Declaration& d) {
    if (d.kind == kInitDeclaration) {
      for (const auto& id : d.declarators)
        if (id && H(id->loc) && id->initializer && H(id->initializer->loc))
          if (auto r = Init(id->initializer.get())) return r;
    } else if (d.kind == kInstDeclaration && d.inst && H(d.inst->loc)) {
      return Inst(*d.inst);
    }
    return nullptr;
  }
  // Takes the this-class from the method's type, else from the class being walked. That fallback
  // lives in `tip`, so walkers created for nested expressions see it too.
  const Identifier* Function(const ClassFunction& f) {
    if (!f.body || !S(f.body->loc)) return nullptr;
    const SavedScope scope;
    const ClassSymbol* k = MethodThisClass(f);
    SetThis(k ? k : tip.tipWalkedClass);
    if (auto r = Stmt(f.body.get())) return r;
    scope.Restore();
    return nullptr;
  }
  // The member walk runs first, so a call or a nested instance within a value has its chance to
  // claim the position before this instance records its own member.
  const Identifier* Inst(const Instantiation& inst) {
    const ClassSymbol* saveThis = GetThis();
    const ClassSymbol* cls = inst._class ? FindCls(inst._class->name) : nullptr;
    if (cls) SetThis(cls);
    InstanceMembersAt at;
    const Identifier* r = WalkInstanceMembers(
        inst, cls, line, charPos, at, [this](const vx::MemberInit& mi) { return MemberInit(mi); },
        [this](const MembersInit& g) { return Function(*g.function); });
    const MemberSymbol *current = at.current, *method = at.method;
    const bool inMethodGroup = at.inMethodGroup, inside = at.inside;
    // tipCallDone still being false means nothing further in has claimed the position. Setting it
    // below likewise keeps an enclosing instance from replacing this member with its own.
    if (!tip.tipCallDone && cls && inside && !inMethodGroup && (current || method)) {
      const MemberSymbol* m = method ? method : current;
      TypePtr t = MemberTypeOf(m);
      // `tip` owns the temporary and tipFoundExpression merely points at it, so the pointer is
      // good until FindParams_Terminate or another instance member replaces it.
      tip.temporary = std::make_unique<Expression>();
      tip.temporary->destType = t;
      tip.tipFoundExpression = tip.temporary.get();
      tip.tipFoundIsTemporary = true;
      // Function and member results exclude each other: recording a member clears the function,
      // and recording a call clears the member.
      tip.tipFoundFunction = nullptr;
      tip.tipFoundFunctionName.clear();
      tip.tipFoundMemberType = t;
      tip.tipFoundMemberName = m->name;
      tip.tipCallDone = true;
    }
    if (cls && !inMethodGroup && inside) {
      // A value given to a named member is written in the surrounding class's code, so the
      // this-class goes back to the walked class if there is one.
      if (tip.tipInMemberValue) {
        if (tip.tipWalkedClass) SetThis(tip.tipWalkedClass);
      }
      // Between the braces of a known class the search ends here even if no value matched.
      return r ? r : contextFound;
    }
    if (r) return r;
    SetThis(saveThis);
    return nullptr;
  }
  const Identifier* Stmt(const Statement* s) {
    if (!s) return nullptr;
    switch (s->kind) {
      // Unlike the expression finder, this does not put the old context back: a block ends the
      // search with contextFound whatever it holds. Callers must therefore check the position
      // before passing one in.
      case kCompoundStmt: {
        if (!s->noOwnContext && s->context)
          Lib().SetCurrentContext(reinterpret_cast<VxContext*>(s->context));
        for (const auto& d : s->declarations)
          if (d && H(d->loc))
            if (auto r = Decl(*d)) return r;
        for (const auto& st : s->statements)
          if (st && H(st->loc))
            if (auto r = Stmt(st.get())) return r;
        return contextFound;
      }
      case kBadDeclarationStmt:
        return s->decl && H(s->decl->loc) ? Decl(*s->decl) : nullptr;
      case kForEachStmt:
        // A real identifier, which FindParamsTree passes on to its caller.
        if (s->label && H(s->label->loc)) return s->label.get();
        break;
      default:
        break;
    }
    if (auto r = E(s->caseExp.get())) return r;
    for (const auto* list : {&s->expressions, &s->filter})
      for (const auto& e : *list)
        if (auto r = E(e.get())) return r;
    // The body of a for or foreach is entered even when its location does not hold the position,
    // once the earlier parts have given nothing; a block there makes its context current. Other
    // statements need the location to match.
    for (const Statement* c : {s->init.get(), s->check.get(), s->stmt.get(), s->elseStmt.get()})
      if (c && (H(c->loc) || c == s->stmt.get()) && (s->kind == kForStmt || s->kind == kForEachStmt || H(c->loc)))
        if (auto r = Stmt(c)) return r;
    return nullptr;
  }
};

// A function alone is not enough: with the position on a callee's name the index is still -1, and
// an enclosing call may take over.
bool ResolvedCall() {
  return (tip.tipFoundFunction && tip.tipFoundArgIndex >= 0) || tip.tipFoundMemberType;
}

}  // namespace

const FindParamsState& FindParamsResults() { return tip; }

// Drops the found expression along with the temporary it may point to. The function, member and
// index fields stay readable until the next FindParamsTree.
void FindParams_Terminate() {
  tip.temporary.reset();
  tip.tipFoundIsTemporary = false;
  tip.tipFoundExpression = nullptr;
}

const Identifier* FindParamsExpression(const Expression* e, int line, int charPos) {
  if (!e) return nullptr;
  ParamsWalker w{line, charPos};
  // The expression is recorded before its children are searched, so a deeper find overwrites it.
  // The old value is kept for the case where nothing is found.
  const Expression* previous = tip.tipFoundExpression;
  tip.tipFoundExpression = e;
  const Identifier* r = nullptr;
  switch (e->kind) {
    case kIdentifierExp:
    case kStringExp:
      r = e->identifier.get();
      break;
    case kInstanceExp:
      if (e->instance) r = w.Inst(*e->instance);
      break;
    case kOpExp:
      if (!(r = w.E(e->exp1.get()))) r = w.E(e->exp2.get());
      break;
    case kBracketsExp:
    case kIndexExp:
      if (e->kind == kIndexExp) r = w.E(e->exp.get());
      for (const auto& x : e->list)
        if (!r) r = w.E(x.get());
      break;
    case kCastExp:
    case kNewExp:
    case kMemberExp:
    case kPointerExp:
      r = w.E(e->exp.get());
      break;
    case kConditionExp:
      if (e->exp && e->exp->loc.InsideStrict(line, charPos)) r = w.E(e->exp.get());
      for (const auto& x : e->list)
        if (!r) r = w.E(x.get());
      if (!r) r = w.E(e->elseExp.get());
      break;
    case kRenewExp:
      if (!(r = w.E(e->elseExp.get()))) r = w.E(e->exp.get());
      break;
    case kCallExp: {
      TypePtr calleeType = e->exp ? e->exp->expType : nullptr;
      // On the callee, the call's function is recorded with no argument index, unless something
      // inside the callee has already recorded a function or member. If the search there gives
      // null, the argument scan below still runs.
      if (e->exp && e->exp->loc.Inside(line, charPos)) {
        r = FindParamsExpression(e->exp.get(), line, charPos);
        if (!tip.tipFoundFunction && !tip.tipFoundMemberType) {
          tip.tipFoundFunction = FunctionTypeOf(calleeType);
          tip.tipFoundFunctionName = CalleeName(e->exp.get());
          if (tip.tipFoundExpression == e->exp.get()) tip.tipFoundExpression = e;
        }
        if (r) return r;
      }
      // -1 means outside the argument list; 0 is the first argument, once the position is past the
      // list's start.
      int index = e->argLoc.empty() || Cmp(e->argLoc.start, line, charPos) >= 0 ? -1 : 0;
      // Counts arguments lying wholly before the position. In f(a, b, c) with the position in b, a
      // raises the index from 0 to 1, then b holds the position and the loop stops at 1. The last
      // argument does not raise it, so just after c the index is 2.
      for (std::size_t i = 0; i < e->list.size(); ++i) {
        const Expression* a = e->list[i].get();
        if (!a) continue;
        const bool holds = a->loc.Inside(line, charPos);
        const bool beyond = (Cmp(a->loc.start, line, charPos) > 0 || a->loc.start.included) &&
                            Cmp(a->loc.end, line, charPos) > 0;
        if (holds || beyond) {
          if (holds) {
            FindParamsExpression(a, line, charPos);
            tip.tipFoundExpression = e;
          }
          tip.tipCallDone = true;
          // A nested call that resolved keeps its result. In g(f(1), 2) the position on 1 gives f
          // with index 0 and ends here; on the name f the index is -1, so the loop breaks and g is
          // recorded with index 0.
          if (ResolvedCall()) return contextFound;
          break;
        }
        if (i + 1 < e->list.size() && index >= 0) ++index;
      }
      // At or past the end of the list the call is complete, and tipCallDone is left alone so that
      // a surrounding instance can still record its member.
      if (!e->argLoc.empty() && Cmp(e->argLoc.end, line, charPos) <= 0) index = -1;
      else if (index >= 0) tip.tipCallDone = true;
      TypePtr f = FunctionTypeOf(calleeType);
      // Without a function type there are no parameters to show, but the walk still ends at this
      // call.
      if (!f || f->kind != kFunctionType) return contextFound;
      tip.tipFoundExpression = e;
      tip.tipFoundFunction = f;
      tip.tipFoundFunctionName = CalleeName(e->exp.get());
      tip.tipFoundMemberType = nullptr;
      tip.tipFoundMemberName.clear();
      // An index past the parameters is valid when the last one is an ellipsis. With two
      // parameters, index 4 stays 4 if the second is an ellipsis and becomes -1 if not.
      if (index >= static_cast<int>(f->params.size())) {
        const bool variadic = !f->params.empty() && f->params.back() && f->params.back()->kind == kEllipsisType;
        if (!variadic) index = -1;
      }
      // A lone plain void parameter means the function takes no arguments.
      if (f->params.size() == 1 && f->params[0] && f->params[0]->kind == kVoidType && !f->params[0]->type) index = -1;
      tip.tipFoundArgIndex = index;
      return contextFound;
    }
    default:
      break;
  }
  // Undoes the early recording when this expression gave nothing, unless something deeper has put
  // its own find there.
  if (!r && tip.tipFoundExpression == e) tip.tipFoundExpression = previous;
  return r;
}

// Null does not mean that nothing was found: a call or member is reported through
// FindParamsResults, and the return value is reserved for an identifier at the position.
const Identifier* FindParamsTree(const AST* ast, int line, int charPos) {
  FindParams_Terminate();
  FindCtx_Terminate();
  SetThis(nullptr);
  SetTop(GetGlobal());
  // FindParams_Terminate leaves these fields, so they are cleared here. A stale tipCallDone would
  // stop Inst from recording a member, and a stale index would make a callee's name look like a
  // resolved call.
  tip.tipCallDone = false;
  tip.tipInMemberValue = false;
  tip.tipFoundArgIndex = -1;
  tip.tipFoundFunction = nullptr;
  tip.tipFoundFunctionName.clear();
  tip.tipFoundMemberType = nullptr;
  tip.tipFoundMemberName.clear();
  if (!ast) return nullptr;
  ParamsWalker w{line, charPos};
  for (const auto& ext : ast->externals) {
    if (!ext) continue;
    const Identifier* r = nullptr;
    if (ext->kind == kDeclarationExternal && ext->declaration && ext->loc.Inside(line, charPos)) {
      r = w.Decl(*ext->declaration);
    } else if (ext->kind == kFunctionExternal && ext->function && ext->loc.InsideStrict(line, charPos) &&
               ext->function->body && ext->function->body->loc.InsideStrict(line, charPos)) {
      const SavedScope scope;
      r = w.Stmt(ext->function->body.get());
      if (!r) scope.Restore();
    } else if (ext->kind == kClassExternal && ext->_class && ext->_class->loc.InsideStrict(line, charPos)) {
      // Read by Function and Inst during the walk, and cleared before leaving the class so that it
      // does not reach later externals.
      tip.tipWalkedClass = ext->_class->symbol;
      // Tells whether some definition was taken up for the position. If none was, the search ends,
      // as the position is in the class but between its definitions.
      bool held = false;
      for (const auto& d : ext->_class->definitions) {
        if (!d || r) continue;
        // Default properties are matched by each value's own location, without testing the
        // definition's, and are searched with the class as this-class. A miss puts the previous
        // one back.
        if (d->kind == kDefaultPropertiesClassDef) {
          for (const auto& mi : d->defProperties)
            if (!r && mi && mi->realLoc.Inside(line, charPos)) {
              held = true;
              const ClassSymbol* save = GetThis();
              SetThis(tip.tipWalkedClass);
              if (!(r = w.MemberInit(*mi))) SetThis(save);
            }
          continue;
        }
        if (!d->loc.InsideStrict(line, charPos)) continue;
        if (d->kind == kFunctionClassDef && d->function && d->function->loc.InsideStrict(line, charPos)) {
          held = true;
          r = w.Function(*d->function);
        } else if (d->kind == kDeclarationClassDef && d->decl && d->decl->loc.InsideStrict(line, charPos)) {
          held = true;
          r = w.Decl(*d->decl);
        } else if (d->kind == kPropertyClassDef && d->propertyDef) {
          for (const Statement* b : {d->propertyDef->setStmt.get(), d->propertyDef->getStmt.get(),
                                     d->propertyDef->issetStmt.get()})
            if (!r && b && b->loc.InsideStrict(line, charPos)) {
              held = true;
              r = w.Stmt(b);
            }
        }
      }
      tip.tipWalkedClass = nullptr;
      if (!held && !r) return nullptr;
    }
    // The two markers are internal, so they leave as null.
    if (r) return r == contextFound || r == valueFound ? nullptr : r;
  }
  return nullptr;
}

}  // namespace vide
