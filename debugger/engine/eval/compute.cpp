/*
 * Computes a parsed, typed expression tree in place: each node handled is overwritten by a
 * constant, an instance or an error kind. The entry point makes a short-lived Evaluator whose
 * Compute picks a handler by node kind; handlers compute the operands they need first and lift an
 * operand's failure into themselves through ComputeCarry. Program values arrive from the debug
 * target as text and go back through the parser in Replace, while the place a value was read from
 * travels beside it in address and hasAddress, which member access, indexing and the & operator
 * build on. Class properties are passed to the ClassServices. Target and services may both be
 * null, and the steps that need them then end in an error.
 */
#include "debugger/engine/eval/compute.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "debugger/engine/eval/printing.h"
#include "vx/core/lexer.h"
#include "vx/core/library.h"

namespace vide::eval {

using namespace vx;

// Zero means that the type has no single value to print, which ReadAt turns into an error. A
// signed int gives 'd', an unsigned one 'u', a double 'f', and a pointer, a class or a missing
// type 'x'.
char GdbFormatLetterForType(const Type* type) {
  if (!type) return 'x';
  int k = type->kind;
  if (k == kVoidType || k == kClassType || k == kPointerType || k > kPointerType) return 'x';
  if (k == kFloatType || k == kDoubleType) return 'f';
  if (k >= kStructType && k <= kArrayType) return 0;
  return type->isSigned ? 'd' : 'u';
}

// Takes the first number after an optional parenthesised type and ignores what follows it: "(char
// *) 0x4000 <buf>" gives 0x4000. A reply without a number in that place gives nullopt.
std::optional<std::uint64_t> ParseGdbAddress(std::string_view reply) {
  std::size_t i = 0;
  while (i < reply.size() && reply[i] == ' ') ++i;
  // A cast prefix: "(struct Point *) 0x...".
  if (i < reply.size() && reply[i] == '(') {
    // The depth is counted because a type can hold brackets of its own: in "(int (*)(int)) 0x10"
    // it runs 1, 2, 1, 2, 1, 0, and only the last one ends the prefix.
    int depth = 0;
    for (; i < reply.size(); ++i) {
      if (reply[i] == '(') ++depth;
      else if (reply[i] == ')' && --depth == 0) break;
    }
    if (i >= reply.size()) return std::nullopt;
    ++i;
    while (i < reply.size() && reply[i] == ' ') ++i;
  }
  std::string digits(reply.substr(i));
  // The digit test comes before strtoull because that function would also accept a sign, and "-1"
  // would wrap to a huge address.
  if (digits.empty() || !std::isdigit(static_cast<unsigned char>(digits[0]))) return std::nullopt;
  char* end = nullptr;
  std::uint64_t v = std::strtoull(digits.c_str(), &end, 0);
  if (end == digits.c_str()) return std::nullopt;
  return v;
}

// The parent takes over the whole failed node, with the names and operands that say what went
// wrong, and keeps only its own source location. The parent's former children go with the
// assignment, so pointers a caller took to them must not be used afterwards.
void MoveErrorIntoExpression(Expression* exp, Expression* error) {
  if (!exp || !error || exp == error) return;
  Location loc = exp->loc;
  Expression moved = std::move(*error);  // `error` may be owned by `exp`
  *exp = std::move(moved);
  exp->loc = loc;
  exp->isConstant = false;
}

namespace {

// Enumerations and booleans count as integers, a class does not. Callers therefore pass the result
// of EffectiveType, not the declared type.
bool IsIntegerType(const Type* t) {
  if (!t) return false;
  switch (t->kind) {
    case kCharType: case kShortType: case kIntType: case kInt64Type: case kLongType: case kEnumType:
    case kIntPtrType: case kIntSizeType: case kBoolType: return true;
    default: return false;
  }
}
bool IsPointerLike(const Type* t) { return t && (t->kind == kPointerType || t->kind == kArrayType); }

// Changes the kind and the constant mark but leaves identifier, operands and constant text in the
// node. ReadAt and MemberError rely on this to leave the failing address or member name there.
void SetError(Expression* e, int kind) {
  e->kind = static_cast<ExpressionKind>(kind);
  e->isConstant = false;
}

// The text is taken by value so that it outlives FreeExpContents, even when a caller passes the
// constant of one of this node's own operands.
void BecomeConstant(Expression* e, std::string text, bool marked = true) {
  FreeExpContents(e);
  e->kind = kConstantExp;
  e->constant = std::move(text);
  e->isConstant = marked;
}

// The expression inside brackets, wrappers and (for literals) casts.
const Expression* LookThrough(const Expression* e, bool casts) {
  // The value of a bracket is that of its last expression, so the last list entry is followed.
  // Casts are passed only on request: for reading characters they do not matter, but sizeof must
  // see the type that the cast gives.
  while (e) {
    if (e->kind == kBracketsExp && !e->list.empty()) e = e->list.back().get();
    else if (casts && e->kind == kCastExp && e->exp) e = e->exp.get();
    else break;
  }
  return e;
}

// Byte offset of a struct/union type's member by name.
bool StructMemberOffset(const Type* st, std::string_view name, int* offset, TypePtr* memberType) {
  int bits = GetTargetBits();
  int off = 0;
  for (const TypePtr& m : st->members) {
    // Each member's start is rounded up to its alignment: an int after a char goes from offset 1
    // to (1 + 3) / 4 * 4 = 4. The lower bound of 1 keeps the division valid. In a union the
    // running offset stays 0.
    int align = std::max(1, ComputeTypeAlignment(m.get(), bits));
    if (st->kind == kStructType) off = (off + align - 1) / align * align;
    if (m->name == name) {
      *offset = st->kind == kStructType ? off : 0;
      *memberType = m;
      return true;
    }
    if (st->kind == kStructType) off += ComputeTypeSize(m.get(), bits);
  }
  // Neither output is written when the name is not found.
  return false;
}

// The type of a value of class `c`.
TypePtr ClassType(ClassSymbol* c) {
  TypePtr t = MakeClassType(c->fullName);
  t->classSymbol = c;
  return t;
}

// Holds nothing between calls but two borrowed pointers, so the results live entirely in the
// expression nodes. Target and services must outlive the evaluator.
class Evaluator {
 public:
  Evaluator(DebugTarget* target, ClassServices* services) : target_(target), services_(services) {}

  // Kinds without a case, such as constants, string literals and nodes that already are errors,
  // stay as they are, so computing a finished node again does no harm to it.
  void Compute(Expression* e) {
    if (!e) return;
    switch (e->kind) {
      case kIdentifierExp: Identifier(e); break;
      case kBracketsExp: Brackets(e); break;
      case kIndexExp: Index(e); break;
      case kMemberExp: Member(e); break;
      // GDB knows the pointed class's layout; the watch falls back to it.
      case kPointerExp: if (e->exp) SetError(e, kUnknownErrorExp); break;
      case kOpExp: Operator(e); break;
      case kCallExp: Call(e); break;
      case kTypeSizeExp: TypeSize(e); break;
      case kCastExp: Cast(e); break;
      case kConditionExp: Condition(e); break;
      case kClassSizeExp: ClassSize(e); break;
      case kInstanceExp: Instance(e); break;
      default: break;
    }
  }

 private:
  // On failure the reason is left in kind. Callers hand it straight to SetError, so these kinds
  // share their numbers with the expression error kinds.
  std::optional<std::string> Evaluate(std::string_view text, int* kind) {
    if (!target_) {
      *kind = kEvalNoDebugger;
      return std::nullopt;
    }
    return target_->GdbEvaluateIfStopped(text, kind);
  }

