#include "editor/vxparser.h"

#include <strings.h>

#include <array>
#include <string>

#include "editor/finders.h"
#include "vx/compilerlibrary.h"
#include "vx/core/ast.h"

namespace vide {

namespace {

// Calls an entry point when the library has it.
#define VXCALL(name, ...) (lib_.core().name ? lib_.core().name(__VA_ARGS__) : decltype(lib_.core().name(__VA_ARGS__))())

std::string LastDirectory(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string Extension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot + 1));
}

std::string StripExtension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}

}  // namespace

VxCodeParser::VxCodeParser(const CompilerLibrary& library) : lib_(library) {}

VxCodeParser::~VxCodeParser() = default;

bool VxCodeParser::available() const {
  const auto& c = lib_.core();
  return lib_.CanParse() && c.MkModule && c.MkContext && c.MkList && c.MkGlobalData && c.GetAST && c.SetAST &&
         c.FreeASTTree && c.ComputeModuleClasses && c.ProcessInstantiations && c.SetThisClass && c.GetThisClass &&
         c.GetCurrentContext && c.GetTopContext && c.GetGlobalContext;
}

bool VxCodeParser::IsCoreModuleFile(std::string_view fileName) {
  static constexpr std::array<const char*, 15> kCore = {
      "instance.vx", "BinaryTree.vx",       "dataTypes.vx",    "OldList.vx",      "String.vx",
      "BTNode.vx",   "Array.vx",            "AVLTree.vx",      "BuiltInContainer.vx", "Container.vx",
      "CustomAVLTree.vx", "LinkList.vx",    "List.vx",         "Map.vx",          "Mutex.vx"};
  const std::string name = LastDirectory(fileName);
  for (const char* core : kCore)
    if (strcasecmp(name.c_str(), core) == 0) return true;
  return false;
}

void VxCodeParser::ResetParse(ParseResult& r) {
  VXCALL(SetCurrentNameSpace, nullptr);
  if (r.ast) VXCALL(FreeASTTree, static_cast<VxAST*>(r.ast));
  r.ast = nullptr;
  // The finders' temporaries belong to the tree just freed.
  FindCtx_Terminate();
  FindParams_Terminate();
  const bool active = lib_.core().GetGlobalContext && r.globalContext &&
                      lib_.core().GetGlobalContext() == static_cast<VxContext*>(r.globalContext);
  if (active) {
    VXCALL(SetGlobalData, nullptr);
    lib_.SetGlobalContext(nullptr);
    lib_.SetTopContext(nullptr);
    lib_.SetCurrentContext(nullptr);
    lib_.SetDefines(nullptr);
    lib_.SetImports(nullptr);
    lib_.SetPrivateModule(nullptr);
  }
  if (r.defines) VXCALL(FreeList, static_cast<VxList*>(r.defines));
  if (r.imports) VXCALL(FreeList, static_cast<VxList*>(r.imports));
  r.defines = r.imports = nullptr;
  if (r.globalContext) VXCALL(DeleteContext, static_cast<VxContext*>(r.globalContext));
  r.globalContext = nullptr;
  VXCALL(FreeIncludeFiles);
  if (r.globalData) VXCALL(DeleteGlobalData, static_cast<VxGlobalData*>(r.globalData));
  r.globalData = nullptr;
  if (r.privateModule) {
    VXCALL(FreeTypeData, static_cast<VxModule*>(r.privateModule));
    VXCALL(FreeModule, static_cast<VxModule*>(r.privateModule));
  }
  r.privateModule = nullptr;
  r.classes.clear();
}

// One class object per class of the file whose base is designable, one
// instance object per designable object it declares, in code order.
void VxCodeParser::BuildObjectTree(ParseResult& r) {
  if (!designable_ || !r.ast || VXCALL(GetBuildingVardoComModule)) return;
  const auto* ast = reinterpret_cast<const vx::AST*>(r.ast);
  for (const auto& ext : ast->externals) {
    if (!ext || ext->kind != vx::kClassExternal || !ext->_class) continue;
    const vx::ClassDefinition& def = *ext->_class;
    if (def.baseSpecs.empty() || !def.baseSpecs[0] || def.baseSpecs[0]->kind != vx::kNameSpecifier) continue;
    if (!designable_(def.baseSpecs[0]->name)) continue;
    auto object = std::make_unique<ObjectInfo>();
    object->name = def.name;
    object->classDefinition = def.loc;
    object->classObject = object.get();
    for (const auto& d : def.definitions) {
      if (!d || d->kind != vx::kDeclarationClassDef || !d->decl || d->decl->kind != vx::kInstDeclaration) continue;
      const vx::Instantiation* inst = d->decl->inst.get();
      if (!inst || !inst->_class || !designable_(inst->_class->name)) continue;
      auto instance = std::make_unique<ObjectInfo>();
      if (inst->exp && inst->exp->identifier) instance->name = inst->exp->identifier->string;
      instance->instantiation = inst->loc;
      instance->classObject = object.get();
      object->instances.push_back(std::move(instance));
    }
    r.classes.push_back(std::move(object));
  }
}

