/*
 * Turns expression source text into a tree, gives each node a type, folds constant parts in place
 * and prints the tree back as source. The usual path is ParseExpressionString, then
 * ProcessExpressionType, then ComputeExpression, then PrintExpression or one of the Get functions;
 * typing comes before computing because casts and enumeration names depend on it. In typing,
 * destType travels down as the type the surroundings expect and expType comes back up as the type
 * found. A constant's value is held as text, so folding reads operands from text, computes, and
 * writes text again. Names are resolved through the shared State(): the current and global
 * contexts, thisClass, the private module and the global data.
 */
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <set>

#include "vx/core/lexer.h"
#include "vx/core/library.h"
#include "vx/core/parser.h"

namespace vx {

namespace {

TypePtr IntType(bool isSigned = true) { return MakeType(kIntType, isSigned); }

// The effective type for arithmetic: bit, unit and enumeration classes count as their data type.
const Type* Arith(const Type* t) {
  // The result is a borrowed pointer: t itself, the class's own dataType, or the static int. Do
  // not keep it longer than the type or class it came from.
  if (t && t->kind == kClassType && t->classSymbol) {
    const ClassSymbol* c = t->classSymbol;
    if (c->kind == kEnumClass || c->kind == kBitClass || c->kind == kUnitClass) {
      // The data type is resolved from its string on first use and cached on the class symbol,
      // which is why the const is cast away. A class of these kinds with no usable data type
      // counts as int.
      if (!c->dataType && !c->dataTypeString.empty())
        const_cast<ClassSymbol*>(c)->dataType = ProcessTypeString(c->dataTypeString, false);
      static const TypePtr intType = MakeType(kIntType);
      return c->dataType ? c->dataType.get() : intType.get();
    }
  }
  return t;
}

// Conversion rank by width: 1 for types computed in 32 bits, 2 for 64 bits, 0 for kinds that take
// no part in integer arithmetic. Long and the pointer-sized integers depend on the target, so the
// same expression can have another type for 32 bits than for 64.
int Rank(TypeKind k, int bits) {
  switch (k) {
    case kBoolType: case kCharType: case kShortType: case kIntType: case kEnumType: return 1;
    case kLongType: return bits == 64 ? 2 : 1;
    case kInt64Type: return 2;
    case kIntPtrType: case kIntSizeType: return bits == 64 ? 2 : 1;
    default: return 0;
  }
}

// The usual arithmetic conversions.
TypePtr Promote(const Type* a, const Type* b) {
  a = Arith(a);
  b = Arith(b);
  // A missing operand type borrows the other one, so an operand of unknown type does not block the
  // result. Null comes back when both are missing or when either kind is not arithmetic; callers
  // then fall back to an operand's own type.
  if (!a && !b) return nullptr;
  if (!a) a = b;
  if (!b) b = a;
  if (a->kind == kDoubleType || b->kind == kDoubleType) return MakeType(kDoubleType);
  if (a->kind == kFloatType || b->kind == kFloatType) return MakeType(kFloatType);
  if (!IsIntegerKind(a->kind) || !IsIntegerKind(b->kind)) return nullptr;
  int bits = GetTargetBits();
  int ra = Rank(a->kind, bits), rb = Rank(b->kind, bits);
  int r = ra > rb ? ra : rb;
  // An unsigned operand makes the result unsigned only if its rank equals the result's rank.
  // Unsigned int with signed int64 gives r = 2, the unsigned int has rank 1, and the result stays
  // signed int64. Bool, char and short are left out because their values fit in int.
  auto isUnsigned = [&](const Type* t, int rank) {
    return !t->isSigned && Rank(t->kind, bits) == rank && t->kind != kBoolType && t->kind != kCharType &&
           t->kind != kShortType;
  };
  bool u = isUnsigned(a, r) || isUnsigned(b, r);
  return MakeType(r == 2 ? kInt64Type : kIntType, !u);
}

bool IsPointerLike(const Type* t) { return t && (t->kind == kPointerType || t->kind == kArrayType); }

TypePtr ConstantType(std::string_view text) {
  if (text.empty()) return nullptr;
  if (text[0] == '\'') return MakeType(kCharType);
  // Hex is recognised first because e and f are digits there: 0x1e is no exponent form and 0x1f
  // has no float suffix.
  bool isHex = text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  bool isFloat = !isHex && (text.find('.') != std::string_view::npos || text.find('e') != std::string_view::npos ||
                            text.find('E') != std::string_view::npos);
  if (!isHex && (text.back() == 'f' || text.back() == 'F')) return MakeType(kFloatType);
  if (isFloat) return MakeType(kDoubleType);
  if (text == "inf" || text == "nan" || text == "-inf" || text == "-nan") return MakeType(kDoubleType);
  if (text == "true" || text == "false") return MakeType(kBoolType);
  bool u = false;
  int longs = 0;
  std::size_t n = text.size();
  // Suffix letters are counted from the end, in either order and case. One u makes the constant
  // unsigned; two l's force 64 bits.
  while (n && std::strchr("uUlL", text[n - 1])) {
    if (text[n - 1] == 'u' || text[n - 1] == 'U') u = true;
    else ++longs;
    --n;
  }
  std::string digits(text.substr(0, n));
  errno = 0;
  // Base 0 lets strtoull read 0x as hex and a leading 0 as octal. ERANGE marks a value too large
  // for 64 bits, so errno has to be cleared beforehand.
  unsigned long long v = std::strtoull(digits.c_str(), nullptr, 0);
  bool fitsInt = u ? v <= 0xFFFFFFFFull : v <= 0x7FFFFFFFull;
  // A hex constant may use the top bit of 32 bits without widening: 0xFFFFFFFF becomes unsigned
  // int, while decimal 4294967295 does not fit int and goes on to become a signed int64.
  if (isHex && !fitsInt && longs < 2 && v <= 0xFFFFFFFFull && errno != ERANGE) return MakeType(kIntType, false);
  if (longs >= 2 || !fitsInt || errno == ERANGE) {
    // A 64-bit constant is unsigned when it has a u suffix or when its value is above the signed
    // 64-bit maximum.
    bool fits64 = v <= 0x7FFFFFFFFFFFFFFFull;
    return MakeType(kInt64Type, !(u || (!fits64)));
  }
  if (isHex && !u && v > 0x7FFFFFFFull) return MakeType(kIntType, false);
  return MakeType(kIntType, !u);
}

TypePtr StringType() {
  auto c = MakeType(kCharType);
  c->constant = true;
  return MakePointer(c);
}

// Setting classSymbol here spares ClassOfType a lookup by name later.
TypePtr ClassTypeOf(ClassSymbol* c) {
  if (!c) return nullptr;
  auto t = MakeClassType(c->fullName);
  t->classSymbol = c;
  return t;
}

// Member type of a class's member, as the tip and the finders expect it:
// methods as method types.
TypePtr MemberAccessType(const MemberSymbol* m, int* memberType) {
  if (!m) return nullptr;
  // Member types are resolved from their string on first access and cached on the symbol, hence
  // the const_cast. A function type also learns its owning class at this point.
  if (!m->type) {
    auto* mm = const_cast<MemberSymbol*>(m);
    mm->type = ProcessTypeString(mm->typeString, false);
    if (mm->type && mm->type->kind == kFunctionType) mm->type->thisClass = mm->owner;
  }
  // A method is wrapped in a new kMethodType whose inner type is the function type; FunctionTypeOf
  // unwraps it again for calls. The memberType output may be null when the caller has no use for
  // it.
  if (m->kind == kMethodSymbol) {
    if (memberType) *memberType = kMemberMethod;
    auto t = MakeType(kMethodType);
    t->method = m;
    t->thisClass = m->owner;
    t->name = m->name;
    t->type = m->type;
    return t;
  }
  if (memberType) *memberType = m->kind == kPropertySymbol ? kMemberProperty : kMemberData;
  return m->type;
}

// Finds the function type behind a method, a pointer to function or a plain function, and gives
// null for anything that cannot be called. The pointer is borrowed from t, so t must stay alive
// while it is used.
const Type* FunctionTypeOf(const Type* t) {
  if (!t) return nullptr;
  if (t->kind == kMethodType) return t->type && t->type->kind == kFunctionType ? t->type.get() : nullptr;
  if (t->kind == kPointerType && t->type && t->type->kind == kFunctionType) return t->type.get();
  return t->kind == kFunctionType ? t : nullptr;
}

ClassSymbol* ClassOfType(const Type* t) {
  if (!t) return nullptr;
  // One pointer level is removed, so a class and a pointer to it give the same symbol. Arrays and
  // double pointers give null.
  if (t->kind == kPointerType) t = t->type.get();
  if (!t || t->kind != kClassType) return nullptr;
  if (t->classSymbol) return t->classSymbol;
  return FindClass(t->className);
}

const EnumValue* FindEnumValue(const ClassSymbol* c, std::string_view name) {
  // Inherited values count too, nearest class first. The guard ends the walk after 256 classes, so
  // a base chain that loops cannot hang the search. The returned pointer refers into the class's
  // own list.
  int guard = 0;
  for (; c && guard < 256; c = c->base, ++guard)
    for (const auto& v : c->enumValues)
      if (v.name == name) return &v;
  return nullptr;
}

// An enumeration value of any enumeration class of the module.
ClassSymbol* EnumOwning(std::string_view name, const Type* prefer) {
  // The preferred type is tried first because several enumerations may share a value name: with a
  // destination of one of them, its own value wins. Otherwise the first enumeration of the private
  // module that has the name is taken.
  ClassSymbol* p = ClassOfType(prefer);
  if (p && p->kind == kEnumClass && FindEnumValue(p, name)) return p;
  LibraryState& st = State();
  if (!st.privateModule) return nullptr;
  for (ClassSymbol* c : st.privateModule->EnumClasses())
    if (FindEnumValue(c, name)) return c;
  return nullptr;
}

}  // namespace

// ---- parse ---------------------------------------------------------------------

Own<Expression> ParseExpressionString(std::string_view text) {
  // The outcome is kept in the library state for GetParseError, and a success clears the error of
  // an earlier call. Defines are parsed through ParseExpressionText directly in the code below, so
  // they do not overwrite this result.
  LibraryState& st = State();
  ParseError error;
  auto e = ParseExpressionText(text, &error, LibraryParseOptions());
  st.parseError = !e;
  st.lastExpressionError = e ? ParseError{} : error;
  return e;
}

bool GetParseError() { return State().parseError; }

Own<Expression> MkExpDummy() {
  auto e = std::make_unique<Expression>();
  e->kind = kDummyExp;
  return e;
}

Own<Expression> MkExpIdentifier(std::string_view name) {
  auto e = std::make_unique<Expression>();
  e->kind = kIdentifierExp;
  e->identifier = std::make_unique<Identifier>();
  e->identifier->string = std::string(name);
  return e;
}

// The text is stored as given and the node has no type yet; typing or computing derives one from
// the text.
Own<Expression> MkExpConstant(std::string_view text) {
  auto e = std::make_unique<Expression>();
  e->kind = kConstantExp;
  e->constant = std::string(text);
  return e;
}

// Drops the children, the text and the operator but leaves kind, expType, destType and loc alone,
// so the node can be refilled in place while its parent still points to it. BecomeConstant relies
// on this.
void FreeExpContents(Expression* e) {
  if (!e) return;
  e->identifier.reset();
  e->constant.clear();
  e->op = 0;
  e->exp1.reset();
  e->exp2.reset();
  e->exp.reset();
  e->list.clear();
  e->elseExp.reset();
  e->typeName.reset();
  e->className.reset();
  e->instance.reset();
  e->instanceData.clear();
}

// ---- typing ----------------------------------------------------------------------

void ProcessExpressionType(Expression* e) {
  // Works recursively and reports no error: a name or operator that cannot be resolved leaves
  // expType as it was, so callers must be ready for a null type. A parent has to set destType on a
  // child before recursing into it, since enumeration names and untyped instances are resolved
  // with its help.
  if (!e) return;
  LibraryState& st = State();
  const Context* ctx = st.currentContext ? st.currentContext : st.globalContext;
  switch (e->kind) {
    case kConstantExp:
      // An existing type is kept, because a folded constant carries a type its text does not show,
      // such as an enumeration class on a plain number.
      if (!e->expType) e->expType = ConstantType(e->constant);
      break;
    case kStringExp: e->expType = StringType(); break;
    case kIdentifierExp: {
      if (!e->identifier) break;
      const Identifier& id = *e->identifier;
      const std::string& name = id.string;
      // With a named qualifier the search is confined to that class, enumeration values before
      // members. If that fails, no other scope is tried.
      if (id.classQualifier && !id.classQualifier->name.empty()) {
        ClassSymbol* c = FindClass(id.classQualifier->name);
        if (c) {
          if (FindEnumValue(c, name)) e->expType = ClassTypeOf(c);
          else if (const MemberSymbol* m = c->FindAnyMember(name)) e->expType = MemberAccessType(m, &e->memberType);
        }
        break;
      }
      if (name == "this") {
        // Here this has the class type itself, not a pointer to it.
        if (st.thisClass) e->expType = ClassTypeOf(st.thisClass);
        break;
      }
      if (name == "true" || name == "false") {
        e->expType = MakeType(kBoolType);
        break;
      }
      if (name == "null") {
        e->expType = MakePointer(MakeType(kVoidType));
        break;
      }
      const Symbol* s = nullptr;
      // A qualifier with an empty name stands for a leading ::, so the local contexts are skipped
      // and the lookup goes straight to the global one.
      if (!(id.classQualifier && id.classQualifier->name.empty())) s = ctx ? ctx->FindSymbol(name) : nullptr;
      if (!s && st.globalContext) s = st.globalContext->FindSymbol(name);
      if (s) {
        if (s->isDefine) {
          // A define that refers to itself stops here instead of recursing for ever.
          thread_local int defineDepth = 0;
          if (defineDepth > 32) break;
          // The define's text is parsed anew at each use and only its type is taken over; the
          // identifier node itself stays, to be replaced in ComputeExpression.
          auto v = ParseExpressionText(s->defineValue);
          if (v) {
            ++defineDepth;
            ProcessExpressionType(v.get());
            --defineDepth;
            e->expType = v->expType;
          }
        } else {
          e->expType = s->type;
        }
        break;
      }
      // Reached only when no context knows the name, so locals, parameters and other symbols hide
      // members of the class. Enumeration values come after members, and the global data symbols
      // last.
      if (st.thisClass) {
        if (const MemberSymbol* m = st.thisClass->FindAnyMember(name)) {
          e->expType = MemberAccessType(m, &e->memberType);
          break;
        }
      }
      // destType is what picks the right enumeration here when more than one has this value name.
      if (ClassSymbol* c = EnumOwning(name, e->destType.get())) {
        e->expType = ClassTypeOf(c);
        break;
      }
      if (st.globalData)
        for (const auto& gs : st.globalData->symbols)
          if (gs->string == name) {
            e->expType = gs->type;
            break;
          }
      break;
    }
    case kOpExp: {
      Expression* a = e->exp1.get();
      Expression* b = e->exp2.get();
      // The range test needs the compound assignment codes to stay contiguous, from kOpMulAssign
      // to kOpOrAssign. IsAssign and ComputeExpression rely on the same order.
      bool assign = e->op == '=' || (e->op >= kOpMulAssign && e->op <= kOpOrAssign);
      if (a) ProcessExpressionType(a);
      // The left side is typed first so that its type can guide the right side: in color = red,
      // red is then looked up in the enumeration of color first.
      if (assign && a && b && a->expType) b->destType = a->expType;
      if (b) ProcessExpressionType(b);
      const Type* ta = a ? a->expType.get() : nullptr;
      const Type* tb = b ? b->expType.get() : nullptr;
      if (assign) {
        e->expType = a ? a->expType : nullptr;
        break;
      }
      if (!a) {  // prefix unary
        switch (e->op) {
          case '&':
            if (b && b->expType) e->expType = MakePointer(b->expType);
            break;
          case '*': e->expType = b ? Dereference(b->expType) : nullptr; break;
          case '!': e->expType = IntType(); break;
          case kOpSizeof: e->expType = IntType(false); break;
          case kOpDelete: e->expType = MakeType(kVoidType); break;
          case kOpIncrement: case kOpDecrement: e->expType = b ? b->expType : nullptr; break;
          default: {
            // Promoting an operand with itself applies the integer promotions, so minus on a char
            // gives int. Operands that are not arithmetic keep their own type.
            TypePtr p = Promote(tb, tb);
            e->expType = p ? p : (b ? b->expType : nullptr);
          }
        }
        break;
      }
      if (!b) {  // postfix
        e->expType = a->expType;
        break;
      }
      switch (e->op) {
        case kOpEqual: case kOpNotEqual: case '<': case '>': case kOpLessEqual: case kOpGreaterEqual:
        case kOpAnd: case kOpOr:
          // Comparisons and logical operators give int whatever they compare, and CallOperator
          // types its folded results the same way.
          e->expType = IntType();
          break;
        case kOpShiftLeft: case kOpShiftRight: {
          // Only the left operand decides the type of a shift: an int shifted by an int64 count is
          // still int.
          TypePtr p = Promote(ta, ta);
          e->expType = p ? p : a->expType;
          break;
        }
        case '+': case '-':
          // The difference of two pointers is a signed integer as wide as a pointer of the target.
          // It must be tested before the single-pointer cases, which would otherwise give a
          // pointer type.
          if (IsPointerLike(ta) && IsPointerLike(tb) && e->op == '-') {
            e->expType = GetTargetBits() == 64 ? MakeType(kInt64Type) : IntType();
            break;
          }
          if (IsPointerLike(ta)) {
            // An array decays to a pointer to its element, so adding 1 to an array of int has type
            // pointer to int.
            e->expType = ta->kind == kArrayType ? MakePointer(ta->type) : a->expType;
            break;
          }
          if (IsPointerLike(tb) && e->op == '+') {
            e->expType = tb->kind == kArrayType ? MakePointer(tb->type) : b->expType;
            break;
          }
          [[fallthrough]];
        default: {
          TypePtr p = Promote(ta, tb);
          // When no common type exists, the left type is used, and the right one if the left is
          // unknown.
          e->expType = p ? p : (a->expType ? a->expType : b->expType);
        }
      }
      break;
    }
    case kBracketsExp:
      for (std::size_t i = 0; i < e->list.size(); ++i) {
        // In a comma list the last expression is the value, so it alone receives the expected type
        // and it alone gives the list its type.
        if (i + 1 == e->list.size() && e->destType) e->list[i]->destType = e->destType;
        ProcessExpressionType(e->list[i].get());
      }
      if (!e->list.empty()) e->expType = e->list.back()->expType;
      break;
    case kIndexExp:
      ProcessExpressionType(e->exp.get());
      for (auto& i : e->list) ProcessExpressionType(i.get());
      // One level is removed from the array or pointer, however many index expressions the list
      // holds.
      if (e->exp) e->expType = Dereference(e->exp->expType);
      break;
    case kCallExp: {
      ProcessExpressionType(e->exp.get());
      // The callee is typed before its arguments so that each parameter type can be handed to its
      // argument as destType. Arguments past the parameter list, or matching the ellipsis, get no
      // expected type. f is borrowed from the callee's expType, which must not be replaced in this
      // loop.
      const Type* f = e->exp ? FunctionTypeOf(e->exp->expType.get()) : nullptr;
      for (std::size_t i = 0; i < e->list.size(); ++i) {
        if (f && i < f->params.size() && f->params[i]->kind != kEllipsisType) e->list[i]->destType = f->params[i];
        ProcessExpressionType(e->list[i].get());
      }
      if (f) e->expType = f->type;
      break;
    }
    case kMemberExp:
    case kPointerExp: {
      ProcessExpressionType(e->exp.get());
      if (!e->exp || !e->identifier) break;
      const Type* ot = e->exp->expType.get();
      // The arrow removes one pointer or array level. For classes the dot accepts a pointer as
      // well, because ClassOfType removes a pointer level itself; plain structs and unions get no
      // such help.
      if (e->kind == kPointerExp && ot && IsPointerLike(ot)) ot = ot->type.get();
      ClassSymbol* c = nullptr;
      // A qualifier on the member name selects the class to search, for instance a base class. If
      // it is absent or unknown, the class of the object is used.
      if (e->identifier->classQualifier && !e->identifier->classQualifier->name.empty())
        c = FindClass(e->identifier->classQualifier->name);
      if (!c) c = ClassOfType(ot);
      if (c) {
        if (const MemberSymbol* m = c->FindAnyMember(e->identifier->string))
          e->expType = MemberAccessType(m, &e->memberType);
      } else if (ot && (ot->kind == kStructType || ot->kind == kUnionType)) {
        for (const TypePtr& m : ot->members)
          if (m->name == e->identifier->string) {
            e->expType = m;
            e->memberType = kMemberData;
          }
      }
      break;
    }
    case kTypeSizeExp:
    case kClassSizeExp: e->expType = IntType(false); break;
    case kCastExp:
      if (e->typeName) e->expType = ProcessType(*e->typeName);
      if (e->exp) {
        e->exp->destType = e->expType;
        ProcessExpressionType(e->exp.get());
      }
      break;
    case kConditionExp:
      ProcessExpressionType(e->exp.get());
      for (auto& x : e->list) {
        // Both branches get the expected type of the whole. The result takes the type of the last
        // expression before the colon; the else branch decides only when that list is empty.
        x->destType = e->destType;
        ProcessExpressionType(x.get());
      }
      if (e->elseExp) {
        e->elseExp->destType = e->destType;
        ProcessExpressionType(e->elseExp.get());
      }
      if (!e->list.empty()) e->expType = e->list.back()->expType;
      else if (e->elseExp) e->expType = e->elseExp->expType;
      break;
    case kNewExp:
    case kRenewExp:
      if (e->typeName) {
        TypePtr t = ProcessType(*e->typeName);
        if (t) e->expType = MakePointer(t);
      }
      // For renew, exp is the pointer and elseExp the count; for new, exp is the count. Null
      // children are fine because the function returns at once for them.
      ProcessExpressionType(e->exp.get());
      ProcessExpressionType(e->elseExp.get());
      break;
    case kInstanceExp:
      if (e->instance) {
        // Without a class name the instance takes its class from the place it is used in, through
        // destType. If neither gives a class, the initializers are still typed, just without an
        // expected type.
        ClassSymbol* c = e->instance->_class ? FindClass(e->instance->_class->name) : ClassOfType(e->destType.get());
        if (c) e->expType = ClassTypeOf(c);
        for (auto& g : e->instance->members) {
          if (!g || g->kind != kDataMembersInit) continue;
          for (auto& m : g->dataMembers) {
            if (!m->initializer || !m->initializer->exp) continue;
            if (c && !m->identifiers.empty())
              if (const MemberSymbol* ms = c->FindAnyMember(m->identifiers[0]->string))
                m->initializer->exp->destType = MemberAccessType(ms, nullptr);
            ProcessExpressionType(m->initializer->exp.get());
          }
        }
      }
      break;
    default: break;
  }
}

// ---- operands and operators ----------------------------------------------------------

Operand GetOperand(const Expression* e) {
  // Reads a constant node into a typed value. Callers test the kind against kVoidType to learn
  // that the node could not be read. Types are seen through Arith, so an enumeration constant
  // behaves as its data type while o.type keeps the original type.
  Operand o;
  if (!e || e->kind != kConstantExp) return o;
  const Type* t = Arith(e->expType.get());
  TypePtr guessed;
  if (!t) {
    // guessed owns the type that t points to, so it must live as long as t is used.
    guessed = ConstantType(e->constant);
    t = guessed.get();
  }
  if (!t) return o;
  o.type = e->expType ? e->expType : guessed;
  if (IsFloatKind(t->kind)) {
    auto d = ConstantDouble(e->constant);
    if (!d) return o;
    o.kind = t->kind;
    // Rounding to float here makes later arithmetic start from the value a float variable would
    // hold.
    o.d = t->kind == kFloatType ? static_cast<float>(*d) : *d;
    return o;
  }
  if (IsIntegerKind(t->kind) || t->kind == kPointerType) {
    auto v = ConstantInt64(e->constant);
    if (!v) {
      // An integer-typed node can hold floating text; it is read as a double and truncated, so 2.5
      // as an int gives 2.
      auto d = ConstantDouble(e->constant);
      if (!d) return o;
      v = static_cast<std::int64_t>(*d);
    }
    // A pointer counts as an unsigned 64-bit integer on every target. i64 and ui64 hold the same
    // bits, and isSigned says which of them to read.
    o.kind = t->kind == kPointerType ? kInt64Type : t->kind;
    o.isSigned = t->kind == kPointerType ? false : t->isSigned;
    o.i64 = *v;
    o.ui64 = static_cast<std::uint64_t>(*v);
    return o;
  }
  return o;
}

namespace {

// Integer types read i and floating types read d; the other argument is ignored. The casts cut the
// value to the width of the type: 300 as unsigned char prints 44, and 200 as signed char prints
// -56. Chars print as numbers here, not in quotes, and pointers print in hex.
std::string PrintOfType(const Type* t, std::int64_t i, double d) {
  t = Arith(t);
  if (!t) return PrintInt64(i);
  switch (t->kind) {
    case kFloatType: return PrintFloat(static_cast<float>(d));
    case kDoubleType: return PrintDouble(d);
    case kCharType: return t->isSigned ? PrintInt(static_cast<signed char>(i)) : PrintUInt(static_cast<unsigned char>(i));
    case kShortType: return t->isSigned ? PrintShort(static_cast<short>(i)) : PrintUShort(static_cast<unsigned short>(i));
    case kIntType: case kEnumType: case kBoolType:
      return t->isSigned ? PrintInt(static_cast<int>(i)) : PrintUInt(static_cast<unsigned int>(i));
    case kLongType: case kIntPtrType: case kIntSizeType:
      // On a 32-bit target long and the pointer-sized integers are cut to 32 bits; on 64 bits they
      // share the int64 case below.
      if (GetTargetBits() == 32) return t->isSigned ? PrintInt(static_cast<int>(i)) : PrintUInt(static_cast<unsigned int>(i));
      [[fallthrough]];
    case kInt64Type: return t->isSigned ? PrintInt64(i) : PrintUInt64(static_cast<std::uint64_t>(i));
    case kPointerType: return PrintHexUInt64(static_cast<std::uint64_t>(i));
    default: return PrintInt64(i);
  }
}

// Rewrites the node in place, so the parent's pointer to it stays valid. text and type are taken
// by value because a caller may pass the node's own expType, as the cast case does. The type is
// stored beside the text since the text alone would not give it back.
void BecomeConstant(Expression* e, std::string text, TypePtr type) {
  TypePtr dest = e->destType;
  FreeExpContents(e);
  e->kind = kConstantExp;
  e->constant = std::move(text);
  e->expType = std::move(type);
  e->destType = dest;
  e->isConstant = true;
}

}  // namespace

// Folds one operator into e. A null left means a prefix operator. False means the operation cannot
// be folded, and e is then untouched, so the caller can leave the expression as it stands.
bool CallOperator(Expression* e, int op, const Operand* left, const Operand* right) {
  if (!right || right->kind == kVoidType || (left && left->kind == kVoidType)) return false;
  // These two temporary types carry only kind and signedness, which is all Promote looks at for
  // the plain kinds an operand has.
  Type lt, rt;
  rt.kind = right->kind;
  rt.isSigned = right->isSigned;
  if (left) {
    lt.kind = left->kind;
    lt.isSigned = left->isSigned;
  }
  bool comparison = op == kOpEqual || op == kOpNotEqual || op == '<' || op == '>' || op == kOpLessEqual ||
                    op == kOpGreaterEqual || op == kOpAnd || op == kOpOr || op == '!';
  // For a shift the left operand is promoted alone, so the count cannot widen the result. A prefix
  // operator promotes its single operand with itself.
  TypePtr type = (left && op != kOpShiftLeft && op != kOpShiftRight) ? Promote(&lt, &rt) : Promote(left ? &lt : &rt, left ? &lt : &rt);
  if (!type) return false;
  bool isFloat = IsFloatKind(type->kind);
  // The signedness decides which member is read: all 64 bits set is -1 as signed but about 1.8e19
  // as unsigned.
  auto dv = [&](const Operand* o) { return IsFloatKind(o->kind) ? o->d : (o->isSigned ? static_cast<double>(o->i64) : static_cast<double>(o->ui64)); };
  auto iv = [&](const Operand* o) { return IsFloatKind(o->kind) ? static_cast<std::int64_t>(o->d) : o->i64; };
  bool is64 = type->kind == kInt64Type;
  bool u = !type->isSigned;
  // Integer results wrap at the width of their type.
  auto wrap = [&](std::uint64_t v) -> std::int64_t {
    // Arithmetic is done on 64 unsigned bits and cut afterwards. Signed 2147483647 + 1 becomes
    // 0x80000000 and then -2147483648; unsigned 0 - 1 is cut to 4294967295 and stays positive in
    // the int64.
    if (is64) return static_cast<std::int64_t>(v);
    return u ? static_cast<std::int64_t>(static_cast<std::uint32_t>(v)) : static_cast<std::int64_t>(static_cast<std::int32_t>(v));
  };
  std::int64_t ri = 0;
  double rd = 0;
  if (!left) {
    switch (op) {
      // Negating as unsigned avoids signed overflow, which is undefined for the smallest int64.
      case '-': if (isFloat) rd = -dv(right); else ri = wrap(0 - static_cast<std::uint64_t>(iv(right))); break;
      case '+': if (isFloat) rd = dv(right); else ri = wrap(static_cast<std::uint64_t>(iv(right))); break;
      case '~': if (isFloat) return false; ri = wrap(~static_cast<std::uint64_t>(iv(right))); break;
      case '!': ri = isFloat ? dv(right) == 0 : iv(right) == 0; break;
      default: return false;
    }
  } else {
    std::uint64_t a = static_cast<std::uint64_t>(iv(left)), b = static_cast<std::uint64_t>(iv(right));
    // For an unsigned 32-bit operation the sign-extended bits must go before dividing or
    // comparing. In -1 < 1u the left side becomes 4294967295, so the result is 0.
    if (!is64 && u) {
      a = static_cast<std::uint32_t>(a);
      b = static_cast<std::uint32_t>(b);
    }
    double x = dv(left), y = dv(right);
    // The codes 0 to 3 stand for <, >, <= and >=. The bits are compared as signed or unsigned
    // according to the promoted type, not to the operand's own type.
    auto cmpInt = [&](int which) -> bool {
      if (u) {
        switch (which) { case 0: return a < b; case 1: return a > b; case 2: return a <= b; case 3: return a >= b; }
      }
      std::int64_t sa = static_cast<std::int64_t>(a), sb = static_cast<std::int64_t>(b);
      switch (which) { case 0: return sa < sb; case 1: return sa > sb; case 2: return sa <= sb; default: return sa >= sb; }
    };
    switch (op) {
      case '+': if (isFloat) rd = x + y; else ri = wrap(a + b); break;
      case '-': if (isFloat) rd = x - y; else ri = wrap(a - b); break;
      case '*': if (isFloat) rd = x * y; else ri = wrap(a * b); break;
      case '/':
        if (isFloat) rd = x / y;
        else {
          // Integer division by zero is left unfolded; floating division goes through and gives an
          // infinity or NaN.
          if (b == 0) return false;
          if (u) ri = wrap(a / b);
          else if (static_cast<std::int64_t>(b) == -1) ri = wrap(0 - a);
          else ri = wrap(static_cast<std::uint64_t>(static_cast<std::int64_t>(a) / static_cast<std::int64_t>(b)));
        }
        break;
      case '%':
        if (isFloat) return false;
        if (b == 0) return false;
        if (u) ri = wrap(a % b);
        else if (static_cast<std::int64_t>(b) == -1) ri = 0;
        else ri = wrap(static_cast<std::uint64_t>(static_cast<std::int64_t>(a) % static_cast<std::int64_t>(b)));
        break;
      case '&': if (isFloat) return false; ri = wrap(a & b); break;
      case '|': if (isFloat) return false; ri = wrap(a | b); break;
      case '^': if (isFloat) return false; ri = wrap(a ^ b); break;
      // Shifting by 64 or more is undefined in C++, so it is handled apart, and a negative count
      // lands there too once it is read as unsigned. Counts from 32 to 63 on a 32-bit type need no
      // test: 1 << 40 has its bit cut off by wrap and gives 0.
      case kOpShiftLeft: if (isFloat) return false; ri = wrap(b >= 64 ? 0 : a << b); break;
      case kOpShiftRight:
        if (isFloat) return false;
        // A count past the width leaves copies of the sign bit: -1 for negative signed values,
        // otherwise 0. Below that, a signed 32-bit value is sign-extended first, so -8 >> 1 gives
        // -4.
        if (b >= 64) ri = (!u && static_cast<std::int64_t>(a) < 0) ? -1 : 0;
        else ri = u ? wrap(a >> b) : wrap(static_cast<std::uint64_t>(static_cast<std::int64_t>(is64 ? a : static_cast<std::uint64_t>(static_cast<std::int32_t>(a))) >> b));
        break;
      case kOpEqual: ri = isFloat ? x == y : a == b; break;
      case kOpNotEqual: ri = isFloat ? x != y : a != b; break;
      case '<': ri = isFloat ? x < y : cmpInt(0); break;
      case '>': ri = isFloat ? x > y : cmpInt(1); break;
      case kOpLessEqual: ri = isFloat ? x <= y : cmpInt(2); break;
      case kOpGreaterEqual: ri = isFloat ? x >= y : cmpInt(3); break;
      // Each operand is tested in its own kind, because truncating first would turn 0.5 into 0 and
      // make it false. Both values are known already, so there is no short circuit to respect.
      case kOpAnd: ri = (isFloat ? x != 0 : iv(left) != 0) && (IsFloatKind(right->kind) ? y != 0 : iv(right) != 0); break;
      case kOpOr: ri = (isFloat ? x != 0 : iv(left) != 0) || (IsFloatKind(right->kind) ? y != 0 : iv(right) != 0); break;
      default: return false;
    }
  }
  if (comparison) {
    BecomeConstant(e, PrintInt(static_cast<int>(ri)), IntType());
    return true;
  }
  if (isFloat) {
    // A float result is computed in double and rounded here, so the printed text is the shortest
    // for the float and not for the double.
    if (type->kind == kFloatType) rd = static_cast<float>(rd);
    BecomeConstant(e, PrintOfType(type.get(), 0, rd), type);
  } else {
    BecomeConstant(e, PrintOfType(type.get(), ri, 0), type);
  }
  return true;
}

// ---- computing -----------------------------------------------------------------------

void ComputeExpression(Expression* e) {
  // Folds bottom up and in place. What cannot be folded stays in the tree with its foldable parts
  // reduced: x + 2 * 3 becomes x + 6. Run ProcessExpressionType first, since a cast without
  // expType is left alone and destType guides enumeration names.
  if (!e) return;
  LibraryState& st = State();
  switch (e->kind) {
    case kConstantExp:
      if (!e->expType) e->expType = ConstantType(e->constant);
      e->isConstant = true;
      return;
    case kIdentifierExp: {
      if (!e->identifier) return;
      const Identifier& id = *e->identifier;
      if (id.string == "true" || id.string == "false") {
        BecomeConstant(e, id.string == "true" ? "1" : "0", MakeType(kBoolType));
        return;
      }
      if (id.string == "null") {
        BecomeConstant(e, "0", MakePointer(MakeType(kVoidType)));
        return;
      }
      // Enumeration values.
      ClassSymbol* ec = nullptr;
      if (id.classQualifier && !id.classQualifier->name.empty()) ec = FindClass(id.classQualifier->name);
      const EnumValue* ev = ec ? FindEnumValue(ec, id.string) : nullptr;
      // An unqualified name is first looked up as a symbol: a define is expanded, and a symbol of
      // an enumeration type may supply the value. Only if there is no such symbol are the
      // enumeration classes of the module searched, so a variable hides an enumeration value of
      // the same name.
      if (!ev && !id.classQualifier) {
        const Context* ctx = st.currentContext ? st.currentContext : st.globalContext;
        const Symbol* s = ctx ? ctx->FindSymbol(id.string) : nullptr;
        if (!s && st.globalContext) s = st.globalContext->FindSymbol(id.string);
        if (s && s->isDefine) {
          thread_local int depth = 0;
          if (depth > 32) return;  // a define that refers to itself
          auto v = ParseExpressionText(s->defineValue);
          if (!v) return;
          ++depth;
          // The define is typed and computed as if written in place, so it gets the expected type
          // of the use. Depth is raised around both calls, which is what stops a define that leads
          // back to itself.
          v->destType = e->destType;
          ProcessExpressionType(v.get());
          ComputeExpression(v.get());
          --depth;
          // The name is replaced only when the define reduces to a constant or a string; otherwise
          // the identifier stays. destType and loc are put back because they belong to the place
          // of use, not to the define's text.
          if (v->kind == kConstantExp || v->kind == kStringExp) {
            TypePtr dest = e->destType;
            Location loc = e->loc;
            *e = std::move(*v);
            e->destType = dest;
            e->loc = loc;
          }
          return;
        }
        if (s && s->type && s->type->kind == kEnumType) {
          for (const EnumValue& v : s->type->enumValues)
            if (v.name == id.string) {
              BecomeConstant(e, PrintInt64(v.value), s->type);
              return;
            }
        }
        if (s && s->type) {
          ClassSymbol* c = ClassOfType(s->type.get());
          if (c && c->kind == kEnumClass && FindEnumValue(c, id.string)) {
            ec = c;
            ev = FindEnumValue(c, id.string);
          }
        }
        if (!s) {
          ec = EnumOwning(id.string, e->destType.get());
          if (ec) ev = FindEnumValue(ec, id.string);
        }
      }
      if (ev) {
        // The constant prints as a number but keeps the enumeration class as its type, which must
        // be made from ec before the node is rewritten.
        TypePtr t = ClassTypeOf(ec);
        BecomeConstant(e, PrintInt64(ev->value), t);
      }
      return;
    }
    case kBracketsExp: {
      if (e->list.empty()) return;
      for (auto& x : e->list) ComputeExpression(x.get());
      Expression* last = e->list.back().get();
      if (last->kind == kConstantExp || last->kind == kStringExp) {
        // The last element is owned by the list inside e, and assigning to *e destroys that list.
        // It has to be moved out first.
        auto keep = std::move(e->list.back());
        TypePtr dest = e->destType;
        Location loc = e->loc;
        *e = std::move(*keep);
        e->destType = dest;
        e->loc = loc;
      }
      return;
    }
    case kOpExp: {
      Expression* a = e->exp1.get();
      Expression* b = e->exp2.get();
      if (e->op == kOpSizeof && b) {
        // The operand of sizeof is typed but not computed, since only its type matters.
        if (!b->expType) ProcessExpressionType(b);
        if (b->kind == kStringExp) {
          // A string literal counts its characters after unescaping plus the terminating zero, so
          // "abc" gives 4. Its expType is a pointer and would give the pointer size instead.
          BecomeConstant(e, PrintUInt(static_cast<unsigned>(ReadString(b->constant).size() + 1)), IntType(false));
        } else if (b->expType) {
          int size = ComputeTypeSize(b->expType.get(), GetTargetBits());
          // A size of zero or less means the type has no known size, and the expression is left as
          // it is.
          if (size > 0) BecomeConstant(e, PrintUInt(static_cast<unsigned>(size)), IntType(false));
        }
        return;
      }
      // These operators store, free or work with addresses, so there is no constant result to
      // compute. Their operands are still folded, which turns p = 2 * 3 into p = 6.
      bool assign = e->op == '=' || (e->op >= kOpMulAssign && e->op <= kOpOrAssign) || e->op == kOpIncrement ||
                    e->op == kOpDecrement || e->op == kOpPostIncrement || e->op == kOpPostDecrement ||
                    e->op == kOpDelete || (!a && (e->op == '&' || e->op == '*'));
      if (a) ComputeExpression(a);
      if (b) ComputeExpression(b);
      if (assign) return;
      if ((a && a->kind != kConstantExp) || !b || b->kind != kConstantExp) return;
      if (a && !a->expType) a->expType = ConstantType(a->constant);
      if (!b->expType) b->expType = ConstantType(b->constant);
      Operand ob = GetOperand(b);
      Operand oa = a ? GetOperand(a) : Operand{};
      // The return value can be ignored: on failure the node is unchanged and simply stays an
      // operator expression.
      CallOperator(e, e->op, a ? &oa : nullptr, &ob);
      return;
    }
    case kCastExp: {
      ComputeExpression(e->exp.get());
      if (!e->exp || e->exp->kind != kConstantExp || !e->expType) return;
      const Type* t = Arith(e->expType.get());
      Operand o = GetOperand(e->exp.get());
      if (o.kind == kVoidType || !t) return;
      // Both readings are prepared and the target type picks one: (int)2.9 takes i = 2, while
      // (double)3 takes d = 3. The unsigned reading matters for 64-bit values with the top bit
      // set.
      double d = IsFloatKind(o.kind) ? o.d : (o.isSigned ? static_cast<double>(o.i64) : static_cast<double>(o.ui64));
      std::int64_t i = IsFloatKind(o.kind) ? static_cast<std::int64_t>(o.d) : o.i64;
      if (IsFloatKind(t->kind)) BecomeConstant(e, PrintOfType(t, 0, d), e->expType);
      else if (IsIntegerKind(t->kind) || t->kind == kPointerType) {
        if (t->kind == kCharType) i = t->isSigned ? static_cast<signed char>(i) : static_cast<unsigned char>(i);
        // The text follows the underlying type, but the node keeps the type that was written, so a
        // cast to an enumeration class stays of that class.
        BecomeConstant(e, PrintOfType(t, i, 0), e->expType);
      }
      return;
    }
    case kConditionExp: {
      ComputeExpression(e->exp.get());
      if (!e->exp || e->exp->kind != kConstantExp) return;
      Operand c = GetOperand(e->exp.get());
      if (c.kind == kVoidType) return;
      bool truth = IsFloatKind(c.kind) ? c.d != 0 : c.i64 != 0;
      Own<Expression> pick;
      if (truth && !e->list.empty()) {
        // Only the chosen branch is computed, and it replaces the whole expression even if it does
        // not reduce to a constant. It is moved into pick first because overwriting *e destroys
        // the children.
        for (auto& x : e->list) ComputeExpression(x.get());
        pick = std::move(e->list.back());
      } else if (!truth && e->elseExp) {
        ComputeExpression(e->elseExp.get());
        pick = std::move(e->elseExp);
      }
      if (!pick) return;
      TypePtr dest = e->destType;
      Location loc = e->loc;
      *e = std::move(*pick);
      e->destType = dest;
      e->loc = loc;
      return;
    }
    case kTypeSizeExp: {
      if (!e->typeName) return;
      TypePtr t = ProcessType(*e->typeName);
      int size = t ? ComputeTypeSize(t.get(), GetTargetBits()) : 0;
      if (size > 0) BecomeConstant(e, PrintUInt(static_cast<unsigned>(size)), IntType(false));
      return;
    }
    case kClassSizeExp: {
      ClassSymbol* c = e->className ? FindClass(e->className->string) : nullptr;
      if (!c) return;
      // The layout must be computed before structSize is read. Unlike the type sizes above, a size
      // of 0 is accepted here.
      LayoutClass(c);
      if (c->structSize >= 0) BecomeConstant(e, PrintUInt(static_cast<unsigned>(c->structSize)), IntType(false));
      return;
    }
    case kIndexExp:
      // Only the parts are folded; reading an element, calling a function or reading a member
      // needs the running program. For a call the callee is left alone and the arguments are
      // reduced.
      ComputeExpression(e->exp.get());
      for (auto& x : e->list) ComputeExpression(x.get());
      return;
    case kCallExp:
      for (auto& x : e->list) ComputeExpression(x.get());
      return;
    case kMemberExp:
    case kPointerExp: ComputeExpression(e->exp.get()); return;
    default: return;
  }
}

// ---- printing ------------------------------------------------------------------------

namespace {

// Higher numbers bind tighter. The binary operators take kPrecBinary0 plus a level from 0 to 9,
// that is 3 to 12, which just fits below kPrecUnary; a new binary level means shifting the
// constants above it.
constexpr int kPrecComma = 0, kPrecAssign = 1, kPrecCond = 2, kPrecBinary0 = 3, kPrecUnary = 13, kPrecPostfix = 14,
              kPrecPrimary = 15;

int BinaryLevelOf(int op) {
  switch (op) {
    case kOpOr: return 0;
    case kOpAnd: return 1;
    case '|': return 2;
    case '^': return 3;
    case '&': return 4;
    case kOpEqual: case kOpNotEqual: return 5;
    case '<': case '>': case kOpLessEqual: case kOpGreaterEqual: return 6;
    case kOpShiftLeft: case kOpShiftRight: return 7;
    case '+': case '-': return 8;
    case '*': case '/': case '%': return 9;
    default: return -1;
  }
}

bool IsAssign(int op) { return op == '=' || (op >= kOpMulAssign && op <= kOpOrAssign); }

// A null child counts as primary, so nothing is printed for it, not even parentheses.
int Precedence(const Expression* e) {
  if (!e) return kPrecPrimary;
  switch (e->kind) {
    case kOpExp:
      if (IsAssign(e->op)) return kPrecAssign;
      if (!e->exp1) return kPrecUnary;
      if (!e->exp2) return kPrecPostfix;
      return kPrecBinary0 + BinaryLevelOf(e->op);
    case kConditionExp: return kPrecCond;
    case kCastExp: case kNewExp: case kRenewExp: case kTypeSizeExp: case kClassSizeExp: return kPrecUnary;
    case kIndexExp: case kCallExp: case kMemberExp: case kPointerExp: return kPrecPostfix;
    case kConstantExp:
      // A negative constant reads as a unary minus.
      return !e->constant.empty() && e->constant[0] == '-' ? kPrecUnary : kPrecPrimary;
    default: return kPrecPrimary;
  }
}

void PrintTo(std::string& out, const Expression* e);

void PrintAt(std::string& out, const Expression* e, int minPrec) {
  // Parentheses are added when the child binds looser than its place allows. Under *, which is at
  // 3 + 9 = 12, a sum at 3 + 8 = 11 is wrapped, while a product on the left side is not.
  if (e && Precedence(e) < minPrec) {
    out += '(';
    PrintTo(out, e);
    out += ')';
  } else {
    PrintTo(out, e);
  }
}

void PrintIdentifier(std::string& out, const Identifier* id) {
  if (!id) return;
  // The :: is written even when the qualifier's name is empty, which gives back the leading :: of
  // a global name.
  if (id->classQualifier) {
    out += id->classQualifier->name;
    out += "::";
  }
  out += id->string;
}

void PrintInitializer(std::string& out, const Initializer* init) {
  if (!init) return;
  if (init->kind == kExpInitializer) {
    PrintAt(out, init->exp.get(), kPrecAssign);
    return;
  }
  out += "{ ";
  for (std::size_t i = 0; i < init->list.size(); ++i) {
    if (i) out += ", ";
    PrintInitializer(out, init->list[i].get());
  }
  // Together with the opening brace and space this gives { } for an empty list and { a, b } for a
  // filled one.
  out += init->list.empty() ? "}" : " }";
}

void PrintDeclarator(std::string& out, const Declarator* d);

void PrintSpecifiers(std::string& out, const OwnList<Specifier>& specs) {
  for (std::size_t i = 0; i < specs.size(); ++i) {
    if (i) out += ' ';
    const Specifier& s = *specs[i];
    if (s.kind == kStructSpecifier) out += "struct ";
    else if (s.kind == kUnionSpecifier) out += "union ";
    else if (s.kind == kEnumSpecifier) out += "enum ";
    out += s.name;
  }
}

// Pointers are written before the inner declarator, arrays and functions after it, and brackets
// come from their own node. A pointer to function thus prints as (* f)(int), or (*)(int) when it
// has no name.
void PrintDeclarator(std::string& out, const Declarator* d) {
  if (!d) return;
  switch (d->kind) {
    case kIdentifierDeclarator: PrintIdentifier(out, d->identifier.get()); break;
    case kBracketsDeclarator:
      out += '(';
      PrintDeclarator(out, d->declarator.get());
      out += ')';
      break;
    case kPointerDeclarator:
      out += d->pointerConst ? "* const" : "*";
      if (d->declarator) {
        out += ' ';
        PrintDeclarator(out, d->declarator.get());
      }
      break;
    case kArrayDeclarator:
      PrintDeclarator(out, d->declarator.get());
      out += '[';
      if (d->arraySize) PrintTo(out, d->arraySize.get());
      out += ']';
      break;
    case kFunctionDeclarator:
      PrintDeclarator(out, d->declarator.get());
      out += '(';
      for (std::size_t i = 0; i < d->parameters.size(); ++i) {
        if (i) out += ", ";
        out += PrintTypeName(d->parameters[i].get());
      }
      out += ')';
      break;
  }
}

void PrintTo(std::string& out, const Expression* e) {
  if (!e) return;
  switch (e->kind) {
    case kIdentifierExp: PrintIdentifier(out, e->identifier.get()); break;
    case kConstantExp: case kStringExp: out += e->constant; break;
    case kOpExp: {
      std::string_view op = OpText(e->op);
      if (IsAssign(e->op)) {
        // Assignment groups to the right, so the right side may be another assignment without
        // parentheses, while the left side must be at least a unary expression.
        PrintAt(out, e->exp1.get(), kPrecUnary);
        out += ' ';
        out += op;
        out += ' ';
        PrintAt(out, e->exp2.get(), kPrecAssign);
      } else if (!e->exp1) {
        out += op;
        // The operand is printed apart because its first character decides whether a space is
        // needed after the operator.
        std::string operand;
        PrintAt(operand, e->exp2.get(), kPrecUnary);
        // "- -x", not "--x"; "sizeof x", "delete p".
        bool word = e->op == kOpSizeof || e->op == kOpDelete;
        if (word || (!operand.empty() && !op.empty() &&
                     (operand[0] == op.back() || (op.back() == '-' && operand[0] == '-') ||
                      (op.back() == '+' && operand[0] == '+'))))
          out += ' ';
        out += operand;
      } else if (!e->exp2) {
        PrintAt(out, e->exp1.get(), kPrecPostfix);
        out += op;
      } else {
        // Binary operators group to the left, so the right operand must bind one level tighter: a
        // - (b - c) keeps its parentheses and (a - b) - c prints without any.
        int level = kPrecBinary0 + BinaryLevelOf(e->op);
        PrintAt(out, e->exp1.get(), level);
        out += ' ';
        out += op;
        out += ' ';
        PrintAt(out, e->exp2.get(), level + 1);
      }
      break;
    }
    case kBracketsExp:
      out += '(';
      for (std::size_t i = 0; i < e->list.size(); ++i) {
        if (i) out += ", ";
        PrintAt(out, e->list[i].get(), kPrecAssign);
      }
      out += ')';
      break;
    case kIndexExp:
      PrintAt(out, e->exp.get(), kPrecPostfix);
      out += '[';
      for (std::size_t i = 0; i < e->list.size(); ++i) {
        if (i) out += ", ";
        PrintAt(out, e->list[i].get(), kPrecAssign);
      }
      out += ']';
      break;
    case kCallExp:
      PrintAt(out, e->exp.get(), kPrecPostfix);
      out += '(';
      for (std::size_t i = 0; i < e->list.size(); ++i) {
        if (i) out += ", ";
        PrintAt(out, e->list[i].get(), kPrecAssign);
      }
      out += ')';
      break;
    case kMemberExp:
    case kPointerExp:
      PrintAt(out, e->exp.get(), kPrecPostfix);
      out += e->kind == kMemberExp ? "." : "->";
      PrintIdentifier(out, e->identifier.get());
      break;
    case kTypeSizeExp:
      out += "sizeof(";
      out += PrintTypeName(e->typeName.get());
      out += ')';
      break;
    case kClassSizeExp:
      out += "sizeof(class ";
      if (e->className) out += e->className->string;
      out += ')';
      break;
    case kCastExp:
      out += '(';
      out += PrintTypeName(e->typeName.get());
      out += ')';
      PrintAt(out, e->exp.get(), kPrecUnary);
      break;
    case kConditionExp:
      // A conditional inside the condition gets parentheses, but one after the colon does not,
      // since a ? b : c ? d : e already groups that way.
      PrintAt(out, e->exp.get(), kPrecBinary0);
      out += " ? ";
      for (std::size_t i = 0; i < e->list.size(); ++i) {
        if (i) out += ", ";
        PrintAt(out, e->list[i].get(), kPrecAssign);
      }
      out += " : ";
      PrintAt(out, e->elseExp.get(), kPrecCond);
      break;
    case kNewExp:
      out += "new ";
      out += PrintTypeName(e->typeName.get());
      out += '[';
      PrintTo(out, e->exp.get());
      out += ']';
      break;
    case kRenewExp:
      out += "renew ";
      PrintAt(out, e->exp.get(), kPrecPostfix);
      out += ' ';
      out += PrintTypeName(e->typeName.get());
      out += '[';
      // Renew keeps the old pointer in exp and the new count in elseExp, matching the way they are
      // typed above.
      PrintTo(out, e->elseExp.get());
      out += ']';
      break;
    case kInstanceExp: {
      const Instantiation* inst = e->instance.get();
      if (!inst) break;
      if (inst->_class) out += inst->_class->name + " ";
      out += "{ ";
      // firstGroup places the separator between groups and also tells at the end whether nothing
      // was written, so that an empty instance closes with a single space. Members within a group
      // are separated by commas, groups by semicolons, and groups of other kinds are skipped.
      bool firstGroup = true;
      for (const auto& g : inst->members) {
        if (!g || g->kind != kDataMembersInit) continue;
        if (!firstGroup) out += "; ";
        firstGroup = false;
        for (std::size_t i = 0; i < g->dataMembers.size(); ++i) {
          const MemberInit& m = *g->dataMembers[i];
          if (i) out += ", ";
          for (std::size_t k = 0; k < m.identifiers.size(); ++k) {
            if (k) out += '.';
            out += m.identifiers[k]->string;
          }
          if (!m.identifiers.empty()) out += " = ";
          PrintInitializer(out, m.initializer.get());
        }
      }
      out += firstGroup ? "}" : " }";
      break;
    }
    default:
      // Kinds without a printer of their own, the dummy among them, show whatever text the node
      // holds.
      out += e->constant;
      break;
  }
}

}  // namespace

std::string PrintExpression(const Expression* e) {
  std::string out;
  PrintTo(out, e);
  return out;
}

std::string PrintTypeName(const TypeName* t) {
  if (!t) return "";
  std::string out;
  PrintSpecifiers(out, t->specifiers);
  if (t->declarator) {
    // The declarator is printed apart so that a space is added only when it yields text: char *
    // has one, a plain int has none trailing.
    std::string d;
    PrintDeclarator(d, t->declarator.get());
    if (!d.empty()) {
      out += ' ';
      out += d;
    }
  }
  return out;
}

// ---- constants: getters and printers ---------------------------------------------------

namespace {

// One escape at s[i] (after the backslash); returns the character value.
int UnescapeOne(std::string_view s, std::size_t& i) {
  // i must be just past the backslash and is moved past the whole escape. A backslash at the very
  // end stands for itself.
  if (i >= s.size()) return '\\';
  char c = s[i++];
  switch (c) {
    case 'n': return '\n';
    case 't': return '\t';
    case 'r': return '\r';
    case 'a': return '\a';
    case 'b': return '\b';
    case 'f': return '\f';
    case 'v': return '\v';
    case 'e': return 27;
    case 'x': {
      // At most two hex digits are read: \x41 gives 4, then 4 * 16 + 1 = 65, and a third digit is
      // ordinary text. With no digit at all the value is 0.
      int v = 0, n = 0;
      while (i < s.size() && n < 2 && std::isxdigit(static_cast<unsigned char>(s[i]))) {
        char h = s[i++];
        v = v * 16 + (std::isdigit(static_cast<unsigned char>(h)) ? h - '0' : (std::tolower(h) - 'a' + 10));
        ++n;
      }
      return v;
    }
    default:
      if (c >= '0' && c <= '7') {
        // Up to three octal digits, cut to one byte: \101 gives 65, and \777 is 511 and becomes
        // 255.
        int v = c - '0', n = 1;
        while (i < s.size() && n < 3 && s[i] >= '0' && s[i] <= '7') {
          v = v * 8 + (s[i++] - '0');
          ++n;
        }
        return v & 0xFF;
      }
      // Any other character stands for itself, which covers the escaped quote and backslash.
      return static_cast<unsigned char>(c);
  }
}

}  // namespace

std::string UnescapeString(std::string_view body) {
  std::string out;
  out.reserve(body.size());
  for (std::size_t i = 0; i < body.size();) {
    if (body[i] == '\\') {
      ++i;
      out += static_cast<char>(UnescapeOne(body, i));
    } else {
      out += body[i++];
    }
  }
  return out;
}

std::string ReadString(std::string_view literal) {
  // The $ mark and the quotes are each removed only if present, so a bare body is accepted as
  // well.
  if (!literal.empty() && literal[0] == '$') literal.remove_prefix(1);
  if (!literal.empty() && literal[0] == '"') literal.remove_prefix(1);
  if (!literal.empty() && literal.back() == '"') literal.remove_suffix(1);
  return UnescapeString(literal);
}

std::string EscapeString(std::string_view value) {
  std::string out;
  // The unsigned char matters: with a signed char, bytes from 0x80 up would be negative and be
  // taken for control characters. They are copied as they are, which keeps UTF-8 text readable.
  for (unsigned char c : value) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char buf[8];
          // Exactly three octal digits are written so that a following digit cannot be read as
          // part of the escape: byte 1 followed by the character 2 gives \0012, which reads back
          // as two characters.
          std::snprintf(buf, sizeof buf, "\\%03o", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}

std::optional<std::string> OffsetEscapedString(std::string_view literal, int offset) {
  bool translatable = !literal.empty() && literal[0] == '$';
  std::string value = ReadString(literal);
  // The offset counts bytes of the unescaped value, so an escape counts as one. For "a\nbc" offset
  // 2 gives "bc". An offset equal to the length is valid and gives an empty literal. The $ mark is
  // kept.
  if (offset < 0 || static_cast<std::size_t>(offset) > value.size()) return std::nullopt;
  return std::string(translatable ? "$\"" : "\"") + EscapeString(value.substr(offset)) + "\"";
}

std::optional<std::int64_t> ConstantInt64(std::string_view text) {
  // Gives nothing for text that is not a whole integer, such as 1.5, 09 or a value beyond 64 bits.
  // That lets callers try ConstantDouble next.
  if (text.empty()) return std::nullopt;
  if (text == "true") return 1;
  if (text == "false" || text == "null") return 0;
  if (text[0] == '\'') {
    std::size_t i = 1;
    if (i >= text.size()) return std::nullopt;
    int v;
    if (text[i] == '\\') {
      ++i;
      v = UnescapeOne(text, i);
    } else {
      v = static_cast<unsigned char>(text[i++]);
    }
    // The closing quote must follow the one character, so empty and multi-character literals are
    // refused. The signed char cast makes '\xff' read as -1.
    if (i >= text.size() || text[i] != '\'') return std::nullopt;
    return static_cast<signed char>(v);
  }
  bool neg = false;
  std::string_view t = text;
  if (t[0] == '-' || t[0] == '+') {
    neg = t[0] == '-';
    t.remove_prefix(1);
  }
  while (!t.empty() && std::strchr("uUlL", t.back())) t.remove_suffix(1);
  if (t.empty() || !std::isdigit(static_cast<unsigned char>(t[0]))) return std::nullopt;
  std::string digits(t);
  // The base is chosen by hand because 0b is handled here too, and its prefix, like 0x, must be
  // skipped before the conversion.
  int base = 10;
  const char* p = digits.c_str();
  if (digits.size() > 1 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    base = 16;
    p += 2;
  } else if (digits.size() > 1 && digits[0] == '0' && (digits[1] == 'b' || digits[1] == 'B')) {
    base = 2;
    p += 2;
  } else if (digits.size() > 1 && digits[0] == '0') {
    base = 8;
  }
  // A prefix with no digits after it is no number.
  if (*p == '\0') return std::nullopt;
  char* end = nullptr;
  errno = 0;
  unsigned long long v = std::strtoull(p, &end, base);
  if (*end != '\0' || errno == ERANGE) return std::nullopt;
  // Values above the signed maximum keep their bits, so 18446744073709551615 comes back as -1 and
  // an unsigned reader casts it back. Negating as unsigned lets -9223372036854775808 through
  // without overflow.
  return neg ? static_cast<std::int64_t>(0 - v) : static_cast<std::int64_t>(v);
}

std::optional<double> ConstantDouble(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::string t(text);
  std::string lower;
  for (char c : t) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The infinities and NaNs are matched before the f suffix is removed, which would otherwise cut
  // the last letter of inf.
  if (lower == "inf" || lower == "+inf") return std::numeric_limits<double>::infinity();
  if (lower == "-inf") return -std::numeric_limits<double>::infinity();
  if (lower == "nan" || lower == "+nan") return std::numeric_limits<double>::quiet_NaN();
  if (lower == "-nan") return -std::numeric_limits<double>::quiet_NaN();
  bool isHex = lower.size() > 1 && (lower.find("0x") == 0 || lower.find("-0x") == 0);
  if (!isHex && (t.back() == 'f' || t.back() == 'F')) t.pop_back();
  // Text without a point or exponent, hex numbers and character literals are read by
  // ConstantInt64, so octal and suffixes mean the same as for integers: 010 gives 8.0.
  if (t[0] == '\'' || isHex || (t.find('.') == std::string::npos && lower.find('e') == std::string::npos)) {
    auto i = ConstantInt64(text);
    if (!i) return std::nullopt;
    return static_cast<double>(*i);
  }
  char* end = nullptr;
  double d = std::strtod(t.c_str(), &end);
  if (*end != '\0') return std::nullopt;
  return d;
}

namespace {
bool ConstantOf(const Expression* e, std::string_view* text) {
  // The text is a view into the node and is valid only until the node changes.
  if (!e || e->kind != kConstantExp) return false;
  *text = e->constant;
  return true;
}
template <class T>
bool GetIntegral(const Expression* e, T* v) {
  std::string_view text;
  if (!ConstantOf(e, &text)) return false;
  auto i = ConstantInt64(text);
  if (!i) {
    auto d = ConstantDouble(text);
    // Floating text is truncated toward zero; NaN is refused because it has no integer value. On
    // any failure *v is not written.
    if (!d || std::isnan(*d)) return false;
    i = static_cast<std::int64_t>(*d);
  }
  *v = static_cast<T>(*i);
  return true;
}
}  // namespace

// These getters read only constant nodes, so an expression has to go through ComputeExpression
// first. A value too large for the type is cut to its low bits: 300 read as unsigned char gives
// 44. The pointer-sized getters use 64 bits on every target.
bool GetChar(const Expression* e, char* v) { return GetIntegral(e, v); }
bool GetUChar(const Expression* e, unsigned char* v) { return GetIntegral(e, v); }
bool GetShort(const Expression* e, short* v) { return GetIntegral(e, v); }
bool GetUShort(const Expression* e, unsigned short* v) { return GetIntegral(e, v); }
bool GetInt(const Expression* e, int* v) { return GetIntegral(e, v); }
bool GetUInt(const Expression* e, unsigned int* v) { return GetIntegral(e, v); }
bool GetInt64(const Expression* e, std::int64_t* v) { return GetIntegral(e, v); }
bool GetUInt64(const Expression* e, std::uint64_t* v) { return GetIntegral(e, v); }
bool GetIntPtr(const Expression* e, std::int64_t* v) { return GetIntegral(e, v); }
bool GetUIntPtr(const Expression* e, std::uint64_t* v) { return GetIntegral(e, v); }
bool GetIntSize(const Expression* e, std::int64_t* v) { return GetIntegral(e, v); }
bool GetUIntSize(const Expression* e, std::uint64_t* v) { return GetIntegral(e, v); }
bool GetFloat(const Expression* e, float* v) {
  double d;
  if (!GetDouble(e, &d)) return false;
  *v = static_cast<float>(d);
  return true;
}
bool GetDouble(const Expression* e, double* v) {
  // Integer and character constants are accepted as well: 'A' gives 65.0.
  std::string_view text;
  if (!ConstantOf(e, &text)) return false;
  auto d = ConstantDouble(text);
  if (!d) return false;
  *v = *d;
  return true;
}

std::string PrintChar(char v) {
  // The result is a quoted literal that ConstantInt64 can read back. Through the unsigned char, a
  // negative char prints as its byte, so -1 gives '\xff'.
  unsigned char c = static_cast<unsigned char>(v);
  switch (c) {
    case '\n': return "'\\n'";
    case '\t': return "'\\t'";
    case '\r': return "'\\r'";
    case '\0': return "'\\0'";
    case '\'': return "'\\''";
    case '\\': return "'\\\\'";
    default: break;
  }
  // Two hex digits are all that UnescapeOne reads. The longest result is six characters and the
  // terminator, which fits the buffer.
  if (c < 0x20 || c >= 0x7F) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "'\\x%02x'", c);
    return buf;
  }
  return std::string("'") + static_cast<char>(c) + "'";
}
std::string PrintUChar(unsigned char v) { return std::to_string(v); }
std::string PrintShort(short v) { return std::to_string(v); }
std::string PrintUShort(unsigned short v) { return std::to_string(v); }
std::string PrintInt(int v) { return std::to_string(v); }
std::string PrintUInt(unsigned int v) { return std::to_string(v); }
std::string PrintInt64(std::int64_t v) { return std::to_string(v); }
std::string PrintUInt64(std::uint64_t v) { return std::to_string(v); }
std::string PrintHexUInt(unsigned int v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%x", v);
  return buf;
}
std::string PrintHexUInt64(std::uint64_t v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "0x%" PRIx64, v);
  return buf;
}

