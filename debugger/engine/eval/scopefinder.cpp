#include "debugger/engine/eval/scopefinder.h"

#include "vx/core/library.h"

namespace vide::eval {

using namespace vx;

namespace {

bool Holds(const Location& loc, int line) {
  return !loc.start.included && loc.start.line > 0 && loc.start.line <= line && line <= loc.end.line;
}

// What a walker found: nothing, or the scope is set (maybe with an identifier).
struct Found {
  bool found = false;
  const Identifier* id = nullptr;
};
Found Context() { return {true, nullptr}; }

class Walker {
 public:
  explicit Walker(int line) : line_(line) {}

  Found Tree(AST* ast) {
    LibraryState& st = State();
    st.thisClass = nullptr;
    st.topContext = st.globalContext;
    if (!ast) return {};
    for (const auto& ext : ast->externals) {
      if (!ext) continue;
      switch (ext->kind) {
        case kDeclarationExternal:
          if (ext->declaration && Holds(ext->loc, line_)) {
            Found f = Declaration(ext->declaration.get());
            if (f.found) return f;
          }
          break;
        case kFunctionExternal: {
          const FunctionDefinition* fd = ext->function.get();
          if (!fd || !fd->body || !Holds(ext->loc, line_) || !Holds(fd->body->loc, line_)) break;
          ClassSymbol* savedClass = st.thisClass;
          vx::Context* savedTop = st.topContext;
          if (fd->type && fd->type->thisClass) st.thisClass = fd->type->thisClass;
          if (fd->context) st.currentContext = fd->context;
          Found f = Statement(fd->body.get());
          if (f.found) return f;
          st.thisClass = savedClass;
          st.topContext = savedTop;
          break;
        }
        case kClassExternal: {
          const ClassDefinition* cd = ext->_class.get();
          if (!cd || !Holds(ext->loc, line_)) break;
          int outcome = Class(cd);
          if (outcome == kEnd) return {};
          if (outcome == kFound) return found_;
          break;
        }
        default: break;
      }
    }
    return {};
  }

  Found Expression(const vx::Expression* e) {
    if (!e) return {};
    switch (e->kind) {
      case kIdentifierExp: return {true, Ident(e->identifier.get())};
      case kMemberExp:
      case kPointerExp:
        if (e->exp && Holds(e->exp->loc, line_)) return Expression(e->exp.get());
        if (e->memberIdentifier) return {true, Ident(e->identifier.get())};
        return Context();
      default: return Context();
    }
  }

  const Identifier* Ident(const Identifier* id) { return id; }

 private:
  enum { kNone, kFound, kEnd };

  int Class(const ClassDefinition* cd) {
    LibraryState& st = State();
    walkedClass_ = cd->symbol;
    if (cd->definitions.empty()) return kEnd;
    bool matched = false;
    for (const auto& def : cd->definitions) {
      if (!def) continue;
      if (def->kind == kDefaultPropertiesClassDef) {
        for (const auto& mi : def->defProperties)
          if (mi && Holds(mi->realLoc, line_)) {
            st.thisClass = walkedClass_;
            return Finish(Context());
          }
        continue;
      }
      if (!Holds(def->loc, line_)) continue;
      matched = true;
      Found f;
      switch (def->kind) {
        case kFunctionClassDef: f = ClassFunction(def->function.get()); break;
        case kDeclarationClassDef:
          if (def->decl && Holds(def->decl->loc, line_)) f = Declaration(def->decl.get());
          break;
        case kPropertyClassDef:
          if (def->propertyDef)
            for (const vx::Statement* s :
                 {def->propertyDef->getStmt.get(), def->propertyDef->setStmt.get(), def->propertyDef->issetStmt.get()})
              if (s && Holds(s->loc, line_)) {
                st.thisClass = walkedClass_;
                f = Statement(s);
                if (f.found) break;
              }
          break;
        case kStatementClassDef:
          if (def->statement && Holds(def->statement->loc, line_)) {
            st.thisClass = walkedClass_;
            f = Statement(def->statement.get());
          }
          break;
        default: break;
      }
      if (f.found) return Finish(f);
    }
    walkedClass_ = nullptr;
    return matched ? kNone : kEnd;
  }

  int Finish(Found f) {
    walkedClass_ = nullptr;
    found_ = f;
    return kFound;
  }

