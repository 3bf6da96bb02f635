/*
 * Walks a parsed source tree down to the nodes whose line range holds a given line and leaves the
 * compiler library's global state at the scope found there. Tree picks the external, and the
 * class, declaration, statement and expression walkers call one another on the way down. The scope
 * travels through State(), not through return values: a walker that finds something returns at
 * once and leaves its changes in place, while one that finds nothing puts back the this-class it
 * set. The return value is mostly a stop signal.
 */
#include "debugger/engine/eval/scopefinder.h"

#include "vx/core/library.h"

namespace vide::eval {

using namespace vx;

namespace {

bool Holds(const Location& loc, int line) {
  return !loc.start.included && loc.start.line > 0 && loc.start.line <= line && line <= loc.end.line;
}

// Walker results: nothing, an identifier, or one of the two markers (the
// scope is set; a value rather than a name was found).
const Identifier kContextFoundMark{};
const Identifier kValueFoundMark{};
const Identifier* const contextFound = &kContextFoundMark;
const Identifier* const valueFound = &kValueFoundMark;
// Callers outside the walker must not take a mark for an identifier, so both become null here.
// Inside the walker the marks stay non-null, since that is what ends the search.
const Identifier* Public(const Identifier* r) { return r == contextFound || r == valueFound ? nullptr : r; }

ClassSymbol* MethodClass(const ClassFunction& f) {
  if (f.type && f.type->thisClass) return f.type->thisClass;
  if (f.type && f.type->type && f.type->type->thisClass) return f.type->type->thisClass;
  return nullptr;
}

// One walk for one line. The member functions return null for "nothing here, try the next sibling"
// and an identifier or a mark for "stop"; after a stop the callers leave the library state as it
// is, because that state is the result.
class Walker {
 public:
  explicit Walker(int line) : line_(line) {}

  // Resets the this-class and the top context but not currentContext, which changes only when a
  // block is entered; ResolveWatchText sets it to the global context before calling.
  const Identifier* Tree(AST* ast) {
    LibraryState& st = State();
    st.thisClass = nullptr;
    st.topContext = st.globalContext;
    if (!ast) return nullptr;
    for (const auto& ext : ast->externals) {
      if (!ext || !Holds(ext->loc, line_)) continue;
      switch (ext->kind) {
        case kDeclarationExternal:
          if (ext->declaration)
            if (const Identifier* r = Declaration(*ext->declaration)) return Public(r);
          break;
        case kFunctionExternal: {
          const FunctionDefinition* fd = ext->function.get();
          if (!fd || !fd->body || !Holds(fd->body->loc, line_)) break;
          ClassSymbol* savedThis = st.thisClass;
          Context* savedTop = st.topContext;
          // A method defined outside its class ("int Counter::Add(...)").
          if (fd->type && fd->type->thisClass) st.thisClass = fd->type->thisClass;
          if (const Identifier* r = Statement(fd->body.get())) return Public(r);
          st.thisClass = savedThis;
          st.topContext = savedTop;
          break;
        }
        case kClassExternal: {
          if (!ext->_class) break;
          bool end = false;
          const Identifier* r = Class(*ext->_class, &end);
          if (r) return Public(r);
          if (end) return nullptr;
          break;
        }
        default: break;
      }
    }
    return nullptr;
  }