  // The expression becomes the value `text` (parsed, typed, computed),
  // keeping its constant mark and target address.
  void Replace(Expression* e, std::string_view text, bool typeDirect) {
    // With typeDirect the parsed value simply takes the node's old type; otherwise the parsed text
    // is typed by itself first. A reply that cannot be parsed becomes an unknown error.
    Own<Expression> n = ParseExpressionString(text);
    if (!n) {
      SetError(e, kUnknownErrorExp);
      return;
    }
    TypePtr old = e->expType;
    n->destType = old;
    if (typeDirect) {
      n->expType = old;
      // The parser reads "-5" as a minus applied to 5. Type processing is skipped on this path, so
      // the operand gets its type and constant mark here, before Compute folds the two into one
      // constant.
      if (n->kind == kOpExp && n->op == '-' && !n->exp1 && n->exp2) {
        n->exp2->expType = old;
        n->exp2->isConstant = true;
      }
    } else {
      ProcessExpressionType(n.get());
      // A plain value keeps the type it was read as: "0" of a uint stays
      // unsigned, an object reference stays its class.
      if (n->kind == kConstantExp && old) n->expType = old;
    }
    Compute(n.get());
    // A negative reply ("-2.5") is an operator until computed: it keeps the
    // type it was read as too (a unit stays its class).
    if (n->kind == kConstantExp && old) n->expType = old;
    // Mark and address are copied to the new node before it is moved over the old one, which would
    // otherwise lose them.
    n->isConstant = e->isConstant;
    n->address = e->address;
    n->hasAddress = e->hasAddress;
    Location loc = e->loc;
    Expression moved = std::move(*n);
    *e = std::move(moved);
    e->loc = loc;
  }

  // Reads one value of `type` at `address` into `e`.
  void ReadAt(Expression* e, std::uint64_t address, const TypePtr& type) {
    TypePtr eff = EffectiveType(type);
    // The value of an array is its address, so nothing is read from the program. Setting
    // hasAddress lets Index and Deref go on from there.
    if (eff && eff->kind == kArrayType) {
      BecomeConstant(e, PrintHexUInt64(address));
      e->address = address;
      e->hasAddress = true;
      return;
    }
    char format = GdbFormatLetterForType(eff.get());
    int size = ComputeTypeSize(eff.get(), GetTargetBits());
    // A zero format letter or an unknown size means there is no single value to ask for.
    if (!format || size <= 0) {
      SetError(e, kUnknownErrorExp);
      return;
    }
    // Starts as the error for a missing debugger, so that a null target falls through to the last
    // branch with the right kind.
    int kind = kEvalNoDebugger;
    std::optional<std::string> text;
    if (target_) text = target_->GdbReadMemoryValue(address, size, format, &kind);
    if (kind == kEvalNoError && text) {
      // These are set before Replace because it copies the mark and the address from this node
      // onto the value it parses.
      e->isConstant = true;
      e->address = address;
      e->hasAddress = true;
      Replace(e, *text, false);
      e->isConstant = true;
    } else if (kind == kEvalNoError) {
      SetError(e, kUnknownErrorExp);
    } else if (kind == kEvalMemoryError) {
      // The address is stored as the constant text first and the kind is switched afterwards, so
      // the error node still holds the address that could not be read.
      BecomeConstant(e, PrintHexUInt64(address), false);
      SetError(e, kMemoryErrorExp);
    } else {
      SetError(e, kind);
    }
  }

  // Computes a sub-expression; true when it failed and its error now is `e`'s.
  bool ComputeCarry(Expression* e, Expression* sub) {
    // A missing operand counts as success, which is how a unary operator passes its absent left
    // side. After a true result the parent has been overwritten and the operand may be gone, so
    // callers return without touching either's former contents.
    if (!sub) return false;
    Compute(sub);
    if (!ExpressionIsError(sub)) return false;
    MoveErrorIntoExpression(e, sub);
    return true;
  }

  // Asks the debugger for the variable's address first and then, for scalar kinds, for its value.
  // Structure classes and arrays stop at the address; other class variables have their reference
  // read from memory. An identifier without a type is a symbol error.
  void Identifier(Expression* e) {
    if (!e->identifier) return;
    std::string name = e->identifier->string;
    if (e->identifier->classQualifier) name = e->identifier->classQualifier->name + "::" + name;
    // A leading "::" names the global scope and is dropped, so "::x" is looked up as plain x and
    // does not count as a namespace name below.
    if (name.rfind("::", 0) == 0) name.erase(0, 2);
    if (name.find("::") != std::string::npos) {
      // A name in a namespace is looked up under one flat symbol in which each colon becomes an
      // underscore: "a::b" turns into "__vardoNameSpace__a__b".
      std::string mangled = "__vardoNameSpace__";
      for (char c : name) mangled += c == ':' ? '_' : c;
      name = mangled;
    }
    if (!e->expType) {
      SetError(e, kSymbolErrorExp);
      return;
    }
    TypePtr type = e->expType;
    ClassSymbol* cls = ClassOf(type.get());
    bool wholeClass = false, structClass = false;
    if (type->kind == kClassType) {
      // Bit, unit and enumeration classes are evaluated as the plain data type under them. Only
      // the local type changes; the node keeps its class type, which Replace hands on to the
      // value.
      if (cls && (cls->kind == kBitClass || cls->kind == kUnitClass || cls->kind == kEnumClass)) {
        type = ClassDataType(cls);
        if (!type) {
          SetError(e, kSymbolErrorExp);
          return;
        }
      } else if (cls && cls->kind == kStructClass) {
        structClass = true;
      } else {
        // Also taken when the type has no known class symbol.
        wholeClass = true;
      }
    }
    int k = type->kind;
    bool asksAddress = (k >= kCharType && k <= kDoubleType) || k == kStructType || k == kUnionType ||
                       k == kArrayType || k == kPointerType || k == kEnumType || k == kIntPtrType ||
                       k == kIntSizeType || k == kBoolType || k == kClassType;
    int kind = kEvalNoError;
    if (asksAddress) {
      // A structure passed by reference is a variable that already holds the structure's address,
      // so its value is asked for. For the rest, the address of the variable itself is wanted.
      std::optional<std::string> reply = Evaluate(structClass && e->byReference ? name : "&" + name, &kind);
      if (!reply) {
        SetError(e, kind);
        return;
      }
      std::optional<std::uint64_t> address = ParseGdbAddress(*reply);
      if (!address) {
        SetError(e, kUnknownErrorExp);
        return;
      }
      e->address = *address;
      e->hasAddress = true;
    }
    // Structures and arrays are represented by their address, from which Member and Index add
    // their offsets.
    if (structClass || k == kArrayType) {
      BecomeConstant(e, PrintHexUInt64(e->address));
      return;
    }
    if (wholeClass) {
      // The variable's own storage is read at the address just found, which gives the reference it
      // holds.
      ReadAt(e, e->address, e->expType);
      if (e->kind == kConstantExp) e->constant = mi_StripQuotes(e->constant);
      return;
    }
    bool evaluates = (k >= kCharType && k <= kDoubleType) || k == kPointerType || k == kEnumType ||
                     k == kIntPtrType || k == kIntSizeType || k == kBoolType || k == kEllipsisType ||
                     k == kMethodType || k == kVaListType || k == kSubClassType;
    if (!evaluates) {
      SetError(e, kUnknownErrorExp);
      return;
    }
    std::optional<std::string> reply = Evaluate(name, &kind);
    if (!reply) {
      SetError(e, kind);
      return;
    }
    std::string text = *reply;
    // The debugger prints a character as number and glyph, such as "65 'A'". Cutting at the space
    // and quote leaves "65".
    if (k == kCharType) {
      std::size_t q = text.find(" '");
      if (q != std::string::npos) text.resize(q);
    }
    // A pointer reply may carry a type before the number and a string or symbol after it, so it is
    // reduced to the number, printed again in hexadecimal.
    if (k == kPointerType) {
      std::optional<std::uint64_t> v = ParseGdbAddress(text);
      text = PrintHexUInt64(v.value_or(0));
    }
    // A symbol name appended to the value, as in "0x401000 <main>", is not part of it. The loop
    // below then removes the space that stood before it.
    std::size_t lt = text.find('<');
    if (lt != std::string::npos) text.resize(lt);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    // For pointers and class types the text is a bare number that says nothing about its type, so
    // the declared type is stamped on it directly.
    Replace(e, text, k == kPointerType || e->expType->kind == kClassType);
    // A value read from the program is known: it computes on (a math
    // function's argument) and converts (a unit) as one read from memory does.
    if (e->kind == kConstantExp) e->isConstant = true;
  }

