/*
 * Turns parsed Vx declarations into types, class symbols with member layouts, and scopes for
 * functions and blocks. The work goes through the calling thread's LibraryState, which holds the
 * tree, the module, the current scope and the name space in force. RunPasses fixes the order:
 * register classes, link bases, fill member lists, lay out, fill the global scope, walk the
 * bodies. Types are built from specifiers plus a declarator, while member types are kept as text
 * and parsed at first use. The queries at the end read the finished scopes and classes.
 */
#include "vx/core/library.h"

#include <algorithm>
#include <set>

#include "vx/core/parser.h"

namespace vx {

// One state per thread: a parse made on a worker thread leaves the GUI
// thread's scope alone; what it builds is handed over when it is done.
LibraryState& State() {
  // Nothing set on one thread shows on another, so a worker thread has to fill in its own input,
  // module, contexts and target bits before it parses.
  thread_local LibraryState state;
  return state;
}

int GetHostBits() { return sizeof(void*) == 8 ? 64 : 32; }
// Any value but 32 selects 64. LayoutClass skips classes that already have a size, so the target
// has to be chosen before the passes run.
void SetTargetBits(int bits) { State().targetBits = bits == 32 ? 32 : 64; }
int GetTargetBits() { return State().targetBits; }

void resetScanner() {}

namespace {

// Type names the parser should take as types: the contexts' type symbols
// and the module's classes.
}  // namespace

// Asks the current scope, then the global one, then the module's classes as seen from the name
// space in force. Without scopes and module the answer is false.
bool IsKnownTypeName(std::string_view name) {
  LibraryState& st = State();
  if (st.currentContext && st.currentContext->FindType(name)) return true;
  if (st.globalContext && st.globalContext->FindType(name)) return true;
  return st.privateModule && st.privateModule->FindClass(name, st.currentNameSpace);
}

ParseOptions LibraryParseOptions() {
  ParseOptions options;
  // The parser asks this function about names during the parse, so the scopes and the module must
  // be in State before parsing starts.
  options.isTypeName = IsKnownTypeName;
  return options;
}

namespace {

// A leading "::" means the global name space: the mark is dropped and ns ignored. With ns a::b,
// Size becomes a::b::Size, while ::Size stays Size.
std::string Join(const std::string& ns, const std::string& name) {
  if (name.substr(0, 2) == "::") return name.substr(2);
  return ns.empty() ? name : ns + "::" + name;
}

std::string ShortName(const std::string& name) {
  std::size_t c = name.rfind("::");
  return c == std::string::npos ? name : name.substr(c + 2);
}

}  // namespace

// Parses the input held in State and stores the tree even when it has errors; the result only says
// whether there were none. Imports and definitions are collected in both cases, each only when
// State has a list for them.
bool ParseVx() {
  LibraryState& st = State();
  ParseOptions options = LibraryParseOptions();
  options.origin = st.inputOrigin;
  std::unique_ptr<AST> ast = ParseSource(st.input, options);
  bool ok = ast->errors.empty();
  // From here on State holds a plain pointer, and FreeASTTree does the delete. A tree stored
  // before is merely replaced, so the caller has to free or keep it first.
  st.ast = ast.release();
  // Module definitions and imports of the unit.
  if (st.imports || st.defines) {
    for (const auto& ext : st.ast->externals) {
      if (ext->kind == kImportExternal && st.imports)
        st.imports->push_back(ModuleImport{ext->importString, ext->importType, ext->importAccess, ext->loc});
      if (st.defines && ext->kind == kDeclarationExternal && ext->declaration &&
          ext->declaration->kind == kDefineDeclaration)
        st.defines->push_back(ModuleDefine{kValueDefine, ext->declaration->id->string,
                                           PrintExpression(ext->declaration->exp.get()), ext->loc});
    }
  }
  return ok;
}

AST* GetAST() { return State().ast; }
void SetAST(AST* ast) { State().ast = ast; }
// The tree owns its contexts, so State must stop pointing to them before the delete. Null is
// accepted and does nothing beyond clearing nothing that was set.
void FreeASTTree(AST* ast) {
  LibraryState& st = State();
  if (st.ast == ast) st.ast = nullptr;
  // A scope of the freed tree left in force falls back to the global one.
  if (ast)
    for (const auto& c : ast->contexts) {
      if (st.currentContext == c.get()) st.currentContext = st.globalContext;
      if (st.topContext == c.get()) st.topContext = st.globalContext;
    }
  delete ast;
}

// ---- types -------------------------------------------------------------------

ClassSymbol* FindClass(std::string_view name) {
  LibraryState& st = State();
  if (!st.privateModule) return nullptr;
  // The name space in force takes part in the lookup, so one short name can lead to different
  // classes as currentNameSpace changes.
  return st.privateModule->FindClass(name, st.currentNameSpace);
}

// Template arguments are cut off first, so List<int> gives List. In symbol form a::b::C becomes
// __vardoNameSpace__a_b_C: the first colon of a pair turns into an underscore and the second is
// skipped. A name without a name space stays as it is.
std::string FullClassNameCat(std::string_view fullName, bool symbolForm) {
  std::string name(fullName);
  std::size_t t = name.find('<');
  if (t != std::string::npos) name.resize(t);
  if (!symbolForm || name.find("::") == std::string::npos) return name;
  // Name spaces in symbol form: __vardoNameSpace__a_b_Class
  std::string out = "__vardoNameSpace__";
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == ':') {
      out += '_';
      ++i;
    } else {
      out += name[i];
    }
  }
  return out;
}