  // Every path for a non-null expression returns something non-null, so the first expression that
  // holds the line ends its caller's search. Operands are entered before the node answers for
  // itself, which lets the innermost one decide.
  const Identifier* Expression(const vx::Expression* e) {
    if (!e) return nullptr;
    auto holds = [&](const vx::Expression* x) { return x && Holds(x->loc, line_); };
    switch (e->kind) {
      case kIdentifierExp:
        if (e->identifier)
          if (const Identifier* r = Ident(e->identifier.get())) return r;
        return contextFound;
      case kInstanceExp:
        if (e->instance && Holds(e->instance->loc, line_)) return Instantiation(*e->instance);
        return contextFound;
      case kOpExp:
        if (holds(e->exp1.get()))
          if (const Identifier* r = Expression(e->exp1.get())) return r;
        if (e->exp2 && !e->exp2->loc.start.included && e->exp2->loc.start.line < line_ && e->exp2->loc.end.line >= line_) {
          const Identifier* r = Expression(e->exp2.get());
          return r ? r : valueFound;
        }
        return valueFound;
      case kConstantExp:
      case kStringExp:
      case kDummyExp:
        return valueFound;
      case kBracketsExp:
        for (const auto& x : e->list)
          if (holds(x.get()))
            if (const Identifier* r = Expression(x.get())) return r;
        return contextFound;
      case kIndexExp:
        if (holds(e->exp.get()))
          if (const Identifier* r = Expression(e->exp.get())) return r;
        for (const auto& x : e->list)
          if (holds(x.get()))
            if (const Identifier* r = Expression(x.get())) return r;
        return contextFound;
      case kCallExp:
        if (holds(e->exp.get()))
          if (const Identifier* r = Expression(e->exp.get())) return r;
        for (const auto& a : e->list) {
          if (!a) continue;
          if (holds(a.get())) {
            const Identifier* r = Expression(a.get());
            return r ? r : contextFound;
          }
          // An argument past the line: the line is between arguments.
          if ((a->loc.start.included || a->loc.start.line > line_) && a->loc.end.line > line_) return contextFound;
        }
        return contextFound;
      case kMemberExp:
        if (holds(e->exp.get()))
          if (const Identifier* r = Expression(e->exp.get())) return r;
        if (e->memberIdentifier && e->identifier)
          if (const Identifier* r = Ident(e->identifier.get())) return r;
        return contextFound;
      case kPointerExp:
      case kCastExp:
      case kNewExp:
        if (holds(e->exp.get()))
          if (const Identifier* r = Expression(e->exp.get())) return r;
        return contextFound;
      case kConditionExp:
        if (holds(e->exp.get()))
          if (const Identifier* r = Expression(e->exp.get())) return r;
        for (const auto& x : e->list)
          if (holds(x.get()))
            if (const Identifier* r = Expression(x.get())) return r;
        if (holds(e->elseExp.get()))
          if (const Identifier* r = Expression(e->elseExp.get())) return r;
        return contextFound;
      case kRenewExp:
        if (holds(e->elseExp.get()))
          if (const Identifier* r = Expression(e->elseExp.get())) return r;
        if (holds(e->exp.get()))
          if (const Identifier* r = Expression(e->exp.get())) return r;
        return contextFound;
      default:
        return contextFound;
    }
  }

  // The library's identifiers link no further than themselves.
  const Identifier* Ident(const Identifier* id) { return id && !id->loc.start.included ? id : nullptr; }

 private:
  // A class definition; `end` when the search ends here without a result.
  const Identifier* Class(const ClassDefinition& cd, bool* end) {
    // walkedClass_ tells the member walkers which class they are in and is cleared on every way
    // out. `end` becomes true when no definition other than default properties held the line,
    // which makes Tree give up; if one held it but gave no result, Tree goes on to the next
    // external.
    LibraryState& st = State();
    walkedClass_ = cd.symbol;
    if (cd.definitions.empty()) {
      walkedClass_ = nullptr;
      *end = true;
      return nullptr;
    }
    bool matched = false;
    for (const auto& def : cd.definitions) {
      if (!def) continue;
      const Identifier* r = nullptr;
      if (def->kind == kDefaultPropertiesClassDef) {
        for (const auto& mi : def->defProperties) {
          // Default properties are matched by each member's own realLoc, not by the definition's
          // range, so they never set `matched`.
          if (!mi || !Holds(mi->realLoc, line_)) continue;
          ClassSymbol* savedThis = st.thisClass;
          Context* savedTop = st.topContext;
          st.thisClass = walkedClass_;
          if ((r = MemberInit(*mi))) break;
          st.thisClass = savedThis;
          st.topContext = savedTop;
        }
      } else if (Holds(def->loc, line_)) {
        matched = true;
        switch (def->kind) {
          case kFunctionClassDef:
            if (def->function && Holds(def->function->loc, line_)) r = ClassFunction(*def->function);
            break;
          case kDeclarationClassDef:
            if (def->decl && Holds(def->decl->loc, line_)) r = Declaration(*def->decl);
            break;
          case kPropertyClassDef:
            if (def->propertyDef && Holds(def->propertyDef->loc, line_)) r = Property(*def->propertyDef);
            break;
          case kStatementClassDef:
            if (def->statement && Holds(def->statement->loc, line_)) {
              ClassSymbol* savedThis = st.thisClass;
              st.thisClass = walkedClass_;
              r = Statement(def->statement.get());
              if (!r) st.thisClass = savedThis;
            }
            break;
          default: break;
        }
      }
      if (r) {
        walkedClass_ = nullptr;
        return r;
      }
    }
    walkedClass_ = nullptr;
    *end = !matched;
    return nullptr;
  }

