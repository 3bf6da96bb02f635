/*
 * Parses Vx source through the compiler library's C interface and builds the designer's objects
 * from the tree. Parse frees the previous result, creates fresh contexts, lists and a private
 * module, makes them the library's current ones, reads the text, runs the class passes and calls
 * BuildObjectTree, which applies the code's assignments to live instances through ObjectReader.
 * ParseOverlay later reads a further piece of text against a finished result. The library's
 * current state is shared by all of these, so Activate must put a result's handles back before it
 * is parsed against, and ResetParse must take them out before freeing them.
 */
#include "editor/vxparser.h"

#include <strings.h>

#include <array>
#include <string>

#include "editor/finders.h"
#include "runtime/gui/designinfo.h"
#include "runtime/gui/valuetext.h"
#include "vx/compilerlibrary.h"
#include "vx/core/ast.h"

namespace vide {

namespace com = vardo::com;
namespace gui = vardo::gui;

namespace {

// Calls an entry point when the library has it.
#define VXCALL(name, ...) (lib_.core().name ? lib_.core().name(__VA_ARGS__) : decltype(lib_.core().name(__VA_ARGS__))())

// Gives what follows the last slash: "src/form.vx" becomes "form.vx", a path ending in a slash
// gives an empty string, and one without a slash comes back whole.
std::string LastDirectory(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Without the dot and with its case kept: "form.vx" gives "vx". It doesn't look for slashes, so it
// wants a bare file name, as does StripExtension.
std::string Extension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot + 1));
}

// Only the last extension goes: "form.main.vx" becomes "form.main".
std::string StripExtension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}

// Drops all namespaces: "a::b::Button" becomes "Button".
std::string ShortName(std::string_view name) {
  const std::size_t c = name.rfind("::");
  return std::string(c == std::string_view::npos ? name : name.substr(c + 2));
}

std::string PathCat(const std::string& dir, const std::string& file) {
  if (dir.empty()) return file;
  return dir.back() == '/' ? dir + file : dir + "/" + file;
}

// The folder lists as the library's C interface takes them.
struct TextList {
  // Keeps pointers into the caller's strings, not copies, so the vector must outlive this object
  // and stay unchanged meanwhile.
  explicit TextList(const std::vector<std::string>& v) {
    for (const std::string& s : v) texts.push_back(s.c_str());
  }
  const char* const* data() const { return texts.empty() ? nullptr : texts.data(); }
  std::size_t size() const { return texts.size(); }
  std::vector<const char*> texts;
};

// Null when the library lacks the entry point, so callers must check the result.
const vx::Identifier* DeclId(const vx::ClassFunction& f) {
  auto get = compilerLibrary().core().GetDeclId;
  return get ? reinterpret_cast<const vx::Identifier*>(get(reinterpret_cast<const VxDeclarator*>(f.declarator.get())))
             : nullptr;
}

// The property after `last` in the class's registration order (the first
// for none): where a positional value goes.
const com::PropertyInfo* NextProperty(const com::ClassInfo& cls, const com::PropertyInfo* last) {
  // `last` is compared by address, so it must point into this very list. With properties x, y, z,
  // null gives x, x gives y, and z gives null, as does a `last` that isn't met. Reader-only
  // properties are skipped before the comparison and never returned.
  bool passed = last == nullptr;
  for (const com::PropertyInfo& p : cls.properties) {
    if (p.readerOnly) continue;
    if (!passed) {
      passed = &p == last;
      continue;
    }
    return &p;
  }
  return nullptr;
}

// Applies the member initialisers of one object's code to its instance:
// named ones by name, positional ones to the next property, "other.prop"
// by copying that object's property; an event assigned a function of the
// class attaches the event to it.
class ObjectReader {
 public:
  ObjectReader(gui::ObjectInfo& classObject, const vx::ClassDefinition& def) : classObject_(classObject), def_(def) {}