  // Removes the quotes only as a pair, so a text that is a single quote character stays whole.
  static std::string mi_StripQuotes(const std::string& s) {
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
    return s;
  }

  // For "(a, b)" only b is computed and the entries before it are dropped unevaluated. The last
  // entry is taken out of the list first, because overwriting this node destroys the list that
  // owns it.
  void Brackets(Expression* e) {
    if (e->list.empty()) return;
    Own<Expression> last = std::move(e->list.back());
    e->list.clear();
    Compute(last.get());
    Location loc = e->loc;
    Expression moved = std::move(*last);
    *e = std::move(moved);
    e->loc = loc;
  }

  // The element `index` of a string literal's text, or nullopt past its end.
  static std::optional<std::string> LiteralElement(const std::string& literal, std::int64_t index, const Type* type) {
    // An index equal to the length gives the terminating zero: for "abc", 0 to 2 are the letters,
    // 3 is 0, and 4 or a negative index gives nullopt. The byte 0xE9 is taken as -23 for a signed
    // element type or when no type is given.
    std::string s = ReadString(literal);
    if (index < 0 || index > static_cast<std::int64_t>(s.size())) return std::nullopt;
    unsigned char c = index == static_cast<std::int64_t>(s.size()) ? 0 : static_cast<unsigned char>(s[index]);
    if (type && !type->isSigned) return PrintUChar(c);
    return PrintInt(static_cast<signed char>(c));
  }

  // Computes the base and the indices, then works out one element from the last index: out of the
  // text for a string literal, out of the program's memory otherwise.
  void Index(Expression* e) {
    e->isConstant = true;
    if (!e->exp || e->list.empty()) {
      SetError(e, kUnknownErrorExp);
      return;
    }
    if (ComputeCarry(e, e->exp.get())) return;
    if (!e->exp->isConstant) e->isConstant = false;
    for (auto& i : e->list) {
      if (ComputeCarry(e, i.get())) return;
      if (!i->isConstant && i->kind != kConstantExp) e->isConstant = false;
    }
    Expression* base = e->exp.get();
    Expression* last = e->list.back().get();
    TypePtr element = vx::Dereference(base->expType);
    if (!element) {
      SetError(e, kDereferenceErrorExp);
      return;
    }
    // Must be set before ReadAt, because Replace gives the value read the type this node has at
    // that moment.
    e->expType = element;
    TypePtr indexType = EffectiveType(last->expType);
    std::int64_t index = 0;
    if (!IsIntegerType(indexType.get()) || !GetInt64(last, &index)) {
      SetError(e, kUnknownErrorExp);
      return;
    }
    // A literal is not looked for in the program's memory. Its element is taken from the text in
    // the expression, also when the literal stands in brackets or under a cast.
    const Expression* literal = LookThrough(base, true);
    if (literal && literal->kind == kStringExp) {
      std::optional<std::string> v = LiteralElement(literal->constant, index, element.get());
      if (!v) {
        SetError(e, kDereferenceErrorExp);
        return;
      }
      BecomeConstant(e, *v);
      return;
    }
    std::uint64_t baseAddress = 0;
    TypePtr baseType = EffectiveType(base->expType);
    // An array gives its place through its address, a pointer through its value. A pointer's own
    // address is only where the pointer variable is stored and must not be used here.
    if (baseType && baseType->kind == kArrayType && base->hasAddress) baseAddress = base->address;
    else if (base->kind != kConstantExp || !GetUInt64(base, &baseAddress)) {
      SetError(e, kUnknownErrorExp);
      return;
    }
    // The signed product is converted to unsigned and wraps, so negative indexes step backwards:
    // base 0x1000, index -2 and size 4 give 0xFF8.
    std::uint64_t address = baseAddress + static_cast<std::uint64_t>(index * ComputeTypeSize(element.get(), GetTargetBits()));
    ReadAt(e, address, element);
  }

  // Finds the member's class and then takes one of three ways: a property goes to Property, a bit
  // field is cut out of the object's value, and other data is read at the object's address plus
  // the member's offset.
  void Member(Expression* e) {
    Expression* object = e->exp.get();
    if (!object || !e->identifier) {
      SetError(e, kMemberSymbolErrorExp);
      return;
    }
    if (ComputeCarry(e, object)) return;
    if (!object->expType) {
      SetError(e, kMemberSymbolErrorExp);
      return;
    }
    const std::string& name = e->identifier->string;
    const Type* objectType = object->expType.get();
    ClassSymbol* cls = nullptr;
    // A class named in the access wins over the type of the object. The steps after it are
    // fallbacks that run only while no class has been found.
    if (e->identifier->classQualifier && !e->identifier->classQualifier->name.empty())
      cls = FindClass(e->identifier->classQualifier->name);
    if (!cls) cls = ClassOf(objectType);
    if (!cls && objectType->kind == kThisClassType) cls = State().thisClass;
    // A plain type can have a class under its printed name. Structures and unions are left out
    // because their members are found through their own layout further down.
    if (!cls && objectType->kind != kStructType && objectType->kind != kUnionType)
      cls = FindClass(PrintTypeNoConst(objectType, false, true));
    if (e->memberType == kMemberMethod) {
      SetError(e, kUnknownErrorExp);
      return;
    }
    std::uint64_t address = 0;
    TypePtr memberType;
    if (cls) {
      int offset = -1;
      // A data member is preferred, and a property is looked for only when there is no data member
      // of that name. NamedMember searches in the opposite order.
      const MemberSymbol* m = cls->FindMember(name, kDataMemberSymbol);
      if (m) FindMemberAndOffset(cls, name, &offset);
      if (!m) m = cls->FindMember(name, kPropertySymbol);
      if (m && m->kind == kPropertySymbol) {
        Property(e, cls, m, nullptr);
        return;
      }
      if (!m) {
        // A conversion the other class has: Meters of a Centimeters found as
        // the Centimeters conversion of Meters.
        ClassSymbol* other = FindClass(name);
        const MemberSymbol* back = other && other != cls ? other->FindMember(cls->fullName, kPropertySymbol) : nullptr;
        if (back) {
          Property(e, cls, back, other);
          return;
        }
        SetError(e, kMemberSymbolErrorExp);
        return;
      }
      if (offset < 0) {
        SetError(e, kMemberSymbolErrorExp);
        return;
      }
      // Members of a bit class have no place of their own in memory, so they come from the
      // object's value.
      if (cls->kind == kBitClass) {
        BitMember(e, object, m);
        return;
      }
      const ClassSymbol* owner = m->owner ? m->owner : cls;
      // An object of these kinds is a reference: its value points to the instance, and its address
      // is only that of the variable. With a variable at 0x100 that holds 0x5000 and a member at
      // offset 8, the member is at 0x5008. A structure class uses its address instead. The class
      // that owns the member decides which applies.
      bool reference = owner->kind == kNormalClass || owner->kind == kNoHeadClass || owner->kind == kSystemClass;
      if (!object->hasAddress || reference) {
        std::uint64_t v = 0;
        if (object->kind != kConstantExp || !GetUInt64(object, &v)) {
          SetError(e, kUnknownErrorExp);
          return;
        }
        address = v + static_cast<std::uint64_t>(offset);
      } else {
        address = object->address + static_cast<std::uint64_t>(offset);
      }
      memberType = m->type;
      if (!memberType) memberType = ProcessTypeString(m->typeString.empty() ? "int" : m->typeString, false);
    } else if (objectType->kind == kStructType || objectType->kind == kUnionType) {
      int offset = 0;
      if (!StructMemberOffset(objectType, name, &offset, &memberType)) {
        SetError(e, kMemberSymbolErrorExp);
        return;
      }
      std::uint64_t v = 0;
      // Without a recorded address, the constant value of a structure is taken as its address.
      if (object->hasAddress) address = object->address + offset;
      else if (object->kind == kConstantExp && GetUInt64(object, &v)) address = v + offset;
      else {
        SetError(e, kUnknownErrorExp);
        return;
      }
    } else {
      SetError(e, kMemberSymbolErrorExp);
      return;
    }
    if (!memberType) memberType = MakeType(kIntType);
    if (!e->expType) e->expType = memberType;
    TypePtr eff = EffectiveType(memberType);
    ClassSymbol* memberClass = ClassOf(memberType.get());
    // Members that are aggregates are not read. They become their address, as Identifier does for
    // variables, so that a further member access or index can continue from them.
    bool asAddress = (memberType->kind == kClassType && (!memberClass || memberClass->kind == kStructClass)) ||
                     eff->kind == kStructType || eff->kind == kUnionType || eff->kind == kArrayType;
    if (asAddress) {
      BecomeConstant(e, PrintHexUInt64(address));
      e->address = address;
      e->hasAddress = true;
      return;
    }
    ReadAt(e, address, memberType);
  }