namespace {

// Folds a specifier list into one type, or returns null when no word names a type, as with const
// alone. The loop only gathers the words, so their order is free: unsigned long long and long long
// unsigned give the same type. A named type, structure, union or enumeration wins over the
// keywords.
TypePtr SpecifiersType(const OwnList<Specifier>& specs) {
  LibraryState& st = State();
  bool isConst = false, isUnsigned = false, isSigned = false;
  int longs = 0;
  bool sawShort = false, sawChar = false, sawInt = false, sawInt64 = false, sawFloat = false, sawDouble = false,
       sawVoid = false, sawBool = false;
  TypePtr named;
  for (const auto& sp : specs) {
    if (!sp) continue;
    if (sp->kind == kBaseSpecifier) {
      const std::string& w = sp->name;
      if (w == "const") isConst = true;
      else if (w == "unsigned") isUnsigned = true;
      else if (w == "signed") isSigned = true;
      else if (w == "long") ++longs;
      else if (w == "short") sawShort = true;
      else if (w == "char") sawChar = true;
      else if (w == "int") sawInt = true;
      else if (w == "int64" || w == "__int64") sawInt64 = true;
      else if (w == "float") sawFloat = true;
      else if (w == "double") sawDouble = true;
      else if (w == "void") sawVoid = true;
      else if (w == "bool") sawBool = true;
      else if (w == "...") named = MakeType(kEllipsisType);
      else if (w == "intptr" || w == "uintptr") named = MakeType(kIntPtrType, w == "intptr");
      else if (w == "intsize" || w == "uintsize") named = MakeType(kIntSizeType, w == "intsize");
      else if (w == "thisclass") named = MakeType(kThisClassType);
      else if (w == "typed_object" || w == "any_object") {
        named = MakeClassType("class");
        named->classObjectType = w == "any_object" ? 3 : 1;
        named->classSymbol = FindClass("class");
      }
    } else if (sp->kind == kNameSpecifier) {
      const Context* ctx = st.currentContext ? st.currentContext : st.globalContext;
      const Symbol* alias = ctx ? ctx->FindType(sp->name) : nullptr;
      // The global scope is asked separately only when the first lookup used another scope and
      // found nothing.
      if (!alias && st.globalContext && ctx != st.globalContext) alias = st.globalContext->FindType(sp->name);
      if (alias && alias->type && !alias->registered) {
        // A typedef is expanded into a copy, so that clearing the name here, or setting constant
        // at the end, leaves the symbol's own type as it was. Symbols with registered set stand
        // for classes and take the class path below.
        named = CopyType(*alias->type);
        named->name.clear();
      } else {
        // Built-in aliases when no context defines them.
        static const struct {
          const char* name;
          TypeKind kind;
          bool isSigned;
        } kAliases[] = {{"uint", kIntType, false},    {"uint64", kInt64Type, false}, {"uint32", kIntType, false},
                        {"uint16", kShortType, false}, {"byte", kCharType, false},   {"int8", kCharType, true},
                        {"uint8", kCharType, false},  {"int16", kShortType, true},  {"int32", kIntType, true}};
        bool done = false;
        // The built-in aliases step in only when no scope knows the name, so a program's own
        // typedef of byte or uint wins.
        if (!alias) {
          for (const auto& a : kAliases) {
            if (sp->name == a.name) {
              named = MakeType(a.kind, a.isSigned);
              done = true;
              break;
            }
          }
        }
        if (!done) {
          named = MakeClassType(sp->name);
          // An unknown name still becomes a class type, with the name as written and no symbol.
          // MatchTypes compares such types by name.
          named->classSymbol = alias && alias->registered ? alias->registered : FindClass(sp->name);
          if (named->classSymbol) named->className = named->classSymbol->fullName;
        }
      }
    } else if (sp->kind == kStructSpecifier || sp->kind == kUnionSpecifier) {
      ClassSymbol* c = sp->name.empty() ? nullptr : FindClass(sp->name);
      // A registered struct class is referred to by its symbol. In the other cases the type
      // carries the tag and the members written between the braces, which are none for a mere
      // mention.
      if (c && c->kind == kStructClass && sp->kind == kStructSpecifier) {
        named = MakeClassType(c->fullName);
        named->classSymbol = c;
        named->flags |= kTypeDeclaredWithStruct;
      } else {
        named = MakeType(sp->kind == kStructSpecifier ? kStructType : kUnionType);
        named->tag = sp->name;
        for (const auto& def : sp->definitions) {
          if (!def || def->kind != kDeclarationClassDef || !def->decl) continue;
          for (const auto& d : def->decl->declarators) {
            TypePtr m = ProcessSpecifiersDeclarator(def->decl->specifiers, d->declarator.get());
            if (m) named->members.push_back(m);
          }
        }
      }
    } else if (sp->kind == kEnumSpecifier) {
      ClassSymbol* c = sp->name.empty() ? nullptr : FindClass(sp->name);
      if (c && c->kind == kEnumClass) {
        named = MakeClassType(c->fullName);
        named->classSymbol = c;
      } else {
        named = MakeType(kEnumType);
        named->tag = sp->name;
        // Values count up from the previous one: A, B = 5, C gives 0, 5, 6. The expression is
        // computed on a copy, so the tree keeps it as written; one that does not come out as an
        // integer leaves the count running.
        std::int64_t next = 0;
        for (const auto& e : sp->enumerators) {
          if (e->exp) {
            auto copy = CopyExpression(*e->exp);
            ComputeExpression(copy.get());
            std::int64_t v;
            if (GetInt64(copy.get(), &v)) next = v;
          }
          named->enumValues.push_back(EnumValue{e->id->string, next++});
        }
      }
    }
  }
  // The order of the tests settles mixtures: long double sets both sawDouble and one long, and
  // comes out as double because that test is earlier. One long gives the long type, two give the
  // 64-bit one, and unsigned alone means unsigned int.
  TypePtr t;
  if (named) {
    t = named;
  } else if (sawVoid) {
    t = MakeType(kVoidType);
  } else if (sawFloat) {
    t = MakeType(kFloatType);
  } else if (sawDouble) {
    t = MakeType(kDoubleType);
  } else if (sawBool) {
    t = MakeType(kBoolType);
  } else if (sawChar) {
    t = MakeType(kCharType, !isUnsigned);
  } else if (sawShort) {
    t = MakeType(kShortType, !isUnsigned);
  } else if (sawInt64 || longs >= 2) {
    t = MakeType(kInt64Type, !isUnsigned);
  } else if (longs == 1) {
    t = MakeType(kLongType, !isUnsigned);
  } else if (sawInt || isUnsigned || isSigned) {
    t = MakeType(kIntType, !isUnsigned);
  } else {
    return nullptr;
  }
  if (isConst) t->constant = true;
  return t;
}

// Each node wraps the type built so far and the walk goes on to the node inside it, so the node
// nearest the name becomes the outermost part of the type. With base int, a pointer node holding
// an array node of size 3 holding the name a gives an array of three pointers to int. A declarator
// without a name simply runs out and returns an unnamed type.
TypePtr ApplyDeclarator(TypePtr base, const Declarator* d) {
  while (d) {
    switch (d->kind) {
      case kIdentifierDeclarator: {
        // The name is put on a copy, so the type object handed in stays unnamed. A qualified name
        // loses its name space here.
        base = CopyType(*base);
        base->name = d->identifier ? ShortName(d->identifier->string) : std::string();
        return base;
      }
      case kBracketsDeclarator: d = d->declarator.get(); continue;
      case kPointerDeclarator: {
        auto p = MakePointer(base);
        p->constant = d->pointerConst;
        base = p;
        break;
      }
      case kArrayDeclarator: {
        auto a = MakeType(kArrayType);
        a->type = base;
        if (d->arraySize) {
          // The size is computed on a copy, so the tree keeps the expression. A result that is no
          // integer, is negative or is 2147483648 or more is not stored, and arraySize keeps the
          // value it had from MakeType.
          auto copy = CopyExpression(*d->arraySize);
          ComputeExpression(copy.get());
          std::int64_t n;
          if (GetInt64(copy.get(), &n) && n >= 0 && n < (1ll << 31)) a->arraySize = static_cast<int>(n);
        }
        base = a;
        break;
      }
      case kFunctionDeclarator: {
        auto f = MakeType(kFunctionType);
        f->type = base;
        for (const auto& p : d->parameters) {
          TypePtr pt = p ? ProcessType(*p) : nullptr;
          if (!pt) continue;
          // "(void)" is no parameter.
          if (pt->kind == kVoidType && pt->name.empty() && d->parameters.size() == 1) break;
          f->params.push_back(pt);
        }
        base = f;
        break;
      }
    }
    d = d->declarator.get();
  }
  return base;
}

}  // namespace

TypePtr ProcessSpecifiersDeclarator(const OwnList<Specifier>& specifiers, const Declarator* declarator) {
  TypePtr base = SpecifiersType(specifiers);
  // Without a base type the declarator has nothing to wrap, so callers must be ready for null.
  if (!base) return nullptr;
  return ApplyDeclarator(base, declarator);
}

TypePtr ProcessType(const TypeName& typeName) {
  return ProcessSpecifiersDeclarator(typeName.specifiers, typeName.declarator.get());
}

// Names in the text are resolved against the scope and name space in force at this moment, so the
// same text can give another type later. Null means that the text did not parse or names no type.
// staticMethod counts only when the result is a function type.
TypePtr ProcessTypeString(std::string_view text, bool staticMethod) {
  auto tn = ParseTypeNameText(text, nullptr, LibraryParseOptions());
  if (!tn) return nullptr;
  TypePtr t = ProcessType(*tn);
  if (t && t->kind == kFunctionType) t->staticMethod = staticMethod;
  return t;
}