  // `last` moves with named values too, so in "{ 10, width = 5, 7 }" the 7 goes to the property
  // after width. Positional values left over after the last property are ignored.
  void Apply(gui::ObjectInfo& object, const vx::OwnList<vx::MemberInit>& inits) {
    if (!object.instance) return;
    const com::ClassInfo& cls = object.instance->GetClass();
    const com::PropertyInfo* last = nullptr;
    for (const auto& m : inits) {
      if (!m || !m->initializer) continue;
      if (m->identifiers.empty()) {
        const com::PropertyInfo* p = NextProperty(cls, last);
        if (!p) continue;
        // Read under the property's name for the moment; the tree keeps it nameless.
        auto id = std::make_unique<vx::Identifier>();
        // ApplyMemberInit gets its target through the initialiser's identifier, so a nameless one
        // borrows the property's name and must lose it again right after the call.
        id->string = p->name;
        m->identifiers.push_back(std::move(id));
        gui::ApplyMemberInit(object, *m);
        m->identifiers.clear();
        last = p;
        continue;
      }
      // Paths such as "font.size = 12" aren't applied to the instance; the initialiser is only
      // flagged.
      if (m->identifiers.size() != 1) {
        m->notEvaluable = true;
        continue;
      }
      const std::string& name = m->identifiers[0]->string;
      if (const com::PropertyInfo* p = cls.FindProperty(name)) last = p;
      // The order matters: "NotifyClicked = form.OnOk" also has the shape of a property copy, and
      // CopyFromOther would flag it as not evaluable if it came first. Each of the two returns
      // true when it has dealt with the initialiser, even if nothing was set.
      if (Attach(object, name, *m)) continue;
      if (CopyFromOther(object, name, *m)) continue;
      gui::ApplyMemberInit(object, *m);
    }
  }

 private:
  // Searches the class's own definitions only; a handler inherited from a base class isn't found
  // and gives null.
  vx::ClassFunction* FunctionNamed(std::string_view name) const {
    for (const auto& d : def_.definitions)
      if (d && d->kind == vx::kFunctionClassDef && d->function)
        if (const vx::Identifier* id = DeclId(*d->function); id && id->string == name) return d->function.get();
    return nullptr;
  }

  // "NotifyClicked = OnOk" (class) or "NotifyClicked = form.OnOk" (instance).
  bool Attach(gui::ObjectInfo& object, const std::string& name, const vx::MemberInit& m) {
    const gui::DesignMethod* method = nullptr;
    // Goes from the instance's own class up through its bases and stops at the nearest one that
    // declares the event.
    for (const gui::DesignClassInfo* c = &gui::DesignClassOf(*object.instance); c && !method; c = c->base)
      for (const gui::DesignMethod& dm : c->methods)
        if (dm.name == name) method = &dm;
    if (!method || m.initializer->kind != vx::kExpInitializer || !m.initializer->exp) return false;
    const vx::Expression& e = *m.initializer->exp;
    std::string handler;
    // For "form.OnOk" only the last name counts; the object before the dot isn't checked, and the
    // function is sought in the class being read.
    if (e.kind == vx::kIdentifierExp && e.identifier) handler = e.identifier->string;
    else if (e.kind == vx::kMemberExp && e.identifier) handler = e.identifier->string;
    if (handler.empty()) return true;  // an event assigned something else: nothing to design
    if (vx::ClassFunction* f = FunctionNamed(handler)) f->attached.push_back(method);
    return true;
  }

