/* Entry points of the Vx compiler library, looked up by name at start-up.
 * The library's own objects (modules, contexts, lists, designers) are opaque
 * to the IDE: it only hands back what the library gave it. */
#ifndef VARDO_VX_VXAPI_H
#define VARDO_VX_VXAPI_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VX_API __attribute__((visibility("default")))

typedef struct VxModule VxModule;
typedef struct VxContext VxContext;
typedef struct VxList VxList;
typedef struct VxDesigner VxDesigner;

/* Tells the library that it runs inside the IDE (inIDE is 0 or 1). */
typedef void (*VxSetInIDEFn)(int inIDE);
/* Folders in which the library finds source files; dirs null: no list. The
 * library copies what it keeps. */
typedef void (*VxSetSourceDirsFn)(const char* const* dirs, size_t count);
/* Writes `argument` as one POSIX shell word into `output` (at most size - 1
 * bytes and a terminating NUL when size > 0) and returns the length of the
 * whole word, so that a caller can size the buffer first. */
typedef size_t (*VxPassArgFn)(char* output, size_t size, const char* argument);
typedef void (*VxSetPrivateModuleFn)(VxModule* module);
typedef void (*VxSetContextFn)(VxContext* context);
typedef void (*VxSetListFn)(VxList* list);
typedef void (*VxSetActiveDesignerFn)(VxDesigner* designer);

/* The parser, scopes, types and expressions. C++ readers in this tree may
 * read the records behind the handles through vx/core/ast.h, symbols.h and
 * type.h (VxAST is vx::AST, VxExpression vx::Expression, VxClass
 * vx::ClassSymbol, VxContext vx::Context, VxModule vx::Module; a VxType
 * holds a vx::TypePtr), reading only: every change goes through the entry
 * points, and nothing of vx_core is linked into the IDE (its state lives in
 * libvx.so). Handles are the library's:
 * VxAST a syntax tree, VxExpression an expression node, VxType one counted
 * reference to a type (FreeType drops it, AddRefType adds one), VxClass a
 * class of a module, VxList a list of defines (kind 0) or imports (kind 1),
 * VxGlobalData the global functions and variables of loaded symbols.
 * Texts go out through (buffer, size): at most size - 1 bytes and a NUL when
 * size > 0; the return value is the whole text's length, so that a caller
 * can size the buffer first. Flags are 0 or 1. */
typedef struct VxAST VxAST;
typedef struct VxExpression VxExpression;
typedef struct VxType VxType;
typedef struct VxClass VxClass;
typedef struct VxGlobalData VxGlobalData;
/* Syntax records of a tree (vx::TypeName, vx::Declarator, vx::Identifier,
 * vx::ClassFunction, vx::Instantiation, vx::Specifier), and the names the
 * completion leaves out (the symbols made for designer look-ups, freed with
 * the next reset of a parse). */
typedef struct VxTypeName VxTypeName;
typedef struct VxDeclarator VxDeclarator;
typedef struct VxIdentifier VxIdentifier;
typedef struct VxClassFunction VxClassFunction;
typedef struct VxInstantiation VxInstantiation;
typedef struct VxSpecifier VxSpecifier;
typedef struct VxExcludedSymbols VxExcludedSymbols;
/* A type record of a tree or a class (vx::Type) as the records hold it, not
 * counted: valid while its tree or module is. */
typedef struct VxTypeRecord VxTypeRecord;

/* 1-based line and character (a character is a byte of the line), byte
 * offset, included-file flag; a location ends just after its last character. */
typedef struct VxCodePosition {
  int line;
  int charPos;
  int pos;
  int included;
} VxCodePosition;
typedef struct VxLocation {
  VxCodePosition start;
  VxCodePosition end;
} VxLocation;

/* The value of a constant (GetOperand) or an operand of CallOperator: the
 * type kind of the value (0 for none), its sign, and the value in the field
 * its kind uses (i64/ui64 for integers, d for float and double). Operator
 * codes are the characters of one-character operators; the others are the
 * library's (sizeof 261). */
