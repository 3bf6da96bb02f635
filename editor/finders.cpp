/*
 * Finds what a caret position in a parsed file belongs to and leaves the details in the file-wide
 * `ctx`: the expression there, the class whose members apply, a possible override and the argument
 * index. FindCtxTree resets that state and descends through CtxWalker, whose methods and
 * FindCtxExpression call one another recursively. A null result means the search goes on; anything
 * else ends it. The current scope is part of the outcome too: branches set it on the way down and
 * put it back when they find nothing. Since the state is shared, a new search replaces the results
 * of the last.
 */
#include "editor/finders.h"
#include "editor/finderscope.h"

#include <map>
#include <string>

#include "vx/compilerlibrary.h"
#include "vx/standin/handles.h"

namespace vide {

namespace {

using namespace vx;
using namespace finderscope;


// ---- positions -----------------------------------------------------------------
bool Holds(const Location& loc, int l, int c) { return loc.Inside(l, c); }
bool Strict(const Location& loc, int l, int c) { return loc.InsideStrict(l, c); }
// Start strictly before the position, end at or after it.
bool HoldsAfterStart(const Location& loc, int l, int c) {
  // The asymmetry separates neighbours: a caret directly before the range is outside it, one
  // directly behind its last character is inside. A start with `included` set is refused however
  // the positions compare.
  return !loc.start.included && !loc.empty() && Cmp(loc.start, l, c) < 0 && Cmp(loc.end, l, c) >= 0;
}

// Walker results: nothing, an identifier, or one of the two markers.
const Identifier kContextFoundMark{};
// The markers are told apart by address only, as their contents are the same empty identifier;
// copying one would lose its meaning.
const Identifier kValueFoundMark{};
// Instantiation_ treats the two differently: contextFound keeps the expression already recorded,
// while valueFound still lets it substitute a temporary with the member's type.
const Identifier* const contextFound = &kContextFoundMark;
const Identifier* const valueFound = &kValueFoundMark;
bool IsMark(const Identifier* r) { return r == contextFound || r == valueFound; }
// Because markers become null here, a null from FindCtxTree does not prove that nothing was found;
// the caller has to look at FindCtxResults() as well.
const Identifier* Public(const Identifier* r) { return IsMark(r) ? nullptr : r; }

// Keyed by symbol address, so entries must not outlive the symbols. FindCtx_Terminate empties the
// cache, and each FindCtxTree call begins with that.
std::map<const MemberSymbol*, TypePtr>& MemberTypes() {
  static std::map<const MemberSymbol*, TypePtr> cache;
  return cache;
}

// Stands for a value that is not in the source, such as an argument not typed yet, and carries
// only the type expected there. Callers store it in ctx.temporary, which keeps it alive while
// ctxExpression points at it.
std::unique_ptr<Expression> MakeTemporary(TypePtr destType) {
  auto e = std::make_unique<Expression>();
  e->kind = kDummyExp;
  e->destType = std::move(destType);
  return e;
}

bool HasExpectation(const Expression* e) { return e && e->destType && !(e->destType->flags & kTypeNoExpectation); }


}  // namespace

// ---- shared helpers ----------------------------------------------------------------
TypePtr MemberTypeOf(const MemberSymbol* m) {
  if (!m) return nullptr;
  if (m->type) return m->type;
  auto& cache = MemberTypes();
  if (auto it = cache.find(m); it != cache.end()) return it->second;
  TypePtr t;
  // The library entry is a function pointer that may be unset; the member then has no type.
  if (auto f = Lib().core().ProcessTypeString; f && !m->typeString.empty()) {
    if (VxType* h = f(m->typeString.c_str(), 0)) {
      // The type must be taken out of the handle before the handle is freed.
      t = h->ref;
      if (Lib().core().FreeType) Lib().core().FreeType(h);
    }
  }
  // A failure is stored too, so a type string that gives no type is not parsed again until the
  // cache is cleared.
  cache[m] = t;
  return t;
}

std::string PrintTypeText(const TypePtr& t, bool printName, bool fullName) {
  if (!t) return {};
  // PrintType wants a handle, so a local one is wrapped around the type for the length of the
  // call.
  VxType handle{t};
  return Lib().PrintType(&handle, printName, fullName);
}

// Lets callers treat methods and plain functions alike: a method type is replaced by the function
// type inside it, and everything else, null included, passes through.
TypePtr FunctionTypeOf(const TypePtr& t) {
  if (t && t->kind == kMethodType && t->type) return t->type;
  return t;
}

// =====================================================================================
// Context finder
// =====================================================================================
namespace {

// The one result record, written by all walker methods. Its expression pointer leads into the AST
// or to ctx.temporary, so it is good only while the AST lives and until the next search or
// FindCtx_Terminate.
FindCtxState ctx;

// Holds just the position sought. Methods mostly expect the caller to have tested the range of the
// node passed in, and test the ranges of its children themselves before descending.
struct CtxWalker {
  int line, charPos;

