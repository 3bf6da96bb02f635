// The parser, scope, type and expression entry points of libvx.so: thin C
// wrappers over the library core.
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "vx/core/library.h"
#include "vx/standin/handles.h"

using namespace vxabi;

namespace {

// Lists are made and freed on whichever thread parses; the register of
// live ones is shared.
std::mutex& ListsLock() {
  static std::mutex lock;
  return lock;
}
std::unordered_set<const VxList*>& LiveLists() {
  // MkList, FreeList and IsLiveList hold ListsLock() whenever they touch this set; new code that
  // uses it has to do the same.
  static std::unordered_set<const VxList*> lists;
  return lists;
}

// Returns the full length of the text, not the number of bytes copied, so a null output or a size
// of 0 can be used to ask for the length first. "signed" with size 4 writes "sig" and returns 6; a
// result not below size means the text was cut.
size_t Out(char* output, size_t size, const std::string& text) {
  if (output && size > 0) {
    size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(output, text.data(), n);
    output[n] = '\0';
  }
  return text.size();
}

// Each non-null result is a new handle with its own counted reference, which the caller gives back
// with FreeType. A null type becomes a null handle, never a handle around nothing.
VxType* Ref(vx::TypePtr t) { return t ? new VxType{std::move(t)} : nullptr; }
// The result is borrowed: it adds no reference, so the handle has to stay alive while the pointer
// is used.
const vx::Type* T(VxType* t) { return t ? t->ref.get() : nullptr; }

void Position(VxCodePosition* out, const vx::CodePosition& p) {
  out->line = p.line;
  out->charPos = p.charPos;
  out->pos = p.pos;
  out->included = p.included ? 1 : 0;
}

}  // namespace

// Compares the address without reading through it, so a list that was already freed may be asked
// about. It takes ListsLock() itself and the mutex is not recursive: a caller that already holds
// the lock would block here.
bool vxabi::IsLiveList(const VxList* list) {
  if (!list) return false;
  std::lock_guard<std::mutex> hold(ListsLock());
  return LiveLists().count(list) != 0;
}