  // A member of a bit class read from the class's value.
  void BitMember(Expression* e, Expression* object, const MemberSymbol* m) {
    // Masks the field and shifts it down: value 0xB4 with mask 0xF0 and position 4 gives 0xB0 >> 4
    // = 11. A member without a mask is refused, since it would read as 0 whatever the value is.
    std::uint64_t bits = 0;
    if (object->kind != kConstantExp || !GetUInt64(object, &bits) || !m->mask) {
      SetError(e, kUnknownErrorExp);
      return;
    }
    TypePtr type = e->expType;
    BecomeConstant(e, PrintUInt64((bits & m->mask) >> m->bitPos));
    if (!type) type = m->type;
    e->expType = type;
  }

  // The object's bytes: an instance built here, or the structure read at its address.
  std::optional<std::vector<std::uint8_t>> ObjectData(const Expression* object, const ClassSymbol* cls) {
    if (object->kind == kInstanceExp && !object->instanceData.empty()) return object->instanceData;
    // The class size is checked at both ends before it is used as the length of a memory read.
    if (!object->hasAddress || !target_ || cls->structSize <= 0 || cls->structSize > kMaxClassData)
      return std::nullopt;
    return target_->GdbReadMemory(object->address, cls->structSize);
  }

  // A property computed by the runtime's function for it. `conversionOf` is
  // the other class when the property is that class's conversion to `cls`.
  void Property(Expression* e, ClassSymbol* cls, const MemberSymbol* property, ClassSymbol* conversionOf) {
    Expression* object = e->exp.get();
    // A reverse conversion yields the other class, since its property is typed by the class
    // converted from.
    TypePtr pt = conversionOf ? ClassType(conversionOf)
                              : property->type ? property->type : ProcessTypeString(property->typeString, false);
    ClassSymbol* ptClass = ClassOf(pt.get());
    TypePtr eff = EffectiveType(pt);
    // Going from Meters to Centimeters through the Meters property of Centimeters uses that
    // property's set function: setting 2 there yields 200, the value in the other unit. A property
    // of the object's own class uses its get function. When the services give no result, control
    // falls to the property error at the end.
    if (services_ && cls->kind == kUnitClass && eff && (eff->kind == kDoubleType || eff->kind == kFloatType)) {
      double v = 0;
      if (GetDouble(object, &v)) {
        std::optional<double> r = conversionOf ? services_->UnitPropertySet(conversionOf, property, v)
                                               : services_->UnitPropertyGet(cls, property, v);
        if (r) {
          BecomeConstant(e, eff->kind == kFloatType ? DebugPrintFloat(static_cast<float>(*r)) : DebugPrintDouble(*r));
          // A conversion's result is already in the other class's own unit.
          e->expType = conversionOf ? eff : pt;
          return;
        }
      }
    } else if (services_ && cls->kind == kBitClass && !conversionOf && ptClass && ptClass->kind != kStructClass) {
      unsigned v = 0;
      if (GetUInt(object, &v))
        if (std::optional<std::uint64_t> r = services_->BitPropertySet(cls, property, v)) {
          BecomeConstant(e, PrintHexUInt(static_cast<unsigned>(*r)));
          e->expType = pt;
          return;
        }
    } else if (services_ && cls->kind == kStructClass && !conversionOf && ptClass && ptClass->kind == kStructClass) {
      // The layout must be done before structSize is read, as it sizes the zeroed buffer that the
      // services fill.
      LayoutClass(ptClass);
      std::optional<std::vector<std::uint8_t>> bytes = ObjectData(object, cls);
      if (bytes && ptClass->structSize > 0 && ptClass->structSize <= kMaxClassData) {
        std::vector<std::uint8_t> value(static_cast<std::size_t>(ptClass->structSize), 0);
        if (services_->StructPropertyGet(cls, property, bytes->data(), bytes->size(), value.data(), value.size())) {
          PopulateInstance(e, ptClass, std::move(value));
          return;
        }
      }
    }
    SetError(e, kMemberPropertyErrorExp);
  }

  // Deals with sizeof first, then computes the operands and sorts out the cases with rules of
  // their own: address, dereference, pointers, a negated nan and integer division by zero. What
  // remains goes to CallOperator.
  void Operator(Expression* e) {
    // The operand of sizeof is not computed; its type is enough. The size is therefore found even
    // when the operand could not be read from the program.
    if (e->op == kOpSizeof && !e->exp1 && e->exp2) {
      const Expression* operand = LookThrough(e->exp2.get(), false);
      if (operand && operand->kind == kStringExp) {
        // The terminating zero counts, so sizeof "abc" is 4.
        BecomeConstant(e, PrintUInt(static_cast<unsigned>(ReadString(operand->constant).size() + 1)));
        return;
      }
      if (operand && operand->expType) {
        BecomeConstant(e, PrintUInt(static_cast<unsigned>(ComputeTypeSize(operand->expType.get(), GetTargetBits()))));
        return;
      }
    }
    // The right operand is computed first, so when both would fail its error is the one that
    // shows.
    if (ComputeCarry(e, e->exp2.get())) return;
    if (ComputeCarry(e, e->exp1.get())) return;
    Expression* a = e->exp1.get();
    Expression* b = e->exp2.get();
    if (!b) return;
    if (!a && e->op == '&') {
      if (b->hasAddress) {
        // The address is copied out because Replace destroys the operand. The flag is cleared
        // before that call, since Replace carries it over and the result of & is a plain value
        // without a place in memory.
        std::uint64_t address = b->address;
        e->isConstant = true;
        e->hasAddress = false;
        Replace(e, PrintHexUInt64(address), true);
        e->isConstant = true;
        return;
      }
      b->hasAddress = false;
    }
    if (!a && e->op == '*') {
      Deref(e);
      return;
    }
    TypePtr ta = a ? EffectiveType(a->expType) : nullptr;
    TypePtr tb = EffectiveType(b->expType);
    if (a && (e->op == '+' || e->op == '-') && (IsPointerLike(ta.get()) || IsPointerLike(tb.get()))) {
      PointerArithmetic(e, a, b, ta, tb);
      return;
    }
    // Here nan is held as text, so the sign is put in front of the text instead of being computed.
    if (!a && e->op == '-' && b->kind == kConstantExp && b->constant == "nan") {
      BecomeConstant(e, "-nan");
      return;
    }
    // Only an integer division has no value; a floating one gives an infinity or NaN.
    if (a && (e->op == '/' || e->op == '%') && IsIntegerType(ta.get()) && IsIntegerType(tb.get())) {
      std::int64_t divisor = 1;
      if (GetInt64(b, &divisor) && divisor == 0) {
        SetError(e, kDivideBy0ErrorExp);
        return;
      }
    }
    Operand left, right = GetOperand(b);
    if (a) left = GetOperand(a);
    // The type is remembered in case CallOperator leaves the node without one. When it returns
    // false, neither mark nor type is touched here.
    TypePtr type = e->expType;
    if (CallOperator(e, e->op, a ? &left : nullptr, &right)) {
      e->isConstant = true;
      if (!e->expType) e->expType = type;
    }
  }

