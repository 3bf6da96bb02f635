// vardoCOM_c: its export table, Vx_init's edge cases against the runtime's fault switches, and
// every global against the record the runtime hands out.
#include "tests/bindings/bindtest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>

// C linkage keeps the symbol unmangled, so it links to the library's exported name. The linker
// does not compare parameter types for such a name, so this declaration has to be kept in step
// with the library by hand.
extern "C" vInstance* Vx_init(vModule* fromModule, int32_t loadVardo, int32_t guiApp, int32_t argc, char** argv);

namespace vardo::bindtest {
namespace {

using Counts = std::map<Family, int>;

// A family with no names gets no entry at all, so a walk over the result visits only families that
// really occur.
Counts CountFamilies(const std::vector<ExportName>& exports) {
  Counts counts;
  for (const ExportName& e : exports) ++counts[e.family];
  return counts;
}

// Compares the names formed from the entity table with the symbols the library defines, in both
// directions, so a missing export and a surplus one each fail under their own name. The per-family
// counts and the total are pinned separately: a change that alters the table and the library alike
// would pass the name comparison but not the numbers.
void ExpectExports(const std::string& path, const std::vector<std::string>& inits, const Counts& want, size_t total) {
  std::vector<ExportName> expected = LibraryExports(ReadEntities(), inits);
  std::set<std::string> expectedNames;
  // A set would silently swallow a name formed twice, so the result of each insertion is checked.
  for (const ExportName& e : expected) EXPECT_TRUE(expectedNames.insert(e.name).second) << "formed twice: " << e.name;
  std::vector<std::string> actual = DefinedDynamicSymbols(path);
  // Counted on the list, before the set below merges equal names.
  EXPECT_EQ(actual.size(), total);
  std::set<std::string> actualNames(actual.begin(), actual.end());
  for (const std::string& n : expectedNames) EXPECT_TRUE(actualNames.count(n)) << "not exported: " << n;
  for (const std::string& n : actualNames) EXPECT_TRUE(expectedNames.count(n)) << "exported besides: " << n;
  Counts got = CountFamilies(expected);
  // Indexing a family that was never formed inserts a zero, which then fails against the wanted
  // count. Such an entry cannot trip the next loop, because its family is in want.
  for (const auto& [family, count] : want) EXPECT_EQ(got[family], count) << FamilyName(family);
  for (const auto& [family, count] : got) EXPECT_TRUE(want.count(family)) << FamilyName(family) << " " << count;
}

TEST(VardoCOMc, ExportsExactlyTheCoreBinding) {
  // The family counts add up to the total of 587, so adding or removing an entity means changing
  // both its families' counts and the total.
  ExpectExports(VARDO_BIND_LIB, {"Vx"},
                {{Family::Initializer, 1}, {Family::Class, 86}, {Family::Method, 137}, {Family::VTblID, 75},
                 {Family::MethodFunction, 60}, {Family::Property, 49}, {Family::Set, 15}, {Family::Get, 42},
                 {Family::From, 4}, {Family::To, 5}, {Family::FunctionRecord, 56}, {Family::Function, 56},
                 {Family::ThisModule, 1}},
                587);
}

// Checks only the names formed from the table, not the library itself. The export test above ties
// the same names to the built file.
TEST(VardoCOMc, EdgeNamesFollowTheRules) {
  std::set<std::string> names;
  for (const ExportName& e : LibraryExports(ReadEntities(), {"Vx"})) names.insert(e.name);
  // Together with the absent list this pins the spellings: _print is formed but print is not, and
  // Container_getCount_vTblID exists without a Container_getCount, while Container_takeOut has a
  // plain name.
  const char* present[] = {
      "class_class", "class_String", "class_byte", "method_Module_load", "method_Module_unload",
      "method_class_onCompare", "class_onCompare_vTblID", "class_onUnserialize_vTblID", "IOChannel_get",
      "IOChannel_put", "ZString_from_String", "ZString_to_String", "ZString_set_string", "ZString_get_string",
      "property_ZString_String", "property_ZString_string", "property_Class_char_ptr", "Class_from_char_ptr",
      "Class_to_char_ptr", "BuiltInContainer_to_Container", "_print", "function__print", "printLn",
      "function_printLn", "LinkList__Sort", "method_LinkList__Sort", "uTF16toUTF8", "function_uTF16toUTF8",
      "iSO8859_1toUTF8", "log2i", "function_log2i", "double_get_isNan", "property_double_isNan", "double_nan",
      "Container_getCount_vTblID", "Container_takeOut", "Array_set_size", "Array_get_size", "__thisModule"};
  // Conversions can exist in one direction only: BuiltInContainer_to_Container is formed, its from
  // counterpart is not. The same goes for accessors, as double_get_isNan has no setter beside it.
  const char* absent[] = {"class_onCompare", "BuiltInContainer_from_Container", "print", "function_print",
                          "LinkList_sort", "double_set_isNan", "IOChannel__get", "Container_getCount",
                          "method_Module_onLoad_vTblID", "Module_onLoad", "vardo_init", "class_Bitmap"};
  for (const char* n : present) EXPECT_TRUE(names.count(n)) << n;
  for (const char* n : absent) EXPECT_FALSE(names.count(n)) << n;
}

// One process for the whole table: each row states what it starts from.
class VxInit : public ::testing::Test {
 public:
  VxInit() : globals(VARDO_BIND_LIB, LibraryExports(ReadEntities(), {"Vx"})) {}
  void SetUp() override { globals.Clear(); }
  // Faults and logging are switched through free functions and belong to the runtime, not to this
  // fixture, so they would carry over into a later test in the same process.
  void TearDown() override {
    vardo_abi_ClearFaults();
    vardo_abi_LogEnable(0);
  }