typedef struct VxOperand {
  int kind;
  int isSigned;
  long long i64;
  unsigned long long ui64;
  double d;
} VxOperand;

/* X(name, return type, parameter list) for every entry point below. */
#define VX_CORE_ENTRY_POINTS(X)                                                              \
  X(SetEchoOn, void, (int on))                                                               \
  X(SetFileInput, void, (const char* text, size_t length))                                   \
  X(GetHostBits, int, (void))                                                                \
  X(SetTargetBits, void, (int bits))                                                         \
  X(GetTargetBits, int, (void))                                                              \
  X(GetPrivateModule, VxModule*, (void))                                                     \
  X(GetCurrentContext, VxContext*, (void))                                                   \
  X(GetTopContext, VxContext*, (void))                                                       \
  X(GetGlobalContext, VxContext*, (void))                                                    \
  X(SetThisClass, void, (VxClass * thisClass))                                               \
  X(GetThisClass, VxClass*, (void))                                                          \
  X(SetGlobalData, void, (VxGlobalData * data))                                              \
  X(SetInDebugger, void, (int inDebugger))                                                   \
  X(SetCurrentNameSpace, void, (const char* nameSpace))                                      \
  X(SetDefaultNameSpace, void, (const char* nameSpace))                                      \
  X(SetSymbolsDir, void, (const char* dir))                                                  \
  X(GetSymbolsDir, size_t, (char* output, size_t size))                                      \
  X(SetDefaultDeclMode, void, (int mode))                                                    \
  X(SetDeclMode, void, (int mode))                                                           \
  X(SetBuildingVardoCom, void, (int building))                                               \
  X(SetBuildingVardoComModule, void, (int building))                                         \
  X(GetBuildingVardoComModule, int, (void))                                                  \
  X(MkModule, VxModule*, (void))                                                             \
  X(FreeTypeData, void, (VxModule * module))                                                 \
  X(FreeModule, void, (VxModule * module))                                                   \
  X(MkContext, VxContext*, (VxContext * parent))                                             \
  X(FreeContext, void, (VxContext * context))                                                \
  X(DeleteContext, void, (VxContext * context))                                              \
  X(AddTypeSymbol, int, (VxContext * context, const char* name, VxType* type))               \
  X(MkList, VxList*, (int kind))                                                             \
  X(FreeList, void, (VxList * list))                                                         \
  X(GetListCount, int, (VxList * list))                                                      \
  X(GetListItem, size_t, (VxList * list, int index, char* output, size_t size))              \
  X(AddListItem, void, (VxList * list, int kind, const char* name))                          \
  X(RemoveListItem, void, (VxList * list, int index))                                        \
  X(GetListItemKind, int, (VxList * list, int index))                                        \
  X(SetSomeSourceFileStack, void, (const char* fileName, int line))                          \
  X(SetIncludeDirs, void, (const char* const* dirs, size_t count))                           \
  X(SetSysIncludeDirs, void, (const char* const* dirs, size_t count))                        \
  X(LoadSymbols, int, (const char* fileName, int importType, int loadDllOnly))               \
  X(FreeIncludeFiles, void, (void))                                                          \
  X(MkGlobalData, VxGlobalData*, (void))                                                     \
  X(FreeGlobalData, void, (VxGlobalData * data))                                             \
  X(DeleteGlobalData, void, (VxGlobalData * data))                                           \
  X(resetScanner, void, (void))                                                              \
  X(ParseVx, int, (void))                                                                    \
  X(GetAST, VxAST*, (void))                                                                  \
  X(SetAST, void, (VxAST * ast))                                                             \
  X(FreeASTTree, void, (VxAST * ast))                                                        \
  X(GetASTErrorCount, int, (VxAST * ast))                                                    \
  X(GetASTError, size_t, (VxAST * ast, int index, char* output, size_t size, VxLocation* loc)) \
  X(CheckDataRedefinitions, void, (void))                                                    \
  X(SetYydebug, void, (int on))                                                              \
  X(PrePreProcessClassDefinitions, void, (void))                                             \
  X(ComputeModuleClasses, void, (VxModule * module))                                         \
  X(PreProcessClassDefinitions, void, (void))                                                \
  X(ProcessClassDefinitions, void, (void))                                                   \
  X(ComputeDataTypes, void, (void))                                                          \
  X(ProcessInstantiations, void, (void))                                                     \
  X(FindContextAt, VxContext*, (VxAST * ast, int line, int charPos, VxClass** thisClass))    \
  X(ParseExpressionString, VxExpression*, (const char* text))                                \
  X(GetParseError, int, (void))                                                              \
  X(ProcessExpressionType, void, (VxExpression * exp))                                       \
  X(ComputeExpression, void, (VxExpression * exp))                                           \
  X(CopyExpression, VxExpression*, (VxExpression * exp))                                     \
  X(PrintExpression, size_t, (VxExpression * exp, char* output, size_t size))                \
  X(FreeExpression, void, (VxExpression * exp))                                              \
  X(MkExpDummy, VxExpression*, (void))                                                       \
  X(MkExpIdentifier, VxExpression*, (const char* name))                                      \
  X(GetExpressionKind, int, (VxExpression * exp))                                            \
  X(FreeExpContents, void, (VxExpression * exp))                                             \
  X(GetOperand, int, (VxExpression * exp, VxOperand* operand))                               \
  X(CallOperator, int, (VxExpression * exp, int op, const VxOperand* left, const VxOperand* right)) \
  X(GetExpType, VxType*, (VxExpression * exp))                                               \
  X(SetDestType, void, (VxExpression * exp, VxType* type))                                   \
  X(GetChar, int, (VxExpression * exp, char* value))                                         \
  X(GetUChar, int, (VxExpression * exp, unsigned char* value))                               \
  X(GetShort, int, (VxExpression * exp, short* value))                                       \
  X(GetUShort, int, (VxExpression * exp, unsigned short* value))                             \
  X(GetInt, int, (VxExpression * exp, int* value))                                           \
  X(GetUInt, int, (VxExpression * exp, unsigned int* value))                                 \
  X(GetInt64, int, (VxExpression * exp, long long* value))                                   \
  X(GetUInt64, int, (VxExpression * exp, unsigned long long* value))                         \
  X(GetFloat, int, (VxExpression * exp, float* value))                                       \
  X(GetDouble, int, (VxExpression * exp, double* value))                                     \
  X(PrintChar, size_t, (char* output, size_t size, char value))                              \
  X(PrintUChar, size_t, (char* output, size_t size, unsigned char value))                    \
  X(PrintShort, size_t, (char* output, size_t size, short value))                            \
  X(PrintUShort, size_t, (char* output, size_t size, unsigned short value))                  \
  X(PrintInt, size_t, (char* output, size_t size, int value))                                \
  X(PrintUInt, size_t, (char* output, size_t size, unsigned int value))                      \
  X(PrintInt64, size_t, (char* output, size_t size, long long value))                        \
  X(PrintUInt64, size_t, (char* output, size_t size, unsigned long long value))              \
  X(PrintHexUInt, size_t, (char* output, size_t size, unsigned int value))                   \
  X(PrintHexUInt64, size_t, (char* output, size_t size, unsigned long long value))           \
  X(PrintFloat, size_t, (char* output, size_t size, float value))                            \
  X(PrintDouble, size_t, (char* output, size_t size, double value))                          \
  X(ProcessTypeString, VxType*, (const char* text, int staticMethod))                        \
  X(MkClassType, VxType*, (const char* className))                                           \
  X(PrintType, size_t, (VxType * type, char* output, size_t size, int printName, int fullName)) \
  X(PrintTypeNoConst, size_t, (VxType * type, char* output, size_t size, int printName, int fullName)) \
  X(ComputeTypeSize, int, (VxType * type))                                                   \
  X(Dereference, VxType*, (VxType * type))                                                   \
  X(MatchTypes, int, (VxType * source, VxType* dest))                                        \
  X(GetTypeKind, int, (VxType * type))                                                       \
  X(AddRefType, VxType*, (VxType * type))                                                    \
  X(FreeType, void, (VxType * type))                                                         \
  X(FindClass, VxClass*, (const char* name))                                                 \
  X(FullClassNameCat, size_t, (char* output, size_t size, const char* fullName, int symbolForm)) \
  X(FindMemberAndOffset, int, (VxClass * c, const char* name, int* offset))                  \
  X(ProcessType, VxType*, (const VxTypeName* typeName))                                      \
  X(ProcessMethodType, VxType*, (VxClass * cls, const char* method))                         \
  X(MatchMethodTypes, int, (const VxTypeRecord* function, const char* methodType, VxClass* thisClass)) \
  X(GetDeclId, const VxIdentifier*, (const VxDeclarator* declarator))                        \
  X(GetFuncDecl, const VxDeclarator*, (const VxDeclarator* declarator))                      \
  X(DummyMethod, const void*, (void))                                                        \
  X(ModuleVisibility, int, (VxModule * module, VxModule* other))                             \
  X(ImportModule, int, (VxModule * module, const char* name, const char* declarations, size_t length, int access)) \
  X(SetFileInputOrigin, void, (int line, int charPos, int pos))                              \
  X(PopulateInstance, int, (VxExpression * exp, VxClass* cls, const void* data, size_t size)) \
  X(FreeInstance, void, (VxInstantiation * instance))                                        \
  X(MkIdentifier, VxIdentifier*, (const char* name))                                         \
  X(FreeIdentifier, void, (VxIdentifier * identifier))                                       \
  X(MkSpecifierName, VxSpecifier*, (const char* name))                                       \
  X(FreeSpecifier, void, (VxSpecifier * specifier))                                          \
  X(MkClassFunction, VxClassFunction*, (const char* name, const char* typeText))             \
  X(FreeClassFunction, void, (VxClassFunction * function))                                   \
  X(MkExcludedSymbols, VxExcludedSymbols*, (void))                                           \
  X(SetExcludedSymbols, void, (VxExcludedSymbols * symbols))                                 \
  X(AddExcludedSymbol, void, (VxExcludedSymbols * symbols, const char* name))                \
  X(FreeExcludedSymbols, void, (VxExcludedSymbols * symbols))                                \
  X(DeleteExcludedSymbols, void, (VxExcludedSymbols * symbols))                              \
  X(FreeModuleDefine, void, (VxList * defines, int index))                                   \
  X(FreeModuleImport, void, (VxList * imports, int index))                                   \
  X(ReadString, size_t, (char* output, size_t size, const char* literal))                    \
  X(UnescapeString, size_t, (char* output, size_t size, const char* text))                   \
  X(OffsetEscapedString, size_t, (char* output, size_t size, const char* literal, int offset))