  bool H(const Location& loc) const { return Holds(loc, line, charPos); }
  bool S(const Location& loc) const { return Strict(loc, line, charPos); }

  const Identifier* Identifier_(const Identifier* id) { return FindCtxIdentifier(id, line, charPos); }

  const Identifier* Expression_(const Expression* e) { return FindCtxExpression(e, line, charPos); }

  const Identifier* Initializer_(const Initializer* init) {
    if (!init) return nullptr;
    if (init->kind == kListInitializer) {
      for (const auto& sub : init->list)
        if (sub && H(sub->loc))
          if (auto r = Initializer_(sub.get())) return r;
      return nullptr;
    }
    if (!init->exp) return nullptr;
    if (H(init->exp->loc)) return Expression_(init->exp.get());
    // The caret is within the initializer but outside its expression, for instance in the space
    // before it; the expression still serves as the context.
    ctx.ctxExpression = init->exp.get();
    return contextFound;
  }

  // The value is tried first, then the member's name, then what remains of the initializer's
  // range.
  const Identifier* MemberInit_(const MemberInit& mi) {
    if (mi.initializer && H(mi.initializer->loc)) {
      if (auto r = Initializer_(mi.initializer.get())) {
        // The caret is on the value side of a named member. Instantiation_ reads this flag to
        // switch back to the class being defined, since such a value is not looked up in the
        // instance's class.
        if (!mi.identifiers.empty()) ctx.ctxInMemberValue = true;
        return r;
      }
    }
    // A caret on the name gives valueFound instead of the identifier, so Instantiation_ goes on to
    // supply the member's type.
    if (!mi.identifiers.empty() && mi.identifiers[0] && H(mi.identifiers[0]->loc) &&
        Identifier_(mi.identifiers[0].get()))
      return valueFound;
    if (mi.initializer && S(mi.initializer->loc)) {
      if (!mi.identifiers.empty()) ctx.ctxInMemberValue = true;
      if (mi.initializer->kind == kExpInitializer && mi.initializer->exp) {
        ctx.ctxExpression = mi.initializer->exp.get();
        return contextFound;
      }
    }
    return nullptr;
  }

  const Identifier* Specifier_(const Specifier& s) {
    if (!H(s.loc)) return nullptr;
    if (s.kind != kEnumSpecifier && s.kind != kStructSpecifier && s.kind != kUnionSpecifier) return nullptr;
    for (const auto& d : s.definitions)
      if (d)
        if (auto r = Item(*d, true)) return r;
    return nullptr;
  }

  // Types defined in the specifiers are searched before the initializers. A caret on a declared
  // name itself finds nothing here.
  const Identifier* Declaration_(const Declaration& d) {
    if (d.kind == kStructDeclaration || d.kind == kInitDeclaration) {
      for (const auto& s : d.specifiers)
        if (s)
          if (auto r = Specifier_(*s)) return r;
      if (d.kind == kInitDeclaration)
        for (const auto& id : d.declarators)
          if (id && H(id->loc) && id->initializer && H(id->initializer->loc))
            if (auto r = Initializer_(id->initializer.get())) return r;
    } else if (d.kind == kInstDeclaration && d.inst && H(d.inst->loc)) {
      return Instantiation_(*d.inst);
    }
    return nullptr;
  }