void VxCodeParser::Release(std::unique_ptr<ParseResult> result) {
  if (result) ResetParse(*result);
}

void VxCodeParser::Activate(const ParseResult& r) {
  VXCALL(SetGlobalData, static_cast<VxGlobalData*>(r.globalData));
  lib_.SetGlobalContext(static_cast<VxContext*>(r.globalContext));
  lib_.SetTopContext(static_cast<VxContext*>(r.globalContext));
  lib_.SetCurrentContext(static_cast<VxContext*>(r.globalContext));
  lib_.SetDefines(static_cast<VxList*>(r.defines));
  lib_.SetImports(static_cast<VxList*>(r.imports));
  lib_.SetPrivateModule(static_cast<VxModule*>(r.privateModule));
  VXCALL(SetThisClass, nullptr);
}

std::unique_ptr<ParseResult> VxCodeParser::Parse(std::unique_ptr<ParseResult> previous, std::string_view fileName,
                                                 std::string_view text) {
  if (running_ || !available()) return previous;
  running_ = true;
  std::unique_ptr<ParseResult> r = previous ? std::move(previous) : std::make_unique<ParseResult>();
  ResetParse(*r);

  VXCALL(SetEchoOn, 1);
  r->globalData = VXCALL(MkGlobalData);
  r->globalContext = VXCALL(MkContext, nullptr);
  r->defines = VXCALL(MkList, 0);
  r->imports = VXCALL(MkList, 1);
  auto* ctx = static_cast<VxContext*>(r->globalContext);
  VXCALL(SetGlobalData, static_cast<VxGlobalData*>(r->globalData));
  lib_.SetGlobalContext(ctx);
  lib_.SetTopContext(ctx);
  lib_.SetCurrentContext(ctx);
  lib_.SetDefines(static_cast<VxList*>(r->defines));
  lib_.SetImports(static_cast<VxList*>(r->imports));
  VXCALL(SetThisClass, nullptr);

  VXCALL(SetTargetBits, VXCALL(GetHostBits));
  r->privateModule = VXCALL(MkModule);
  lib_.SetPrivateModule(static_cast<VxModule*>(r->privateModule));

  static constexpr std::array<std::pair<const char*, const char*>, 5> kAliases = {{{"uint", "unsigned int"},
                                                                                 {"uint64", "unsigned int64"},
                                                                                 {"uint32", "unsigned int"},
                                                                                 {"uint16", "unsigned short"},
                                                                                 {"byte", "unsigned char"}}};
  for (const auto& [alias, typeText] : kAliases) {
    VxType* t = VXCALL(ProcessTypeString, typeText, 0);
    VXCALL(AddTypeSymbol, ctx, alias, t);
    if (t) VXCALL(FreeType, t);
  }

  const std::string file(fileName);
  VXCALL(SetSomeSourceFileStack, file.c_str(), 0);
  const std::string mainModule = LastDirectory(file);
  const std::string ext = Extension(mainModule);
  VXCALL(SetBuildingVardoCom, 0);
  VXCALL(SetBuildingVardoComModule, IsCoreModuleFile(mainModule) ? 1 : 0);
  // Without a workspace the symbols folder is the tool chain's default.
  VXCALL(SetSymbolsDir, "obj/debug.linux");
  VXCALL(SetIncludeDirs, nullptr, 0);
  VXCALL(SetSysIncludeDirs, nullptr, 0);
  VXCALL(SetDefaultNameSpace, nullptr);
  const bool vxFile = ext == "vx" || ext == "vxh";
  const std::string symbolFile = "obj/debug.linux/" + StripExtension(mainModule) + ".sym";
  if (vxFile) VXCALL(LoadSymbols, symbolFile.c_str(), 3, 0);
  VXCALL(SetDefaultDeclMode, vxFile ? 2 : 0);
  VXCALL(SetDeclMode, vxFile ? 2 : 0);
  VXCALL(AddListItem, static_cast<VxList*>(r->defines), 0, StripExtension(mainModule).c_str());

  VXCALL(SetFileInput, text.data(), text.size());
  VXCALL(resetScanner);
  VXCALL(ParseVx);
  VXCALL(CheckDataRedefinitions);
  VXCALL(SetYydebug, 0);
  VXCALL(SetIncludeDirs, nullptr, 0);
  VXCALL(SetSysIncludeDirs, nullptr, 0);
  VXCALL(SetFileInput, nullptr, 0);

  if (VxAST* ast = VXCALL(GetAST)) {
    r->ast = ast;
    VXCALL(PrePreProcessClassDefinitions);
    VXCALL(ComputeModuleClasses, static_cast<VxModule*>(r->privateModule));
    VXCALL(PreProcessClassDefinitions);
    VXCALL(ProcessClassDefinitions);
    VXCALL(ComputeDataTypes);
    VXCALL(ProcessInstantiations);
    BuildObjectTree(*r);
    VXCALL(SetAST, nullptr);  // the tree stays with the result
  }
  VXCALL(SetSymbolsDir, nullptr);
  lib_.SetCurrentContext(ctx);
  VXCALL(SetThisClass, nullptr);
  running_ = false;
  return r;
}

}  // namespace vide
