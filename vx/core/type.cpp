/*
 * Builds, prints, measures and compares types. A type is a chain linked through `type`, running
 * from the outermost pointer, array or function down to a base type. Printing grows the declarator
 * around the name while it follows that chain and puts the base text in front at the end. Size and
 * alignment call each other through the structure layout, and for classes they read results that
 * the class layout must have stored before.
 */
#include "vx/core/type.h"

#include "vx/core/symbols.h"

namespace vx {

TypePtr MakeType(TypeKind kind, bool isSigned) {
  auto t = std::make_shared<Type>();
  t->kind = kind;
  t->isSigned = isSigned;
  return t;
}

TypePtr MakePointer(TypePtr to) {
  auto t = MakeType(kPointerType);
  t->type = std::move(to);
  return t;
}

TypePtr MakeClassType(const std::string& className) {
  auto t = MakeType(kClassType);
  t->className = className;
  return t;
}

TypePtr CopyType(const Type& t) { return std::make_shared<Type>(t); }

// The first test is a range over the enumerators, so it depends on their order: a kind inserted
// between char and long counts as an integer. SameType uses this to decide whether signedness
// matters.
bool IsIntegerKind(TypeKind k) {
  return (k >= kCharType && k <= kLongType) || k == kEnumType || k == kIntPtrType || k == kIntSizeType ||
         k == kBoolType;
}
bool IsFloatKind(TypeKind k) { return k == kFloatType || k == kDoubleType; }

namespace {

// These kinds contribute to the declarator in Print; every other kind ends the walk and is printed
// by BaseText.
bool IsDerived(const Type* t) {
  return t && (t->kind == kPointerType || t->kind == kArrayType || t->kind == kFunctionType || t->kind == kMethodType);
}

// A method type carries its function type, so that it prints without its
// class (which a later parse may have replaced).
const Type* FunctionOf(const Type* t) {
  if (t && t->kind == kMethodType && t->type) return t->type.get();
  return t;
}

// Needs a non-null type. A kind without a case gives an empty string, apart from a possible
// "const".
std::string BaseText(const Type* t, bool fullName) {
  std::string s;
  auto sign = [&](const char* name) { return std::string(t->isSigned ? "" : "unsigned ") + name; };
  switch (t->kind) {
    case kVoidType: s = "void"; break;
    case kCharType: s = sign("char"); break;
    case kShortType: s = sign("short"); break;
    case kIntType: s = sign("int"); break;
    case kInt64Type: s = sign("int64"); break;
    case kLongType: s = sign("long"); break;
    case kFloatType: s = "float"; break;
    case kDoubleType: s = "double"; break;
    case kBoolType: s = "bool"; break;
    case kIntPtrType: s = t->isSigned ? "intptr" : "uintptr"; break;
    case kIntSizeType: s = t->isSigned ? "intsize" : "uintsize"; break;
    case kEllipsisType: s = "..."; break;
    case kVaListType: s = "__builtin_va_list"; break;
    case kThisClassType: s = "thisclass"; break;
    case kStructType: s = "struct " + t->tag; break;
    case kUnionType: s = "union " + t->tag; break;
    case kEnumType: s = "enum " + t->tag; break;
    case kClassType:
    case kSubClassType:
      // Printed from the name, never through the class record.
      if (t->className == "class") {
        s = t->classObjectType == 3 ? "any_object" : "typed_object";
      } else {
        s = t->className;
        if (!fullName) {
          std::size_t c = s.rfind("::");
          if (c != std::string::npos) s = s.substr(c + 2);
        }
      }
      if (t->kind == kSubClassType) s = "subclass(" + s + ")";
      if (t->flags & kTypeByReference) s += " &";
      break;
    default: break;
  }
  if (t->constant) s = "const " + s;
  return s;
}

// For a pointer to a function taking and returning int, `decl` goes "*", "(*)", "(*)(int)", and
// the base makes it "int (*)(int)".
std::string Print(const Type* type, bool printName, bool fullName, bool dropConst) {
  if (!type) return "";
  std::string decl = printName ? type->name : std::string();
  type = FunctionOf(type);
  // A method type without a name of its own takes the one of the function type it carries.
  if (printName && decl.empty()) decl = type->name;
  const Type* cur = type;
  bool outermost = true;
  while (IsDerived(cur)) {
    cur = FunctionOf(cur);
    if (cur->kind == kPointerType) {
      // Only the outermost const can be dropped; a const further down the chain is part of what is
      // pointed to and stays.
      bool isConst = cur->constant && !(dropConst && outermost);
      std::string p = isConst ? "* const" : "*";
      decl = decl.empty() ? p : p + (decl[0] == '(' ? "" : " ") + decl;
      // Brackets and parameter lists bind tighter than "*", so a pointer to an array or function
      // needs parentheses: "int (* p)[3]" is a pointer to an array, "int * p[3]" an array of
      // pointers.
      if (IsDerived(cur->type.get()) && cur->type->kind != kPointerType) decl = "(" + decl + ")";
    } else if (cur->kind == kArrayType) {
      // A negative size means that none is known and prints as "[]".
      decl += "[" + (cur->arraySize >= 0 ? std::to_string(cur->arraySize) : std::string()) + "]";
    } else if (cur->kind == kFunctionType) {
      std::string params;
      for (std::size_t i = 0; i < cur->params.size(); ++i) {
        if (i) params += ", ";
        params += Print(cur->params[i].get(), true, fullName, false);
      }
      decl += "(" + params + ")";
    } else {
      // A method whose type never resolved: only its name is known.
      return decl;
    }
    outermost = false;
    // A chain that ends without a base type prints as void, so a pointer with no target becomes
    // "void *".
    if (!cur->type) {
      cur = nullptr;
      break;
    }
    cur = cur->type.get();
  }
  std::string base;
  if (cur) {
    if (dropConst && outermost && cur->constant) {
      // The constant flag is cleared on a copy, because the type passed in belongs to the caller
      // and may be shared.
      Type copy = *cur;
      copy.constant = false;
      base = BaseText(&copy, fullName);
    } else {
      base = BaseText(cur, fullName);
    }
  } else {
    base = "void";
  }
  if (decl.empty()) return base;
  // An unnamed array follows its base directly, "int[4]"; other declarators get a space, "int
  // a[4]".
  return base + (decl[0] == '[' ? "" : " ") + decl;
}

}  // namespace

std::string PrintType(const Type* type, bool printName, bool fullName) { return Print(type, printName, fullName, false); }
std::string PrintTypeNoConst(const Type* type, bool printName, bool fullName) {
  return Print(type, printName, fullName, true);
}

// Each structure member starts at the next multiple of its alignment, and the total is rounded up
// to the largest one so that array elements stay aligned. For char, int, char the size runs 1, 8,
// 9 and ends at 12. Union members overlap, so the largest counts. No members give size 0 and
// alignment 1.
static int StructLayout(const std::vector<TypePtr>& members, bool isUnion, int bits, int* align) {
  int size = 0, maxAlign = 1;
  for (const TypePtr& m : members) {
    int s = ComputeTypeSize(m.get(), bits);
    int a = ComputeTypeAlignment(m.get(), bits);
    maxAlign = a > maxAlign ? a : maxAlign;
    if (isUnion) {
      size = s > size ? s : size;
    } else {
      size = (size + a - 1) / a * a + s;
    }
  }
  size = (size + maxAlign - 1) / maxAlign * maxAlign;
  if (align) *align = maxAlign;
  return size;
}

// Zero stands for a type without a size, such as void, a function or an array of unknown length.
// Any `bits` other than 32 is treated as 64-bit.
int ComputeTypeSize(const Type* t, int bits) {
  if (!t) return 0;
  int ptr = bits == 32 ? 4 : 8;
  switch (t->kind) {
    case kCharType: return 1;
    case kShortType: return 2;
    case kIntType: case kEnumType: case kBoolType: case kFloatType: return 4;
    case kInt64Type: case kDoubleType: return 8;
    case kLongType: return bits == 32 ? 4 : 8;
    case kPointerType: case kIntPtrType: case kIntSizeType: case kThisClassType: case kSubClassType:
    case kVaListType:
      return ptr;
    case kArrayType: return t->arraySize > 0 ? t->arraySize * ComputeTypeSize(t->type.get(), bits) : 0;
    case kStructType: return StructLayout(t->members, false, bits, nullptr);
    case kUnionType: return StructLayout(t->members, true, bits, nullptr);
    case kClassType: {
      const ClassSymbol* c = t->classSymbol;
      // A named class that is not resolved is taken to be held by reference, like a normal object.
      if (!c) return t->className.empty() ? 0 : ptr;
      switch (c->kind) {
        // Before layout `structSize` is -1, which is reported as 0 here; sizes of struct classes
        // are meaningful only after it.
        case kStructClass: return c->structSize > 0 ? c->structSize : 0;
        case kBitClass: case kUnitClass: case kEnumClass:
          // These classes are stored as their data type; without one they take the 4 bytes of an
          // int.
          return c->dataType ? ComputeTypeSize(c->dataType.get(), bits) : 4;
        default: return ptr;  // objects are held by reference
      }
    }
    default: return 0;
  }
}

int ComputeTypeAlignment(const Type* t, int bits) {
  if (!t) return 1;
  switch (t->kind) {
    case kArrayType: return ComputeTypeAlignment(t->type.get(), bits);
    case kStructType: case kUnionType: {
      int a = 1;
      StructLayout(t->members, t->kind == kUnionType, bits, &a);
      return a;
    }
    case kClassType:
      if (t->classSymbol && t->classSymbol->kind == kStructClass) return t->classSymbol->alignment;
      // Other class kinds align by what is stored for them, a pointer or the data type's value.
      [[fallthrough]];
    default: {
      int s = ComputeTypeSize(t, bits);
      if (s <= 0) return 1;
      // The i386 ABI aligns 8-byte members at 4 inside structures.
      if (bits == 32 && s > 4) return 4;
      return s > 8 ? 8 : s;
    }
  }
}

TypePtr Dereference(const TypePtr& t) {
  if (!t) return nullptr;
  if (t->kind == kPointerType || t->kind == kArrayType) return t->type;
  return nullptr;
}

// Constness is compared at every level of the chain. Classes are compared by name and structures,
// unions and enumerations by tag, not by their members or symbols.
bool SameType(const Type* a, const Type* b) {
  if (a == b) return true;
  if (!a || !b) return false;
  if (a->kind != b->kind || a->constant != b->constant) return false;
  if (IsIntegerKind(a->kind) && a->isSigned != b->isSigned) return false;
  switch (a->kind) {
    case kPointerType: return SameType(a->type.get(), b->type.get());
    case kArrayType: return a->arraySize == b->arraySize && SameType(a->type.get(), b->type.get());
    case kFunctionType:
      if (!SameType(a->type.get(), b->type.get()) || a->params.size() != b->params.size()) return false;
      // Parameter names count too: "int (int a)" and "int (int b)" are different types here.
      for (std::size_t i = 0; i < a->params.size(); ++i)
        if (!SameType(a->params[i].get(), b->params[i].get()) || a->params[i]->name != b->params[i]->name)
          return false;
      return true;
    case kClassType: return a->className == b->className && a->classObjectType == b->classObjectType;
    case kStructType: case kUnionType: case kEnumType: return a->tag == b->tag;
    default: return true;
  }
}

}  // namespace vx