  const Identifier* ClassFunction(const vx::ClassFunction& f) {
    LibraryState& st = State();
    if (f.body) {
      if (!Holds(f.body->loc, line_)) return nullptr;
      ClassSymbol* savedThis = st.thisClass;
      Context* savedTop = st.topContext;
      ClassSymbol* k = MethodClass(f);
      // The class in the method's type comes first; the walked class serves methods whose type
      // carries none. It is set before the body is walked, since an instance inside the body saves
      // and restores it.
      st.thisClass = k ? k : walkedClass_;
      if (const Identifier* r = Statement(f.body.get())) return r;
      st.thisClass = savedThis;
      st.topContext = savedTop;
      return nullptr;
    }
    if (f.declarator && (f.declarator->kind == kFunctionDeclarator || GetDeclId(f.declarator.get()))) {
      // Without a body there is no block to enter, so the class alone is the scope. A this-class
      // already set, such as an instance's, is kept.
      if (!st.thisClass) st.thisClass = walkedClass_;
      return contextFound;
    }
    return nullptr;
  }

  const Identifier* Property(const PropertyDef& p) {
    LibraryState& st = State();
    for (const vx::Statement* body : {p.setStmt.get(), p.getStmt.get(), p.issetStmt.get()}) {
      if (!body || !Holds(body->loc, line_)) continue;
      ClassSymbol* savedThis = st.thisClass;
      Context* savedTop = st.topContext;
      st.thisClass = walkedClass_;
      if (const Identifier* r = Statement(body)) return r;
      st.thisClass = savedThis;
      st.topContext = savedTop;
    }
    return nullptr;
  }

  const Identifier* Declaration(const vx::Declaration& d) {
    if (d.kind == kInstDeclaration) {
      if (d.inst && Holds(d.inst->loc, line_)) return Instantiation(*d.inst);
      return nullptr;
    }
    if (d.kind != kInitDeclaration) return nullptr;
    // Declarator and initializer must both hold the line, so a line with only the name or its type
    // gives null and an enclosing block, if there is one, answers instead.
    for (const auto& id : d.declarators)
      if (id && Holds(id->loc, line_) && id->initializer && Holds(id->initializer->loc, line_))
        if (const Identifier* r = Initializer(*id->initializer)) return r;
    return nullptr;
  }

  const Identifier* Initializer(const vx::Initializer& init) {
    if (init.kind == kListInitializer) {
      for (const auto& sub : init.list)
        if (sub && Holds(sub->loc, line_))
          if (const Identifier* r = Initializer(*sub)) return r;
      return nullptr;
    }
    if (!init.exp) return nullptr;
    if (!Holds(init.exp->loc, line_)) return contextFound;
    return Expression(init.exp.get());
  }

  const Identifier* MemberInit(const vx::MemberInit& mi) {
    if (mi.initializer && Holds(mi.initializer->loc, line_))
      if (const Identifier* r = Initializer(*mi.initializer)) return r;
    // On the member's name ("a.b = ..."): a value, not a scope, is there.
    if (!mi.identifiers.empty() && mi.identifiers[0] && Holds(mi.identifiers[0]->loc, line_)) return valueFound;
    if (mi.initializer && mi.initializer->kind == kExpInitializer && mi.initializer->exp &&
        Holds(mi.initializer->loc, line_))
      return contextFound;
    return nullptr;
  }

  const Identifier* Instantiation(const vx::Instantiation& inst) {
    LibraryState& st = State();
    ClassSymbol* savedThis = st.thisClass;
    ClassSymbol* cls = inst._class ? FindClass(inst._class->name) : nullptr;
    // The instance's class must be in place before its members are walked, because a member that
    // gives a result returns from here without restoring anything. An instance without a class
    // gives its members a null this-class, not the outer one.
    st.thisClass = cls;
    for (const auto& group : inst.members) {
      if (!group || !Holds(group->loc, line_)) continue;
      if (group->kind == kDataMembersInit) {
        for (const auto& mi : group->dataMembers)
          if (mi && Holds(mi->realLoc, line_))
            if (const Identifier* r = MemberInit(*mi)) return r;
      } else if (group->function) {
        // ClassFunction falls back on walkedClass_, so it is switched to the instance's class for
        // the call and put back even on success, as the outer class may still be being walked.
        ClassSymbol* savedWalked = walkedClass_;
        walkedClass_ = cls;
        const Identifier* r = ClassFunction(*group->function);
        walkedClass_ = savedWalked;
        if (r) return r;
      }
    }
    st.thisClass = savedThis;
    return contextFound;
  }

  // An expression of a statement's list that holds the line.
  const Identifier* Expressions(const OwnList<vx::Expression>& list) {
    for (const auto& e : list)
      if (e && Holds(e->loc, line_))
        if (const Identifier* r = Expression(e.get())) return r;
    return nullptr;
  }

