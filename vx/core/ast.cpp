/*
 * Deep-copies expression trees and finds the name or function part inside a declarator. The copy
 * functions call one another, since an expression can hold a type name, whose declarator can hold
 * an array size that is again an expression. Owned child nodes are duplicated, while types and
 * plain pointers are carried over and so shared with the source. Children that are null stay null
 * in the copy.
 */
#include "vx/core/ast.h"

#include "vx/core/symbols.h"

namespace vx {

// Defined here rather than in the header, where Context is only declared: destroying the list of
// owned contexts needs its full definition.
AST::AST() = default;
AST::~AST() = default;

// True for 17 to 22 and 37 to 39, the error codes of ExpressionKind; 16, the placeholder, is not
// an error. A new error kind outside these ranges must be added here.
bool IsErrorKind(int kind) { return (kind >= 17 && kind <= 22) || (kind >= 37 && kind <= 39); }

template <class T, class F>
static OwnList<T> CopyList(const OwnList<T>& list, F copy) {
  OwnList<T> out;
  out.reserve(list.size());
  // Null entries are copied as null, so the copy has the same length and positions as the source.
  for (const auto& x : list) out.push_back(x ? copy(*x) : nullptr);
  return out;
}

Own<Identifier> CopyIdentifier(const Identifier& id) {
  auto c = std::make_unique<Identifier>();
  c->string = id.string;
  c->loc = id.loc;
  // Tests the pointer, not the name, so the empty qualifier of "::name" survives the copy.
  if (id.classQualifier) c->classQualifier = CopySpecifier(*id.classQualifier);
  return c;
}

// Members of struct specifiers are not copied: expressions never need them.
Own<Specifier> CopySpecifier(const Specifier& s) {
  auto c = std::make_unique<Specifier>();
  c->kind = s.kind;
  c->name = s.name;
  c->loc = s.loc;
  // Set to false even when the source has a body, because neither its definitions nor its
  // enumerators come along.
  c->hasBody = false;
  c->baseSpecs = CopyList(s.baseSpecs, CopySpecifier);
  return c;
}

Own<Declarator> CopyDeclarator(const Declarator& d) {
  auto c = std::make_unique<Declarator>();
  c->kind = d.kind;
  c->loc = d.loc;
  if (d.identifier) c->identifier = CopyIdentifier(*d.identifier);
  if (d.declarator) c->declarator = CopyDeclarator(*d.declarator);
  if (d.arraySize) c->arraySize = CopyExpression(*d.arraySize);
  c->parameters = CopyList(d.parameters, CopyTypeName);
  c->pointerConst = d.pointerConst;
  return c;
}

Own<TypeName> CopyTypeName(const TypeName& t) {
  auto c = std::make_unique<TypeName>();
  c->specifiers = CopyList(t.specifiers, CopySpecifier);
  if (t.declarator) c->declarator = CopyDeclarator(*t.declarator);
  c->loc = t.loc;
  return c;
}

static Own<Initializer> CopyInitializer(const Initializer& i) {
  auto c = std::make_unique<Initializer>();
  c->kind = i.kind;
  c->loc = i.loc;
  if (i.exp) c->exp = CopyExpression(*i.exp);
  c->list = CopyList(i.list, CopyInitializer);
  return c;
}

static Own<MemberInit> CopyMemberInit(const MemberInit& m) {
  auto c = std::make_unique<MemberInit>();
  c->identifiers = CopyList(m.identifiers, CopyIdentifier);
  if (m.initializer) c->initializer = CopyInitializer(*m.initializer);
  c->loc = m.loc;
  c->realLoc = m.realLoc;
  c->notEvaluable = m.notEvaluable;
  return c;
}

// Method groups are not copied: a copied instance is a value.
Own<Instantiation> CopyInstantiation(const Instantiation& i) {
  auto c = std::make_unique<Instantiation>();
  if (i._class) c->_class = CopySpecifier(*i._class);
  if (i.exp) c->exp = CopyExpression(*i.exp);
  for (const auto& g : i.members) {
    // An instance with two data groups and one method group is copied with two groups.
    if (!g || g->kind != kDataMembersInit) continue;
    auto cg = std::make_unique<MembersInit>();
    cg->kind = g->kind;
    cg->loc = g->loc;
    cg->dataMembers = CopyList(g->dataMembers, CopyMemberInit);
    c->members.push_back(std::move(cg));
  }
  c->loc = i.loc;
  c->nameLoc = i.nameLoc;
  c->insideLoc = i.insideLoc;
  // Both instances now point to the same design object; neither owns it through this pointer.
  c->object = i.object;
  return c;
}

// Fields are copied one by one, so a field added to Expression must be added here as well, or
// copies silently keep its default.
Own<Expression> CopyExpression(const Expression& e) {
  auto c = std::make_unique<Expression>();
  c->kind = e.kind;
  c->loc = e.loc;
  if (e.identifier) c->identifier = CopyIdentifier(*e.identifier);
  c->constant = e.constant;
  c->op = e.op;
  if (e.exp1) c->exp1 = CopyExpression(*e.exp1);
  if (e.exp2) c->exp2 = CopyExpression(*e.exp2);
  if (e.exp) c->exp = CopyExpression(*e.exp);
  c->list = CopyList(e.list, CopyExpression);
  if (e.elseExp) c->elseExp = CopyExpression(*e.elseExp);
  if (e.typeName) c->typeName = CopyTypeName(*e.typeName);
  if (e.className) c->className = CopyIdentifier(*e.className);
  if (e.instance) c->instance = CopyInstantiation(*e.instance);
  c->argLoc = e.argLoc;
  c->memberIdentifier = e.memberIdentifier;
  // Both types are shared pointers to the same type records, whereas instanceData below is
  // duplicated byte for byte.
  c->expType = e.expType;
  c->destType = e.destType;
  c->isConstant = e.isConstant;
  c->byReference = e.byReference;
  c->memberType = e.memberType;
  c->address = e.address;
  c->hasAddress = e.hasAddress;
  c->instanceData = e.instanceData;
  return c;
}

// For "*a[3]" it steps through the pointer and the array to "a". Parameters are not searched, so
// their names are never returned.
const Identifier* GetDeclId(const Declarator* d) {
  while (d) {
    if (d->kind == kIdentifierDeclarator) return d->identifier.get();
    d = d->declarator.get();
  }
  return nullptr;
}

const Declarator* GetFuncDecl(const Declarator* d) {
  // The function declarator is the one whose inner part is the identifier
  // (possibly in brackets), not one around a pointer.
  const Declarator* found = nullptr;
  while (d) {
    if (d->kind == kFunctionDeclarator) {
      const Declarator* inner = d->declarator.get();
      while (inner && inner->kind == kBracketsDeclarator) inner = inner->declarator.get();
      // In "*f(int)" the walk passes the pointer, then finds the function around "f". In
      // "(*f)(int)" the brackets lead to a pointer instead of an identifier, so nothing is found
      // and the result is null.
      if (inner && inner->kind == kIdentifierDeclarator) found = d;
    }
    if (d->kind == kPointerDeclarator && found) return found;
    d = d->declarator.get();
  }
  return found;
}

}  // namespace vx