  void Deref(Expression* e) {
    Expression* b = e->exp2.get();
    // Without a result type the operand cannot be dereferenced. The error is set on the operand
    // and moved up, so the node ends up with the operand's contents.
    if (!e->expType) {
      SetError(b, kDereferenceErrorExp);
      MoveErrorIntoExpression(e, b);
      return;
    }
    const Expression* literal = LookThrough(b, true);
    if (literal && literal->kind == kStringExp) {
      // Dereferencing a literal gives its first character; for an empty literal that is the
      // terminating zero.
      std::optional<std::string> v = LiteralElement(literal->constant, 0, EffectiveType(e->expType).get());
      if (!v) SetError(e, kDereferenceErrorExp);
      else BecomeConstant(e, *v);
      return;
    }
    std::uint64_t pointer = 0;
    TypePtr tb = EffectiveType(b->expType);
    // A structure or array operand stands for its own start, so its address is used. For a pointer
    // it is the value.
    if (tb && (tb->kind == kStructType || tb->kind == kArrayType) && b->hasAddress) pointer = b->address;
    else if (b->kind != kConstantExp || !GetUInt64(b, &pointer)) {
      SetError(e, kUnknownErrorExp);
      return;
    }
    ReadAt(e, pointer, e->expType);
  }

  // Handles three forms: a string literal moved by a number, the distance between two pointers,
  // and a pointer moved by a number. The types passed in are the effective ones.
  void PointerArithmetic(Expression* e, Expression* a, Expression* b, const TypePtr& ta, const TypePtr& tb) {
    bool pa = IsPointerLike(ta.get()), pb = IsPointerLike(tb.get());
    // A literal on the right is accepted only for addition, as a number minus a string has no
    // meaning.
    Expression* literal = a->kind == kStringExp ? a : (b->kind == kStringExp && e->op == '+' ? b : nullptr);
    if (literal) {
      Expression* other = literal == a ? b : a;
      std::int64_t n = 0;
      if (other->kind != kConstantExp || !GetInt64(other, &n)) {
        SetError(e, kUnknownErrorExp);
        return;
      }
      // Subtraction becomes a move by the negated number. "abc" + 1 gives "bc", while "abc" - 1
      // makes n -1, which lies before the start and is a dereference error.
      if (e->op == '-') n = -n;
      std::optional<std::string> offset =
          n < 0 ? std::nullopt : OffsetEscapedString(literal->constant, static_cast<int>(n));
      if (!offset) {
        SetError(e, kDereferenceErrorExp);
        return;
      }
      // The type is saved, and the new text is already a separate string, before FreeExpContents
      // destroys the operands, the literal among them.
      TypePtr type = e->expType;
      FreeExpContents(e);
      e->kind = kStringExp;
      e->constant = *offset;
      e->expType = type;
      e->isConstant = true;
      return;
    }
    // The same rule as in Index: an array counts by its address, a pointer by its constant value.
    auto valueOf = [](Expression* x, const TypePtr& t, std::uint64_t* v) {
      if (t && t->kind == kArrayType && x->hasAddress) {
        *v = x->address;
        return true;
      }
      return x->kind == kConstantExp && GetUInt64(x, v);
    };
    if (pa && pb) {
      if (e->op == '+') {
        SetError(e, kUnknownErrorExp);
        return;
      }
      std::uint64_t va, vb;
      // The distance is counted in elements of the left operand's type: 0x1010 - 0x1000 with
      // 4-byte elements is 16 / 4 = 4. The difference is divided as a signed number, so it is
      // negative when the left pointer is the lower one. The size check also prevents a division
      // by zero.
      int size = ComputeTypeSize(ta->type.get(), GetTargetBits());
      if (!valueOf(a, ta, &va) || !valueOf(b, tb, &vb) || size <= 0) {
        SetError(e, kUnknownErrorExp);
        return;
      }
      BecomeConstant(e, PrintInt(static_cast<int>((static_cast<std::int64_t>(va - vb)) / size)));
      return;
    }
    Expression* pointer = pa ? a : b;
    Expression* integer = pa ? b : a;
    const TypePtr& pt = pa ? ta : tb;
    std::uint64_t base;
    std::int64_t n;
    int size = ComputeTypeSize(pt->type.get(), GetTargetBits());
    if (!valueOf(pointer, pt, &base) || integer->kind != kConstantExp || !GetInt64(integer, &n)) {
      SetError(e, kUnknownErrorExp);
      return;
    }
    // The number is scaled by the element size: 0x1000 + 3 on 4-byte elements gives 0x100C. An
    // element without a size steps by one byte. Negative numbers work through unsigned wrapping.
    std::uint64_t delta = static_cast<std::uint64_t>(n * (size > 0 ? size : 1));
    std::uint64_t result = e->op == '+' ? base + delta : base - delta;
    bool array = pt->kind == kArrayType;
    BecomeConstant(e, PrintHexUInt64(result));
    // The result of moving an array carries its address as well, because Index and Deref take the
    // place of an array from there.
    if (array) {
      e->address = result;
      e->hasAddress = true;
    }
  }

  // Does not run functions of the program. It knows nan() and inf() and the entries of the two
  // math tables, chosen by argument count and plain name; a qualified name or another callee is a
  // call error.
  void Call(Expression* e) {
    const Expression* callee = e->exp.get();
    if (!callee || callee->kind != kIdentifierExp || !callee->identifier || callee->identifier->classQualifier) {
      SetError(e, kFunctionCallErrorExp);
      return;
    }
    std::string name = callee->identifier->string;
    if ((name == "nan" || name == "inf") && e->list.empty()) {
      BecomeConstant(e, name);
      e->expType = MakeType(kDoubleType);
      return;
    }
    MathFunction1 f1 = nullptr;
    MathFunction2 f2 = nullptr;
    if (e->list.size() == 1) {
      auto it = MathFunctions1().find(name);
      if (it != MathFunctions1().end()) f1 = it->second;
    } else if (e->list.size() == 2) {
      auto it = MathFunctions2().find(name);
      if (it != MathFunctions2().end()) f2 = it->second;
    }
    if (!f1 && !f2) {
      SetError(e, kFunctionCallErrorExp);
      return;
    }
    double args[2] = {0, 0};
    for (std::size_t i = 0; i < e->list.size(); ++i) {
      Expression* arg = e->list[i].get();
      // The argument's own error is replaced by the call error. The loop must be left at once,
      // because the argument list went away when the error was moved up.
      if (ComputeCarry(e, arg)) {
        SetError(e, kFunctionCallErrorExp);
        return;
      }
      if (arg->kind != kConstantExp || !GetDouble(arg, &args[i])) {
        SetError(e, kFunctionCallErrorExp);
        return;
      }
    }
    BecomeConstant(e, DebugPrintDouble(f1 ? f1(args[0]) : f2(args[0], args[1])));
    e->expType = MakeType(kDoubleType);
  }