  // "caption = okButton.caption": the other object's value at design time.
  bool CopyFromOther(gui::ObjectInfo& object, const std::string& name, vx::MemberInit& m) {
    // Takes only the form name.member. False for other shapes leaves them to ApplyMemberInit.
    if (m.initializer->kind != vx::kExpInitializer || !m.initializer->exp) return false;
    const vx::Expression& e = *m.initializer->exp;
    if (e.kind != vx::kMemberExp || !e.identifier || !e.exp || e.exp->kind != vx::kIdentifierExp || !e.exp->identifier)
      return false;
    const std::string& otherName = e.exp->identifier->string;
    const gui::ObjectInfo* other = nullptr;
    // Instances join the list only after their own members are applied, so a copy can reach
    // objects declared earlier, or the class through "this", but not later ones. Those end as not
    // evaluable.
    if (otherName == "this") other = &classObject_;
    for (const auto& o : classObject_.instances)
      if (o->hasName && o->name == otherName) other = o.get();
    const com::PropertyInfo* target = object.instance->GetClass().FindProperty(name);
    if (!other || !other->instance || !target || !target->hasSetter()) {
      m.notEvaluable = true;
      return true;
    }
    const com::PropertyInfo* source = other->instance->GetClass().FindProperty(e.identifier->string);
    // The kinds must be equal, as no conversion is tried. The value copied is the one the source
    // has at this point of the read.
    if (!source || !source->hasGetter() || source->kind != target->kind ||
        !gui::SetPropertyValue(*object.instance, *target, gui::GetPropertyValue(*other->instance, *source)))
      m.notEvaluable = true;
    return true;
  }

  gui::ObjectInfo& classObject_;
  const vx::ClassDefinition& def_;
};

// The values the parse gave an object, so that the write-back can tell what the designer changed.
void RecordReadValues(gui::ObjectInfo& object) {
  // Call it after the assignments are applied, or values from the code would later pass for the
  // designer's changes. An object without an instance ends with an empty map.
  object.readValues.clear();
  if (!object.instance) return;
  for (const gui::DesignProperty& p : gui::DesignClassOf(*object.instance).properties)
    if (p.property->hasGetter()) object.readValues[p.property->name] = gui::GetPropertyValue(*object.instance, *p.property);
}

// The library keeps one parser state per thread: a parse started from
// inside another (a designer callback) returns at once.
thread_local bool parseRunning = false;

}  // namespace

VxCodeParser::VxCodeParser(const CompilerLibrary& library) : lib_(library) {}

VxCodeParser::~VxCodeParser() = default;

// Lists the entry points a parse can't do without. Others may be missing: VXCALL then yields a
// zero value instead of calling.
bool VxCodeParser::available() const {
  const auto& c = lib_.core();
  return lib_.CanParse() && c.MkModule && c.MkContext && c.MkList && c.MkGlobalData && c.GetAST && c.SetAST &&
         c.FreeASTTree && c.ComputeModuleClasses && c.ProcessInstantiations && c.SetThisClass && c.GetThisClass &&
         c.GetCurrentContext && c.GetTopContext && c.GetGlobalContext;
}

bool VxCodeParser::IsCoreModuleFile(std::string_view fileName) {
  // The array's size must match the number of names, since surplus entries would be null pointers
  // handed to strcasecmp.
  static constexpr std::array<const char*, 15> kCore = {
      "instance.vx", "BinaryTree.vx",       "dataTypes.vx",    "OldList.vx",      "String.vx",
      "BTNode.vx",   "Array.vx",            "AVLTree.vx",      "BuiltInContainer.vx", "Container.vx",
      "CustomAVLTree.vx", "LinkList.vx",    "List.vx",         "Map.vx",          "Mutex.vx"};
  const std::string name = LastDirectory(fileName);
  for (const char* core : kCore)
    if (strcasecmp(name.c_str(), core) == 0) return true;
  return false;
}

// The class must be known to the runtime and also name a designer. The namespace is dropped before
// the lookup.
bool VxCodeParser::RuntimeClassIsDesignable(std::string_view className) {
  const gui::DesignClassInfo* c = gui::FindDesignClass(ShortName(className));
  return c && !gui::vClass_GetDesigner(c).empty();
}

