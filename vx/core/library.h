// The compiler library's global state and its operations, under the names
// the IDE binds. One parse or evaluation at a time, on one thread; callers
// restore what they change.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vx/core/ast.h"
#include "vx/core/symbols.h"
#include "vx/core/type.h"

namespace vx {

// A define or module-definition entry of the unit's `defines` list.
enum ModuleDefineKind : int { kModuleDefinition = 0, kValueDefine = 1 };
struct ModuleDefine {
  ModuleDefineKind kind = kModuleDefinition;
  std::string name;
  std::string value;  // value defines: the expression's text
  Location loc;
};
using DefineList = std::vector<ModuleDefine>;

struct ModuleImport {
  std::string name;
  int importType = kNormalImport;
  int importAccess = 0;
  Location loc;
};
using ImportList = std::vector<ModuleImport>;

struct GlobalData {
  std::vector<std::unique_ptr<Symbol>> symbols;  // global functions and variables of loaded symbols
};

struct LibraryState {
  bool inIDE = false;
  bool echoOn = false;
  bool inDebugger = false;
  bool yydebug = false;
  int targetBits = 64;
  std::string input;  // the text ParseVx reads
  CodePosition inputOrigin{1, 1, 0, false};  // where `input` starts in its source
  std::string fileName;
  Module* privateModule = nullptr;
  Context* globalContext = nullptr;
  Context* topContext = nullptr;
  Context* currentContext = nullptr;
  ClassSymbol* thisClass = nullptr;
  GlobalData* globalData = nullptr;
  DefineList* defines = nullptr;
  ImportList* imports = nullptr;
  // Names the completion leaves out (the editor's list; not owned).
  const std::vector<std::string>* excludedSymbols = nullptr;
  std::vector<std::string> sourceDirs, includeDirs, sysIncludeDirs;
  std::string symbolsDir, defaultNameSpace, currentNameSpace;
  bool buildingVardoCom = false, buildingVardoComModule = false;
  int defaultDeclMode = 0, declMode = 0;
  AST* ast = nullptr;  // the tree of the last ParseVx, until SetAST
  // The last expression parse.
  bool parseError = false;
  ParseError lastExpressionError;
};

LibraryState& State();

// ---- set-up --------------------------------------------------------------
int GetHostBits();
void SetTargetBits(int bits);
int GetTargetBits();

// ---- parse and passes ------------------------------------------------------
void resetScanner();
// Parses State().input into a new tree (GetAST). True when there was no
// syntax error; a tree is made in every case.
bool ParseVx();
AST* GetAST();
void SetAST(AST* ast);
void FreeASTTree(AST* ast);
// Two data members or global variables of one name in one scope: the later
// ones are reported as errors of the tree.
void CheckDataRedefinitions();
void PrePreProcessClassDefinitions();
void ComputeModuleClasses(Module* module);
void PreProcessClassDefinitions();
void ProcessClassDefinitions();
void ComputeDataTypes();
void ProcessInstantiations();
// All passes in order over `ast` (what the IDE's form-code parse runs).
void RunPasses(AST* ast, Module* module);

// Whether a name is a type in the current scope (contexts' type symbols,
// the private module's classes); the options the library parses with.
bool IsKnownTypeName(std::string_view name);
struct ParseOptions;
ParseOptions LibraryParseOptions();

// ---- types -----------------------------------------------------------------
TypePtr ProcessTypeString(std::string_view text, bool staticMethod);
TypePtr ProcessType(const TypeName& typeName);
TypePtr ProcessSpecifiersDeclarator(const OwnList<Specifier>& specifiers, const Declarator* declarator);
void ProcessMethodType(const MemberSymbol* method);
ClassSymbol* FindClass(std::string_view name);
std::string FullClassNameCat(std::string_view fullName, bool symbolForm);
// The member of `name` and its byte offset (data members; -1 otherwise).
const MemberSymbol* FindMemberAndOffset(const ClassSymbol* c, std::string_view name, int* offset);
// Lays out a class's data members (offsets and size) for the target bits.
void LayoutClass(ClassSymbol* c);
bool MatchTypes(const Type* source, const Type* dest);
// Whether a function's type fits a method's: the return types and the
// parameter types in order, names aside; a method type without a this-class
// is judged as one of `thisClass`.
bool MatchMethodTypes(const Type* function, const Type* method, const ClassSymbol* thisClass);
// Adds the classes that `declarations` (a module's declaration text) defines
// to `module`, marked imported, once per module name; false when the text
// does not parse.
bool ImportModule(Module* module, std::string_view name, std::string_view declarations);
// The address an unimplemented virtual method's table entry holds.
const void* DummyMethod();

// ---- expressions -------------------------------------------------------------
Own<Expression> ParseExpressionString(std::string_view text);
bool GetParseError();
void ProcessExpressionType(Expression* exp);
void ComputeExpression(Expression* exp);
std::string PrintExpression(const Expression* exp);
std::string PrintTypeName(const TypeName* typeName);
Own<Expression> MkExpDummy();
Own<Expression> MkExpIdentifier(std::string_view name);
Own<Expression> MkExpConstant(std::string_view text);
void FreeExpContents(Expression* exp);

struct Operand {
  TypeKind kind = kVoidType;
  bool isSigned = true;
  TypePtr type;
  std::int64_t i64 = 0;
  std::uint64_t ui64 = 0;
  double d = 0;
};
// The value of a constant expression; kind void when it has none.
Operand GetOperand(const Expression* exp);
// Applies `op` (unary when `left` is null) to the operands; the expression
// becomes the constant result. False when the operands have no value or the
// operator does not apply (integer division by zero included).
bool CallOperator(Expression* exp, int op, const Operand* left, const Operand* right);

// Getters: false when the expression holds no such value.
bool GetChar(const Expression* e, char* v);
bool GetUChar(const Expression* e, unsigned char* v);
bool GetShort(const Expression* e, short* v);
bool GetUShort(const Expression* e, unsigned short* v);
bool GetInt(const Expression* e, int* v);
bool GetUInt(const Expression* e, unsigned int* v);
bool GetInt64(const Expression* e, std::int64_t* v);
bool GetUInt64(const Expression* e, std::uint64_t* v);
bool GetIntPtr(const Expression* e, std::int64_t* v);
bool GetUIntPtr(const Expression* e, std::uint64_t* v);
bool GetIntSize(const Expression* e, std::int64_t* v);
bool GetUIntSize(const Expression* e, std::uint64_t* v);
bool GetFloat(const Expression* e, float* v);
bool GetDouble(const Expression* e, double* v);
// The value of a constant's text (integer, floating, character, true/false/null).
std::optional<std::int64_t> ConstantInt64(std::string_view text);
std::optional<double> ConstantDouble(std::string_view text);

// Printers: text that parses back as such a constant.
std::string PrintChar(char v);
std::string PrintUChar(unsigned char v);
std::string PrintShort(short v);
std::string PrintUShort(unsigned short v);
std::string PrintInt(int v);
std::string PrintUInt(unsigned int v);
std::string PrintInt64(std::int64_t v);
std::string PrintUInt64(std::uint64_t v);
std::string PrintHexUInt(unsigned int v);
std::string PrintHexUInt64(std::uint64_t v);
std::string PrintFloat(float v);
std::string PrintDouble(double v);

// String literals: `literal` with its quotes (and '$').
std::string ReadString(std::string_view literal);
std::string UnescapeString(std::string_view body);
// The literal that starts `offset` characters into `literal`; nullopt when
// the offset lies outside it.
std::optional<std::string> OffsetEscapedString(std::string_view literal, int offset);
std::string EscapeString(std::string_view value);

// ---- scopes ------------------------------------------------------------------
// The innermost block context of the tree around (line, charPos) and the
// class whose method holds it; the global context when none.
Context* FindContextAt(AST* ast, int line, int charPos, ClassSymbol** thisClass);
// Every symbol visible from `context` outwards, inner ones first, each name once.
std::vector<const Symbol*> VisibleSymbols(const Context* context);
// Members of a class and its bases, the class's own first, each name once.
std::vector<const MemberSymbol*> ClassMembers(const ClassSymbol* c, bool methodsOnly);

}  // namespace vx