// The type works as a cache filled at the first request, which is why the const is cast away. A
// text that gives no type leaves it null and is tried again at the next request.
void ProcessMethodType(const MemberSymbol* method) {
  if (!method || method->type) return;
  auto* m = const_cast<MemberSymbol*>(method);
  m->type = ProcessTypeString(m->typeString, false);
  if (m->type && m->type->kind == kFunctionType) m->type->thisClass = m->owner;
}

// Fills the same cache as ProcessMethodType but returns the type, and null for a null member. The
// name space in force at the first call decides what the text means, so ProcessClassDefinitions
// sets it before it touches the members.
static TypePtr MemberType(const MemberSymbol* m) {
  if (!m) return nullptr;
  if (!m->type) {
    auto* mm = const_cast<MemberSymbol*>(m);
    mm->type = ProcessTypeString(mm->typeString, false);
    if (mm->type && mm->type->kind == kFunctionType) mm->type->thisClass = mm->owner;
  }
  return m->type;
}

namespace {

// Bit classes: each member takes its width (its type's whole size when none
// is written) at its position, or just above the previous member.
void LayoutBitClass(ClassSymbol* c) {
  TypePtr dataType = c->dataType ? c->dataType : ProcessTypeString(c->dataTypeString, false);
  int bits = GetTargetBits();
  // Without a known data type the class counts as 32 bits, which gives a structSize of 4.
  int total = dataType ? ComputeTypeSize(dataType.get(), bits) * 8 : 32;
  int next = 0;
  for (auto& m : c->members) {
    if (m->kind != kDataMemberSymbol) continue;
    TypePtr t = MemberType(m.get());
    // A zero bitSize and a negative bitPos mean that nothing was written. Widths 3 and 5 without
    // positions give the first member bits 0 to 2 and mask 0x7, and the second position 3 and mask
    // 0xF8.
    int size = m->bitSize > 0 ? m->bitSize : (t ? ComputeTypeSize(t.get(), bits) * 8 : 0);
    int pos = m->bitPos >= 0 ? m->bitPos : next;
    // A member without a usable width or position gets an empty mask and does not move next, so
    // the member after it takes the place.
    if (size <= 0 || pos < 0 || pos >= 64) {
      m->mask = 0;
      m->offset = 0;
      continue;
    }
    // The masks have 64 bits, so a member at position 60 with width 8 is cut to 4 bits.
    if (pos + size > 64) size = 64 - pos;
    // Written back as if they stood in the source, so a later layout starts from the same
    // positions and widths.
    m->bitPos = pos;
    m->bitSize = size;
    // Shifting a 64-bit value by 64 is undefined in C++, so a member of full width takes all ones
    // directly.
    m->mask = (size >= 64 ? ~0ull : ((1ull << size) - 1)) << pos;
    m->offset = 0;
    next = pos + size;
  }
  c->structSize = total / 8;
  c->alignment = std::max(1, total / 8);
}

}  // namespace

// A negative structSize means that the class has no layout yet; with any other value the call
// returns at once. To lay a class out again, set structSize back to -1, as ProcessClassDefinitions
// does.
void LayoutClass(ClassSymbol* c) {
  if (!c || c->structSize >= 0) return;
  c->structSize = 0;  // marks the layout as running (cycles stop here)
  if (c->kind == kBitClass) {
    LayoutBitClass(c);
    return;
  }
  int offset = 0, maxAlign = 1;
  // The base is laid out first, because the class's own members start behind its bytes and share
  // its alignment. A struct class takes over the bytes only of another struct class, while normal
  // and no-head classes start behind whatever base they have.
  if (c->base && c->base != c && (c->kind == kStructClass || c->kind == kNormalClass || c->kind == kNoHeadClass)) {
    LayoutClass(c->base);
    if (c->base->kind == c->kind || c->kind != kStructClass) {
      offset = std::max(0, c->base->structSize);
      maxAlign = std::max(1, c->base->alignment);
    }
  }
  int bits = GetTargetBits();
  for (auto& m : c->members) {
    if (m->kind != kDataMemberSymbol) continue;
    TypePtr t = MemberType(m.get());
    // A member that is itself of a class type needs that class's layout before its size is asked
    // for. In a cycle the class met again has structSize 0 already, so the recursion ends.
    if (t && t->kind == kClassType && t->classSymbol && t->classSymbol != c) LayoutClass(t->classSymbol);
    int size = t ? ComputeTypeSize(t.get(), bits) : 0;
    int align = t ? ComputeTypeAlignment(t.get(), bits) : 1;
    if (align < 1) align = 1;
    // Rounds up to the next multiple of the alignment: offset 5 with alignment 4 gives (5 + 3) / 4
    // * 4 = 8, and 8 stays 8. The test above keeps align at 1 or more, so the division is never by
    // zero.
    offset = (offset + align - 1) / align * align;
    m->offset = offset;
    offset += size;
    maxAlign = std::max(maxAlign, align);
  }
  // Only struct classes are padded at the end: with alignment 4, an end at 5 becomes 8. In other
  // classes it stays 5, and the members of a derived class go on from there.
  if (c->kind == kStructClass) offset = (offset + maxAlign - 1) / maxAlign * maxAlign;
  c->structSize = offset;
  c->alignment = maxAlign;
}

// The offset is -1 when the name is unknown or belongs to a method or property. For a data member
// its owner is laid out, which may be a base of c, and the stored offset is returned. A null
// offset pointer skips the layout.
const MemberSymbol* FindMemberAndOffset(const ClassSymbol* c, std::string_view name, int* offset) {
  if (offset) *offset = -1;
  if (!c) return nullptr;
  const MemberSymbol* m = c->FindAnyMember(name);
  if (m && m->kind == kDataMemberSymbol && offset) {
    LayoutClass(m->owner);
    *offset = m->offset;
  }
  return m;
}

// Tells whether a source value may stand where dest is wanted. The order counts: two class types
// are settled before the rules that mix enumeration, unit and bit classes with numbers, so an
// enumeration class does not match an unrelated one just because both hold numbers.
bool MatchTypes(const Type* source, const Type* dest) {
  if (!source || !dest) return false;
  if (SameType(source, dest)) return true;
  auto numeric = [](TypeKind k) { return IsIntegerKind(k) || IsFloatKind(k); };
  if (numeric(source->kind) && numeric(dest->kind)) return true;
  if (dest->kind == kPointerType && (source->kind == kPointerType || source->kind == kArrayType)) {
    const Type* a = source->type.get();
    const Type* b = dest->type.get();
    // A void pointer, or one without a known target, fits on either side. Otherwise equal kinds
    // are enough, so pointers to signed and unsigned int match, but pointers to classes have to
    // pass SameType.
    if (!a || !b || b->kind == kVoidType || a->kind == kVoidType) return true;
    return SameType(a, b) || (a->kind == b->kind && a->kind != kClassType);
  }
  if (source->kind == kClassType && dest->kind == kClassType) {
    // typed_object and any_object take an object of any class.
    if (dest->className == "class") return true;
    // Derivation can be followed only with both symbols at hand; without them the names must be
    // equal.
    if (!source->classSymbol || !dest->classSymbol) return source->className == dest->className;
    return source->classSymbol->DerivesFrom(dest->classSymbol);
  }
  if (dest->kind == kClassType && dest->classSymbol &&
      (dest->classSymbol->kind == kEnumClass || dest->classSymbol->kind == kUnitClass ||
       dest->classSymbol->kind == kBitClass))
    return numeric(source->kind);
  if (source->kind == kClassType && source->classSymbol &&
      (source->classSymbol->kind == kEnumClass || source->classSymbol->kind == kUnitClass ||
       source->classSymbol->kind == kBitClass))
    return numeric(dest->kind);
  return false;
}