// Frees all that a parse created and clears each handle, so a result can be reset twice or used
// again for the next parse. `finders` false leaves the finders' temporaries untouched.
void VxCodeParser::ResetParse(ParseResult& r, bool finders) {
  // The objects go first: they point into the tree.
  r.classes.clear();
  VXCALL(SetCurrentNameSpace, nullptr);
  if (finders && (r.ast || !r.overlays.empty())) {
    // The finders' temporaries belong to the trees freed here.
    FindCtx_Terminate();
    FindParams_Terminate();
  }
  // Overlays were parsed against the main tree's classes and go before it.
  for (void* overlay : r.overlays) VXCALL(FreeASTTree, static_cast<VxAST*>(overlay));
  r.overlays.clear();
  if (r.ast) VXCALL(FreeASTTree, static_cast<VxAST*>(r.ast));
  r.ast = nullptr;
  // Only a result that is the library's current one is unhooked. Releasing an older one must not
  // take the handles of the active one away.
  const bool active = lib_.core().GetGlobalContext && r.globalContext &&
                      lib_.core().GetGlobalContext() == static_cast<VxContext*>(r.globalContext);
  if (active) {
    VXCALL(SetGlobalData, nullptr);
    lib_.SetGlobalContext(nullptr);
    VXCALL(SetExcludedSymbols, nullptr);
    lib_.SetTopContext(nullptr);
    lib_.SetCurrentContext(nullptr);
    lib_.SetDefines(nullptr);
    lib_.SetImports(nullptr);
    lib_.SetPrivateModule(nullptr);
  }
  if (r.defines) VXCALL(FreeList, static_cast<VxList*>(r.defines));
  if (r.imports) VXCALL(FreeList, static_cast<VxList*>(r.imports));
  r.defines = r.imports = nullptr;
  if (r.excludedSymbols) VXCALL(DeleteExcludedSymbols, static_cast<VxExcludedSymbols*>(r.excludedSymbols));
  r.excludedSymbols = nullptr;
  if (r.globalContext) VXCALL(DeleteContext, static_cast<VxContext*>(r.globalContext));
  r.globalContext = nullptr;
  VXCALL(FreeIncludeFiles);
  if (r.globalData) VXCALL(DeleteGlobalData, static_cast<VxGlobalData*>(r.globalData));
  r.globalData = nullptr;
  if (r.privateModule) {
    // The type data is reached through the module, so it is freed while the module still exists.
    VXCALL(FreeTypeData, static_cast<VxModule*>(r.privateModule));
    VXCALL(FreeModule, static_cast<VxModule*>(r.privateModule));
  }
  r.privateModule = nullptr;
}