/* OffsetEscapedString returns VX_NO_TEXT when the offset lies outside the
 * literal; FindMemberAndOffset returns 0 for no member, else 1 + the member's
 * kind (0 data member, 1 property, 2 method).
 * ProcessMethodType: the method's type (a counted reference; null when the
 * class has no such method), made from its type string once and kept.
 * MatchMethodTypes: whether a function's type fits a method's type string
 * (return and parameter types; parameter names do not count), a method type
 * without a this-class taking `thisClass` for the test. ImportModule adds the classes
 * declared by a module's declaration text (the runtime's own, read only) to
 * `module`, marked imported; 0 when the text does not parse. DummyMethod is
 * the address a virtual-table entry holds when a class declares a method
 * without implementing it. MkClassFunction makes a body-less method record
 * named `name` (typeText null: a placeholder whose symbol has no type).
 * SetFileInputOrigin: where the input set last by SetFileInput starts in the
 * source it was taken from (1-based line and character, byte offset), so
 * that the tree's locations are that source's. */
#define VX_NO_TEXT ((size_t)-1)

#define VX_DECLARE_FN_TYPE(name, ret, params) typedef ret(*Vx##name##Fn) params;
VX_CORE_ENTRY_POINTS(VX_DECLARE_FN_TYPE)
#undef VX_DECLARE_FN_TYPE

#ifdef __cplusplus
}
#endif

#endif