// A method type is first replaced by the function type inside it. Then the return types are
// compared, with some freedom, and the parameters one by one, where number and order must agree.
// Null or anything that is no function gives false.
bool MatchMethodTypes(const Type* function, const Type* method, const ClassSymbol* thisClass) {
  if (!function || !method) return false;
  if (function->kind == kMethodType) function = function->type.get();
  if (method->kind == kMethodType) method = method->type.get();
  if (!function || !method || function->kind != kFunctionType || method->kind != kFunctionType) return false;
  (void)thisClass;  // the class part is not written in a function's own parameter list
  if (!SameType(function->type.get(), method->type.get())) {
    // A handler returning a class of the method's return class still fits.
    if (!MatchTypes(function->type.get(), method->type.get()) || !function->type || !method->type ||
        function->type->kind != method->type->kind)
      return false;
  }
  // A single void parameter counts as none, so lists written as () and (void) compare as equal.
  auto params = [](const Type* f) {
    std::vector<const Type*> out;
    for (const auto& p : f->params)
      if (p && !(p->kind == kVoidType && f->params.size() == 1)) out.push_back(p.get());
    return out;
  };
  const std::vector<const Type*> a = params(function), b = params(method);
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (SameType(a[i], b[i])) continue;
    if (a[i]->kind == kClassType && b[i]->kind == kClassType && a[i]->className == b[i]->className) continue;
    return false;
  }
  return true;
}

// The address is never null and the same on every call. It belongs to one byte of data, so it must
// not be called as a function.
const void* DummyMethod() {
  static const char dummy = 0;
  return &dummy;
}

// ---- passes --------------------------------------------------------------------

namespace {

std::string SpecText(const Specifier& s) {
  switch (s.kind) {
    case kStructSpecifier: return "struct " + s.name;
    case kUnionSpecifier: return "union " + s.name;
    case kEnumSpecifier: return "enum " + s.name;
    default: return s.name;
  }
}

// Type text of a member from its specifiers and declarator, the declared
// name left out.
std::string TypeText(const OwnList<Specifier>& specs, const Declarator* d) {
  TypePtr t = ProcessSpecifiersDeclarator(specs, d);
  if (t) {
    // The name is cleared on a copy, so the type that was built keeps it.
    t = CopyType(*t);
    t->name.clear();
    return PrintType(t.get(), false, true);
  }
  // With no type to print, the words are joined as written; virtual and static are left out
  // because they say nothing about the type.
  std::string s;
  for (const auto& sp : specs)
    if (sp->kind != kBaseSpecifier || (sp->name != "virtual" && sp->name != "static")) s += (s.empty() ? "" : " ") + SpecText(*sp);
  return s;
}

// The data types a bit or unit class may be based on besides the keywords.
bool IsDataTypeAlias(std::string_view name) {
  // These are the same nine names as in kAliases of SpecifiersType, and the two lists have to
  // agree: a class based on a name known only there would get no data type in
  // ComputeModuleClasses.
  for (std::string_view a : {"uint", "uint64", "uint32", "uint16", "byte", "int8", "int16", "int32", "uint8"})
    if (name == a) return true;
  return false;
}

void AddBuiltinBase(ClassSymbol* c, const Specifier& b) {
  // class Distance : double (a unit), class Flags : uint (bits)
  c->dataTypeString = b.name;
  std::string n = b.name;
  // The text of the name decides: if it contains float or double the class becomes a unit class,
  // otherwise a bit class. An enumeration class keeps its kind and takes only the data type.
  bool isFloat = n.find("float") != std::string::npos || n.find("double") != std::string::npos;
  if (c->kind != kEnumClass) c->kind = isFloat ? kUnitClass : kBitClass;
}

// An enumeration without a name or a body defines no class and is passed over. The data type is
// int unless a base gives another. When the base is a class of the module only its name is kept
// here, for ComputeModuleClasses to link.
void RegisterEnumSpecifier(Module* module, const Specifier& sp, const std::string& ns, const Location& loc) {
  if (sp.name.empty() || !sp.hasBody) return;
  auto c = std::make_unique<ClassSymbol>();
  c->fullName = Join(ns, sp.name);
  c->name = ShortName(c->fullName);
  c->nameSpace = ns;
  c->kind = kEnumClass;
  c->loc = loc;
  c->dataTypeString = "int";
  if (!sp.baseSpecs.empty()) {
    const Specifier& b = *sp.baseSpecs[0];
    // A base that is no class of the module is the values' data type (uint16).
    if (b.kind == kBaseSpecifier || !module->FindClass(b.name, ns)) c->dataTypeString = b.name;
    else c->baseName = b.name;
  }
  ClassSymbol* added = module->AddClass(std::move(c));
  // AddClass returns the symbol to work with. If that one has values already they are kept, so
  // registering an enumeration twice does not list its values twice.
  if (added->enumValues.empty()) {
    std::int64_t next = 0;
    for (const auto& e : sp.enumerators) {
      if (e->exp) {
        auto copy = CopyExpression(*e->exp);
        ComputeExpression(copy.get());
        std::int64_t v;
        if (GetInt64(copy.get(), &v)) next = v;
      }
      added->enumValues.push_back(EnumValue{e->id->string, next++});
    }
  }
}

// The tree owns its contexts. Each is held by its own pointer, so the address returned stays good
// while the list grows, until the tree is freed. The class comes from the parent, and callers that
// enter a class or method set it afterwards.
Context* NewContext(AST* ast, Context* parent, const Location& loc) {
  ast->contexts.push_back(std::make_unique<Context>());
  Context* c = ast->contexts.back().get();
  c->parent = parent;
  c->loc = loc;
  c->thisClass = parent ? parent->thisClass : nullptr;
  return c;
}

// Enters the names that a declaration introduces into ctx. Each declarator gets a type built anew
// from the shared specifiers, and with typedef among these the names become types of the scope
// instead of symbols. A define keeps its value as printed text.
void AddDeclarationSymbols(Context* ctx, const Declaration& decl) {
  if (decl.kind == kInitDeclaration) {
    bool isTypedef = std::any_of(decl.specifiers.begin(), decl.specifiers.end(),
                                 [](const auto& s) { return s->kind == kBaseSpecifier && s->name == "typedef"; });
    for (const auto& d : decl.declarators) {
      const Identifier* id = GetDeclId(d->declarator.get());
      if (!id) continue;
      auto s = std::make_unique<Symbol>();
      s->string = ShortName(id->string);
      s->type = ProcessSpecifiersDeclarator(decl.specifiers, d->declarator.get());
      s->loc = id->loc;
      if (isTypedef) ctx->AddType(std::move(s));
      else ctx->AddSymbol(std::move(s));
    }
  } else if (decl.kind == kInstDeclaration && decl.inst && decl.inst->exp && decl.inst->exp->identifier) {
    auto s = std::make_unique<Symbol>();
    s->string = decl.inst->exp->identifier->string;
    s->type = MakeClassType(decl.inst->_class ? decl.inst->_class->name : std::string());
    // className holds the name as written for this lookup; when the class is found, its full name
    // takes the place.
    s->type->classSymbol = FindClass(s->type->className);
    if (s->type->classSymbol) s->type->className = s->type->classSymbol->fullName;
    s->loc = decl.inst->exp->loc;
    ctx->AddSymbol(std::move(s));
  } else if (decl.kind == kDefineDeclaration && decl.id) {
    auto s = std::make_unique<Symbol>();
    s->string = decl.id->string;
    s->isDefine = true;
    s->defineValue = PrintExpression(decl.exp.get());
    s->loc = decl.id->loc;
    ctx->AddSymbol(std::move(s));
  } else if (decl.kind == kStructDeclaration) {
    for (const auto& sp : decl.specifiers) {
      if (sp->kind == kEnumSpecifier && sp->hasBody) {
        // The values of a plain enumeration are names of the scope.
        std::int64_t next = 0;
        // The enumerators share this one type object, so a change made through one symbol shows in
        // the others.
        TypePtr et = SpecifiersType(decl.specifiers);
        for (const auto& e : sp->enumerators) {
          auto s = std::make_unique<Symbol>();
          s->string = e->id->string;
          s->type = et;
          s->loc = e->id->loc;
          (void)next;
          ctx->AddSymbol(std::move(s));
        }
      }
    }
  }
}

// Gives functions, blocks and loops their contexts and has their expressions typed. A context is
// added to the tree before those nested in it, and FindContextAt depends on this order when two
// contexts cover the same range.
class Walker {
 public:
  explicit Walker(AST* ast) : ast_(ast) {}