  const Identifier* Property_(const PropertyDef& p) {
    for (const Statement* body : {p.setStmt.get(), p.getStmt.get(), p.issetStmt.get()}) {
      if (!body || !S(body->loc)) continue;
      // Restore() runs only when the body yields nothing. After a hit the scope stays as it was at
      // the caret, so that the caller can look up names there; the other uses of SavedScope in
      // this walk follow the same pattern.
      const SavedScope scope;
      SetThis(ctx.ctxWalkedClass);
      if (auto r = Statement_(body)) return r;
      scope.Restore();
    }
    return nullptr;
  }

  const Identifier* ClassFunction_(const ClassFunction& f) {
    if (f.body) {
      if (S(f.body->loc)) {
        const SavedScope scope;
        // The method's own class takes precedence; the class being walked is the fallback when
        // MethodThisClass gives none.
        const ClassSymbol* k = MethodThisClass(f);
        SetThis(k ? k : ctx.ctxWalkedClass);
        if (auto r = Statement_(f.body.get())) return r;
        scope.Restore();
        return nullptr;
      }
      // The caret is on the head of a function that has a body. Only the class is noted, and null
      // lets the search go on.
      ctx.ctxThisClassSeen = true;
      ctx.ctxMemberClass = GetThis();
      return nullptr;
    }
    // Without a body this may be an override being typed. A declared name is enough for
    // contextFound, but only a function declarator is also recorded as the override.
    const bool funcDecl = GetFuncDeclLocal(f.declarator.get());
    if (funcDecl || GetDeclIdLocal(f.declarator.get())) {
      // Non-null when an enclosing walk, such as Instantiation_, has set it; that class is then
      // the one whose members apply. Otherwise the class being defined becomes the current one.
      if (const ClassSymbol* k = GetThis()) {
        ctx.ctxThisClassSeen = true;
        ctx.ctxMemberClass = k;
      } else {
        SetThis(ctx.ctxWalkedClass);
      }
      if (funcDecl) ctx.ctxOverrideFunction = &f;
      return contextFound;
    }
    ctx.ctxThisClassSeen = true;
    ctx.ctxMemberClass = GetThis();
    return nullptr;
  }

  // Class-definition items; `inclusive` for the member definitions of a
  // struct specifier (every test inclusive, the item's own range untested).
  const Identifier* Item(const ClassDef& d, bool inclusive) {
    auto holds = [&](const Location& l) { return inclusive ? H(l) : S(l); };
    if (d.kind == kDefaultPropertiesClassDef) {
      if (!inclusive && !H(d.loc)) return nullptr;
      for (const auto& mi : d.defProperties) {
        if (!mi || !H(mi->realLoc)) continue;
        const SavedScope scope;
        SetThis(ctx.ctxWalkedClass);
        if (auto r = MemberInit_(*mi)) return r;
        scope.Restore();
      }
      return nullptr;
    }
    if (!inclusive && !S(d.loc)) return nullptr;
    switch (d.kind) {
      case kFunctionClassDef:
        if (d.function && holds(d.function->loc)) {
          auto r = ClassFunction_(*d.function);
          // ClassFunction_ knows only the function, so the item around it is recorded here,
          // recognised by the pointer just stored. Instantiation_ does the same for its member
          // groups.
          if (ctx.ctxOverrideFunction == d.function.get()) ctx.ctxOverrideItem = &d;
          return r;
        }
        return nullptr;
      case kDeclarationClassDef:
        if (d.decl && (inclusive ? H(d.decl->loc) : HoldsAfterStart(d.decl->loc, line, charPos)))
          return Declaration_(*d.decl);
        return nullptr;
      case kPropertyClassDef:
        if (d.propertyDef && holds(d.propertyDef->loc)) return Property_(*d.propertyDef);
        return nullptr;
      case kStatementClassDef:
        if (d.statement && holds(d.statement->loc)) {
          const SavedScope scope;
          SetThis(ctx.ctxWalkedClass);
          if (auto r = Statement_(d.statement.get())) return r;
          scope.Restore();
        }
        return nullptr;
      default:
        return nullptr;
    }
  }