  struct Call {
    vInstance* result;
    std::string out;
  };
  // Standard output is captured around the call because the initializer reports a failed load
  // there. GoogleTest allows one stdout capture at a time, so Run must not be called inside
  // another one.
  Call Run(vModule* from, int32_t loadVardo) {
    ::testing::internal::CaptureStdout();
    vInstance* r = Vx_init(from, loadVardo, 0, 0, nullptr);
    return {r, ::testing::internal::GetCapturedStdout()};
  }
  // Reads the application field from the part of the instance that belongs to the class Module,
  // which begins module->offset bytes in; hence the cast to char* before adding. The class has to
  // be findable in m, so this cannot be used while a fault hides Module.
  static vInstance* ApplicationOf(vModule* m) {
    vClass* module = vSystem_FindClass(m, "Module");
    return reinterpret_cast<vModuleData*>(reinterpret_cast<char*>(m) + module->offset)->application;
  }
  void* G(const char* name) const { return globals.Pointer(name); }
  // Names whose globals are no longer the poison marker.
  std::vector<std::string> Written() const {
    std::vector<std::string> out;
    // Means something only after Poison. A global set to null counts as written, since the marker
    // is not null: that is how __thisModule can be listed here and still read as null.
    for (const auto& [name, value] : globals.Snapshot())
      if (value != Globals::kPoison) out.push_back(name);
    return out;
  }