  // Parameters get a context of their own around the block of the body, so a local variable can
  // hide a parameter. Unnamed parameters add no symbol. Without a body only the parameter context
  // is made.
  void Function(const OwnList<Specifier>& specs, const Declarator* decl, Statement* body, Context* parent,
                ClassSymbol* thisClass, Context** outContext, TypePtr* outType) {
    TypePtr ft = ProcessSpecifiersDeclarator(specs, decl);
    if (ft && ft->kind == kFunctionType) ft->thisClass = thisClass;
    if (outType) *outType = ft;
    Context* params = NewContext(ast_, parent, body ? body->loc : Location{});
    params->thisClass = thisClass;
    if (ft && ft->kind == kFunctionType)
      for (const TypePtr& p : ft->params) {
        if (p->name.empty()) continue;
        auto s = std::make_unique<Symbol>();
        s->string = p->name;
        s->type = p;
        params->AddSymbol(std::move(s));
      }
    if (outContext) *outContext = params;
    if (body) Block(*body, params, true);
  }

  void Block(Statement& s, Context* parent, bool functionBody) {
    (void)functionBody;
    Context* ctx = NewContext(ast_, parent, s.loc);
    s.context = ctx;
    for (auto& d : s.declarations) {
      if (!d) continue;
      // The declaration is processed before its names are added, so an initializer sees outer
      // names and the earlier declarations of the block, but not the variable it belongs to.
      Declaration(*d, ctx);
      AddDeclarationSymbols(ctx, *d);
    }
    for (auto& st : s.statements)
      if (st) Stmt(*st, ctx);
  }

  // The code that types expressions finds its scope and class in State, so both are set here and
  // put back at the end. Methods of an instance can lead back into this function, and each level
  // restores what it found.
  void Declaration(vx::Declaration& d, Context* ctx) {
    LibraryState& st = State();
    Context* save = st.currentContext;
    ClassSymbol* saveThis = st.thisClass;
    st.currentContext = ctx;
    st.thisClass = ctx->thisClass;
    if (d.kind == kInitDeclaration) {
      for (auto& id : d.declarators) {
        if (!id->initializer) continue;
        TypePtr t = ProcessSpecifiersDeclarator(d.specifiers, id->declarator.get());
        Init(*id->initializer, t);
      }
    } else if (d.kind == kInstDeclaration && d.inst) {
      Instance(*d.inst, ctx);
    }
    st.currentContext = save;
    st.thisClass = saveThis;
  }

  // A single expression gets the declared type as destType before it is typed. The entries of a
  // list are processed without a destination type.
  void Init(Initializer& init, const TypePtr& t) {
    if (init.kind == kExpInitializer && init.exp) {
      init.exp->destType = t;
      ProcessExpressionType(init.exp.get());
      ExpressionInstances(init.exp.get(), State().currentContext ? State().currentContext : State().globalContext);
    } else {
      for (auto& sub : init.list) if (sub) Init(*sub, nullptr);
    }
  }

  void Instance(Instantiation& inst, Context* ctx) {
    // An unknown class leaves c null. The initializers are still processed, only without a
    // destination type, and the methods get no class.
    ClassSymbol* c = inst._class ? FindClass(inst._class->name) : nullptr;
    for (auto& g : inst.members) {
      if (!g) continue;
      if (g->kind == kDataMembersInit) {
        for (auto& m : g->dataMembers) {
          TypePtr t;
          if (c && !m->identifiers.empty()) t = MemberType(c->FindAnyMember(m->identifiers[0]->string));
          if (m->initializer) Init(*m->initializer, t);
        }
      } else if (g->function) {
        ClassFunction& f = *g->function;
        // A function that has a context has been walked before; a second walk would add another
        // set of contexts for the same body.
        if (!f.context) Function(f.specifiers, f.declarator.get(), f.body.get(), ctx, c, &f.context, &f.type);
      }
    }
  }

  // ctx must not be null, since its class is read at once. As in Declaration, scope and class are
  // set in State for the time of the call and then restored.
  void Exprs(OwnList<Expression>& list, Context* ctx) {
    LibraryState& st = State();
    Context* save = st.currentContext;
    ClassSymbol* saveThis = st.thisClass;
    st.currentContext = ctx;
    st.thisClass = ctx->thisClass;
    for (auto& e : list) if (e) ProcessExpressionType(e.get());
    for (auto& e : list) if (e) ExpressionInstances(e.get(), ctx);
    st.currentContext = save;
    st.thisClass = saveThis;
  }

  // The methods of instances written inside an expression get their scopes
  // like those of declared instances.
  void ExpressionInstances(Expression* e, Context* ctx) {
    // The counter goes up only when e and ctx are both set, so it is taken back under the same
    // condition. Expressions nested deeper than 400 levels are passed over, which bounds the
    // recursion.
    if (!e || !ctx || ++depth_ > 400) {
      if (e && ctx) --depth_;
      return;
    }
    if (e->kind == kInstanceExp && e->instance) Instance(*e->instance, ctx);
    for (Expression* sub : {e->exp1.get(), e->exp2.get(), e->exp.get(), e->elseExp.get()}) ExpressionInstances(sub, ctx);
    for (auto& x : e->list) ExpressionInstances(x.get(), ctx);
    --depth_;
  }

  void Stmt(Statement& s, Context* ctx) {
    switch (s.kind) {
      case kCompoundStmt: Block(s, ctx, false); return;
      // A declaration among the statements adds its names to the enclosing scope at this point, so
      // statements walked earlier were typed without them.
      case kBadDeclarationStmt:
        if (s.decl) {
          Declaration(*s.decl, ctx);
          AddDeclarationSymbols(ctx, *s.decl);
        }
        return;
      case kCaseStmt:
        if (s.caseExp) {
          // Exprs takes a list, so the case value is moved into one for the call and moved back
          // afterwards. The break then leads to the common handling of the statement's other
          // parts.
          OwnList<Expression> one;
          one.push_back(std::move(s.caseExp));
          Exprs(one, ctx);
          s.caseExp = std::move(one[0]);
        }
        break;
      case kForStmt: {
        // The loop's own declarations are visible in its body only.
        Context* loop = NewContext(ast_, ctx, s.loc);
        if (s.init) Stmt(*s.init, loop);
        if (s.check) Stmt(*s.check, loop);
        Exprs(s.expressions, loop);
        if (s.stmt) Stmt(*s.stmt, loop);
        return;
      }
      default: break;
    }
    Exprs(s.expressions, ctx);
    Exprs(s.filter, ctx);
    if (s.stmt) Stmt(*s.stmt, ctx);
    if (s.elseStmt) Stmt(*s.elseStmt, ctx);
  }