// One class object per class of the file whose base is designable, one
// instance object per designable object it declares, in code order, each
// with a live instance on which the code's assignments are applied.
void VxCodeParser::BuildObjectTree(ParseResult& r) {
  // Nothing is built without a designable test, without a tree, or while one of the core modules
  // is being parsed.
  if (!designable_ || !r.ast || VXCALL(GetBuildingVardoComModule)) return;
  auto* ast = reinterpret_cast<vx::AST*>(r.ast);
  // A class derived from another class of the file is designed like that class's base.
  auto runtimeBase = [&](std::string base) -> std::string {
    // Climbs from class to class by the first base only. With "MainForm : BaseForm" and "BaseForm
    // : Window" in the file, BaseForm leads to Window if that is designable. The limit of 64 steps
    // ends a circle such as A : B, B : A, and a chain that leaves the file gives an empty string.
    for (int guard = 0; guard < 64 && !designable_(base); ++guard) {
      const vx::ClassDefinition* found = nullptr;
      for (const auto& ext : ast->externals)
        if (ext && ext->kind == vx::kClassExternal && ext->_class && ext->_class->name == base) found = ext->_class.get();
      if (!found || found->baseSpecs.empty() || !found->baseSpecs[0] || found->baseSpecs[0]->kind != vx::kNameSpecifier)
        return {};
      base = found->baseSpecs[0]->name;
    }
    return designable_(base) ? base : std::string();
  };
  for (const auto& ext : ast->externals) {
    if (!ext || ext->kind != vx::kClassExternal || !ext->_class) continue;
    vx::ClassDefinition& def = *ext->_class;
    if (def.baseSpecs.empty() || !def.baseSpecs[0] || def.baseSpecs[0]->kind != vx::kNameSpecifier) continue;
    const std::string base = runtimeBase(def.baseSpecs[0]->name);
    if (base.empty()) continue;
    auto object = std::make_unique<gui::ObjectInfo>();
    object->name = def.name;
    object->hasName = true;
    object->classDefinition = &def;
    object->classObject = object.get();
    object->range = def.loc;
    object->instance = gui::CreateInstance(ShortName(base));
    // The reader and the instances keep plain pointers or references to the object. They stay good
    // when it moves into r.classes, because only the owning pointer moves.
    ObjectReader reader(*object, def);
    // The class's defaults are applied before its instances are read, so that an instance copying
    // "this.caption" gets the value set in the code.
    if (object->instance)
      for (const auto& d : def.definitions)
        if (d && d->kind == vx::kDefaultPropertiesClassDef) reader.Apply(*object, d->defProperties);
    for (const auto& d : def.definitions) {
      if (!d || d->kind != vx::kDeclarationClassDef || !d->decl || d->decl->kind != vx::kInstDeclaration) continue;
      vx::Instantiation* inst = d->decl->inst.get();
      // The instance's class is tested as it stands, without climbing the file's own classes as is
      // done for the base.
      if (!inst || !inst->_class || !designable_(inst->_class->name)) continue;
      auto instance = std::make_unique<gui::ObjectInfo>();
      if (inst->exp && inst->exp->identifier) {
        instance->name = inst->exp->identifier->string;
        instance->hasName = true;
      }
      instance->instantiation = inst;
      instance->range = inst->loc;
      instance->classObject = object.get();
      instance->instance = gui::CreateInstance(ShortName(inst->_class->name));
      if (instance->instance) {
        // Set before the members are applied, so that property setters already run with the master
        // in place.
        instance->instance->master = object->instance.get();
        for (const auto& group : inst->members)
          if (group && group->kind == vx::kDataMembersInit) reader.Apply(*instance, group->dataMembers);
      }
      RecordReadValues(*instance);
      // These are plain back pointers; the object itself belongs to object->instances.
      inst->object = instance.get();
      d->object = instance.get();
      object->instances.push_back(std::move(instance));
    }
    // Taken last, so that a change made to the class object while its instances were built isn't
    // mistaken for an edit.
    RecordReadValues(*object);
    r.classes.push_back(std::move(object));
  }
}

void VxCodeParser::ImportRuntimeModule(ParseResult& r, const char* name) {
  // A module without declarations is skipped silently.
  const std::string_view text = gui::RuntimeModuleDeclarations(name);
  if (text.empty()) return;
  VXCALL(ImportModule, static_cast<VxModule*>(r.privateModule), name, text.data(), text.size(), 2);
}

void VxCodeParser::Release(std::unique_ptr<ParseResult> result) {
  if (result) ResetParse(*result);
}

// Leaves the finders' temporaries alone, so it suits only results whose trees no finder still
// refers to.
void VxCodeParser::ReleaseOffThread(std::unique_ptr<ParseResult> result) {
  if (result) ResetParse(*result, false);
}

// Makes an earlier result current again, with both top and current context at its global one.
// Ownership stays with the result, which must live as long as it is active.
void VxCodeParser::Activate(const ParseResult& r) {
  VXCALL(SetGlobalData, static_cast<VxGlobalData*>(r.globalData));
  lib_.SetGlobalContext(static_cast<VxContext*>(r.globalContext));
  VXCALL(SetExcludedSymbols, static_cast<VxExcludedSymbols*>(r.excludedSymbols));
  lib_.SetTopContext(static_cast<VxContext*>(r.globalContext));
  lib_.SetCurrentContext(static_cast<VxContext*>(r.globalContext));
  lib_.SetDefines(static_cast<VxList*>(r.defines));
  lib_.SetImports(static_cast<VxList*>(r.imports));
  lib_.SetPrivateModule(static_cast<VxModule*>(r.privateModule));
  VXCALL(SetThisClass, nullptr);
}

std::unique_ptr<ParseResult> VxCodeParser::Parse(std::unique_ptr<ParseResult> previous, std::string_view fileName,
                                                 std::string_view text) {
  return Parse(std::move(previous), fileName, text, ParseSettings{});
}