  // Where a single child remains, `s` is replaced by it and the loop goes on instead of recursing.
  // If that child does not hold the line, `s` becomes null and the loop ends without a result.
  const Identifier* Statement(const vx::Statement* s) {
    LibraryState& st = State();
    while (s) {
      switch (s->kind) {
        case kLabeledStmt:
          s = s->stmt && Holds(s->stmt->loc, line_) ? s->stmt.get() : nullptr;
          continue;
        case kCaseStmt:
          if (s->caseExp && Holds(s->caseExp->loc, line_)) return Expression(s->caseExp.get());
          s = s->stmt && Holds(s->stmt->loc, line_) ? s->stmt.get() : nullptr;
          continue;
        case kCompoundStmt: {
          if (!s->noOwnContext && s->context) st.currentContext = s->context;
          for (const auto& d : s->declarations)
            if (d && Holds(d->loc, line_))
              if (const Identifier* r = Declaration(*d)) return r;
          for (const auto& sub : s->statements)
            if (sub && Holds(sub->loc, line_))
              if (const Identifier* r = Statement(sub.get())) return r;
          return contextFound;  // the block's context stays current
        }
        case kExpressionStmt:
        case kReturnStmt:
          return Expressions(s->expressions);
        case kIfStmt:
          if (const Identifier* r = Expressions(s->expressions)) return r;
          if (s->stmt && Holds(s->stmt->loc, line_))
            if (const Identifier* r = Statement(s->stmt.get())) return r;
          s = s->elseStmt && Holds(s->elseStmt->loc, line_) ? s->elseStmt.get() : nullptr;
          continue;
        case kSwitchStmt:
        case kWhileStmt:
          if (const Identifier* r = Expressions(s->expressions)) return r;
          s = s->stmt && Holds(s->stmt->loc, line_) ? s->stmt.get() : nullptr;
          continue;
        case kDoWhileStmt:
          if (s->stmt && Holds(s->stmt->loc, line_))
            if (const Identifier* r = Statement(s->stmt.get())) return r;
          return Expressions(s->expressions);
        case kForStmt:
          if (s->init && Holds(s->init->loc, line_))
            if (const Identifier* r = Statement(s->init.get())) return r;
          if (s->check && Holds(s->check->loc, line_))
            if (const Identifier* r = Statement(s->check.get())) return r;
          if (const Identifier* r = Expressions(s->expressions)) return r;
          s = s->stmt.get();  // the body's range is not tested: the loop's holds the line
          continue;
        case kBadDeclarationStmt:
          if (s->decl && Holds(s->decl->loc, line_)) return Declaration(*s->decl);
          return nullptr;
        case kFireWatchersStmt:
        case kStopWatchingStmt:
          // Only plain names answer here; another kind of expression on the line is passed over
          // and the enclosing block answers.
          for (const auto& e : s->expressions)
            if (e && e->kind == kIdentifierExp && e->identifier && Holds(e->identifier->loc, line_))
              return Ident(e->identifier.get());
          return nullptr;
        case kWatchStmt:
          if (const Identifier* r = Expressions(s->expressions)) return r;
          s = s->stmt && Holds(s->stmt->loc, line_) ? s->stmt.get() : nullptr;
          continue;
        case kForEachStmt:
          if (s->label && Holds(s->label->loc, line_)) return Ident(s->label.get());
          if (const Identifier* r = Expressions(s->expressions)) return r;
          if (const Identifier* r = Expressions(s->filter)) return r;
          // Taken without a range test, as in the for loop: if the body is a block, a line of the
          // loop that none of the parts above holds gets that block's context.
          s = s->stmt.get();
          continue;
        default:
          if (s->decl && Holds(s->decl->loc, line_)) return Declaration(*s->decl);
          return Expressions(s->expressions);
      }
    }
    return nullptr;
  }

  int line_;
  ClassSymbol* walkedClass_ = nullptr;  // the class definition being walked
};

}  // namespace

const Identifier* DebugFindCtxTree(AST* ast, int line, int /*charPos*/) { return Walker(line).Tree(ast); }

// Unlike Tree, this starts from whatever scope the library already has and resets nothing first.
const Identifier* DebugFindCtxExpression(const vx::Expression* exp, int line, int /*charPos*/) {
  return Public(Walker(line).Expression(exp));
}

const Identifier* DebugFindCtxIdentifier(const Identifier* id, int line, int /*charPos*/) {
  return id && Holds(id->loc, line) ? id : nullptr;
}

}  // namespace vide::eval