  // Members are walked with the instance's class as the current one, so that names resolve there.
  // With a known class, a caret inside the instance but on no member still counts as a context;
  // with an unknown class, only what the members themselves report counts.
  const Identifier* Instantiation_(const Instantiation& inst) {
    const ClassSymbol* saveThis = GetThis();
    const ClassSymbol* cls = inst._class ? FindCls(inst._class->name) : nullptr;
    const bool known = cls != nullptr;
    if (known) SetThis(cls);
    InstanceMembersAt at;
    const Identifier* r = WalkInstanceMembers(
        inst, cls, line, charPos, at, [this](const MemberInit& mi) { return MemberInit_(mi); },
        [this](const MembersInit& g) {
          const Identifier* found = ClassFunction_(*g.function);
          if (ctx.ctxOverrideFunction == g.function.get()) ctx.ctxOverrideItem = &g;
          return found;
        });
    const MemberSymbol *current = at.current, *method = at.method;
    const bool inMethodGroup = at.inMethodGroup, inside = at.inside;
    // No exact context was reported, so the member at the caret supplies the expected type through
    // a temporary. Method groups are left out, as their function was already handled by
    // ClassFunction_.
    if (r != contextFound && known && inside && !inMethodGroup) {
      TypePtr t = method ? method->type ? method->type : MemberTypeOf(method) : current ? MemberTypeOf(current) : nullptr;
      if (method || current) {
        ctx.temporary = MakeTemporary(t);
        ctx.ctxExpression = ctx.temporary.get();
        ctx.ctxExpressionIsTemporary = true;
      }
    }
    if (known && !inMethodGroup && inside) {
      // A member value is code of the class being defined, so the current class changes from the
      // instance's class back to that one.
      if (ctx.ctxInMemberValue) {
        if (ctx.ctxWalkedClass) SetThis(ctx.ctxWalkedClass);
      } else if (!ctx.ctxMemberClass && (!r || r == valueFound)) {
        // Set only while empty: with nested instances the inner call returns first, and its class
        // is the one kept.
        ctx.ctxMemberClass = cls;
      }
      return r ? r : contextFound;
    }
    if (r) return r;
    // Nothing found, so the class replaced above is put back before the next sibling is tried.
    SetThis(saveThis);
    return nullptr;
  }