  Found ClassFunction(const vx::ClassFunction* f) {
    if (!f) return {};
    LibraryState& st = State();
    if (f->body) {
      if (!Holds(f->body->loc, line_)) return {};
      ClassSymbol* saved = st.thisClass;
      st.thisClass = f->type && f->type->thisClass ? f->type->thisClass : walkedClass_;
      if (f->context) st.currentContext = f->context;
      Found r = Statement(f->body.get());
      if (!r.found) st.thisClass = saved;
      return r;
    }
    if (f->declarator && (f->declarator->kind == kFunctionDeclarator || GetDeclId(f->declarator.get()))) {
      if (!st.thisClass) st.thisClass = walkedClass_;
      return Context();
    }
    return {};
  }

  Found Declaration(const vx::Declaration* d) {
    if (!d) return {};
    if (d->kind == kInstDeclaration && d->inst) return Instantiation(d->inst.get());
    for (const auto& id : d->declarators)
      if (id && id->initializer && id->initializer->exp && Holds(id->initializer->exp->loc, line_))
        return Expression(id->initializer->exp.get());
    return Holds(d->loc, line_) ? Context() : Found{};
  }

  Found Instantiation(const vx::Instantiation* inst) {
    LibraryState& st = State();
    ClassSymbol* saved = st.thisClass;
    if (inst->_class) st.thisClass = FindClass(inst->_class->name);
    for (const auto& group : inst->members) {
      if (!group || !Holds(group->loc, line_)) continue;
      if (group->kind == kMethodMembersInit && group->function) {
        ClassSymbol* instanceClass = st.thisClass;
        ClassSymbol* savedWalked = walkedClass_;
        walkedClass_ = instanceClass;
        Found f = ClassFunction(group->function.get());
        walkedClass_ = savedWalked;
        if (f.found) return f;
      }
    }
    st.thisClass = saved;
    return Context();
  }

  Found Statement(const vx::Statement* s) {
    if (!s) return {};
    LibraryState& st = State();
    switch (s->kind) {
      case kCompoundStmt: {
        if (!s->noOwnContext && s->context) st.currentContext = s->context;
        for (const auto& d : s->declarations)
          if (d && Holds(d->loc, line_)) {
            Found f = Declaration(d.get());
            if (f.found) return f;
          }
        for (const auto& sub : s->statements)
          if (sub && Holds(sub->loc, line_)) {
            Found f = Statement(sub.get());
            if (f.found) return f;
          }
        return Context();  // the block's context stays current
      }
      case kForStmt:
      case kForEachStmt: {
        for (const vx::Statement* part : {s->init.get(), s->check.get()})
          if (part && Holds(part->loc, line_)) {
            Found f = Statement(part);
            if (f.found) return f;
          }
        for (const auto& e : s->expressions)
          if (e && Holds(e->loc, line_)) return Expression(e.get());
        if (s->kind == kForEachStmt && s->label && Holds(s->label->loc, line_)) return {true, s->label.get()};
        // The body's range is not tested: the loop's own range holds the line.
        return Statement(s->stmt.get());
      }
      case kFireWatchersStmt:
      case kStopWatchingStmt:
        for (const auto& e : s->expressions)
          if (e && e->identifier && Holds(e->identifier->loc, line_)) return {true, e->identifier.get()};
        return {};
      default: {
        if (s->decl && Holds(s->decl->loc, line_)) return Declaration(s->decl.get());
        if (s->caseExp && Holds(s->caseExp->loc, line_)) return Expression(s->caseExp.get());
        for (const auto& e : s->expressions)
          if (e && Holds(e->loc, line_)) return Expression(e.get());
        for (const vx::Statement* sub : {s->stmt.get(), s->elseStmt.get()})
          if (sub && Holds(sub->loc, line_)) {
            Found f = Statement(sub);
            if (f.found) return f;
          }
        return {};
      }
    }
  }

  int line_;
  ClassSymbol* walkedClass_ = nullptr;
  Found found_;
};

}  // namespace

const Identifier* DebugFindCtxTree(AST* ast, int line, int /*charPos*/) { return Walker(line).Tree(ast).id; }

const Identifier* DebugFindCtxExpression(const vx::Expression* exp, int line, int /*charPos*/) {
  return Walker(line).Expression(exp).id;
}

const Identifier* DebugFindCtxIdentifier(const Identifier* id, int line, int /*charPos*/) {
  return id && Holds(id->loc, line) ? id : nullptr;
}

}  // namespace vide::eval
