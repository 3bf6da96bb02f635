// The compiler library as the IDE reaches it: libvx.so loaded by name and
// its entry points called through the facade's bindings.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "vx/compilerlibrary.h"
#include "vx/core/ast.h"

namespace {

using vide::CompilerLibrary;

std::string ReadFixture(const std::string& name) {
  std::ifstream f(std::string(VARDO_TEST_FIXTURES) + "/vx/" + name);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// One editor's parse state made through the library, as the form-code parse does.
class LibraryUnit : public ::testing::Test {
 protected:
  // Loads the library, makes the objects a parse needs and hands them to the library's state. The
  // two lists are of different kinds, 0 for defines and 1 for imports, and a parse fills them. The
  // type is freed after it was added as a symbol, because the caller still owns its own reference.
  void SetUp() override {
    ASSERT_TRUE(lib_.Load(VX_STANDIN_PATH, {}, [](const std::string&) {}));
    ASSERT_TRUE(lib_.CanParse());
    const auto& c = lib_.core();
    module_ = c.MkModule();
    global_ = c.MkContext(nullptr);
    defines_ = c.MkList(0);
    imports_ = c.MkList(1);
    lib_.SetPrivateModule(module_);
    lib_.SetGlobalContext(global_);
    lib_.SetTopContext(global_);
    lib_.SetCurrentContext(global_);
    lib_.SetDefines(defines_);
    lib_.SetImports(imports_);
    c.SetTargetBits(64);
    VxType* uint = c.ProcessTypeString("unsigned int", 0);
    c.AddTypeSymbol(global_, "uint", uint);
    c.FreeType(uint);
  }
  // Frees the tree first and then clears the state, so that the state no longer points at the
  // lists, context and module when they are freed. The this-class is cleared too, since a test may
  // have set it.
  void TearDown() override {
    const auto& c = lib_.core();
    if (ast_) c.FreeASTTree(ast_);
    lib_.SetPrivateModule(nullptr);
    lib_.SetGlobalContext(nullptr);
    lib_.SetTopContext(nullptr);
    lib_.SetCurrentContext(nullptr);
    lib_.SetDefines(nullptr);
    lib_.SetImports(nullptr);
    c.SetThisClass(nullptr);
    c.FreeList(defines_);
    c.FreeList(imports_);
    c.DeleteContext(global_);
    c.FreeModule(module_);
  }
  // Parses a source and runs the passes over the result in a fixed order. The tree is fetched even
  // when parsing failed, so that a test can read its errors and the declarations that survived.
  bool Parse(const std::string& source) {
    const auto& c = lib_.core();
    if (ast_) c.FreeASTTree(ast_);  // a second parse in one test would leak the first tree
    ast_ = nullptr;
    bool ok = lib_.ParseSource(source);
    ast_ = c.GetAST();
    // The passes find the tree through the library's state, so it must stay set until the last of
    // them is done; only then is it cleared, leaving ast_ as the owner.
    c.CheckDataRedefinitions();
    c.PrePreProcessClassDefinitions();
    c.ComputeModuleClasses(module_);
    c.PreProcessClassDefinitions();
    c.ProcessClassDefinitions();
    c.ComputeDataTypes();
    c.ProcessInstantiations();
    c.SetAST(nullptr);
    return ok;
  }
  // Gives the printed result without its type, and frees the expression, which belongs to the
  // caller.
  std::string Evaluate(const std::string& text) {
    const auto& c = lib_.core();
    VxExpression* e = lib_.ParseExpressionString(text);
    if (!e) return "<invalid>";
    c.ProcessExpressionType(e);
    c.ComputeExpression(e);
    std::string s = lib_.PrintExpression(e);
    c.FreeExpression(e);
    return s;
  }
  CompilerLibrary lib_;
  // Plain handles from the library: nothing frees them by itself, so TearDown has to give each one
  // back.
  VxModule* module_ = nullptr;
  VxContext* global_ = nullptr;
  VxList* defines_ = nullptr;
  VxList* imports_ = nullptr;
  VxAST* ast_ = nullptr;
};

// Walks the entry points by number and prints the name of one that is missing, so a failure says
// which symbol the library does not export.
TEST_F(LibraryUnit, EveryEntryPointIsBound) {
  for (int e = 0; e < CompilerLibrary::kEntryPointCount; ++e)
    EXPECT_TRUE(lib_.Has(static_cast<CompilerLibrary::EntryPoint>(e)))
        << CompilerLibrary::EntryPointName(static_cast<CompilerLibrary::EntryPoint>(e));
  EXPECT_STREQ(CompilerLibrary::EntryPointName(CompilerLibrary::kParseVx), "ParseVx");
}

TEST_F(LibraryUnit, ParsesAFormAndFindsItsClassesAndMembers) {
  ASSERT_TRUE(Parse(ReadFixture("form.vx")));
  const auto& c = lib_.core();
  EXPECT_EQ(c.GetASTErrorCount(ast_), 0);
  VxClass* form = c.FindClass("Form1");
  ASSERT_NE(form, nullptr);
  // Starts at -2 so that the -1 expected for a property shows that the call wrote it. The results
  // tell the members apart: 1 for data, 2 for a property, 3 for a method and 0 for none. The
  // offset pointer may be null.
  int offset = -2;
  EXPECT_EQ(c.FindMemberAndOffset(form, "count", &offset), 2);  // a property
  EXPECT_EQ(offset, -1);
  EXPECT_EQ(c.FindMemberAndOffset(form, "okButton", &offset), 1);
  EXPECT_EQ(offset, 0);
  EXPECT_EQ(c.FindMemberAndOffset(form, "OnCreate", nullptr), 3);
  EXPECT_EQ(c.FindMemberAndOffset(form, "nothing", nullptr), 0);
  ASSERT_EQ(c.GetListCount(imports_), 2);
  char name[16];
  // The returned length leaves out the ending NUL, so "extras" counts 6.
  EXPECT_EQ(c.GetListItem(imports_, 1, name, sizeof name), 6u);
  EXPECT_STREQ(name, "extras");
  // Scope at a position: inside OnCreate the this-class is Form1.
  VxClass* thisClass = nullptr;
  VxContext* ctx = c.FindContextAt(ast_, 46, 7, &thisClass);
  EXPECT_EQ(thisClass, form);
  EXPECT_NE(ctx, global_);
  // Names are looked up through the current context and this-class, so both must be set before
  // expressions from inside the method can be resolved. The result 17 then follows from a
  // BORDER_GAP of 8: 8 * 2 + 1.
  lib_.SetCurrentContext(ctx);
  c.SetThisClass(thisClass);
  EXPECT_EQ(Evaluate("BORDER_GAP * 2 + 1"), "17");
  VxExpression* e = lib_.ParseExpressionString("shown + local");
  c.ProcessExpressionType(e);
  // The type comes with a reference of its own and is freed apart from the expression.
  VxType* t = c.GetExpType(e);
  EXPECT_EQ(lib_.PrintType(t, false, false), "unsigned int64");
  c.FreeType(t);
  c.FreeExpression(e);
}

TEST_F(LibraryUnit, SyntaxErrorsComeWithTheirLocations) {
  EXPECT_FALSE(Parse(ReadFixture("broken.vx")));
  // Four errors from one parse show that the parser goes on after the first one. The errors belong
  // to the tree, which is there although the parse returned false.
  auto errors = lib_.ParseErrors(ast_);
  ASSERT_EQ(errors.size(), 4u);
  EXPECT_EQ(errors[0].message, "expected an expression before ';'");
  EXPECT_EQ(errors[0].loc.start.line, 6);
  EXPECT_EQ(errors[0].loc.start.charPos, 12);
  EXPECT_EQ(errors[2].loc.start.line, 12);
  // The declarations around them are there.
  EXPECT_NE(lib_.core().FindClass("Good1"), nullptr);
  EXPECT_NE(lib_.core().FindClass("Good2"), nullptr);
}

TEST_F(LibraryUnit, TypesAndValuesThroughTheCInterface) {
  const auto& c = lib_.core();
  VxType* t = c.ProcessTypeString("const char * name", 0);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(lib_.PrintType(t, true, false), "const char * name");
  EXPECT_EQ(lib_.PrintType(t, false, false), "const char *");
  // A pointer's size follows the target bits and not the machine that runs the test, so the same
  // type measures 8 and then 4 bytes.
  EXPECT_EQ(c.ComputeTypeSize(t), 8);
  c.SetTargetBits(32);
  EXPECT_EQ(c.ComputeTypeSize(t), 4);
  c.SetTargetBits(64);
  // Returns a type that the caller must free, while t stays valid and is freed on its own further
  // down.
  VxType* pointee = c.Dereference(t);
  ASSERT_NE(pointee, nullptr);
  EXPECT_EQ(c.GetTypeKind(pointee), 1);  // char
  // Types are counted by reference: after the first handle is freed, the second one still has to
  // print correctly.
  VxType* again = c.AddRefType(pointee);
  c.FreeType(pointee);
  EXPECT_EQ(lib_.PrintType(again, false, false), "const char");
  c.FreeType(again);
  EXPECT_EQ(c.Dereference(nullptr), nullptr);
  c.FreeType(t);
  EXPECT_EQ(c.ProcessTypeString("int (", 0), nullptr);

  EXPECT_EQ(Evaluate("(1 + 2) * 3"), "9");
  EXPECT_EQ(Evaluate("1.5f * 2"), "3.f");
  EXPECT_EQ(Evaluate("a +"), "<invalid>");
  EXPECT_EQ(c.GetParseError(), 1);
  char buf[64];
  EXPECT_EQ(c.PrintHexUInt64(buf, sizeof buf, 0xdeadbeefull), 10u);
  EXPECT_STREQ(buf, "0xdeadbeef");
  // A short buffer gets the text cut with its NUL, and the whole length back.
  EXPECT_EQ(c.PrintInt(buf, 3, 12345), 5u);
  EXPECT_STREQ(buf, "12");
  // A separate marker says that there is no text at this offset, which a length of 0 could not do,
  // since an empty result is also possible.
  EXPECT_EQ(c.OffsetEscapedString(buf, sizeof buf, "\"abc\"", 9), VX_NO_TEXT);
  EXPECT_EQ(c.OffsetEscapedString(buf, sizeof buf, "\"abc\"", 1), 4u);
  EXPECT_STREQ(buf, "\"bc\"");
  VxExpression* e = lib_.ParseExpressionString("'x'");
  char ch = 0;
  EXPECT_EQ(c.GetChar(e, &ch), 1);
  EXPECT_EQ(ch, 'x');
  double d;
  // A character constant can also be read as a number, so the same expression serves both getters.
  EXPECT_EQ(c.GetDouble(e, &d), 1);
  c.FreeExpression(e);
  VxExpression* id = c.MkExpIdentifier("x");
  // An identifier has no value, so the call returns 0 and the null output pointer is not needed.
  EXPECT_EQ(c.GetInt(id, nullptr), 0);
  EXPECT_EQ(c.GetExpressionKind(id), 0);
  c.FreeExpression(id);
}

// Takes an operand out of a typed expression and computes with operands alone, writing each result
// back into the same expression. Kind 3 is the int kind that the library reports for the 7.
TEST_F(LibraryUnit, OperandsAndOperatorsForTheEvaluator) {
  const auto& c = lib_.core();
  VxExpression* e = lib_.ParseExpressionString("7");
  c.ProcessExpressionType(e);
  VxOperand seven{};
  ASSERT_EQ(c.GetOperand(e, &seven), 1);
  EXPECT_EQ(seven.kind, 3);
  EXPECT_EQ(seven.i64, 7);
  VxOperand two{3, 1, 2, 2, 0};
  ASSERT_EQ(c.CallOperator(e, '*', &seven, &two), 1);
  EXPECT_EQ(lib_.PrintExpression(e), "14");
  VxOperand zero{3, 1, 0, 0, 0};
  // seven still holds 7 although its source expression now reads 14: the operand is a copy of the
  // value. Division by zero returns 0 for failure.
  EXPECT_EQ(c.CallOperator(e, '/', &seven, &zero), 0);
  // A null first operand selects the unary form, so this negates the 2 and does not subtract.
  ASSERT_EQ(c.CallOperator(e, '-', nullptr, &two), 1);
  EXPECT_EQ(lib_.PrintExpression(e), "-2");
  // Empties the expression but keeps the object, which then has no operand to give and still has
  // to be freed.
  c.FreeExpContents(e);
  VxOperand none{};
  EXPECT_EQ(c.GetOperand(e, &none), 0);
  c.FreeExpression(e);
}

TEST_F(LibraryUnit, ModuleDefinitionEntriesOfTheDefinesList) {
  const auto& c = lib_.core();
  c.AddListItem(defines_, 0, "main");
  c.AddListItem(defines_, 0, "other");
  ASSERT_EQ(c.GetListCount(defines_), 2);
  c.RemoveListItem(defines_, 1);
  ASSERT_EQ(c.GetListCount(defines_), 1);
  EXPECT_EQ(c.GetListItemKind(defines_, 0), 0);
  EXPECT_EQ(c.GetListItemKind(defines_, 5), -1);
  // The parse adds its own definition to the list set up by the fixture. The entry made by hand
  // has kind 0 and the one from the define statement kind 1; an index outside the list gives -1.
  ASSERT_TRUE(Parse("define limit = 10;\nclass A { }\n"));
  ASSERT_EQ(c.GetListCount(defines_), 2);
  EXPECT_EQ(c.GetListItemKind(defines_, 1), 1);
  VxType* t = c.MkClassType("A");
  EXPECT_EQ(lib_.PrintType(t, false, true), "A");
  EXPECT_EQ(c.GetTypeKind(t), 8);
  c.FreeType(t);
  EXPECT_EQ(c.LoadSymbols("obj/debug.linux/form.sym", 3, 0), 0);
}

// The address is made up and must never be read. The library has to recognise the lists it made
// itself and treat any other handle as empty: counting gives 0, and adding or freeing does
// nothing.
TEST_F(LibraryUnit, AListHandleTheLibraryDidNotMakeIsNoList) {
  const auto& c = lib_.core();
  VxList* fake = reinterpret_cast<VxList*>(static_cast<uintptr_t>(0x33));
  lib_.SetDefines(fake);  // not read
  lib_.SetImports(fake);
  EXPECT_EQ(c.GetListCount(fake), 0);
  c.AddListItem(fake, 0, "x");
  c.FreeList(fake);
  ASSERT_TRUE(Parse("import \"vardo\"\n"));
  EXPECT_EQ(c.GetListCount(imports_), 0);  // the library had no list to fill
  lib_.SetImports(imports_);
}

// What the form designer asks of the library: a module's declarations
// imported, a method's type, whether a handler fits it, the records it makes
// for look-ups and the values it turns into instances.
TEST_F(LibraryUnit, DesignerEntryPointsWorkOnImportedClasses) {
  const auto& c = lib_.core();
  const std::string declarations =
      "struct P { public: int x; int y; };\n"
      "struct L { public: long v; };\n"
      "class Base { public: property int count { set { } get { } }; virtual bool Clicked(Base b, int x); };\n";
  // The text is passed with its length, as with the 7 characters of "class {" below. The call
  // returns 1 on success and 0 when the declarations do not parse.
  ASSERT_EQ(c.ImportModule(module_, "base", declarations.data(), declarations.size(), 2), 1);
  EXPECT_EQ(c.ImportModule(module_, "broken", "class {", 7, 2), 0);
  // The imported class is a type while the file parses.
  ASSERT_TRUE(Parse("class Form : Base { Base other { }; bool Handler(Base b, int y) { return true; } }\n"));
  VxClass* base = c.FindClass("Base");
  ASSERT_NE(base, nullptr);
  // The property is declared in Base only, so finding it on Form shows that the lookup follows the
  // base class into the imported module.
  EXPECT_EQ(c.FindMemberAndOffset(c.FindClass("Form"), "count", nullptr), 2);
  VxType* method = c.ProcessMethodType(base, "Clicked");
  ASSERT_NE(method, nullptr);
  EXPECT_EQ(lib_.PrintType(method, false, false), "bool (Base b, int x)");
  EXPECT_EQ(c.ProcessMethodType(base, "nothing"), nullptr);
  c.FreeType(method);
  // The handler's type as a parsed function holds it.
  ASSERT_TRUE(Parse("class Handlers { bool A(Base other, int y) { return true; } bool B(Base b, char y) { return true; }"
                    " void C(Base b, int x) { } bool D(Base b) { return true; } }\n"));
  // The opaque handle is the library's own tree object, so the test can read it as the core type
  // to reach the parsed functions, for which it uses no C call.
  const auto* tree = reinterpret_cast<const vx::AST*>(ast_);
  const vx::ClassDefinition* handlers = nullptr;
  for (const auto& ext : tree->externals)
    if (ext->kind == vx::kClassExternal && ext->_class->name == "Handlers") handlers = ext->_class.get();
  ASSERT_NE(handlers, nullptr);
  std::vector<int> fits;
  for (const auto& d : handlers->definitions)
    if (d->kind == vx::kFunctionClassDef)
      fits.push_back(c.MatchMethodTypes(reinterpret_cast<const VxTypeRecord*>(d->function->type.get()),
                                        "bool (Base b, int x)", nullptr));
  // Only A fits, because parameter names do not matter. B takes a char where an int is wanted, C
  // returns void, and D lacks the second parameter.
  EXPECT_EQ(fits, (std::vector<int>{1, 0, 0, 0}));
  EXPECT_EQ(c.MatchMethodTypes(nullptr, "bool (Base b, int x)", nullptr), 0);

  // Made from a name alone, the record has a declarator that leads to its identifier but neither a
  // type nor a function declarator.
  VxClassFunction* placeholder = c.MkClassFunction("Handler", nullptr);
  const auto* record = reinterpret_cast<const vx::ClassFunction*>(placeholder);
  const auto* id = reinterpret_cast<const vx::Identifier*>(
      c.GetDeclId(reinterpret_cast<const VxDeclarator*>(record->declarator.get())));
  ASSERT_NE(id, nullptr);
  EXPECT_EQ(id->string, "Handler");
  EXPECT_EQ(record->type, nullptr);
  EXPECT_EQ(c.GetFuncDecl(reinterpret_cast<const VxDeclarator*>(record->declarator.get())), nullptr);
  c.FreeClassFunction(placeholder);
  EXPECT_NE(c.DummyMethod(), nullptr);
  EXPECT_EQ(c.ModuleVisibility(module_, module_), 1);
  EXPECT_EQ(c.ModuleVisibility(module_, nullptr), 0);

  // The two ints lie in memory as the members x and y of P do, so the raw bytes can be read as an
  // instance. Without a class the call returns 0.
  const int point[2] = {3, -4};
  VxExpression* e = c.MkExpDummy();
  ASSERT_EQ(c.PopulateInstance(e, c.FindClass("P"), point, sizeof point), 1);
  EXPECT_EQ(c.GetExpressionKind(e), 1);
  EXPECT_EQ(lib_.PrintExpression(e), "P { x = 3, y = -4 }");
  EXPECT_EQ(c.PopulateInstance(e, nullptr, point, sizeof point), 0);
  c.FreeExpression(e);
  // A long member of a 64-bit target is read whole.
  const long long wide = 5000000000LL;
  VxExpression* l = c.MkExpDummy();
  ASSERT_EQ(c.PopulateInstance(l, c.FindClass("L"), &wide, sizeof wide), 1);
  EXPECT_EQ(lib_.PrintExpression(l), "L { v = 5000000000 }");
  c.FreeExpression(l);

  VxExcludedSymbols* excluded = c.MkExcludedSymbols();
  c.AddExcludedSymbol(excluded, "Handler");
  c.SetExcludedSymbols(excluded);
  // The handle is still used after this call, so freeing the symbols and deleting the list are two
  // steps in this order. The state is cleared afterwards so that it does not keep the deleted
  // list.
  c.FreeExcludedSymbols(excluded);
  c.DeleteExcludedSymbols(excluded);
  c.SetExcludedSymbols(nullptr);
}

// A parse on another thread has the library's state of that thread: this
// thread's scope stays where it was.
TEST_F(LibraryUnit, AParseOnAnotherThreadLeavesThisThreadsScope) {
  const auto& c = lib_.core();
  std::thread worker([this, &c] {
    VxContext* own = c.MkContext(nullptr);
    VxModule* module = c.MkModule();
    // The new thread needs a context and a module of its own in its state before it can parse, and
    // it clears and frees them itself at the end.
    lib_.SetGlobalContext(own);
    lib_.SetPrivateModule(module);
    lib_.ParseSource("class OnlyThere { }\n");
    VxAST* ast = c.GetAST();
    // Only these two passes run here; they are enough for FindClass to know the new class.
    c.PrePreProcessClassDefinitions();
    c.ComputeModuleClasses(module);
    EXPECT_NE(c.FindClass("OnlyThere"), nullptr);
    c.SetAST(nullptr);
    c.FreeASTTree(ast);
    lib_.SetGlobalContext(nullptr);
    lib_.SetPrivateModule(nullptr);
    c.DeleteContext(own);
    c.FreeModule(module);
  });
  worker.join();
  EXPECT_EQ(c.GetGlobalContext(), global_);
  EXPECT_EQ(c.GetPrivateModule(), module_);
  EXPECT_EQ(c.FindClass("OnlyThere"), nullptr);
}

// Without a loaded library the helpers must answer with false, null or empty values and not call
// through entry points that were never bound. It is a plain test because the fixture would load
// the library first.
TEST(LibraryMissing, TypedHelpersAreEmptyWithoutTheLibrary) {
  CompilerLibrary lib;
  EXPECT_FALSE(lib.Load("/nonexistent/libvx.so", {}, [](const std::string&) {}));
  EXPECT_FALSE(lib.CanParse());
  EXPECT_FALSE(lib.ParseSource("class A { }"));
  EXPECT_EQ(lib.ParseExpressionString("1"), nullptr);
  EXPECT_EQ(lib.PrintType(nullptr, true, true), "");
  EXPECT_TRUE(lib.ParseErrors(nullptr).empty());
}

}  // namespace