  // Loops instead of recursing where a statement's last part is another statement: `s` moves to
  // that part, or to null when the caret is not in it, which ends the search.
  const Identifier* Statement_(const Statement* s) {
    while (s) {
      switch (s->kind) {
        case kLabeledStmt:
          s = s->stmt && H(s->stmt->loc) ? s->stmt.get() : nullptr;
          continue;
        case kCaseStmt:
          if (s->caseExp && H(s->caseExp->loc)) return Expression_(s->caseExp.get());
          s = s->stmt && H(s->stmt->loc) ? s->stmt.get() : nullptr;
          continue;
        case kCompoundStmt: {
          // Makes the block's own symbols visible to later lookups. A block flagged noOwnContext
          // has none of its own and keeps the surrounding scope.
          if (!s->noOwnContext && s->context) SetCurrent(Handle(s->context));
          for (const auto& d : s->declarations)
            if (d && H(d->loc))
              if (auto r = Declaration_(*d)) return r;
          for (const auto& st : s->statements)
            if (st && H(st->loc))
              if (auto r = Statement_(st.get())) return r;
          // No part claimed the caret, so it is where a statement could be typed. A compound
          // statement therefore does not return null, and callers stop here.
          return contextFound;
        }
        case kExpressionStmt:
        case kReturnStmt:
          for (const auto& e : s->expressions)
            if (e && H(e->loc))
              if (auto r = Expression_(e.get())) return r;
          return nullptr;
        case kIfStmt:
          for (const auto& e : s->expressions)
            if (e && H(e->loc))
              if (auto r = Expression_(e.get())) return r;
          if (s->stmt && H(s->stmt->loc))
            if (auto r = Statement_(s->stmt.get())) return r;
          s = s->elseStmt && H(s->elseStmt->loc) ? s->elseStmt.get() : nullptr;
          continue;
        case kSwitchStmt:
        case kWhileStmt:
          for (const auto& e : s->expressions)
            if (e && H(e->loc))
              if (auto r = Expression_(e.get())) return r;
          s = s->stmt && H(s->stmt->loc) ? s->stmt.get() : nullptr;
          continue;
        case kDoWhileStmt:
          if (s->stmt && H(s->stmt->loc))
            if (auto r = Statement_(s->stmt.get())) return r;
          for (const auto& e : s->expressions)
            if (e && H(e->loc))
              if (auto r = Expression_(e.get())) return r;
          return nullptr;
        case kForStmt:
          if (s->init && H(s->init->loc))
            if (auto r = Statement_(s->init.get())) return r;
          if (s->check && H(s->check->loc))
            if (auto r = Statement_(s->check.get())) return r;
          for (const auto& e : s->expressions)
            if (e && H(e->loc))
              if (auto r = Expression_(e.get())) return r;
          // The body is entered without a range test, unlike a while body, so a caret that no
          // header part claimed is handed to it. A null body ends the loop.
          s = s->stmt.get();
          continue;
        case kBadDeclarationStmt:
          if (s->decl && H(s->decl->loc)) return Declaration_(*s->decl);
          return nullptr;
        case kFireWatchersStmt:
        case kStopWatchingStmt:
        case kWatchStmt:
          for (const auto& e : s->expressions)
            if (e && H(e->loc))
              if (auto r = Expression_(e.get())) return r;
          if (s->kind == kWatchStmt) {
            s = s->stmt && H(s->stmt->loc) ? s->stmt.get() : nullptr;
            continue;
          }
          return nullptr;
        case kForEachStmt:
          if (s->label && H(s->label->loc))
            if (auto r = Identifier_(s->label.get())) return r;
          for (const auto* list : {&s->expressions, &s->filter})
            for (const auto& e : *list)
              if (e && H(e->loc))
                if (auto r = Expression_(e.get())) return r;
          s = s->stmt.get();
          continue;
        default:
          return nullptr;
      }
    }
    return nullptr;
  }