std::unique_ptr<ParseResult> VxCodeParser::Parse(std::unique_ptr<ParseResult> previous, std::string_view fileName,
                                                 std::string_view text, const ParseSettings& settings) {
  // A nested call, or a library lacking entry points, hands `previous` back untouched, which may
  // be null.
  if (parseRunning || !available()) return previous;
  parseRunning = true;
  std::unique_ptr<ParseResult> r = previous ? std::move(previous) : std::make_unique<ParseResult>();
  // The old trees and objects are gone from here on, even if the new text yields no tree. The
  // ParseResult itself is reused, so its address stays the same.
  ResetParse(*r, r->ast || !r->overlays.empty());

  VXCALL(SetEchoOn, 1);
  r->globalData = VXCALL(MkGlobalData);
  r->globalContext = VXCALL(MkContext, nullptr);
  r->defines = VXCALL(MkList, 0);
  r->imports = VXCALL(MkList, 1);
  r->excludedSymbols = VXCALL(MkExcludedSymbols);
  auto* ctx = static_cast<VxContext*>(r->globalContext);
  VXCALL(SetGlobalData, static_cast<VxGlobalData*>(r->globalData));
  lib_.SetGlobalContext(ctx);
  VXCALL(SetExcludedSymbols, static_cast<VxExcludedSymbols*>(r->excludedSymbols));
  lib_.SetTopContext(ctx);
  lib_.SetCurrentContext(ctx);
  lib_.SetDefines(static_cast<VxList*>(r->defines));
  lib_.SetImports(static_cast<VxList*>(r->imports));
  VXCALL(SetThisClass, nullptr);

  // The workspace's bit depth; the host's without one, or when it sets none.
  VXCALL(SetTargetBits, settings.workspace && settings.bitDepth ? settings.bitDepth : VXCALL(GetHostBits));
  r->privateModule = VXCALL(MkModule);
  lib_.SetPrivateModule(static_cast<VxModule*>(r->privateModule));

  static constexpr std::array<std::pair<const char*, const char*>, 5> kAliases = {{{"uint", "unsigned int"},
                                                                                 {"uint64", "unsigned int64"},
                                                                                 {"uint32", "unsigned int"},
                                                                                 {"uint16", "unsigned short"},
                                                                                 {"byte", "unsigned char"}}};
  // Registered before the text is read, so that "byte b" parses as a declaration of an unsigned
  // char.
  for (const auto& [alias, typeText] : kAliases) {
    VxType* t = VXCALL(ProcessTypeString, typeText, 0);
    VXCALL(AddTypeSymbol, ctx, alias, t);
    if (t) VXCALL(FreeType, t);
  }

  const std::string file(fileName);
  VXCALL(SetSomeSourceFileStack, file.c_str(), 0);
  const std::string mainModule = LastDirectory(file);
  const std::string ext = Extension(mainModule);
  VXCALL(SetBuildingVardoCom, settings.buildingVardoCom ? 1 : 0);
  VXCALL(SetBuildingVardoComModule, IsCoreModuleFile(mainModule) ? 1 : 0);
  // Without a workspace the symbols folder is the tool chain's default one.
  const std::string symbolsDir =
      settings.workspace && !settings.objectsDir.empty() ? settings.objectsDir : std::string("obj/debug.linux");
  VXCALL(SetSymbolsDir, symbolsDir.c_str());
  const TextList includes(settings.includeDirs), sysIncludes(settings.sysIncludeDirs);
  VXCALL(SetIncludeDirs, includes.data(), includes.size());
  VXCALL(SetSysIncludeDirs, sysIncludes.data(), sysIncludes.size());
  VXCALL(SetDefaultNameSpace, settings.defaultNameSpace.empty() ? nullptr : settings.defaultNameSpace.c_str());
  // Compared with case, so "form.VX" doesn't count. Vx files get the runtime modules, the symbol
  // file and another declaration mode.
  const bool vxFile = ext == "vx" || ext == "vxh";
  // With the default folder, "form.vx" gives "obj/debug.linux/form.sym".
  const std::string symbolFile = PathCat(symbolsDir, StripExtension(mainModule) + ".sym");
  if (vxFile) {
    // The runtime's modules are known before the text is read, so that
    // their classes parse as types.
    ImportRuntimeModule(*r, "vardoCOM");
    ImportRuntimeModule(*r, "vardo");
    VXCALL(LoadSymbols, symbolFile.c_str(), 3, 0);
  }
  // Module definitions other than this unit's own go.
  auto* defines = static_cast<VxList*>(r->defines);
  // Runs backwards, so that removing an entry doesn't shift those still to be visited.
  for (int i = VXCALL(GetListCount, defines) - 1; i >= 0; --i) {
    if (VXCALL(GetListItemKind, defines, i) != 0) continue;
    char name[1024] = {};
    VXCALL(GetListItem, defines, i, name, sizeof name);
    if (strcasecmp(name, mainModule.c_str()) != 0) VXCALL(FreeModuleDefine, defines, i);
  }
  VXCALL(SetDefaultDeclMode, vxFile ? 2 : 0);
  VXCALL(SetDeclMode, vxFile ? 2 : 0);
  VXCALL(AddListItem, defines, 0, StripExtension(mainModule).c_str());

  // The library is given the caller's buffer by pointer and length, so the input is set back to
  // null after the parse, as are the folder lists, whose arrays die with this function.
  VXCALL(SetFileInput, text.data(), text.size());
  VXCALL(resetScanner);
  VXCALL(ParseVx);
  VXCALL(CheckDataRedefinitions);
  VXCALL(SetYydebug, 0);
  VXCALL(SetIncludeDirs, nullptr, 0);
  VXCALL(SetSysIncludeDirs, nullptr, 0);
  VXCALL(SetFileInput, nullptr, 0);

  // Without a tree the result still comes back, with its contexts and lists but no classes. The
  // passes build on one another and keep this order; BuildObjectTree reads their outcome and so
  // comes last.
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
  // Parsing and the passes may leave another context or class current, so both are put back for
  // whoever uses the library next.
  lib_.SetCurrentContext(ctx);
  VXCALL(SetThisClass, nullptr);
  parseRunning = false;
  return r;
}