  Globals globals;
};

// The rows share one process and one application module, and their lambdas capture both the module
// and the fixture by reference. A failed ASSERT inside a row leaves only that lambda, so the rows
// after it still run.
TEST_F(VxInit, EdgeCases) {
  using Strings = std::vector<std::string>;
  vModule* app = __vardo_COM_Initialize(0, 0, nullptr);
  ASSERT_NE(app, nullptr);

  struct Row {
    const char* name;
    std::function<void()> run;
  };
  std::vector<Row> rows = {
      {"new runtime, vardoCOM loaded into it",
       [&] {
         // Switched on right before the call, so entry 0 is the first thing the initializer asks
         // of the runtime.
         vardo_abi_LogEnable(1);
         Call c = Run(nullptr, 0);
         vModule* m = static_cast<vModule*>(G("__thisModule"));
         ASSERT_NE(m, nullptr);
         EXPECT_NE(m, app);
         EXPECT_EQ(m->_refCount, 2) << "created with one reference, the library adds one";
         EXPECT_EQ(c.result, ApplicationOf(m));
         EXPECT_EQ(c.out, "");
         // Entries 0 to 2 are read next, so the row stops here if the log is shorter.
         ASSERT_GE(vardo_abi_LogCount(), 3u);
         EXPECT_EQ(vardo_abi_LogGet(0)->op, vardo_abi_logInitialize);
         EXPECT_EQ(vardo_abi_LogGet(1)->op, vardo_abi_logLoad);
         EXPECT_STREQ(vardo_abi_LogGet(1)->name, "vardoCOM");
         EXPECT_STREQ(vardo_abi_LogGet(2)->module, "application") << "look-ups in the bound module";
         EXPECT_NE(G("class_Array"), nullptr);
         EXPECT_NE(G("Array_set_size"), nullptr);
       }},
      {"runtime cannot be created",
       [&] {
         globals.Poison();
         vardo_abi_SetFault(vardo_abi_faultRuntimeCreate, "");
         // The module named in the message follows loadVardo: 1 gives vardo here, while 0 gives
         // vardoCOM in the load failure row below.
         Call c = Run(nullptr, 1);
         EXPECT_EQ(c.result, nullptr);
         EXPECT_EQ(c.out, "Unable to load Vx module: vardo\n");
         EXPECT_EQ(Written(), Strings{"__thisModule"});
         EXPECT_EQ(G("__thisModule"), nullptr);
       }},
      {"given module: no runtime created, no reference added",
       [&] {
         vardo_abi_LogEnable(1);
         int32_t refs = app->_refCount;
         Call c = Run(app, 0);
         EXPECT_EQ(app->_refCount, refs);
         EXPECT_EQ(G("__thisModule"), app);
         EXPECT_EQ(c.result, app) << "an application module is its own application";
         for (size_t i = 0; i < vardo_abi_LogCount(); ++i) EXPECT_NE(vardo_abi_LogGet(i)->op, vardo_abi_logInitialize);
       }},
      {"result is the application of the module bound against",
       [&] {
         // The row above cannot tell the given module from its application, because there they are
         // the same object. A loaded module differs from its application, so here the two are told
         // apart.
         vModule* runtime = vModule_Load(app, "vardoCOM", 1);
         ASSERT_NE(runtime, nullptr);
         Call c = Run(runtime, 0);
         EXPECT_EQ(G("__thisModule"), runtime);
         EXPECT_EQ(c.result, ApplicationOf(runtime));
         EXPECT_NE(c.result, runtime);
       }},
      {"runtime module cannot be loaded",
       [&] {
         globals.Poison();
         vardo_abi_SetFault(vardo_abi_faultModuleLoad, "vardoCOM");
         Call c = Run(app, 0);
         EXPECT_EQ(c.result, nullptr);
         EXPECT_EQ(c.out, "Unable to load Vx module: vardoCOM\n");
         EXPECT_EQ(Written(), Strings{"__thisModule"});
         // The global is set before the load is attempted, so it keeps the given module although
         // the call returned null.
         EXPECT_EQ(G("__thisModule"), app);
       }},
      {"the core-only runtime has no module vardo",
       [&] {
         // No fault is set: asking for vardo is enough to fail in this runtime.
         globals.Poison();
         Call c = Run(app, 1);
         EXPECT_EQ(c.result, nullptr);
         EXPECT_EQ(c.out, "Unable to load Vx module: vardo\n");
         EXPECT_EQ(Written(), Strings{"__thisModule"});
       }},
      {"a missing class: null global, members not written",
       [&] {
         // With the marker in place, a global set to null can be told from one that was skipped.
         globals.Poison();
         vardo_abi_SetFault(vardo_abi_faultClass, "Array");
         Run(app, 0);
         EXPECT_EQ(G("class_Array"), nullptr);
         for (const char* n : {"property_Array_size", "Array_set_size", "Array_get_size", "property_Array_minAllocSize"})
           EXPECT_EQ(globals.Read(n), Globals::kPoison) << n;
         EXPECT_NE(G("class_Container"), nullptr) << "binding goes on with the next class";
       }},
      {"repeated call with a class now missing keeps its members' values",
       [&] {
         Run(app, 0);
         auto first = globals.Snapshot();
         // If the property had never been bound, finding it unchanged after the second call would
         // prove nothing.
         ASSERT_NE(first["property_Array_size"], 0u);
         vardo_abi_SetFault(vardo_abi_faultClass, "Array");
         Run(app, 0);
         EXPECT_EQ(Changed(first, globals.Snapshot()), Strings{"class_Array"});
       }},
      {"found virtual method sets its index; a missing method writes only its record",
       [&] {
         Run(app, 0);
         vMethod* getCount = vClass_FindMethod(vSystem_FindClass(app, "Container"), "GetCount", app);
         ASSERT_NE(getCount, nullptr);
         EXPECT_EQ(G("method_Container_getCount"), getCount);
         EXPECT_EQ(globals.Read("Container_getCount_vTblID"), static_cast<uint32_t>(getCount->vid));
         globals.Poison();
         // Both faults are active in one call and cover the two kinds of method: a virtual one,
         // whose second global is an index, and one whose second global is a function pointer.
         vardo_abi_SetFault(vardo_abi_faultMember, "Container.GetCount");
         vardo_abi_SetFault(vardo_abi_faultMember, "double.nan");
         Run(app, 0);
         EXPECT_EQ(G("method_Container_getCount"), nullptr);
         EXPECT_EQ(globals.Read("Container_getCount_vTblID"), Globals::kPoison);
         EXPECT_EQ(G("method_double_nan"), nullptr);
         EXPECT_EQ(globals.Read("double_nan"), Globals::kPoison);
         // Another member of the same class is still bound, so a missing method does not end the
         // work on its class.
         EXPECT_NE(G("double_inf"), nullptr);
       }},
      {"a property record without setter nulls the setter global",
       [&] {
         vardo_abi_SetFault(vardo_abi_faultNullSetter, "Array.size");
         Run(app, 0);
         // Looked up while the fault is still active, so this is the same altered record the
         // initializer saw.
         vProperty* handed = vClass_FindProperty(vSystem_FindClass(app, "Array"), "size", app);
         EXPECT_EQ(G("property_Array_size"), handed);
         EXPECT_EQ(G("Array_set_size"), nullptr);
         EXPECT_EQ(G("Array_get_size"), handed->Get);
         EXPECT_NE(G("Array_get_size"), nullptr);
       }},
      {"a missing function writes only its record",
       [&] {
         Run(app, 0);
         // The first call, made without a fault, gives the value that the failing look-up must
         // leave alone.
         void* before = G("log2i");
         vardo_abi_SetFault(vardo_abi_faultFunction, "log2i");
         Run(app, 0);
         EXPECT_EQ(G("function_log2i"), nullptr);
         EXPECT_EQ(G("log2i"), before);
       }},
      {"without the class Module there is no application to return",
       [&] {
         vardo_abi_SetFault(vardo_abi_faultClass, "Module");
         // The result is read through the class Module, so without it the call returns null, yet
         // prints nothing, unlike a failed load.
         Call c = Run(app, 0);
         EXPECT_EQ(c.result, nullptr);
         EXPECT_EQ(c.out, "");
         EXPECT_EQ(G("class_Module"), nullptr);
         EXPECT_NE(G("class_Array"), nullptr) << "the binding itself went through";
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // TearDown runs only after the last row, so each row's faults and log are cleared here. The
    // globals are not reset between rows; a row that depends on their starting value poisons them
    // or runs the initializer first.
    vardo_abi_ClearFaults();
    vardo_abi_LogEnable(0);
    row.run();
  }
}

// A fresh process: every registered entity's global holds the runtime's record, the rest null.
TEST_F(VxInit, GlobalsHoldTheRecordsTheRuntimeHandsOut) {
  Run(nullptr, 0);
  vModule* m = static_cast<vModule*>(G("__thisModule"));
  ASSERT_NE(m, nullptr);
  // Everything in this library is bound in one module, so the callback ignores its argument.
  ExpectGlobalsMatchRuntime(globals, [&](const std::string&) { return m; });
  // Read is used instead of G because one of these names holds an index, not a pointer.
  for (const char* n : {"class_byte", "method_Module_load", "method_Module_unload", "class_Window",
                        "method_Container_sort", "Container_sort_vTblID", "function_qsortr", "qsortr"})
    EXPECT_EQ(globals.Read(n), 0u) << n;
  // Guards against a run in which the comparison above holds merely because both sides are null.
  for (const char* n : {"class_Array", "class_Container", "Array_set_size", "Container_getCount_vTblID", "_print"})
    EXPECT_NE(globals.Read(n), 0u) << n;
}

TEST(VardoCOMc, CProgramIsAPieReadingItsOwnCopies) {
  int code = 0;
  std::string dynamic = RunTool({"readelf", "-d", VARDO_BIND_C_PROGRAM}, &code);
  ASSERT_EQ(code, 0);
  // readelf -d prints PIE among the dynamic flags of an executable linked that way.
  EXPECT_NE(dynamic.find("PIE"), std::string::npos) << "linked as a position-independent executable";
  // The program's copies are the globals the initializer has to write.
  std::string relocations = RunTool({"readelf", "-rW", VARDO_BIND_C_PROGRAM}, &code);
  // A copy relocation places a library variable in the executable, and the dynamic loader then
  // resolves the library's own references to that copy.
  EXPECT_NE(relocations.find("R_X86_64_COPY"), std::string::npos);
}

}  // namespace
}  // namespace vardo::bindtest