  // A type that is missing or cannot be processed gives the size 0, not an error.
  void TypeSize(Expression* e) {
    TypePtr t = e->typeName ? ProcessType(*e->typeName) : nullptr;
    BecomeConstant(e, PrintUInt(static_cast<unsigned>(t ? ComputeTypeSize(t.get(), GetTargetBits()) : 0)));
  }

  // Converts a constant operand by reading it as the target type and printing it again as text.
  // Other operands stay computed beneath the cast node, apart from an instance cast to its own
  // class.
  void Cast(Expression* e) {
    Expression* operand = e->exp.get();
    if (!operand) return;
    if (ComputeCarry(e, operand)) return;
    // The cast keeps the place of its operand, so a cast variable can still be indexed or have its
    // address taken.
    e->address = operand->address;
    e->hasAddress = operand->hasAddress;
    ClassSymbol* castClass = ClassOf(e->expType.get());
    // Casting an instance to the class it already has changes nothing, so the instance takes the
    // place of the cast.
    if (operand->kind == kInstanceExp && castClass && castClass == ClassOf(operand->expType.get())) {
      Own<Expression> inner = std::move(e->exp);
      Location loc = e->loc;
      Expression moved = std::move(*inner);
      *e = std::move(moved);
      e->loc = loc;
      return;
    }
    if (operand->kind != kConstantExp) return;
    // A single constant cannot be turned into a structure's bytes.
    if (castClass && castClass->kind == kStructClass) {
      SetError(e, kUnknownErrorExp);
      return;
    }
    TypePtr t = EffectiveType(e->expType);
    if (!t) return;
    std::string text;
    bool ok = true;
    switch (t->kind) {
      case kCharType:
        if (t->isSigned) { char v; ok = GetChar(operand, &v); text = PrintInt(static_cast<signed char>(v)); }
        else { unsigned char v; ok = GetUChar(operand, &v); text = PrintUChar(v); }
        break;
      case kShortType:
        if (t->isSigned) { short v; ok = GetShort(operand, &v); text = PrintShort(v); }
        else { unsigned short v; ok = GetUShort(operand, &v); text = PrintUShort(v); }
        break;
      case kIntType: case kEnumType: case kBoolType:
        if (t->isSigned) { int v; ok = GetInt(operand, &v); text = PrintInt(v); }
        else { unsigned v; ok = GetUInt(operand, &v); text = PrintUInt(v); }
        break;
      case kInt64Type: case kLongType: case kIntPtrType: case kIntSizeType:
        if (t->isSigned) { std::int64_t v; ok = GetInt64(operand, &v); text = PrintInt64(v); }
        else { std::uint64_t v; ok = GetUInt64(operand, &v); text = PrintUInt64(v); }
        break;
      case kFloatType: case kDoubleType:
        // The texts for nan and infinity are passed on unchanged, without a round trip through a
        // number.
        if (IsNanOrInfText(operand->constant)) text = operand->constant;
        else { double v; ok = GetDouble(operand, &v); text = DebugPrintDouble(v); }
        break;
      case kClassType: case kPointerType: {
        std::uint64_t v;
        ok = GetUInt64(operand, &v);
        text = PrintHexUInt64(v);
        break;
      }
      default: return;
    }
    // A value that cannot be read as the target type leaves the cast node as it is, with no error
    // set.
    if (!ok) return;
    // The place taken over from the operand is kept across BecomeConstant and put back afterwards.
    std::uint64_t address = e->address;
    bool hasAddress = e->hasAddress;
    BecomeConstant(e, text);
    e->address = address;
    e->hasAddress = hasAddress;
  }

  // Computes the condition and then only the branch it selects, so a failure in the other branch
  // does not show. The selected expression, be it a value or an error, replaces the whole node.
  void Condition(Expression* e) {
    Expression* c = e->exp.get();
    if (!c) {
      SetError(e, kUnknownErrorExp);
      return;
    }
    if (ComputeCarry(e, c)) return;
    if (c->kind != kConstantExp || c->constant.empty()) {
      SetError(e, kUnknownErrorExp);
      return;
    }
    std::int64_t v = 0;
    if (!GetInt64(c, &v)) v = std::strtol(c->constant.c_str(), nullptr, 0);
    Own<Expression> chosen;
    if (v) {
      if (e->list.empty()) {
        SetError(e, kUnknownErrorExp);
        return;
      }
      // The expressions before the last are computed too, but their results and errors are dropped
      // and only the last one counts.
      for (auto& x : e->list) Compute(x.get());
      chosen = std::move(e->list.back());
    } else {
      if (!e->elseExp) {
        SetError(e, kUnknownErrorExp);
        return;
      }
      Compute(e->elseExp.get());
      chosen = std::move(e->elseExp);
    }
    // The chosen branch was moved out of this node beforehand, so overwriting the node does not
    // destroy it.
    Location loc = e->loc;
    Expression moved = std::move(*chosen);
    *e = std::move(moved);
    e->loc = loc;
  }

  // Rewrites the node into an access to the size field of the symbol "__vardoClass_" plus the
  // class name, and does not compute it here. An unknown class leaves the node unchanged.
  void ClassSize(Expression* e) {
    if (!e->className) return;
    ClassSymbol* c = FindClass(e->className->string);
    if (!c) return;
    Own<Expression> object = MkExpIdentifier("__vardoClass_" + c->name);
    auto member = std::make_unique<vx::Identifier>();
    member->string = "size";
    TypePtr type = e->expType;
    FreeExpContents(e);
    e->kind = kPointerExp;
    e->exp = std::move(object);
    e->identifier = std::move(member);
    e->expType = type;
  }

  // Writes the computed constant `value` as a member of `type` at `at`.
  static bool Store(std::uint8_t* at, int room, const TypePtr& type, Expression* value) {
    // Here room is the number of bytes left from the write position to the end of the block. The
    // member's size is tested against it before a byte is written, and a false result means that
    // nothing was written.
    TypePtr t = EffectiveType(type);
    if (!t) return false;
    int size = ComputeTypeSize(t.get(), GetTargetBits());
    if (size <= 0 || size > room) return false;
    if (value->kind == kStringExp) {
      if (t->kind != kArrayType || !t->type || t->type->kind != kCharType) return false;
      std::string text = ReadString(value->constant);
      // No terminator is copied. The block was zeroed when it was created, so a shorter text ends
      // in 0, while five characters for a char[4] are cut to the first four.
      std::memcpy(at, text.data(), std::min<std::size_t>(text.size(), static_cast<std::size_t>(size)));
      return true;
    }
    if (value->kind == kInstanceExp) {
      // A nested instance must have exactly the size of the member; it is neither cut nor padded.
      if (value->instanceData.size() != static_cast<std::size_t>(size)) return false;
      std::memcpy(at, value->instanceData.data(), value->instanceData.size());
      return true;
    }
    if (value->kind != kConstantExp) return false;
    if (t->kind == kFloatType) {
      float f;
      if (!GetFloat(value, &f)) return false;
      std::memcpy(at, &f, sizeof f);
      return true;
    }
    if (t->kind == kDoubleType) {
      double d;
      if (!GetDouble(value, &d)) return false;
      std::memcpy(at, &d, sizeof d);
      return true;
    }
    if (!IsIntegerType(t.get()) && t->kind != kPointerType) return false;
    std::uint64_t v;
    if (!GetUInt64(value, &v)) return false;
    // Stores the lowest byte first: 0x1234 in a 2-byte member becomes 34 12. Bits above the
    // member's size are dropped.
    for (int i = 0; i < size && i < 8; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));  // little-endian target
    return true;
  }