extern "C" {

VX_API void SetEchoOn(int on) { vx::State().echoOn = on != 0; }
VX_API void SetFileInput(const char* text, size_t length) {
  vx::State().input = text ? std::string(text, length) : std::string();
  vx::State().inputOrigin = vx::CodePosition{1, 1, 0, false};
}
// Lines and characters count from 1 and positions from 0; smaller values are raised to that, so
// (0, 5, -3) is stored as (1, 5, 0).
VX_API void SetFileInputOrigin(int line, int charPos, int pos) {
  vx::State().inputOrigin = vx::CodePosition{line < 1 ? 1 : line, charPos < 1 ? 1 : charPos, pos < 0 ? 0 : pos, false};
}
VX_API int GetHostBits(void) { return vx::GetHostBits(); }
VX_API void SetTargetBits(int bits) { vx::SetTargetBits(bits); }
VX_API int GetTargetBits(void) { return vx::GetTargetBits(); }
VX_API VxModule* GetPrivateModule(void) { return M(vx::State().privateModule); }
VX_API VxContext* GetCurrentContext(void) { return C(vx::State().currentContext); }
VX_API VxContext* GetTopContext(void) { return C(vx::State().topContext); }
VX_API VxContext* GetGlobalContext(void) { return C(vx::State().globalContext); }
VX_API void SetThisClass(VxClass* c) { vx::State().thisClass = K(c); }
VX_API VxClass* GetThisClass(void) { return K(vx::State().thisClass); }
VX_API void SetGlobalData(VxGlobalData* data) { vx::State().globalData = G(data); }
VX_API void SetInDebugger(int inDebugger) { vx::State().inDebugger = inDebugger != 0; }
VX_API void SetCurrentNameSpace(const char* ns) { vx::State().currentNameSpace = ns ? ns : ""; }
VX_API void SetDefaultNameSpace(const char* ns) { vx::State().defaultNameSpace = ns ? ns : ""; }
VX_API void SetSymbolsDir(const char* dir) { vx::State().symbolsDir = dir ? dir : ""; }
VX_API size_t GetSymbolsDir(char* output, size_t size) { return Out(output, size, vx::State().symbolsDir); }
VX_API void SetDefaultDeclMode(int mode) { vx::State().defaultDeclMode = mode; }
VX_API void SetDeclMode(int mode) { vx::State().declMode = mode; }
VX_API void SetBuildingVardoCom(int b) { vx::State().buildingVardoCom = b != 0; }
VX_API void SetBuildingVardoComModule(int b) { vx::State().buildingVardoComModule = b != 0; }
VX_API int GetBuildingVardoComModule(void) { return vx::State().buildingVardoComModule ? 1 : 0; }

VX_API VxModule* MkModule(void) { return M(new vx::Module); }
// Empties the module but keeps the object, so the handle can be used until FreeModule. Types still
// held through handles keep their names, but their classSymbol pointers into this module may no
// longer be followed.
VX_API void FreeTypeData(VxModule* module) {
  if (module) M(module)->Clear();
}
// The state's pointer is dropped before the delete so that GetPrivateModule cannot return a freed
// module.
VX_API void FreeModule(VxModule* module) {
  if (vx::State().privateModule == M(module)) vx::State().privateModule = nullptr;
  delete M(module);
}
VX_API VxContext* MkContext(VxContext* parent) {
  auto* c = new vx::Context;
  c->parent = C(parent);
  return C(c);
}
// Clears the contents only; the state may go on pointing to this context, which DeleteContext has
// to prevent instead.
VX_API void FreeContext(VxContext* context) {
  if (context) C(context)->Clear();
}
VX_API void DeleteContext(VxContext* context) {
  vx::LibraryState& st = vx::State();
  vx::Context* c = C(context);
  // One context can be current, top and global at once, so the three tests are independent.
  // Contexts that name this one as parent are not looked for, so delete children first.
  if (st.currentContext == c) st.currentContext = nullptr;
  if (st.topContext == c) st.topContext = nullptr;
  if (st.globalContext == c) st.globalContext = nullptr;
  delete c;
}
// The symbol shares the type by a counted reference and the context takes over the symbol, so the
// caller still frees its own type handle. A null type is accepted and adds a symbol without one; a
// null or empty name is refused with 0.
VX_API int AddTypeSymbol(VxContext* context, const char* name, VxType* type) {
  if (!context || !name || !*name) return 0;
  auto s = std::make_unique<vx::Symbol>();
  s->string = name;
  if (type) s->type = type->ref;
  C(context)->AddType(std::move(s));
  return 1;
}
VX_API VxList* MkList(int kind) {
  auto* l = new VxList;
  // Kinds other than 1 become 0, which lets the other list functions test for 0 and treat the rest
  // as imports.
  l->kind = kind == 1 ? 1 : 0;
  std::lock_guard<std::mutex> hold(ListsLock());
  LiveLists().insert(l);
  return l;
}
VX_API void FreeList(VxList* list) {
  if (!IsLiveList(list)) return;
  vx::LibraryState& st = vx::State();
  // The state may point at a vector inside this list, so those pointers are reset while the list
  // still exists.
  if (st.defines == &list->defines) st.defines = nullptr;
  if (st.imports == &list->imports) st.imports = nullptr;
  {
    // The address leaves the register before the memory is released. In the other order, another
    // thread could get the same address from MkList and have its new entry erased here.
    std::lock_guard<std::mutex> hold(ListsLock());
    LiveLists().erase(list);
  }
  delete list;
}
VX_API int GetListCount(VxList* list) {
  if (!IsLiveList(list)) return 0;
  return static_cast<int>(list->kind == 0 ? list->defines.size() : list->imports.size());
}
VX_API size_t GetListItem(VxList* list, int index, char* output, size_t size) {
  // GetListCount gives 0 for a pointer that is not a live list, so the index test fails before the
  // list is read. The same test guards RemoveListItem and GetListItemKind.
  if (!list || index < 0 || index >= GetListCount(list)) return Out(output, size, "");
  return Out(output, size, list->kind == 0 ? list->defines[index].name : list->imports[index].name);
}
// The kind matters to define lists alone, where 1 makes a value define and other numbers a module
// definition; an entry of an import list is added as a normal import.
VX_API void AddListItem(VxList* list, int kind, const char* name) {
  if (!IsLiveList(list) || !name) return;
  if (list->kind == 0) list->defines.push_back(vx::ModuleDefine{kind == 1 ? vx::kValueDefine : vx::kModuleDefinition, name, "", {}});
  else list->imports.push_back(vx::ModuleImport{name, vx::kNormalImport, 0, {}});
}
// Later items move down by one: after removing index 1 of a, b, c, item c is at index 1. To remove
// several by index, go from the highest to the lowest.
VX_API void RemoveListItem(VxList* list, int index) {
  if (!list || index < 0 || index >= GetListCount(list)) return;
  if (list->kind == 0) list->defines.erase(list->defines.begin() + index);
  else list->imports.erase(list->imports.begin() + index);
}
// The number is a define kind or an import type depending on the list's own kind, so the two are
// not comparable. A bad list or index gives -1.
VX_API int GetListItemKind(VxList* list, int index) {
  if (!list || index < 0 || index >= GetListCount(list)) return -1;
  return list->kind == 0 ? list->defines[index].kind : list->imports[index].importType;
}
VX_API void SetSomeSourceFileStack(const char* fileName, int line) {
  (void)line;
  vx::State().fileName = fileName ? fileName : "";
}
// Replaces the whole list with copies. A null entry becomes an empty string instead of being
// skipped, so positions match the caller's array; a null array leaves the list empty whatever the
// count.
static void Dirs(std::vector<std::string>& out, const char* const* dirs, size_t count) {
  out.clear();
  for (size_t i = 0; dirs && i < count; ++i) out.emplace_back(dirs[i] ? dirs[i] : "");
}
VX_API void SetIncludeDirs(const char* const* dirs, size_t count) { Dirs(vx::State().includeDirs, dirs, count); }
VX_API void SetSysIncludeDirs(const char* const* dirs, size_t count) { Dirs(vx::State().sysIncludeDirs, dirs, count); }
// Symbol files are written by the real tool chain, which this system does not have.
VX_API int LoadSymbols(const char* fileName, int importType, int loadDllOnly) {
  (void)fileName;
  (void)importType;
  (void)loadDllOnly;
  return 0;
}
VX_API void FreeIncludeFiles(void) {}
VX_API VxGlobalData* MkGlobalData(void) { return G(new vx::GlobalData); }
// Drops the symbols but keeps the object, so it may stay set as the state's global data.
// DeleteGlobalData also releases the object and therefore resets that pointer.
VX_API void FreeGlobalData(VxGlobalData* data) {
  if (data) G(data)->symbols.clear();
}
VX_API void DeleteGlobalData(VxGlobalData* data) {
  if (vx::State().globalData == G(data)) vx::State().globalData = nullptr;
  delete G(data);
}

VX_API void resetScanner(void) { vx::resetScanner(); }
VX_API int ParseVx(void) { return vx::ParseVx() ? 1 : 0; }
VX_API VxAST* GetAST(void) { return A(vx::GetAST()); }
VX_API void SetAST(VxAST* ast) { vx::SetAST(A(ast)); }
VX_API void FreeASTTree(VxAST* ast) { vx::FreeASTTree(A(ast)); }
VX_API int GetASTErrorCount(VxAST* ast) { return ast ? static_cast<int>(A(ast)->errors.size()) : 0; }
// For an index out of range the text is empty and loc is left as the caller had it, so check the
// index against GetASTErrorCount before using loc.
VX_API size_t GetASTError(VxAST* ast, int index, char* output, size_t size, VxLocation* loc) {
  if (!ast || index < 0 || index >= GetASTErrorCount(ast)) return Out(output, size, "");
  const vx::ParseError& e = A(ast)->errors[index];
  if (loc) {
    Position(&loc->start, e.loc.start);
    Position(&loc->end, e.loc.end);
  }
  return Out(output, size, e.message);
}
VX_API void CheckDataRedefinitions(void) { vx::CheckDataRedefinitions(); }
VX_API void SetYydebug(int on) { vx::State().yydebug = on != 0; }
VX_API void PrePreProcessClassDefinitions(void) { vx::PrePreProcessClassDefinitions(); }
VX_API void ComputeModuleClasses(VxModule* module) { vx::ComputeModuleClasses(M(module)); }
VX_API void PreProcessClassDefinitions(void) { vx::PreProcessClassDefinitions(); }
VX_API void ProcessClassDefinitions(void) { vx::ProcessClassDefinitions(); }
VX_API void ComputeDataTypes(void) { vx::ComputeDataTypes(); }
VX_API void ProcessInstantiations(void) { vx::ProcessInstantiations(); }
VX_API VxContext* FindContextAt(VxAST* ast, int line, int charPos, VxClass** thisClass) {
  // Starts as null so that the caller gets a null class, not an old value, when the search sets
  // none.
  vx::ClassSymbol* c = nullptr;
  vx::Context* ctx = vx::FindContextAt(A(ast), line, charPos, &c);
  if (thisClass) *thisClass = K(c);
  return C(ctx);
}

// Ownership passes to the caller, who releases the expression with FreeExpression.
VX_API VxExpression* ParseExpressionString(const char* text) {
  return E(vx::ParseExpressionString(text ? text : "").release());
}
VX_API int GetParseError(void) { return vx::GetParseError() ? 1 : 0; }
VX_API void ProcessExpressionType(VxExpression* exp) { vx::ProcessExpressionType(E(exp)); }
VX_API void ComputeExpression(VxExpression* exp) { vx::ComputeExpression(E(exp)); }
VX_API VxExpression* CopyExpression(VxExpression* exp) {
  return exp ? E(vx::CopyExpression(*E(exp)).release()) : nullptr;
}
VX_API size_t PrintExpression(VxExpression* exp, char* output, size_t size) {
  return Out(output, size, vx::PrintExpression(E(exp)));
}
VX_API void FreeExpression(VxExpression* exp) { delete E(exp); }
VX_API VxExpression* MkExpDummy(void) { return E(vx::MkExpDummy().release()); }
VX_API VxExpression* MkExpIdentifier(const char* name) { return E(vx::MkExpIdentifier(name ? name : "").release()); }
VX_API int GetExpressionKind(VxExpression* exp) { return exp ? E(exp)->kind : -1; }
// Unlike FreeExpression, this keeps the node itself, so it can be filled again as Populate does.
VX_API void FreeExpContents(VxExpression* exp) { vx::FreeExpContents(E(exp)); }
// The record is written even when the result is 0, which tells that the expression has no operand
// value: its kind is then kVoidType.
VX_API int GetOperand(VxExpression* exp, VxOperand* operand) {
  if (!operand) return 0;
  vx::Operand o = vx::GetOperand(E(exp));
  *operand = VxOperand{o.kind, o.isSigned ? 1 : 0, static_cast<long long>(o.i64), static_cast<unsigned long long>(o.ui64), o.d};
  return o.kind != vx::kVoidType;
}
static vx::Operand FromC(const VxOperand& o) {
  vx::Operand r;
  r.kind = static_cast<vx::TypeKind>(o.kind);
  r.isSigned = o.isSigned != 0;
  r.i64 = o.i64;
  r.ui64 = o.ui64;
  r.d = o.d;
  return r;
}
// A null left operand selects the unary form, while the right one is required. The operator works
// on local copies, so the caller's records do not change.
VX_API int CallOperator(VxExpression* exp, int op, const VxOperand* left, const VxOperand* right) {
  if (!exp || !right) return 0;
  vx::Operand r = FromC(*right), l;
  if (left) l = FromC(*left);
  return vx::CallOperator(E(exp), op, left ? &l : nullptr, &r) ? 1 : 0;
}
VX_API VxType* GetExpType(VxExpression* exp) { return exp ? Ref(E(exp)->expType) : nullptr; }
// The expression takes its own reference, so the caller still frees the handle. A null type
// removes the destination type.
VX_API void SetDestType(VxExpression* exp, VxType* type) {
  if (exp) E(exp)->destType = type ? type->ref : nullptr;
}

// The value is read into a local of the core's type because, for example, long long and
// std::int64_t can be different types of equal size, whose pointers do not convert. On failure the
// getter returns 0 and leaves the caller's value untouched.
#define VX_GETTER(name, type, coreType)                      \
  VX_API int name(VxExpression* exp, type* value) {          \
    coreType v;                                              \
    if (!value || !vx::name(E(exp), &v)) return 0;           \
    *value = static_cast<type>(v);                           \
    return 1;                                                \
  }
VX_GETTER(GetChar, char, char)
VX_GETTER(GetUChar, unsigned char, unsigned char)
VX_GETTER(GetShort, short, short)
VX_GETTER(GetUShort, unsigned short, unsigned short)
VX_GETTER(GetInt, int, int)
VX_GETTER(GetUInt, unsigned int, unsigned int)
VX_GETTER(GetInt64, long long, std::int64_t)
VX_GETTER(GetUInt64, unsigned long long, std::uint64_t)
VX_GETTER(GetFloat, float, float)
VX_GETTER(GetDouble, double, double)
#undef VX_GETTER

#define VX_PRINTER(name, type, coreType) \
  VX_API size_t name(char* output, size_t size, type value) { return Out(output, size, vx::name(static_cast<coreType>(value))); }
VX_PRINTER(PrintChar, char, char)
VX_PRINTER(PrintUChar, unsigned char, unsigned char)
VX_PRINTER(PrintShort, short, short)
VX_PRINTER(PrintUShort, unsigned short, unsigned short)
VX_PRINTER(PrintInt, int, int)
VX_PRINTER(PrintUInt, unsigned int, unsigned int)
VX_PRINTER(PrintInt64, long long, std::int64_t)
VX_PRINTER(PrintUInt64, unsigned long long, std::uint64_t)
VX_PRINTER(PrintHexUInt, unsigned int, unsigned int)
VX_PRINTER(PrintHexUInt64, unsigned long long, std::uint64_t)
VX_PRINTER(PrintFloat, float, float)
VX_PRINTER(PrintDouble, double, double)
#undef VX_PRINTER

VX_API VxType* ProcessTypeString(const char* text, int staticMethod) {
  // When no type results, Ref turns the null pointer into a null handle, which is how the caller
  // sees the failure.
  return Ref(vx::ProcessTypeString(text ? text : "", staticMethod != 0));
}
VX_API VxType* MkClassType(const char* className) {
  vx::TypePtr t = vx::MakeClassType(className ? className : "");
  // When the class is found, the written name gives way to its full name, keeping the rule that a
  // resolved class type carries the full name. Otherwise the name stays as written and classSymbol
  // is null.
  t->classSymbol = vx::FindClass(t->className);
  if (t->classSymbol) t->className = t->classSymbol->fullName;
  return Ref(t);
}
VX_API size_t PrintType(VxType* type, char* output, size_t size, int printName, int fullName) {
  // "const char * s" has 14 characters, so the result is 14 and a buffer of 15 bytes holds it
  // whole.
  return Out(output, size, vx::PrintType(T(type), printName != 0, fullName != 0));
}
VX_API size_t PrintTypeNoConst(VxType* type, char* output, size_t size, int printName, int fullName) {
  return Out(output, size, vx::PrintTypeNoConst(T(type), printName != 0, fullName != 0));
}
VX_API int ComputeTypeSize(VxType* type) {
  const vx::Type* t = T(type);
  // A class's size comes from its layout, so the layout is done before the size is asked for. This
  // follows classSymbol, so the module that holds the class must not have been cleared.
  if (t && t->kind == vx::kClassType && t->classSymbol) vx::LayoutClass(t->classSymbol);
  return vx::ComputeTypeSize(t, vx::GetTargetBits());
}
VX_API VxType* Dereference(VxType* type) { return type ? Ref(vx::Dereference(type->ref)) : nullptr; }
VX_API int MatchTypes(VxType* source, VxType* dest) { return vx::MatchTypes(T(source), T(dest)) ? 1 : 0; }
// -1 stands for no type because 0 is already kVoidType.
VX_API int GetTypeKind(VxType* type) { return type && type->ref ? type->ref->kind : -1; }
// Makes a second handle to the same Type, not a copy of it: a change made through one handle shows
// through the other, and each needs its own FreeType.
VX_API VxType* AddRefType(VxType* type) { return type ? new VxType{type->ref} : nullptr; }
VX_API void FreeType(VxType* type) { delete type; }

VX_API VxClass* FindClass(const char* name) { return K(vx::FindClass(name ? name : "")); }
VX_API size_t FullClassNameCat(char* output, size_t size, const char* fullName, int symbolForm) {
  return Out(output, size, vx::FullClassNameCat(fullName ? fullName : "", symbolForm != 0));
}
VX_API int FindMemberAndOffset(VxClass* c, const char* name, int* offset) {
  const vx::MemberSymbol* m = vx::FindMemberAndOffset(K(c), name ? name : "", offset);
  // The kind is raised by one so that a member whose kind is 0 can be told from no member at all.
  return m ? 1 + m->kind : 0;
}
VX_API VxType* ProcessType(const VxTypeName* typeName) { return typeName ? Ref(vx::ProcessType(*TN(typeName))) : nullptr; }
VX_API VxType* ProcessMethodType(VxClass* cls, const char* method) {
  const vx::ClassSymbol* c = K(cls);
  if (!c || !method) return nullptr;
  const vx::MemberSymbol* m = c->FindMember(method, vx::kMethodSymbol);
  if (!m) return nullptr;
  // Has to run before m->type is read, since it works out the type from the member.
  vx::ProcessMethodType(m);
  return Ref(m->type);
}
VX_API int MatchMethodTypes(const VxTypeRecord* function, const char* methodType, VxClass* thisClass) {
  if (!function || !methodType) return 0;
  vx::TypePtr method = vx::ProcessTypeString(methodType, false);
  // The record is read directly as a vx::Type, unlike a VxType handle, which wraps a shared
  // pointer; passing a handle here would read the wrong object. The parsed method type lives only
  // until this function returns.
  return vx::MatchMethodTypes(reinterpret_cast<const vx::Type*>(function), method.get(), K(thisClass)) ? 1 : 0;
}
VX_API const VxIdentifier* GetDeclId(const VxDeclarator* declarator) { return I(vx::GetDeclId(D(declarator))); }
VX_API const VxDeclarator* GetFuncDecl(const VxDeclarator* declarator) { return D(vx::GetFuncDecl(D(declarator))); }
VX_API const void* DummyMethod(void) { return vx::DummyMethod(); }
// A module sees itself and no other; two null pointers give 0.
VX_API int ModuleVisibility(VxModule* module, VxModule* other) { return module && module == other ? 1 : 0; }
VX_API int ImportModule(VxModule* module, const char* name, const char* declarations, size_t length, int access) {
  (void)access;  // every imported class is seen as public
  if (!module || !name) return 0;
  // The length is forced to 0 along with null declarations, so the view never spans more than the
  // empty text. The declarations need no terminator.
  return vx::ImportModule(M(module), name, std::string_view(declarations ? declarations : "", declarations ? length : 0))
             ? 1
             : 0;
}

namespace {
// The text of `size` bytes of member data as a constant of the member's type.
std::string ConstantOf(const vx::Type* t, const unsigned char* p) {
  // The argument's type decides how many bytes are copied and how they are read. memcpy is used
  // because a member's address in the block need not be aligned for that type.
  auto read = [&](auto v) {
    std::memcpy(&v, p, sizeof v);
    return v;
  };
  switch (t->kind) {
    // Signedness changes the text: the byte 0xFF prints as -1 when signed and as 255 when not.
    case vx::kCharType: return t->isSigned ? vx::PrintInt(read(std::int8_t{})) : vx::PrintUInt(read(std::uint8_t{}));
    case vx::kShortType: return t->isSigned ? vx::PrintInt(read(std::int16_t{})) : vx::PrintUInt(read(std::uint16_t{}));
    case vx::kLongType:
      // The width of long follows the target, not the host: 8 bytes are read when the target's
      // long has 8, otherwise the case falls through to the 4-byte read of int.
      if (vx::ComputeTypeSize(t, vx::GetTargetBits()) == 8)
        return t->isSigned ? vx::PrintInt64(read(std::int64_t{})) : vx::PrintUInt64(read(std::uint64_t{}));
      [[fallthrough]];
    case vx::kIntType:
      return t->isSigned ? vx::PrintInt(read(std::int32_t{})) : vx::PrintUInt(read(std::uint32_t{}));
    case vx::kInt64Type: return t->isSigned ? vx::PrintInt64(read(std::int64_t{})) : vx::PrintUInt64(read(std::uint64_t{}));
    case vx::kFloatType: return vx::PrintFloat(read(float{}));
    case vx::kDoubleType: return vx::PrintDouble(read(double{}));
    case vx::kBoolType: return read(std::uint8_t{}) ? "true" : "false";
    // Kinds without a constant form here, such as pointers, arrays and enumerations, give empty
    // text, and Populate then leaves the member out.
    default: return {};
  }
}

// Builds the whole instance aside and puts it into exp at the end, so a false result leaves exp as
// it was. Members that cannot be shown are left out without failing the rest.
bool Populate(vx::Expression& exp, const vx::ClassSymbol& cls, const unsigned char* data, std::size_t size, int depth) {
  // The outermost instance has depth 0, so at most 17 levels are built; a struct nested deeper
  // makes its containing level drop that member.
  if (depth > 16) return false;
  // Offsets and sizes are read below, so the layout has to be done first.
  vx::LayoutClass(const_cast<vx::ClassSymbol*>(&cls));
  auto inst = std::make_unique<vx::Instantiation>();
  inst->_class = std::make_unique<vx::Specifier>();
  inst->_class->kind = vx::kNameSpecifier;
  inst->_class->name = cls.fullName;
  auto group = std::make_unique<vx::MembersInit>();
  group->kind = vx::kDataMembersInit;
  // Collected from the class up to its root and then walked backwards, so inherited members come
  // first: for C derived from B derived from A the order is A, B, C. The limit of 64 ends the walk
  // if the base links form a ring.
  std::vector<const vx::ClassSymbol*> chain;
  for (const vx::ClassSymbol* k = &cls; k && chain.size() < 64; k = k->base) chain.push_back(k);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    for (const auto& m : (*it)->members) {
      if (m->kind != vx::kDataMemberSymbol || m->offset < 0) continue;
      const vx::MemberSymbol* member = m.get();
      // A type not worked out yet is parsed from its text for this use and is not stored in the
      // member.
      vx::TypePtr t = member->type ? member->type : vx::ProcessTypeString(member->typeString, false);
      if (!t) continue;
      const int bytes = vx::ComputeTypeSize(t.get(), vx::GetTargetBits());
      // The member must lie wholly inside the data: at offset 8 with 4 bytes it needs a size of 12
      // or more, and with 10 it is left out.
      if (bytes <= 0 || static_cast<std::size_t>(member->offset + bytes) > size) continue;
      auto init = std::make_unique<vx::MemberInit>();
      auto id = std::make_unique<vx::Identifier>();
      id->string = member->name;
      init->identifiers.push_back(std::move(id));
      init->initializer = std::make_unique<vx::Initializer>();
      // A struct's data lies inside its owner, so its bytes are read in place by a nested call,
      // with offsets counted from the struct's start. Members of other class kinds reach
      // ConstantOf, get empty text and are skipped.
      if (t->kind == vx::kClassType && t->classSymbol && t->classSymbol->kind == vx::kStructClass) {
        auto sub = std::make_unique<vx::Expression>();
        if (!Populate(*sub, *t->classSymbol, data + member->offset, static_cast<std::size_t>(bytes), depth + 1)) continue;
        init->initializer->exp = std::move(sub);
      } else {
        const std::string text = ConstantOf(t.get(), data + member->offset);
        if (text.empty()) continue;
        init->initializer->exp = vx::MkExpConstant(text);
      }
      group->dataMembers.push_back(std::move(init));
    }
  inst->members.push_back(std::move(group));
  // The old contents are released only now that nothing can fail by a return; the node itself
  // stays, so the caller's handle remains good.
  vx::FreeExpContents(&exp);
  exp.kind = vx::kInstanceExp;
  exp.instance = std::move(inst);
  exp.expType = vx::MakeClassType(cls.fullName);
  // The type borrows the symbol from the class's module and does not keep it alive.
  exp.expType->classSymbol = const_cast<vx::ClassSymbol*>(&cls);
  return true;
}
}  // namespace

VX_API int PopulateInstance(VxExpression* exp, VxClass* cls, const void* data, size_t size) {
  // Null data is accepted with size 0: each member then fails the bounds test and the instance has
  // no member values.
  if (!exp || !cls || (!data && size)) return 0;
  return Populate(*E(exp), *K(cls), static_cast<const unsigned char*>(data), size, 0) ? 1 : 0;
}
// For an instance that no expression owns; the one made by PopulateInstance belongs to its
// expression.
VX_API void FreeInstance(VxInstantiation* instance) { delete reinterpret_cast<vx::Instantiation*>(instance); }
VX_API VxIdentifier* MkIdentifier(const char* name) {
  auto* id = new vx::Identifier;
  id->string = name ? name : "";
  return reinterpret_cast<VxIdentifier*>(id);
}
VX_API void FreeIdentifier(VxIdentifier* identifier) { delete reinterpret_cast<vx::Identifier*>(identifier); }
VX_API VxSpecifier* MkSpecifierName(const char* name) {
  auto* s = new vx::Specifier;
  s->kind = vx::kNameSpecifier;
  s->name = name ? name : "";
  return reinterpret_cast<VxSpecifier*>(s);
}
VX_API void FreeSpecifier(VxSpecifier* specifier) { delete reinterpret_cast<vx::Specifier*>(specifier); }
VX_API VxClassFunction* MkClassFunction(const char* name, const char* typeText) {
  auto* f = new vx::ClassFunction;
  f->declarator = std::make_unique<vx::Declarator>();
  f->declarator->kind = vx::kIdentifierDeclarator;
  f->declarator->identifier = std::make_unique<vx::Identifier>();
  f->declarator->identifier->string = name ? name : "";
  // Without a type text the function's type stays unset.
  if (typeText) f->type = vx::ProcessTypeString(typeText, false);
  return reinterpret_cast<VxClassFunction*>(f);
}
VX_API void FreeClassFunction(VxClassFunction* function) { delete reinterpret_cast<vx::ClassFunction*>(function); }
VX_API VxExcludedSymbols* MkExcludedSymbols(void) { return new VxExcludedSymbols; }
// The state points at the handle's own vector, so names added later count without another call.
// The handle must live as long as it is set.
VX_API void SetExcludedSymbols(VxExcludedSymbols* symbols) { vx::State().excludedSymbols = symbols ? &symbols->names : nullptr; }
VX_API void AddExcludedSymbol(VxExcludedSymbols* symbols, const char* name) {
  if (symbols && name) symbols->names.emplace_back(name);
}
VX_API void FreeExcludedSymbols(VxExcludedSymbols* symbols) {
  // The emptied set may stay installed in the state; DeleteExcludedSymbols is what uninstalls it.
  if (symbols) symbols->names.clear();
}
VX_API void DeleteExcludedSymbols(VxExcludedSymbols* symbols) {
  if (symbols && vx::State().excludedSymbols == &symbols->names) vx::State().excludedSymbols = nullptr;
  delete symbols;
}
VX_API void FreeModuleDefine(VxList* defines, int index) {
  // The live test comes first because reading the kind of a freed list would touch released
  // memory. An import list is left alone, and RemoveListItem checks the index.
  if (IsLiveList(defines) && defines->kind == 0) RemoveListItem(defines, index);
}
VX_API void FreeModuleImport(VxList* imports, int index) {
  if (IsLiveList(imports) && imports->kind == 1) RemoveListItem(imports, index);
}

VX_API size_t ReadString(char* output, size_t size, const char* literal) {
  return Out(output, size, vx::ReadString(literal ? literal : ""));
}
VX_API size_t UnescapeString(char* output, size_t size, const char* text) {
  return Out(output, size, vx::UnescapeString(text ? text : ""));
}
VX_API size_t OffsetEscapedString(char* output, size_t size, const char* literal, int offset) {
  auto s = vx::OffsetEscapedString(literal ? literal : "", offset);
  if (!s) {
    Out(output, size, "");
    // A separate result is needed because 0 is the length of a valid empty text. The buffer is
    // still ended with a null character.
    return VX_NO_TEXT;
  }
  return Out(output, size, *s);
}

}  // extern "C"