 private:
  AST* ast_;
  int depth_ = 0;
};

AST* CurrentAST() { return State().ast; }

Module* CurrentModule() {
  LibraryState& st = State();
  // With no module set, one that belongs to the thread is put into State and stays there. Classes
  // registered in it are found by later calls on this thread until another module is set.
  if (!st.privateModule) {
    thread_local Module fallback;
    st.privateModule = &fallback;
  }
  return st.privateModule;
}

}  // namespace

// Reports the second and any later definition of a variable under the same full name, so x in a
// and x in b do not clash. Functions and extern declarations are left out. It reads the tree in
// State and adds to that tree's errors; RunPasses does not call it.
void CheckDataRedefinitions() {
  AST* ast = CurrentAST();
  if (!ast) return;
  std::set<std::string> seen;
  for (const auto& ext : ast->externals) {
    if (ext->kind != kDeclarationExternal || !ext->declaration || ext->declaration->kind != kInitDeclaration) continue;
    bool isExtern = false;
    for (const auto& s : ext->declaration->specifiers) isExtern |= s->kind == kBaseSpecifier && s->name == "extern";
    if (isExtern) continue;
    for (const auto& d : ext->declaration->declarators) {
      const Identifier* id = GetDeclId(d->declarator.get());
      if (!id || GetFuncDecl(d->declarator.get())) continue;
      std::string key = Join(ext->nameSpaceInForce, id->string);
      if (!seen.insert(key).second) ast->errors.push_back(ParseError{"redefinition of " + id->string, id->loc});
    }
  }
}

// Gives classes and named enumerations their symbols before any base or member is looked at, so
// that later passes find a class even when it stands further down in the source.
void PrePreProcessClassDefinitions() {
  AST* ast = CurrentAST();
  if (!ast) return;
  Module* module = CurrentModule();
  for (auto& ext : ast->externals) {
    if (ext->kind == kClassExternal && ext->_class) {
      ClassDefinition& def = *ext->_class;
      auto c = std::make_unique<ClassSymbol>();
      c->fullName = Join(def.nameSpace, def.name);
      c->name = ShortName(c->fullName);
      // The written name may itself be qualified: a::B inside n has the full name n::a::B, so its
      // name space is n::a and not just the n of def.nameSpace.
      std::size_t cut = c->fullName.rfind("::");
      c->nameSpace = cut == std::string::npos ? std::string() : c->fullName.substr(0, cut);
      c->kind = def.isStruct ? kStructClass : kNormalClass;
      c->definition = &def;
      c->loc = def.loc;
      ClassSymbol* existing = module->FindClass(c->fullName);
      // The symbol is reused only when the full names agree; any other answer of the lookup leads
      // to a new class.
      if (existing && existing->fullName == c->fullName) {
        // A forward declaration, or the class of an earlier parse: this definition wins.
        if (!def.definitions.empty() || !existing->definition) {
          // The symbol is refilled instead of replaced, so types and classes that point to it stay
          // good. The size of -1 drops the old layout along with the members.
          existing->definition = &def;
          existing->members.clear();
          existing->structSize = -1;
          existing->loc = def.loc;
          existing->imported = false;
        }
        def.symbol = existing;
      } else {
        def.symbol = module->AddClass(std::move(c));
      }
    } else if (ext->kind == kDeclarationExternal && ext->declaration) {
      for (const auto& sp : ext->declaration->specifiers)
        if (sp->kind == kEnumSpecifier) RegisterEnumSpecifier(module, *sp, ext->nameSpaceInForce, ext->loc);
    }
  }
}

// Links each class of the tree to its base and settles its kind; only the first base is read. A
// keyword or data type alias makes it a bit or unit class, and a class of the module becomes
// c->base. A module passed in stays set in State afterwards; with null the current one is used.
void ComputeModuleClasses(Module* module) {
  if (module) State().privateModule = module;
  AST* ast = CurrentAST();
  if (!ast) return;
  Module* m = CurrentModule();
  for (auto& ext : ast->externals) {
    if (ext->kind != kClassExternal || !ext->_class || !ext->_class->symbol) continue;
    ClassDefinition& def = *ext->_class;
    ClassSymbol* c = def.symbol;
    // A base left from an earlier parse is dropped, as the new definition may have another or
    // none.
    c->base = nullptr;
    if (def.baseSpecs.empty()) continue;
    const Specifier& b = *def.baseSpecs[0];
    if (b.kind == kBaseSpecifier) {
      AddBuiltinBase(c, b);
      continue;
    }
    c->baseName = b.name;
    ClassSymbol* base = m->FindClass(b.name, c->nameSpace);
    if (!base && b.name == "struct" && c->kind == kNormalClass) {
      // class Record : struct: allocated like a normal class, without its header.
      c->kind = kNoHeadClass;
      continue;
    }
    if (!base && IsDataTypeAlias(b.name)) {
      AddBuiltinBase(c, b);
      continue;
    }
    // A class never derives from itself, directly or through its bases.
    if (base && !base->DerivesFrom(c)) {
      // With A : B followed by B : A, the first gets its base. The second is refused, because A
      // derives from B by then.
      c->base = base;
      // Only a plain class takes over a special kind: derived from a bit class it becomes a bit
      // class too, and it inherits the data type when it has none of its own.
      if (c->kind == kNormalClass && base->kind != kNormalClass && base->kind != kSystemClass) {
        c->kind = base->kind;
        if (c->dataTypeString.empty()) c->dataTypeString = base->dataTypeString;
      }
    }
  }
  m->KindsChanged();
  // Enumeration classes that derive from other enumerations.
  for (auto& [name, c] : m->classes)
    if (c->kind == kEnumClass && !c->baseName.empty() && !c->base) {
      ClassSymbol* base = m->FindClass(c->baseName, c->nameSpace);
      if (base && !base->DerivesFrom(c.get())) c->base = base;
    }
}

