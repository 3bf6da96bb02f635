// The syntax tree of one Vx source: records with the library's kind codes
// and the location of every node. The IDE reads these records as they are.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vx/core/location.h"
#include "vx/core/type.h"

namespace vx {

struct Context;
struct ClassSymbol;
struct Expression;
struct Statement;
struct Specifier;
struct Declarator;
struct Declaration;
struct Instantiation;
struct ClassFunction;
struct ClassDef;

template <class T>
using Own = std::unique_ptr<T>;
template <class T>
using OwnList = std::vector<std::unique_ptr<T>>;

struct Identifier {
  std::string string;
  Location loc;
  // "Class::name": the qualifier; a qualifier with an empty name is "::name".
  Own<Specifier> classQualifier;
};

enum ExpressionKind : int {
  kIdentifierExp = 0,
  kInstanceExp = 1,
  kConstantExp = 2,
  kStringExp = 3,
  kOpExp = 4,
  kBracketsExp = 5,
  kIndexExp = 6,
  kCallExp = 7,
  kMemberExp = 8,
  kPointerExp = 9,
  kTypeSizeExp = 10,
  kCastExp = 11,
  kConditionExp = 12,
  kNewExp = 13,
  kRenewExp = 14,
  kClassSizeExp = 15,
  kDummyExp = 16,  // a placeholder carrying a destination type; also "value obtained"
  kDereferenceErrorExp = 17,
  kSymbolErrorExp = 18,
  kMemberSymbolErrorExp = 19,
  kMemoryErrorExp = 20,
  kUnknownErrorExp = 21,
  kNoDebuggerErrorExp = 22,
  kMemberPropertyErrorExp = 37,
  kFunctionCallErrorExp = 38,
  kDivideBy0ErrorExp = 39,
};

bool IsErrorKind(int kind);

// What a member access reached (set by typing).
enum MemberKind : int { kMemberUnresolved = 0, kMemberData = 1, kMemberProperty = 2, kMemberMethod = 3 };

struct TypeName {
  OwnList<Specifier> specifiers;
  Own<Declarator> declarator;  // abstract or named
  Location loc;
};

struct Expression {
  ExpressionKind kind = kDummyExp;
  Location loc;

  Own<Identifier> identifier;  // identifier (0); member name (8, 9)
  std::string constant;        // constant (2) as written; string (3) with its quotes and '$'
  int op = 0;                  // operator (4): Op code or character
  Own<Expression> exp1, exp2;  // operator operands (exp1 null for a unary operator)
  // Index base (6), callee (7), member object (8, 9), cast operand (11),
  // condition (12), new size (13), renewed object (14).
  Own<Expression> exp;
  // Brackets (5), index list (6), arguments (7), then-expressions (12).
  OwnList<Expression> list;
  Own<Expression> elseExp;    // conditional (12); renew size (14)
  Own<TypeName> typeName;     // cast (11), type size (10), new (13), renew (14)
  Own<Identifier> className;  // class size (15)
  Own<Instantiation> instance;  // instance (1)
  Location argLoc;              // call: from '(' through ')'
  // Member access: the member was written with a qualifier (a.B::c), so it
  // names one member by itself rather than asking for the object's list.
  bool memberIdentifier = false;