  // The value a property's set function takes from a computed initializer.
  static std::optional<ClassServices::Value> PropertyValue(const Expression* value, const TypePtr& type) {
    ClassServices::Value v;
    if (value->kind == kStringExp) {
      v.kind = ClassServices::Value::Kind::text;
      v.text = ReadString(value->constant);
      return v;
    }
    if (value->kind != kConstantExp) return std::nullopt;
    TypePtr t = EffectiveType(type);
    const char* text = value->constant.c_str();
    char* end = nullptr;
    if (t && IsFloatKind(t->kind)) {
      v.kind = ClassServices::Value::Kind::floating;
      v.floating = std::strtod(text, &end);
    } else {
      v.kind = ClassServices::Value::Kind::integer;
      // Base 0 lets the text be decimal or hexadecimal, as both forms occur in constants made
      // here.
      v.integer = std::strtoll(text, &end, 0);
      // A character or a value the library folded to another form.
      if (end == text || *end) {
        std::int64_t i = 0;
        if (!GetInt64(value, &i)) return std::nullopt;
        v.integer = i;
        return v;
      }
    }
    // Only the floating case can get here with nothing read; the integer case has already
    // returned.
    if (end == text) return std::nullopt;
    return v;
  }

  // The member an initializer names (a, or a.b inside a struct member), with
  // its offset from the start of `cls`'s data.
  static const MemberSymbol* NamedMember(ClassSymbol* cls, const MemberInit& mi, int* offset) {
    *offset = -1;
    const MemberSymbol* m = nullptr;
    ClassSymbol* in = cls;
    int base = 0;
    // Walks the path and adds up the offsets: with a at 8 and b at 4 inside it, "a.b" gives 12.
    // Each name but the last must be a data member of a structure class.
    for (std::size_t i = 0; i < mi.identifiers.size(); ++i) {
      if (!in || !mi.identifiers[i]) return nullptr;
      const std::string& name = mi.identifiers[i]->string;
      m = in->FindMember(name, kPropertySymbol);
      // A property is returned with the offset still at -1, so callers must look at the member's
      // kind before using the offset.
      if (m && i + 1 == mi.identifiers.size()) return m;
      m = in->FindMember(name, kDataMemberSymbol);
      if (!m) return nullptr;
      int off = -1;
      FindMemberAndOffset(in, name, &off);
      if (off < 0) return nullptr;
      base += off;
      if (i + 1 < mi.identifiers.size()) {
        TypePtr t = m->type ? m->type : ProcessTypeString(m->typeString, false);
        in = ClassOf(t.get());
        if (!in || in->kind != kStructClass) return nullptr;
      }
    }
    *offset = base;
    return m;
  }

  // Fills a struct-class member from a braced list, positionally.
  bool FillFromList(Expression* e, ClassSymbol* cls, const Initializer& list, std::uint8_t* at, int room) {
    // The layout must exist before offsets are asked for.
    LayoutClass(cls);
    const MemberSymbol* previous = nullptr;
    for (const auto& sub : list.list) {
      // The values are matched with the members in order. More values than members, or a property
      // next in line, makes the fill fail.
      const MemberSymbol* m = FindNextMember(cls, previous);
      if (!m || m->kind != kDataMemberSymbol || !sub) return false;
      previous = m;
      int offset = -1;
      FindMemberAndOffset(cls, m->name, &offset);
      TypePtr type = m->type ? m->type : ProcessTypeString(m->typeString.empty() ? "int" : m->typeString, false);
      if (offset < 0 || offset > room) return false;
      if (sub->kind == kListInitializer) {
        ClassSymbol* inner = ClassOf(type.get());
        // A nested list is filled by the same method, with position and remaining room moved on by
        // the offset, so an inner structure cannot write past the outer block.
        if (!inner || inner->kind != kStructClass || !FillFromList(e, inner, *sub, at + offset, room - offset))
          return false;
        continue;
      }
      if (!sub->exp) return false;
      // On failure the node has been overwritten and the list being walked is gone, hence the
      // immediate return. The caller then finds the operand's error in the node.
      if (ComputeCarry(e, sub->exp.get())) return false;
      if (!Store(at + offset, room - offset, type, sub->exp.get())) return false;
    }
    return true;
  }

  // An initializer's member that the class lacks, or cannot set: the error
  // names the member and the class, as a member access's does.
  static void MemberError(Expression* e, int kind, ClassSymbol* cls, const std::string& name) {
    TypePtr type = e->expType;
    // Frees the initializers too. The name must not refer into them, which is why callers pass the
    // fresh string that InitName makes.
    FreeExpContents(e);
    e->identifier = std::make_unique<vx::Identifier>();
    e->identifier->string = name;
    e->exp = MkExpDummy();
    e->exp->expType = ClassType(cls);
    e->expType = type;
    SetError(e, kind);
  }

  // Joins the path with dots, so a and b give "a.b". A missing identifier adds an empty name.
  static std::string InitName(const MemberInit& mi) {
    std::string name;
    for (const auto& id : mi.identifiers) name += (name.empty() ? "" : ".") + (id ? id->string : std::string());
    return name;
  }