// Builds the member lists from the definitions, with types as text that MemberType parses later.
// The symbols and bases of the two passes before must be in place, since the base is asked whether
// a method is virtual.
void PreProcessClassDefinitions() {
  AST* ast = CurrentAST();
  if (!ast) return;
  for (auto& ext : ast->externals) {
    if (ext->kind != kClassExternal || !ext->_class || !ext->_class->symbol) continue;
    ClassDefinition& def = *ext->_class;
    ClassSymbol* c = def.symbol;
    // A symbol belongs to one definition. Without this test a forward declaration or a replaced
    // definition would clear the members of the one in force.
    if (c->definition != &def) continue;
    c->members.clear();
    Access access = kPublicAccess;
    // access is read by reference, so a member gets the access in force where it stands, which is
    // public until the first mark. The pointer returned stays good as the list grows, because each
    // member is held by its own pointer.
    auto add = [&](MemberSymbolKind kind, const std::string& name, std::string typeString, const Location& loc) {
      auto m = std::make_unique<MemberSymbol>();
      m->kind = kind;
      m->name = name;
      m->typeString = std::move(typeString);
      m->access = access;
      m->loc = loc;
      m->owner = c;
      c->members.push_back(std::move(m));
      return c->members.back().get();
    };
    for (auto& d : def.definitions) {
      if (!d) continue;
      switch (d->kind) {
        case kAccessClassDef: access = d->access == 2 ? kPrivateAccess : kPublicAccess; break;
        case kFunctionClassDef: {
          if (!d->function) break;
          const Identifier* id = GetDeclId(d->function->declarator.get());
          if (!id) break;
          std::string text;
          {
            TypePtr t = ProcessSpecifiersDeclarator(d->function->specifiers, d->function->declarator.get());
            if (t) {
              t = CopyType(*t);
              t->name.clear();
              text = PrintType(t.get(), false, true);
            }
          }
          MemberSymbol* m = add(kMethodSymbol, ShortName(id->string), text, id->loc);
          m->isVirtual = d->function->isVirtual;
          // An override of a base's virtual method is virtual too.
          if (!m->isVirtual && c->base) {
            const MemberSymbol* bm = c->base->FindMember(m->name, kMethodSymbol);
            if (bm && bm->isVirtual) m->isVirtual = true;
          }
          break;
        }
        case kPropertyClassDef: {
          if (!d->propertyDef || !d->propertyDef->id) break;
          PropertyDef& p = *d->propertyDef;
          MemberSymbol* m = add(kPropertySymbol, p.id->string, TypeText(p.specifiers, p.declarator.get()), p.id->loc);
          m->hasGet = p.getStmt != nullptr;
          m->hasSet = p.setStmt != nullptr;
          m->hasIsSet = p.issetStmt != nullptr;
          break;
        }
        case kDeclarationClassDef: {
          if (!d->decl) break;
          Declaration& decl = *d->decl;
          if (decl.kind == kInitDeclaration) {
            for (const auto& idl : decl.declarators) {
              const Identifier* id = GetDeclId(idl->declarator.get());
              if (!id) continue;
              MemberSymbol* m =
                  add(kDataMemberSymbol, id->string, TypeText(decl.specifiers, idl->declarator.get()), id->loc);
              // Computes a bit width or position on a copy of its expression. A missing value, or
              // one outside 0 to 64, gives the fallback: 0 for the width and -1 for the position,
              // which LayoutBitClass takes as not written.
              auto constant = [](const Own<Expression>& e, int fallback) {
                if (!e) return fallback;
                auto copy = CopyExpression(*e);
                ComputeExpression(copy.get());
                std::int64_t v;
                return GetInt64(copy.get(), &v) && v >= 0 && v <= 64 ? static_cast<int>(v) : fallback;
              };
              m->bitSize = constant(idl->bitWidth, 0);
              m->bitPos = constant(idl->bitPosition, -1);
            }
          } else if (decl.kind == kInstDeclaration && decl.inst && decl.inst->exp && decl.inst->exp->identifier) {
            // An instance as a member has no specifiers, so the name of its class serves as the
            // type text.
            add(kDataMemberSymbol, decl.inst->exp->identifier->string, decl.inst->_class ? decl.inst->_class->name : "",
                decl.inst->exp->loc);
          } else if (decl.kind == kStructDeclaration) {
            // The full name of the class acts as the name space, so an enumeration Kind inside
            // Shape is registered as Shape::Kind.
            for (const auto& sp : decl.specifiers)
              if (sp->kind == kEnumSpecifier) RegisterEnumSpecifier(CurrentModule(), *sp, c->fullName, decl.loc);
          }
          break;
        }
        default: break;
      }
    }
  }
}

void ProcessClassDefinitions() {
  AST* ast = CurrentAST();
  if (!ast) return;
  LibraryState& st = State();
  for (auto& ext : ast->externals) {
    if (ext->kind != kClassExternal || !ext->_class || !ext->_class->symbol) continue;
    ClassDefinition& def = *ext->_class;
    ClassSymbol* c = def.symbol;
    std::string saveNs = st.currentNameSpace;
    // The member types are parsed from text in the next step, and short names in them have to be
    // looked up from the class's own name space.
    st.currentNameSpace = c->nameSpace;
    for (auto& m : c->members) MemberType(m.get());
    // The data type has to be ready before the layout, because the width of a bit class comes from
    // it.
    if (!c->dataTypeString.empty() && !c->dataType) c->dataType = ProcessTypeString(c->dataTypeString, false);
    // The class may have been laid out already, for instance as the type of another class's
    // member. The reset makes LayoutClass do it again with the members' types in place.
    c->structSize = -1;
    LayoutClass(c);
    st.currentNameSpace = saveNs;
  }
  // Enumerations declared outside classes carry a data type too.
  if (st.privateModule)
    for (auto& [name, c] : st.privateModule->classes)
      if (!c->dataType && !c->dataTypeString.empty()) c->dataType = ProcessTypeString(c->dataTypeString, false);
}

// Fills the global scope. The module's classes go in first as type names, so that the variables,
// functions and defines after them can refer to them. Without a tree or a global context nothing
// happens.
void ComputeDataTypes() {
  AST* ast = CurrentAST();
  LibraryState& st = State();
  if (!ast || !st.globalContext) return;
  Context* g = st.globalContext;
  Module* module = CurrentModule();
  for (const auto& [name, c] : module->classes) {
    // Entries go by short name and the first one stays, so running the pass again on the same
    // global scope adds no second entry for a class.
    if (g->FindTypeHere(c->name)) continue;
    auto s = std::make_unique<Symbol>();
    s->string = c->name;
    s->type = MakeClassType(c->fullName);
    s->type->classSymbol = c.get();
    s->registered = c.get();
    s->loc = c->loc;
    g->AddType(std::move(s));
  }
  for (auto& ext : ast->externals) {
    if (ext->kind == kDeclarationExternal && ext->declaration) {
      AddDeclarationSymbols(g, *ext->declaration);
    } else if (ext->kind == kFunctionExternal && ext->function) {
      const Identifier* id = GetDeclId(ext->function->declarator.get());
      if (!id) continue;
      auto s = std::make_unique<Symbol>();
      s->string = id->string;
      s->type = ProcessSpecifiersDeclarator(ext->function->specifiers, ext->function->declarator.get());
      s->loc = id->loc;
      g->AddSymbol(std::move(s));
    } else if (ext->kind == kPreprocessorExternal) {
      // #define NAME value
      std::string_view line = ext->preprocessor;
      while (!line.empty() && (line[0] == ' ' || line[0] == '\t')) line.remove_prefix(1);
      // The lexer has removed the '#'. From define SIZE 10 the name is SIZE and the value the text
      // 10; define FLAG gives an empty value. Other directives are skipped.
      if (line.substr(0, 6) != "define") continue;
      line.remove_prefix(6);
      while (!line.empty() && (line[0] == ' ' || line[0] == '\t')) line.remove_prefix(1);
      std::size_t n = 0;
      while (n < line.size() && (std::isalnum(static_cast<unsigned char>(line[n])) || line[n] == '_')) ++n;
      if (n == 0 || (n < line.size() && line[n] == '(')) continue;  // function-like macros are not values
      auto s = std::make_unique<Symbol>();
      s->string = std::string(line.substr(0, n));
      s->isDefine = true;
      std::string_view value = line.substr(n);
      while (!value.empty() && (value[0] == ' ' || value[0] == '\t')) value.remove_prefix(1);
      s->defineValue = std::string(value);
      s->loc = ext->loc;
      g->AddSymbol(std::move(s));
    }
  }
}