namespace {
// Shortest text that reads back as the same value, with a '.' so that it
// reads as a floating constant.
std::string ShortestFloating(double v, bool isFloat) {
  // NaN compares false with everything, so its sign has to come from signbit.
  if (std::isnan(v)) return std::signbit(v) ? "-nan" : "nan";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  char buf[64];
  // Digits are added until the text reads back as the same value. For a double, 0.1 stops at 15
  // digits and prints as 0.1, while 1.0 / 3 needs 16. 17 digits are enough for any double, so the
  // loop ends with an exact text.
  for (int prec = isFloat ? 6 : 15; prec <= 17; ++prec) {
    std::snprintf(buf, sizeof buf, "%.*g", prec, v);
    if (isFloat ? std::strtof(buf, nullptr) == static_cast<float>(v) : std::strtod(buf, nullptr) == v) break;
  }
  std::string s = buf;
  // Without a point or exponent the text would be taken for an integer when read again. A double 2
  // becomes 2.0; a float 2 becomes 2. here and 2.f once PrintFloat adds the suffix.
  if (s.find_first_of(".e") == std::string::npos) s += isFloat ? "." : ".0";
  return s;
}
}  // namespace

std::string PrintFloat(float v) {
  std::string s = ShortestFloating(v, true);
  // The suffix goes on finite values only, since ConstantDouble matches inf and nan as whole
  // words.
  if (std::isfinite(v)) s += 'f';
  return s;
}
std::string PrintDouble(double v) { return ShortestFloating(v, false); }

}  // namespace vx