// The tree returned belongs to `base` and lasts until that is reset or parsed anew; callers must
// not free it. Null means that nothing was parsed or no tree came out. No designer objects are
// built from it.
void* VxCodeParser::ParseOverlay(ParseResult& base, std::string_view fileName, std::string_view text, Origin origin) {
  if (parseRunning || !available() || !base.ast || !base.privateModule) return nullptr;
  parseRunning = true;
  // Must precede the two calls below, since Activate itself installs the lists they take out.
  Activate(base);
  // The unit's defines and imports stay as the full parse made them.
  lib_.SetDefines(nullptr);
  lib_.SetImports(nullptr);
  const std::string file(fileName);
  VXCALL(SetSomeSourceFileStack, file.c_str(), 0);
  VXCALL(SetFileInput, text.data(), text.size());
  // Makes positions count from the fragment's place in the whole file instead of from its own
  // first byte.
  VXCALL(SetFileInputOrigin, origin.line, origin.charPos, origin.pos);
  VXCALL(resetScanner);
  VXCALL(ParseVx);
  VXCALL(SetFileInput, nullptr, 0);
  VxAST* ast = VXCALL(GetAST);
  if (ast) {
    base.overlays.push_back(ast);
    VXCALL(PrePreProcessClassDefinitions);
    VXCALL(ComputeModuleClasses, static_cast<VxModule*>(base.privateModule));
    VXCALL(PreProcessClassDefinitions);
    VXCALL(ProcessClassDefinitions);
    VXCALL(ComputeDataTypes);
    VXCALL(ProcessInstantiations);
    VXCALL(SetAST, nullptr);
  }
  // The lists go back in, so that `base` is left fully active.
  lib_.SetDefines(static_cast<VxList*>(base.defines));
  lib_.SetImports(static_cast<VxList*>(base.imports));
  lib_.SetCurrentContext(static_cast<VxContext*>(base.globalContext));
  VXCALL(SetThisClass, nullptr);
  parseRunning = false;
  return ast;
}

}  // namespace vide