  TypePtr expType;   // the expression's type, after ProcessExpressionType
  TypePtr destType;  // the type the context expects
  bool isConstant = false;
  bool byReference = false;
  int memberType = kMemberUnresolved;
  std::uint64_t address = 0;
  bool hasAddress = false;
  // Instance values computed from the tree (instance expressions).
  std::vector<std::uint8_t> instanceData;
};

// Specifier kinds.
enum SpecifierKind : int {
  kBaseSpecifier = 0,  // a keyword: int, unsigned, const, static, virtual, ...
  kNameSpecifier = 1,  // a type or class name ("Window", "gui::Button")
  kEnumSpecifier = 2,
  kStructSpecifier = 3,
  kUnionSpecifier = 4,
};

struct Enumerator {
  Own<Identifier> id;
  Own<Expression> exp;
  Location loc;
};

struct Specifier {
  SpecifierKind kind = kBaseSpecifier;
  std::string name;  // keyword or (qualified) name; struct/union/enum tag
  Location loc;
  OwnList<ClassDef> definitions;  // struct, union (and enum classes' members)
  OwnList<Enumerator> enumerators;
  OwnList<Specifier> baseSpecs;  // enum E : uint
  bool hasBody = false;
};

enum DeclaratorKind : int {
  kIdentifierDeclarator = 0,
  kBracketsDeclarator = 1,
  kArrayDeclarator = 2,
  kFunctionDeclarator = 3,
  kPointerDeclarator = 4,
};

struct Declarator {
  DeclaratorKind kind = kIdentifierDeclarator;
  Location loc;
  Own<Identifier> identifier;   // identifier declarator
  Own<Declarator> declarator;   // the inner declarator (null: abstract)
  Own<Expression> arraySize;    // array declarator; null for []
  OwnList<TypeName> parameters; // function declarator
  bool pointerConst = false;    // pointer declarator: "* const"
};

enum InitializerKind : int { kExpInitializer = 0, kListInitializer = 1 };

struct Initializer {
  InitializerKind kind = kExpInitializer;
  Location loc;
  Own<Expression> exp;
  OwnList<Initializer> list;
};

struct InitDeclarator {
  Own<Declarator> declarator;
  Own<Initializer> initializer;
  Location loc;
  // A member of a bit class (or a C bit-field): "Type name : width [: position]".
  Own<Expression> bitWidth, bitPosition;
};

// "names = initializer" (names may be empty: a positional value).
struct MemberInit {
  OwnList<Identifier> identifiers;  // a, a.b, ...
  Own<Initializer> initializer;
  Location loc;      // the names
  Location realLoc;  // the whole initializer
  // Set by the designer's parse when the value cannot be applied at design time.
  bool notEvaluable = false;
};

enum MembersInitKind : int { kDataMembersInit = 0, kMethodMembersInit = 1 };

struct MembersInit {
  MembersInitKind kind = kDataMembersInit;
  Location loc;
  OwnList<MemberInit> dataMembers;
  Own<ClassFunction> function;
};

struct Instantiation {
  Own<Specifier> _class;    // the class; null for an untyped "{ ... }" value
  Own<Expression> exp;      // the object's name (an identifier expression), or null
  OwnList<MembersInit> members;
  Location loc;
  Location nameLoc;
  Location insideLoc;  // between the braces
  void* object = nullptr;  // the IDE's design object made from it
};

enum DeclarationKind : int { kStructDeclaration = 0, kInitDeclaration = 1, kInstDeclaration = 2, kDefineDeclaration = 3 };

struct Declaration {
  DeclarationKind kind = kInitDeclaration;
  Location loc;
  OwnList<Specifier> specifiers;
  OwnList<InitDeclarator> declarators;
  Own<Instantiation> inst;
  // define NAME = exp;
  Own<Identifier> id;
  Own<Expression> exp;
};

enum StatementKind : int {
  kLabeledStmt = 0,
  kCaseStmt = 1,
  kCompoundStmt = 2,
  kExpressionStmt = 3,
  kIfStmt = 4,
  kSwitchStmt = 5,
  kWhileStmt = 6,
  kDoWhileStmt = 7,
  kForStmt = 8,
  kGotoStmt = 9,
  kContinueStmt = 10,
  kBreakStmt = 11,
  kReturnStmt = 12,
  kAsmStmt = 13,
  kBadDeclarationStmt = 14,
  kFireWatchersStmt = 15,
  kStopWatchingStmt = 16,
  kWatchStmt = 17,
  kForEachStmt = 18,
};

struct Statement {
  StatementKind kind = kExpressionStmt;
  Location loc;
  Own<Identifier> label;           // labeled, goto; for-each variable
  Own<Expression> caseExp;         // case (null: default)
  OwnList<Expression> expressions; // expression, if/switch/while/do condition, return, for step
  Own<Statement> stmt;             // labeled, case, if, switch, while, do, for body
  Own<Statement> elseStmt;
  Own<Statement> init, check;      // for
  OwnList<Expression> filter;      // for-each: the second list
  // Compound.
  OwnList<Declaration> declarations;
  OwnList<Statement> statements;
  Context* context = nullptr;  // the block's scope (owned by the tree's semantic data)
  bool noOwnContext = false;
  Own<Declaration> decl;  // declaration in statement position
};

struct ClassFunction {
  OwnList<Specifier> specifiers;
  Own<Declarator> declarator;
  Own<Statement> body;  // compound; null for a declaration
  Location loc;
  bool isVirtual = false;
  bool isConstructor = false;
  bool isDestructor = false;
  TypePtr type;            // after the class pass
  std::vector<const void*> attached;  // the methods attached to it by the designer's parse
  Context* context = nullptr;  // parameters
};

struct PropertyDef {
  OwnList<Specifier> specifiers;
  Own<Declarator> declarator;  // the type's declarator (abstract)
  Own<Identifier> id;
  Own<Statement> getStmt, setStmt, issetStmt;
  Location loc;
  TypePtr type;
  bool isConversion = false;  // named after its type: a conversion to or from that class
};

enum ClassDefKind : int {
  kFunctionClassDef = 0,
  kDefaultPropertiesClassDef = 1,
  kDeclarationClassDef = 2,
  kPropertyClassDef = 3,
  kStatementClassDef = 4,  // a class-level statement (class_property(name) = value;)
  kAccessClassDef = 5,     // public: / private:
};

struct ClassDef {
  ClassDefKind kind = kDeclarationClassDef;
  Location loc;
  Own<ClassFunction> function;
  OwnList<MemberInit> defProperties;
  Own<Declaration> decl;
  Own<PropertyDef> propertyDef;
  Own<Statement> statement;
  int access = 0;        // access labels: 1 public, 2 private
  void* object = nullptr;  // instance declarations: the IDE's design object
};

struct ClassDefinition {
  std::string name;  // as written, possibly qualified
  Location nameLoc;
  OwnList<Specifier> baseSpecs;
  OwnList<ClassDef> definitions;
  Location loc;
  Location blockStart;  // the opening brace
  ClassSymbol* symbol = nullptr;
  std::string nameSpace;  // the name space in force
  int declMode = 0;
  bool isStruct = false;  // declared with "struct": a struct class
};

struct FunctionDefinition {
  OwnList<Specifier> specifiers;
  Own<Declarator> declarator;
  Own<Statement> body;
  Location loc;
  TypePtr type;
  Context* context = nullptr;
};

enum ExternalKind : int {
  kFunctionExternal = 0,
  kDeclarationExternal = 1,
  kClassExternal = 2,
  kImportExternal = 3,
  kNameSpaceExternal = 4,
  kPreprocessorExternal = 5,
};

enum ImportType : int { kNormalImport = 0, kStaticImport = 1, kRemoteImport = 2 };

struct External {
  ExternalKind kind = kDeclarationExternal;
  Location loc;
  Own<FunctionDefinition> function;
  Own<Declaration> declaration;
  Own<ClassDefinition> _class;
  std::string importString;  // the module name without quotes
  int importType = kNormalImport;
  int importAccess = 0;  // 1 public, 2 private
  std::string nameSpace;  // namespace a::b;
  std::string preprocessor;  // the line without '#'
  std::string nameSpaceInForce;
};

struct ParseError {
  std::string message;
  Location loc;
};

// The tree of one source and the semantic data that hangs on it.
struct AST {
  AST();
  ~AST();
  AST(const AST&) = delete;
  AST& operator=(const AST&) = delete;
  OwnList<External> externals;
  std::vector<ParseError> errors;
  // Contexts made by the semantic passes for blocks and functions.
  std::vector<std::unique_ptr<Context>> contexts;
};

// Deep copy (types are shared, semantic links are copied as they are).
Own<Expression> CopyExpression(const Expression& e);
Own<Identifier> CopyIdentifier(const Identifier& id);
Own<Specifier> CopySpecifier(const Specifier& s);
Own<Declarator> CopyDeclarator(const Declarator& d);
Own<TypeName> CopyTypeName(const TypeName& t);
Own<Instantiation> CopyInstantiation(const Instantiation& i);

// The identifier a declarator declares (walking inner declarators); null
// for an abstract declarator.
const Identifier* GetDeclId(const Declarator* d);
// The function declarator directly around the declared identifier (through
// brackets), or null: "int f(int)" has one, "int (*f)(int)" does not.
const Declarator* GetFuncDecl(const Declarator* d);

}  // namespace vx