  // "f(int)" and "(f)(int)" qualify, since brackets around the name are skipped; "(*f)(int)" does
  // not, because its brackets hold a pointer. A pointer or array declarator met before the
  // function one also gives false.
  static bool GetFuncDeclLocal(const Declarator* d) {
    // The function declarator directly around the declared identifier.
    while (d) {
      if (d->kind == kFunctionDeclarator) {
        const Declarator* in = d->declarator.get();
        while (in && in->kind == kBracketsDeclarator) in = in->declarator.get();
        return in && in->kind == kIdentifierDeclarator;
      }
      if (d->kind == kPointerDeclarator || d->kind == kArrayDeclarator) return false;
      d = d->declarator.get();
    }
    return false;
  }
  // Peels off the outer declarators down to the name; null when there is none at the core.
  static const Identifier* GetDeclIdLocal(const Declarator* d) {
    while (d && d->kind != kIdentifierDeclarator) d = d->declarator.get();
    return d ? d->identifier.get() : nullptr;
  }
};

}  // namespace

const FindCtxState& FindCtxResults() { return ctx; }

// ctxExpression may point at the temporary, so both are cleared together. The remaining fields are
// left as they are; FindCtxTree resets those it needs itself.
void FindCtx_Terminate() {
  ctx.temporary.reset();
  ctx.ctxExpressionIsTemporary = false;
  ctx.ctxExpression = nullptr;
  MemberTypes().clear();
}

// The position is not looked at here: whatever non-null identifier is passed in counts as the hit.
const Identifier* FindCtxIdentifier(const Identifier* id, int, int) { return id; }

// Records `e` as the context first and lets deeper calls overwrite it, so a hit leaves the
// expression nearest the caret. If no part claims the caret, `e` itself is the context when a type
// is expected of it; failing that, the earlier expression is put back.
const Identifier* FindCtxExpression(const Expression* e, int line, int charPos) {
  if (!e) return nullptr;
  CtxWalker w{line, charPos};
  const Expression* previous = ctx.ctxExpression;
  ctx.ctxExpression = e;
  auto H = [&](const Expression* x) { return x && Holds(x->loc, line, charPos); };
  switch (e->kind) {
    case kIdentifierExp:
      if (e->identifier)
        if (auto r = w.Identifier_(e->identifier.get())) return r;
      break;
    case kInstanceExp:
      if (e->instance && Holds(e->instance->loc, line, charPos))
        if (auto r = w.Instantiation_(*e->instance)) return r;
      break;
    case kConstantExp:
    case kStringExp:
    case kDummyExp:
      return valueFound;
    case kOpExp:
      if (H(e->exp1.get()))
        if (auto r = FindCtxExpression(e->exp1.get(), line, charPos)) return r;
      if (e->exp2) {
        // A caret directly before the second operand is not in it: in "a = b" with the caret just
        // before b, the lines below make b the context and return valueFound, so the place behind
        // an operator belongs to what follows.
        if (HoldsAfterStart(e->exp2->loc, line, charPos))
          if (auto r = FindCtxExpression(e->exp2.get(), line, charPos)) return r;
        ctx.ctxExpression = e->exp2.get();
        return valueFound;
      }
      break;
    case kBracketsExp:
      for (const auto& x : e->list)
        if (H(x.get()))
          if (auto r = FindCtxExpression(x.get(), line, charPos)) return r;
      break;
    case kIndexExp:
      if (H(e->exp.get()))
        if (auto r = FindCtxExpression(e->exp.get(), line, charPos)) return r;
      for (const auto& x : e->list)
        if (H(x.get()))
          if (auto r = FindCtxExpression(x.get(), line, charPos)) return r;
      break;
    case kCallExp: {
      if (H(e->exp.get()))
        if (auto r = FindCtxExpression(e->exp.get(), line, charPos)) return r;
      if (e->argLoc.empty()) break;
      // Cleared so that a null after the loop shows that no argument supplied an expression.
      ctx.ctxExpression = nullptr;
      // Counts the arguments that end before the caret. In "f(a, b, )" with the caret after the
      // last comma it goes from 0 to 1 for a and to 2 for b. At or before the start of the
      // argument range it begins at -1.
      int index = Cmp(e->argLoc.start, line, charPos) >= 0 ? -1 : 0;
      const Identifier* r = nullptr;
      for (const auto& a : e->list) {
        // Arguments are taken in source order, so the first one starting behind the caret ends the
        // count.
        if (!a || a->loc.start.included || Cmp(a->loc.start, line, charPos) > 0) break;
        if (Holds(a->loc, line, charPos)) {
          r = FindCtxExpression(a.get(), line, charPos);
          break;
        }
        if (Cmp(a->loc.end, line, charPos) < 0) ++index;
      }
      ctx.ctxArgIndex = index;
      bool temporary = false;
      // The parameter's type takes the place of the missing argument: index 1 in a call of f(int,
      // char*) gives a temporary expecting char*. An index beyond the declared parameters gives
      // none.
      if (!ctx.ctxExpression) {
        TypePtr f = e->exp ? FunctionTypeOf(e->exp->expType) : nullptr;
        if (f && f->kind == kFunctionType && index >= 0 && index < static_cast<int>(f->params.size())) {
          ctx.temporary = MakeTemporary(f->params[static_cast<std::size_t>(index)]);
          ctx.ctxExpression = ctx.temporary.get();
          ctx.ctxExpressionIsTemporary = true;
          temporary = true;
        }
      }
      if (r) return r;
      if (temporary) return contextFound;
      // Puts the call itself back, so that the common ending below can either keep it or return to
      // the previous expression.
      if (!ctx.ctxExpression) ctx.ctxExpression = e;
      break;
    }
    case kMemberExp:
      if (H(e->exp.get()))
        if (auto r = FindCtxExpression(e->exp.get(), line, charPos)) return r;
      // Returned without a range test: the caret is in the member expression and the object before
      // it did not claim it, which leaves the member's name.
      if (e->memberIdentifier && e->identifier) return e->identifier.get();
      break;
    case kPointerExp:
      if (H(e->exp.get()))
        if (auto r = FindCtxExpression(e->exp.get(), line, charPos)) return r;
      break;
    case kCastExp:
    case kNewExp:
      if (H(e->exp.get()))
        if (auto r = FindCtxExpression(e->exp.get(), line, charPos)) return r;
      break;
    case kConditionExp:
      // Tested strictly, so a caret on the edge of the condition is left to the parts after it.
      if (e->exp && Strict(e->exp->loc, line, charPos))
        if (auto r = FindCtxExpression(e->exp.get(), line, charPos)) return r;
      for (const auto& x : e->list)
        if (H(x.get()))
          if (auto r = FindCtxExpression(x.get(), line, charPos)) return r;
      if (H(e->elseExp.get()))
        if (auto r = FindCtxExpression(e->elseExp.get(), line, charPos)) return r;
      break;
    case kRenewExp:
      if (H(e->elseExp.get()))
        if (auto r = FindCtxExpression(e->elseExp.get(), line, charPos)) return r;
      if (H(e->exp.get()))
        if (auto r = FindCtxExpression(e->exp.get(), line, charPos)) return r;
      break;
    default:
      break;
  }
  if (HasExpectation(e)) {
    ctx.ctxExpression = e;
    return contextFound;
  }
  // Undone only if it is still `e`; an expression that a deeper call left on purpose is kept.
  if (ctx.ctxExpression == e) ctx.ctxExpression = previous;
  return nullptr;
}

// The externals are tried in order until one gives a result. Declarations are tested with their
// edges included, functions and classes strictly, and for a function only a caret in its body
// counts.
const Identifier* FindCtxTree(const AST* ast, int line, int charPos) {
  // This comes before the null check on `ast`, so even a search without a tree leaves no results
  // from the last one.
  FindCtx_Terminate();
  ctx.ctxMemberClass = nullptr;
  SetThis(nullptr);
  SetTop(GetGlobal());
  ctx.ctxInMemberValue = false;
  ctx.ctxOverrideFunction = nullptr;
  ctx.ctxOverrideItem = nullptr;
  ctx.ctxThisClassSeen = false;
  ctx.ctxArgIndex = -1;
  if (!ast) return nullptr;
  CtxWalker w{line, charPos};
  for (const auto& ext : ast->externals) {
    if (!ext) continue;
    const Identifier* r = nullptr;
    if (ext->kind == kDeclarationExternal && ext->declaration && Holds(ext->loc, line, charPos)) {
      r = w.Declaration_(*ext->declaration);
    } else if (ext->kind == kFunctionExternal && ext->function && Strict(ext->loc, line, charPos) &&
               ext->function->body && Strict(ext->function->body->loc, line, charPos)) {
      const SavedScope scope;
      r = w.Statement_(ext->function->body.get());
      if (!r) scope.Restore();
    } else if (ext->kind == kClassExternal && ext->_class && Strict(ext->_class->loc, line, charPos)) {
      const ClassDefinition& def = *ext->_class;
      // Valid only during the walk of this class, where it is the default current class; both ways
      // out of this branch clear it again.
      ctx.ctxWalkedClass = def.symbol;
      for (const auto& d : def.definitions) {
        if (!d) continue;
        if ((r = w.Item(*d, false))) break;
      }
      if (!r) {
        // The caret is behind the start of the class block but no item claimed it, such as on an
        // empty line between two methods. The answer is then ctxMemberClass alone, with a null
        // result. A caret on the head of a method with a body ends here too, with ctxThisClassSeen
        // already set by ClassFunction_.
        if (!def.blockStart.empty() && Cmp(def.blockStart.start, line, charPos) <= 0) {
          ctx.ctxMemberClass = def.symbol;
          ctx.ctxWalkedClass = nullptr;
          return nullptr;
        }
      }
      ctx.ctxWalkedClass = nullptr;
    }
    if (r) return Public(r);
  }
  return nullptr;
}

}  // namespace vide