  // A class value built in the IDE from an instantiation: a zeroed block of a
  // struct, normal or no-header class with the initialised members written
  // at their offsets or passed to the properties' set functions; the bits of
  // a bit class; the one value of a unit class.
  void Instance(Expression* e) {
    Instantiation* inst = e->instance.get();
    // Bytes already present mean that the instance has been built, so computing it a second time
    // leaves it alone.
    if (!inst || !e->instanceData.empty()) return;
    ClassSymbol* cls = inst->_class ? FindClass(inst->_class->name) : ClassOf(e->expType.get());
    if (!cls) return;
    const bool block = cls->kind == kStructClass || cls->kind == kNormalClass || cls->kind == kNoHeadClass;
    if (!block && cls->kind != kBitClass && cls->kind != kUnitClass) return;
    // The layout comes before the size check, since it is what structSize and the member offsets
    // depend on.
    LayoutClass(cls);
    if (block && (cls->structSize <= 0 || cls->structSize > kMaxClassData)) {
      SetError(e, kUnknownErrorExp);
      return;
    }
    std::vector<std::uint8_t> data(block ? static_cast<std::size_t>(cls->structSize) : 0, 0);
    std::uint64_t bits = 0;
    std::optional<std::string> unitValue;
    TypePtr dataType = ClassDataType(cls);
    const MemberSymbol* previous = nullptr;
    for (auto& group : inst->members) {
      if (!group || group->kind != kDataMembersInit) continue;
      for (auto& mi : group->dataMembers) {
        if (!mi || !mi->initializer) continue;
        const MemberSymbol* m = nullptr;
        int offset = -1;
        // An initializer without a name takes the member after the previous one, and a named one
        // moves that position: in a list of 1, c = 3, 4 the last value goes to the member after c.
        if (mi->identifiers.empty()) {
          m = FindNextMember(cls, previous);
          if (m && m->kind == kDataMemberSymbol) FindMemberAndOffset(cls, m->name, &offset);
        } else {
          m = NamedMember(cls, *mi, &offset);
        }
        if (cls->kind == kUnitClass) {
          // Its one value: positional, or through a conversion's set function.
          Expression* value = mi->initializer->exp.get();
          if (!value || ComputeCarry(e, value)) {
            if (!value) SetError(e, kUnknownErrorExp);
            return;
          }
          // A value given without a name is already in the class's own unit, so its text is used
          // unconverted.
          if (mi->identifiers.empty()) {
            if (value->kind != kConstantExp) {
              SetError(e, kUnknownErrorExp);
              return;
            }
            unitValue = value->constant;
            continue;
          }
          double v = 0;
          std::optional<double> r;
          // The set function converts to the class's own unit: 250 given for a Centimeters
          // property of Meters yields 2.5. An unknown name and a failed conversion are told apart
          // in the error below.
          if (m && m->kind == kPropertySymbol && services_ && dataType && IsFloatKind(dataType->kind) &&
              GetDouble(value, &v))
            r = services_->UnitPropertySet(cls, m, v);
          if (!r) {
            MemberError(e, m ? kMemberPropertyErrorExp : kMemberSymbolErrorExp, cls, InitName(*mi));
            return;
          }
          unitValue = dataType->kind == kFloatType ? DebugPrintFloat(static_cast<float>(*r)) : DebugPrintDouble(*r);
          continue;
        }
        if (!m) {
          MemberError(e, kMemberSymbolErrorExp, cls, InitName(*mi));
          return;
        }
        previous = m;
        TypePtr type = m->type ? m->type : ProcessTypeString(m->typeString.empty() ? "int" : m->typeString, false);
        if (mi->initializer->kind == kListInitializer) {
          ClassSymbol* inner = ClassOf(type.get());
          if (!block || m->kind != kDataMemberSymbol || !inner || inner->kind != kStructClass || offset < 0 ||
              !FillFromList(e, inner, *mi->initializer, data.data() + offset, cls->structSize - offset)) {
            // FillFromList may already have left a more exact error from a value, which must not
            // be replaced by the general one.
            if (!ExpressionIsError(e)) SetError(e, kUnknownErrorExp);
            return;
          }
          continue;
        }
        Expression* value = mi->initializer->exp.get();
        if (!value) {
          SetError(e, kUnknownErrorExp);
          return;
        }
        if (ComputeCarry(e, value)) return;
        if (m->kind == kPropertySymbol) {
          // The set function writes into the data block itself, so the block must already have its
          // full size and hold the members set before.
          std::optional<ClassServices::Value> v = PropertyValue(value, type);
          if (!block || !v || !services_ ||
              !services_->InstancePropertySet(cls, m, data.data(), data.size(), *v)) {
            MemberError(e, kMemberPropertyErrorExp, cls, InitName(*mi));
            return;
          }
          continue;
        }
        if (cls->kind == kBitClass) {
          std::uint64_t v = 0;
          if (!m->mask || value->kind != kConstantExp || !GetUInt64(value, &v)) {
            SetError(e, kUnknownErrorExp);
            return;
          }
          // Clears the field, then inserts the value cut to the mask, so neighbouring fields
          // survive a value that is too large: 0x1F with mask 0xF0 and position 4 stores 0xF0.
          bits = (bits & ~m->mask) | ((v << m->bitPos) & m->mask);
          continue;
        }
        if (offset < 0 || !Store(data.data() + offset, cls->structSize - offset, type, value)) {
          SetError(e, kUnknownErrorExp);
          return;
        }
      }
    }
    // A type the node already has is kept; otherwise the class itself becomes the type.
    TypePtr type = e->expType ? e->expType : ClassType(cls);
    if (cls->kind == kBitClass) {
      BecomeConstant(e, PrintHexUInt(static_cast<unsigned>(bits)));
      e->expType = type;
    } else if (cls->kind == kUnitClass) {
      // A unit has to be given a value. A bit class with no initializers is 0, and a block then
      // stays all zeros.
      if (!unitValue) {
        SetError(e, kUnknownErrorExp);
        return;
      }
      BecomeConstant(e, *unitValue);
      e->expType = type;
    } else {
      e->instanceData = std::move(data);
      e->isConstant = true;
      e->expType = type;
    }
  }

  // `e` becomes an instance of `cls` holding `data`, its instantiation
  // listing the members' values as initializers.
  void PopulateInstance(Expression* e, ClassSymbol* cls, std::vector<std::uint8_t> data) {
    // Goes the opposite way to Instance: from finished bytes to a list of named initializers, each
    // holding a typed constant. The bytes are moved into the node last, because the loop still
    // reads them.
    auto inst = std::make_unique<Instantiation>();
    inst->_class = std::make_unique<Specifier>();
    inst->_class->kind = kNameSpecifier;
    inst->_class->name = cls->fullName;
    auto group = std::make_unique<MembersInit>();
    group->kind = kDataMembersInit;
    LayoutClass(cls);
    for (const MemberSymbol* m = FindNextMember(cls, nullptr); m; m = FindNextMember(cls, m)) {
      // Properties and members without an offset have no bytes in the block to show.
      if (m->kind != kDataMemberSymbol || m->offset < 0) continue;
      TypePtr t = m->type ? m->type : ProcessTypeString(m->typeString, false);
      std::optional<std::string> text = MemberConstant(t, data, static_cast<std::size_t>(m->offset));
      // A member that is not a single scalar, such as an array, is left out of the list, though
      // its bytes stay in instanceData.
      if (!text) continue;
      auto mi = std::make_unique<MemberInit>();
      auto id = std::make_unique<vx::Identifier>();
      id->string = m->name;
      mi->identifiers.push_back(std::move(id));
      mi->initializer = std::make_unique<Initializer>();
      mi->initializer->exp = MkExpConstant(*text);
      mi->initializer->exp->expType = t;
      group->dataMembers.push_back(std::move(mi));
    }
    inst->members.push_back(std::move(group));
    // Done only when the new instantiation is complete. The node gets no address, because the
    // value exists in the IDE and not in the program's memory.
    FreeExpContents(e);
    e->kind = kInstanceExp;
    e->instance = std::move(inst);
    e->instanceData = std::move(data);
    e->expType = ClassType(cls);
    e->isConstant = true;
    e->hasAddress = false;
  }

  // A scalar member's value in `data` as a constant's text.
  static std::optional<std::string> MemberConstant(const TypePtr& type, const std::vector<std::uint8_t>& data,
                                                   std::size_t offset) {
    TypePtr t = EffectiveType(type);
    if (!t) return std::nullopt;
    int size = ComputeTypeSize(t.get(), GetTargetBits());
    // The value must fit the 8-byte accumulator and lie wholly inside the data.
    if (size <= 0 || size > 8 || offset + static_cast<std::size_t>(size) > data.size()) return std::nullopt;
    std::uint64_t u = 0;
    // Puts the bytes together lowest first, matching Store: 34 12 becomes 0x1234.
    for (int i = 0; i < size; ++i) u |= static_cast<std::uint64_t>(data[offset + i]) << (8 * i);
    if (t->kind == kFloatType) {
      float f;
      std::memcpy(&f, &data[offset], 4);
      return DebugPrintFloat(f);
    }
    if (t->kind == kDoubleType) {
      double d;
      std::memcpy(&d, &data[offset], 8);
      return DebugPrintDouble(d);
    }
    if (t->kind == kPointerType || t->kind == kClassType) return PrintHexUInt64(u);
    if (!IsIntegerType(t.get())) return std::nullopt;
    // Extends the sign of a narrow value: 0xFFFE in 2 bytes has bit 15 set, gets all bits from 16
    // up and prints as -2. Eight-byte values are excluded because a shift by 64 is undefined, and
    // they need no extension.
    if (t->isSigned && size < 8 && ((u >> (size * 8 - 1)) & 1)) u |= ~0ull << (size * 8);
    return t->isSigned ? PrintInt64(static_cast<std::int64_t>(u)) : PrintUInt64(u);
  }

  // Borrowed, and null when there is no debugger; the methods that use it test for that.
  DebugTarget* target_;
  // Borrowed, and null when class properties cannot be computed; accesses to them then end in an
  // error.
  ClassServices* services_;
};

}  // namespace

// The expression must already be parsed and typed, since identifiers without a type become errors.
// The result replaces the contents of the node passed in, and a null expression is ignored.
void DebugComputeExpression(Expression* exp, DebugTarget* target, ClassServices* services) {
  Evaluator(target, services).Compute(exp);
}

}  // namespace vide::eval
