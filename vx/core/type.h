// Types of the compiler library. A Type is shared (its users hold counted
// references); kind codes are the library's, read by the IDE.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vx {

struct ClassSymbol;
struct MemberSymbol;

enum TypeKind : int {
  kVoidType = 0,
  kCharType = 1,
  kShortType = 2,
  kIntType = 3,
  kInt64Type = 4,
  kLongType = 5,
  kFloatType = 6,
  kDoubleType = 7,
  kClassType = 8,
  kStructType = 9,
  kUnionType = 10,
  kFunctionType = 11,
  kArrayType = 12,
  kPointerType = 13,
  kEllipsisType = 14,
  kEnumType = 15,
  kMethodType = 16,
  kVaListType = 17,
  kSubClassType = 18,
  kThisClassType = 19,
  kDummyType = 20,
  kTemplateType = 21,
  kIntPtrType = 22,
  kIntSizeType = 23,
  kBoolType = 24,
};

// Type flags.
enum TypeFlags : unsigned {
  kTypeDeclaredWithStruct = 1,
  kTypeByReference = 2,
  // The type holds no expectation (a placeholder destination): the finders
  // and the completion ignore it as a destination type.
  kTypeNoExpectation = 4,
  // Method types: the class part is written by the caller, not shown.
  kTypeNoClassPart = 8,
};

struct Type;
using TypePtr = std::shared_ptr<Type>;

struct EnumValue {
  std::string name;
  std::int64_t value = 0;
};

struct Type {
  TypeKind kind = kVoidType;
  bool isSigned = true;
  bool constant = false;
  unsigned flags = 0;
  std::string name;  // a declared name ("s" of "char * s"), a function's name

  // Pointer: the pointed type; array: the element; function: the return
  // type; method: the method's function type.
  TypePtr type;
  std::vector<TypePtr> params;  // function types, in order
  int arraySize = -1;           // -1: not given ("int a[]")

  // Class types: the class's full name when resolved, else as written.
  // `classSymbol` and `method` point into the module the type was made in
  // and are valid until that module's types are freed; printing and
  // comparing use the names only.
  std::string className;
  ClassSymbol* classSymbol = nullptr;
  // 0 plain; 1 "typed_object"; 3 "any_object" (the "class" class's objects).
  int classObjectType = 0;

  // Struct, union and enumeration types: tag and members.
  std::string tag;
  std::vector<TypePtr> members;  // struct/union members (their `name` set)
  std::vector<EnumValue> enumValues;

  // Function and method types: the class whose method this is.
  ClassSymbol* thisClass = nullptr;
  const MemberSymbol* method = nullptr;  // method types
  bool staticMethod = false;
};

TypePtr MakeType(TypeKind kind, bool isSigned = true);
TypePtr MakePointer(TypePtr to);
TypePtr MakeClassType(const std::string& className);
TypePtr CopyType(const Type& t);

// Source text of a type, as a declaration with the type's name when
// `printName` is set ("const char * s", "int (*)(int a)", "int a[10]").
// `fullName` writes class names with their name space. The text parses
// back with ProcessTypeString to an equal type.
std::string PrintType(const Type* type, bool printName, bool fullName);
// The same without the outermost "const".
std::string PrintTypeNoConst(const Type* type, bool printName, bool fullName);

// Byte size for the target bit depth (32 or 64); 0 for none (void,
// functions, unknown classes).
int ComputeTypeSize(const Type* type, int targetBits);
// Alignment used in structure layout.
int ComputeTypeAlignment(const Type* type, int targetBits);

// The pointed-to or element type; null when the type is neither.
TypePtr Dereference(const TypePtr& type);

// Structural equality of two types (names of the types themselves ignored).
bool SameType(const Type* a, const Type* b);

bool IsIntegerKind(TypeKind kind);
bool IsFloatKind(TypeKind kind);

}  // namespace vx