// Walks functions, methods, property bodies and initializers, so the member lists and global
// symbols of the earlier passes must be there. Each external is walked in the name space it was
// written in, and the previous one is put back after it.
void ProcessInstantiations() {
  AST* ast = CurrentAST();
  LibraryState& st = State();
  if (!ast) return;
  Context* g = st.globalContext;
  Walker w(ast);
  for (auto& ext : ast->externals) {
    std::string saveNs = st.currentNameSpace;
    st.currentNameSpace = ext->nameSpaceInForce;
    if (ext->kind == kFunctionExternal && ext->function) {
      FunctionDefinition& f = *ext->function;
      w.Function(f.specifiers, f.declarator.get(), f.body.get(), g, nullptr, &f.context, &f.type);
    } else if (ext->kind == kDeclarationExternal && ext->declaration && g) {
      w.Declaration(*ext->declaration, g);
    } else if (ext->kind == kClassExternal && ext->_class) {
      ClassDefinition& def = *ext->_class;
      ClassSymbol* c = def.symbol;
      // Methods, property bodies and member declarations hang below this context, which carries
      // the class as thisClass. NewContext hands it down to the scopes inside.
      Context* classCtx = NewContext(ast, g, def.loc);
      classCtx->thisClass = c;
      for (auto& d : def.definitions) {
        if (!d) continue;
        if (d->kind == kFunctionClassDef && d->function) {
          ClassFunction& f = *d->function;
          w.Function(f.specifiers, f.declarator.get(), f.body.get(), classCtx, c, &f.context, &f.type);
        } else if (d->kind == kPropertyClassDef && d->propertyDef) {
          PropertyDef& p = *d->propertyDef;
          p.type = ProcessSpecifiersDeclarator(p.specifiers, p.declarator.get());
          for (Statement* body : {p.getStmt.get(), p.setStmt.get(), p.issetStmt.get()}) {
            if (!body) continue;
            Context* pc = NewContext(ast, classCtx, body->loc);
            // Only the body of set gets a symbol named value, with the type of the property. It
            // sits in a context around the body, like a parameter.
            if (body == p.setStmt.get() && p.type) {
              auto s = std::make_unique<Symbol>();
              s->string = "value";
              s->type = p.type;
              pc->AddSymbol(std::move(s));
            }
            w.Block(*body, pc, true);
          }
        } else if (d->kind == kDefaultPropertiesClassDef) {
          Context* save = st.currentContext;
          ClassSymbol* saveThis = st.thisClass;
          // Init reads scope and class from State. Declaration sets them for the other
          // initializers, but this path calls Init directly and has to do it here.
          st.currentContext = classCtx;
          st.thisClass = c;
          for (auto& m : d->defProperties) {
            TypePtr t;
            if (c && !m->identifiers.empty()) t = MemberType(c->FindAnyMember(m->identifiers[0]->string));
            if (m->initializer) w.Init(*m->initializer, t);
          }
          st.currentContext = save;
          st.thisClass = saveThis;
        } else if (d->kind == kDeclarationClassDef && d->decl) {
          w.Declaration(*d->decl, classCtx);
        }
      }
    }
    st.currentNameSpace = saveNs;
  }
}

// Adds the classes and enumerations of the given declarations to module under an import name. A
// name that is already listed returns true without another parse. When the text has errors the
// passes do not run, the name is not listed, and the result is false.
bool ImportModule(Module* module, std::string_view name, std::string_view declarations) {
  if (!module) return false;
  for (const std::string& m : module->importedModules)
    if (m == name) return true;
  LibraryState& st = State();
  Module* saveModule = st.privateModule;
  AST* saveAst = st.ast;
  std::string saveNs = st.currentNameSpace;
  // Set before the parse, so that classes the module already holds are taken as types. The name
  // space is cleared because the declarations do not belong to the one the caller is in.
  st.privateModule = module;
  st.currentNameSpace.clear();
  std::shared_ptr<AST> tree(ParseSource(declarations, LibraryParseOptions()).release());
  const bool ok = tree->errors.empty();
  if (ok) {
    st.ast = tree.get();
    // Only the class passes run. The two passes that fill the global scope and walk the bodies are
    // left out, so an import adds no symbols there.
    PrePreProcessClassDefinitions();
    ComputeModuleClasses(module);
    PreProcessClassDefinitions();
    ProcessClassDefinitions();
    for (auto& ext : tree->externals)
      if (ext->kind == kClassExternal && ext->_class && ext->_class->symbol) ext->_class->symbol->imported = true;
    // The class symbols point into the tree through their definition, so the module has to keep
    // the tree alive.
    module->importedTrees.push_back(std::move(tree));
    module->importedModules.emplace_back(name);
    module->KindsChanged();
  }
  st.ast = saveAst;
  st.privateModule = saveModule;
  st.currentNameSpace = saveNs;
  return ok;
}

// Each pass builds on the results of those before it, so the order must not change. The previous
// tree is put back into State at the end, while a module passed in stays set there. The tree
// remains the caller's to free.
void RunPasses(AST* ast, Module* module) {
  LibraryState& st = State();
  AST* save = st.ast;
  st.ast = ast;
  if (module) st.privateModule = module;
  PrePreProcessClassDefinitions();
  ComputeModuleClasses(module);
  PreProcessClassDefinitions();
  ProcessClassDefinitions();
  ComputeDataTypes();
  ProcessInstantiations();
  st.ast = save;
}

// ---- scopes --------------------------------------------------------------------

Context* FindContextAt(AST* ast, int line, int charPos, ClassSymbol** thisClass) {
  LibraryState& st = State();
  // The global scope is the answer for a null tree and for a position outside all blocks.
  Context* best = st.globalContext;
  if (thisClass) *thisClass = nullptr;
  if (!ast) return best;
  // The innermost block that holds the position strictly.
  for (const auto& c : ast->contexts) {
    if (c->loc.empty() || !c->loc.InsideStrict(line, charPos)) continue;
    // The first block that holds the position replaces the global scope; after that, only a block
    // lying within the best one does. Equal ranges count as within, so between a parameter context
    // and the body's block, which share one range, the block wins because it was added later.
    if (best == st.globalContext || best == nullptr || best->loc.empty() ||
        (c->loc.start.pos >= best->loc.start.pos && c->loc.end.pos <= best->loc.end.pos))
      best = c.get();
  }
  if (thisClass && best) *thisClass = best->thisClass;
  return best;
}

// Scopes are read from the inside out and a name is taken only once, so an inner symbol hides
// outer ones of the same name and the inner scopes come first in the result.
std::vector<const Symbol*> VisibleSymbols(const Context* context) {
  std::vector<const Symbol*> out;
  std::set<std::string, std::less<>> seen;
  for (const Context* c = context; c; c = c->parent)
    for (const auto& s : c->symbols)
      if (seen.insert(s->string).second) out.push_back(s.get());
  LibraryState& st = State();
  // Contexts of functions hang from the global one; reach it when a chain does not.
  if (st.globalContext && context != st.globalContext) {
    bool reached = false;
    for (const Context* c = context; c; c = c->parent) reached |= c == st.globalContext;
    if (!reached)
      for (const auto& s : st.globalContext->symbols)
        if (seen.insert(s->string).second) out.push_back(s.get());
  }
  return out;
}

std::vector<const MemberSymbol*> ClassMembers(const ClassSymbol* c, bool methodsOnly) {
  std::vector<const MemberSymbol*> out;
  std::set<std::string, std::less<>> seen;
  // Ends the walk after 256 classes, so even a ring of bases could not keep it going.
  int guard = 0;
  for (; c && guard < 256; c = c->base, ++guard)
    for (const auto& m : c->members) {
      // Skipped before its name is noted, so with methodsOnly a data member does not hide a method
      // of the same name in a base.
      if (methodsOnly && m->kind != kMethodSymbol) continue;
      // Derived classes are read before their bases, so an overriding member is listed and the one
      // it overrides is not.
      if (seen.insert(m->name).second) out.push_back(m.get());
    }
  return out;
}

}  // namespace vx
