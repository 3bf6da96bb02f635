// vardo_c and Dovra_c: their export tables, the look-up log of their initializers, the
// initializers' edge cases, and every global against the runtime's records.
#include "tests/bindings/bindtest.h"

// Both headers in one C++ translation unit: they must not clash with each other or with C++.
#include "Dovra_c.h"
#include "vardo_c.h"

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>

namespace vardo::bindtest {
namespace {

using Counts = std::map<Family, int>;
using Strings = std::vector<std::string>;

// The names for all the given initializers are formed in one call, so a global shared by two of
// them must come out once; a second copy fails the insertion check. After that the set is compared
// with the library's symbols in both directions, and the family counts and the total are checked
// as fixed numbers.
void ExpectExports(const std::string& path, const Strings& inits, const Counts& want, size_t total) {
  std::vector<ExportName> expected = LibraryExports(ReadEntities(), inits);
  std::set<std::string> names;
  for (const ExportName& e : expected) EXPECT_TRUE(names.insert(e.name).second) << "formed twice: " << e.name;
  Strings actual = DefinedDynamicSymbols(path);
  // Taken from the list, since the set built next would hide a repeated symbol.
  EXPECT_EQ(actual.size(), total);
  std::set<std::string> actualNames(actual.begin(), actual.end());
  for (const std::string& n : names) EXPECT_TRUE(actualNames.count(n)) << "not exported: " << n;
  for (const std::string& n : actualNames) EXPECT_TRUE(names.count(n)) << "exported besides: " << n;
  Counts got;
  for (const ExportName& e : expected) ++got[e.family];
  // A family missing from the table is inserted as zero here and fails against its count. The loop
  // after it catches the opposite case, a family that was formed but is not in want.
  for (const auto& [family, count] : want) EXPECT_EQ(got[family], count) << FamilyName(family);
  for (const auto& [family, count] : got) EXPECT_TRUE(want.count(family)) << FamilyName(family) << " " << count;
}

TEST(VardoC, ExportsBothInitializersAndClassWindowOnce) {
  // In each sum the first number is the share of Vx and the second that of vardo. The 1 taken from
  // the classes is class_Window, which both initializers write but the library exports once: 86 +
  // 279 - 1 = 364. All families together give 4665.
  ExpectExports(VARDO_C_LIB, {"Vx", "vardo"},
                {{Family::Initializer, 2}, {Family::Class, 86 + 279 - 1}, {Family::Method, 137 + 970},
                 {Family::VTblID, 75 + 337}, {Family::MethodFunction, 60 + 633}, {Family::Property, 49 + 589},
                 {Family::Set, 15 + 420}, {Family::Get, 42 + 490}, {Family::IsSet, 19}, {Family::From, 4 + 25},
                 {Family::To, 5 + 26}, {Family::FunctionRecord, 56 + 145}, {Family::Function, 56 + 145},
                 {Family::ThisModule, 1}},
                4665);
}

TEST(DovraC, ExportsTheDataAccessBinding) {
  // There is no ThisModule family here: this library exports no __thisModule, and Dovra_init
  // returns the module it loaded instead. The counts add up to 613.
  ExpectExports(DOVRA_C_LIB, {"Dovra"},
                {{Family::Initializer, 1}, {Family::Class, 73}, {Family::Method, 171}, {Family::VTblID, 90},
                 {Family::MethodFunction, 81}, {Family::Property, 78}, {Family::Set, 56}, {Family::Get, 49},
                 {Family::FunctionRecord, 7}, {Family::Function, 7}},
                613);
}

// Dynamic symbols are resolved by name across all loaded libraries, so an export called like a
// libc function could be bound in its place, or the other way round.
TEST(Bindings, NoNameClashesWithTheSystemLibraries) {
  std::set<std::string> names;
  for (const Strings& inits : {Strings{"Vx", "vardo"}, Strings{"Dovra"}})
    for (const ExportName& e : LibraryExports(ReadEntities(), inits)) names.insert(e.name);
  for (const char* library : {"libc.so.6", "libm.so.6", "libstdc++.so.6"}) {
    // RTLD_LOCAL keeps this handle from adding the library's symbols to the global scope.
    void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << library;
    // dlsym on a handle also searches the libraries that one depends on, so a hit may come from a
    // dependency of the library named in the message.
    for (const std::string& n : names) EXPECT_EQ(dlsym(handle, n.c_str()), nullptr) << n << " is in " << library;
    dlclose(handle);
  }
}

TEST(Bindings, EdgeNamesFollowTheRules) {
  std::map<std::string, std::set<std::string>> byLib;
  // The two libraries are formed separately, so a name can be required in one and forbidden in the
  // other, as class_Window and __thisModule are below.
  for (const ExportName& e : LibraryExports(ReadEntities(), {"Vx", "vardo"})) byLib["vardo_c"].insert(e.name);
  for (const ExportName& e : LibraryExports(ReadEntities(), {"Dovra"})) byLib["Dovra_c"].insert(e.name);
  // One row per name, with the expected answer beside it, so that related names can stand
  // together: DropDataBox_refill is formed, DropDataBox_get_showNone is not. The lib text must be
  // one of the two keys filled above.
  struct Case {
    const char* lib;
    const char* name;
    bool present;
  } cases[] = {
      // graphics and 3D
      {"vardo_c", "Color444_from_Color", true}, {"vardo_c", "Color444_to_Color", true},
      {"vardo_c", "ColorRGBA_from_ColorAlpha", true}, {"vardo_c", "ColorRGBAf_to_Color", true},
      {"vardo_c", "Color_from_ColorRGB", true}, {"vardo_c", "Color444_set_color", false},
      {"vardo_c", "BitmapResource_isSet_transparent", true}, {"vardo_c", "BitmapResource_isSet_alphaBlend", true},
      {"vardo_c", "BitmapResource_isSet_mipMaps", true}, {"vardo_c", "BitmapResource_set_window", true},
      {"vardo_c", "BitmapResource_get_window", false}, {"vardo_c", "BitmapResource_isSet_fileName", false},
      {"vardo_c", "DisplaySystem_loadResource", true}, {"vardo_c", "DisplaySystem__LoadResource", true},
      {"vardo_c", "Display_set_fillMode", true}, {"vardo_c", "Display_get_fillMode", false},
      {"vardo_c", "Display_set_fogColor", true}, {"vardo_c", "Display_get_fogColor", false},
      {"vardo_c", "loadPalette", true}, {"vardo_c", "function_loadPalette", true},
      {"vardo_c", "glsupLineStipple", true}, {"vardo_c", "gLABBindBuffer", true}, {"vardo_c", "Bitmap_load", true},
      {"vardo_c", "method_Bitmap_allocate", true}, {"vardo_c", "DrawManager_init", true},
      {"vardo_c", "Euler_from_Quaternion", true}, {"vardo_c", "Matrix_to_Quaternion", true},
      // GUI
      {"vardo_c", "class_Window", true}, {"vardo_c", "Window_isSet_font", true},
      {"vardo_c", "Window_isSet_nativeDecorations", true}, {"vardo_c", "Button_isSet_opacity", true},
      {"vardo_c", "DropBox_isSet_selectionColor", true}, {"vardo_c", "ListBox_isSet_rowHeight", true},
      {"vardo_c", "Key_to_SmartKey", true}, {"vardo_c", "Key_from_SmartKey", false},
      {"vardo_c", "AnchorValue_from_MinMaxValue", true}, {"vardo_c", "AnchorValue_to_int", true},
      {"vardo_c", "AnchorValue_from_int", true}, {"vardo_c", "AnchorValue_set_int", false},
      {"vardo_c", "MiddleAnchorValue_to_double", true}, {"vardo_c", "EditBox_printf", true},
      {"vardo_c", "class_TVisionSkin_Window", true}, {"vardo_c", "class_WindowsSkin_Button", true},
      {"vardo_c", "class_WindowsSkin_Window", true}, {"vardo_c", "method_TVisionSkin_Window_create", false},
      {"vardo_c", "GuiApplication_init_vTblID", true}, {"vardo_c", "GuiApplication_init", false},
      // network and system
      {"vardo_c", "__v_log", true}, {"vardo_c", "function___v_log", true}, {"vardo_c", "__v_logf", true},
      {"vardo_c", "function___v_logf", true}, {"vardo_c", "__sleep", true}, {"vardo_c", "function___sleep", true},
      {"vardo_c", "log", false}, {"vardo_c", "sleep", false}, {"vardo_c", "logErrorCode", true},
      {"vardo_c", "setLoggingMode", true}, {"vardo_c", "File_printf", true}, {"vardo_c", "File_puts_vTblID", true},
      {"vardo_c", "File_puts", false}, {"vardo_c", "DCOMClientObject_callMethod", true},
      {"vardo_c", "DCOMClientObject_callVirtualMethod_vTblID", true}, {"vardo_c", "DCOMServerObject_callMethod_vTblID", true},
      {"vardo_c", "DCOMServerObject_callVirtualMethod", true}, {"vardo_c", "DateTime_from_SecSince1970", true},
      {"vardo_c", "DateTime_to_Date", true}, {"vardo_c", "DateTime_get_daysSince1970", true},
      {"vardo_c", "class_byte", true}, {"vardo_c", "__thisModule", true},
      // data access
      {"Dovra_c", "GetMemberString_function", true}, {"Dovra_c", "method_GetMemberString_function", true},
      {"Dovra_c", "IdList32Includes_function", true}, {"Dovra_c", "IdListIncludes_function", true},
      {"Dovra_c", "NoCaseAccent_function", true}, {"Dovra_c", "setVDBIndexOptions", true},
      {"Dovra_c", "function_setVDBIndexOptions", true}, {"Dovra_c", "vRSProgressAdvance", true},
      {"Dovra_c", "function_vRSProgressAdvance", true}, {"Dovra_c", "DropDataBox_refill", true},
      {"Dovra_c", "FieldDropDataBox_refill", true}, {"Dovra_c", "DropDataBox_refillFunction_vTblID", true},
      {"Dovra_c", "FieldDropDataBox_set_showNone", true}, {"Dovra_c", "DropDataBox_get_showNone", false},
      {"Dovra_c", "class_Window", false}, {"Dovra_c", "__thisModule", false},
  };
  for (const Case& c : cases) EXPECT_EQ(byLib[c.lib].count(c.name) == 1, c.present) << c.lib << ": " << c.name;
}

// One log entry with its own copies of the strings, so it outlives a restart of the log. It is
// filled by position, and cls is empty for classes and functions.
struct Expected {
  vardo_abi_LogOp op;
  std::string module, cls, name;
};

// The look-ups an initializer makes over `init`'s rows in module `m`, given what the runtime has.
// Asks the runtime itself, so the log restarts empty afterwards.
std::vector<Expected> ExpectedLog(const std::string& init, vModule* m) {
  // The class look-ups below go to the same runtime and would otherwise be logged as well.
  vardo_abi_LogEnable(0);
  std::vector<Expected> out;
  std::string module = vModule_GetName(m);
  // Notes which classes have at least one member row that an initializer looks up. Rows of an
  // unwritten kind and rows without a class, marked by a dash, do not count.
  std::map<std::string, bool> hasMembers;
  for (const Entity& e : ReadEntities())
    if (e.init == init && e.kind != "class" && e.cls != "-" && !e.kind.starts_with("unwritten")) hasMembers[e.cls] = true;
  vClass* cls = nullptr;
  // Carries over from a class row to the member rows after it, so the table has to list each class
  // ahead of its members.
  bool skip = false;
  for (const Entity& e : ReadEntities()) {
    if (e.init != init || e.kind.starts_with("unwritten")) continue;
    if (e.kind == "class") {
      out.push_back({vardo_abi_logFindClass, module, "", e.name});
      cls = vSystem_FindClass(m, e.name.c_str());
      // A class that has members but is not found costs one class look-up, and its member rows are
      // then passed over until the next class row decides afresh.
      skip = hasMembers[e.cls] && !cls;
    } else if (e.kind == "function") {
      // Functions belong to no class, so they are expected even when the class before them was
      // missing.
      out.push_back({vardo_abi_logFindFunction, module, "", e.name});
    } else if (!skip) {
      // Virtual and ordinary methods go through the same look-up; the remaining member kinds are
      // looked up as properties.
      bool method = e.kind == "method" || e.kind == "virtual";
      out.push_back({method ? vardo_abi_logFindMethod : vardo_abi_logFindProperty, module, e.cls, e.name});
    }
  }
  // Whatever was logged before is gone by now, so a caller has to take the log it wants to compare
  // before calling this.
  vardo_abi_LogEnable(1);
  return out;
}

// Copies the entries and then restarts the log, so the next initializer's first entry is again
// number 0.
std::vector<Expected> TakeLog() {
  std::vector<Expected> out;
  for (size_t i = 0; i < vardo_abi_LogCount(); ++i) {
    const vardo_abi_LogEntry* e = vardo_abi_LogGet(i);
    out.push_back({e->op, e->module, e->className, e->name});
  }
  vardo_abi_LogEnable(1);
  return out;
}

void ExpectLog(const std::vector<Expected>& got, const std::vector<Expected>& want, const char* what) {
  // The loop indexes both lists with one counter, so unequal lengths must stop here.
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].op, want[i].op) << what << " #" << i;
    EXPECT_EQ(got[i].module, want[i].module) << what << " #" << i << " " << want[i].name;
    EXPECT_EQ(got[i].cls, want[i].cls) << what << " #" << i;
    // A wrong name ends the comparison, because one shifted entry would make all later ones differ
    // too. Only this function returns; the calling test goes on.
    ASSERT_EQ(got[i].name, want[i].name) << what << " #" << i;
  }
}

// Works in two steps. The entity table is first checked against fixed group lists and byte order,
// then each initializer's log is compared with the look-ups derived from that table. Together they
// pin the order in which the libraries ask the runtime.
TEST(LookupLog, FollowsTheGroupByteAndModuleRules) {
  // The table's own order, against the group order the libraries fix.
  const std::map<std::string, Strings> classGroups = {
      {"Vx", {"base", "com", "gui", "sys"}},
      {"vardo", {"gfx", "gfxdrivers", "gfx3D", "models3D", "gui", "guicontrols", "guidialogs", "guiskins", "net", "sys"}},
      {"Dovra", {"dovra"}}};
  const std::map<std::string, Strings> functionGroups = {
      {"Vx", {"com", "sys"}}, {"vardo", {"gfx", "gfxdrivers", "gfx3D", "gui", "net", "sys"}}, {"Dovra", {"dovra"}}};
  for (const auto& [init, groups] : classGroups) {
    Strings seenClassGroups, seenFunctionGroups;
    std::string lastClass, lastFunction;
    for (const Entity& e : ReadEntities()) {
      if (e.init != init) continue;
      if (e.kind == "class" || e.kind == "function") {
        // Classes and functions each have their own group sequence and their own last name, so a
        // function row between two classes does not disturb the class order.
        Strings& seen = e.kind == "class" ? seenClassGroups : seenFunctionGroups;
        std::string& last = e.kind == "class" ? lastClass : lastFunction;
        // Only a change of group is recorded, so a group that is split up shows twice: com, sys,
        // com would give three entries and fail against com, sys.
        if (seen.empty() || seen.back() != e.group) {
          seen.push_back(e.group);
          // Names are ordered within a group only, so the first name of a new group has nothing to
          // be compared with.
          last.clear();
        }
        // Byte order puts capitals before the underscore and the underscore before small letters,
        // so Z comes before _ and _ before a. The comparison is strict, so a name repeated within
        // its group fails too.
        EXPECT_TRUE(last.empty() || std::strcmp(last.c_str(), e.name.c_str()) < 0) << init << ": " << e.name;
        last = e.name;
      }
    }
    EXPECT_EQ(seenClassGroups, groups) << init;
    EXPECT_EQ(seenFunctionGroups, functionGroups.at(init)) << init;
  }

  vardo_abi_LogEnable(1);
  // A null module makes the initializer create the runtime, and the 1 after it selects vardo,
  // which accounts for the first two log entries.
  vInstance* app = Vx_init(nullptr, 1, 1, 0, nullptr);
  ASSERT_NE(app, nullptr);
  vModule* m = __thisModule;
  std::vector<Expected> got = TakeLog();
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(got[0].op, vardo_abi_logInitialize);
  EXPECT_EQ(got[1].op, vardo_abi_logLoad);
  EXPECT_EQ(got[1].name, "vardo");
  EXPECT_EQ(got[1].module, "application");
  // The two entries checked above are left out; what remains must be the look-ups for the Vx rows
  // and nothing else.
  ExpectLog(std::vector<Expected>(got.begin() + 2, got.end()), ExpectedLog("Vx", m), "Vx_init");

  ASSERT_EQ(vardo_init(m), m);
  got = TakeLog();
  // The whole log is compared, without leaving out a first entry, so an extra load by vardo_init
  // would fail here.
  ExpectLog(got, ExpectedLog("vardo", m), "vardo_init");

  vModule* dovra = Dovra_init(m);
  ASSERT_NE(dovra, nullptr);
  got = TakeLog();
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got[0].op, vardo_abi_logLoad);
  EXPECT_EQ(got[0].module, "application");
  EXPECT_EQ(got[0].name, "Dovra");
  // Every look-up in the loaded module, none in the caller's.
  ExpectLog(std::vector<Expected>(got.begin() + 1, got.end()), ExpectedLog("Dovra", dovra), "Dovra_init");
  // This test has no fixture to switch logging off afterwards.
  vardo_abi_LogEnable(0);
}

// Holds one view for each of the two libraries, so that a row can poison and inspect one without
// the other. The rows also read globals directly through the headers, where their declared types
// are at hand.
class Initializers : public ::testing::Test {
 public:
  Initializers()
      : vardoGlobals(VARDO_C_LIB, LibraryExports(ReadEntities(), {"Vx", "vardo"})),
        dovraGlobals(DOVRA_C_LIB, LibraryExports(ReadEntities(), {"Dovra"})) {}
  // Both sets start out cleared, which lets the record comparison at the end of this file expect
  // null for what the runtime lacks.
  void SetUp() override {
    vardoGlobals.Clear();
    dovraGlobals.Clear();
  }
  // The runtime's switches are not part of this object and would stay set for the next test.
  void TearDown() override {
    vardo_abi_ClearFaults();
    vardo_abi_LogEnable(0);
  }
  // Returns only the text; a caller that needs the result as well assigns it inside the lambda.
  // Calls must not be nested, since GoogleTest allows one stdout capture at a time.
  template <typename F> std::string Output(F call) {
    ::testing::internal::CaptureStdout();
    call();
    return ::testing::internal::GetCapturedStdout();
  }
  static Strings Written(const Globals& g, const Strings& of = {}) {
    Strings out;
    for (const auto& [name, value] : g.Snapshot())
      if (value != Globals::kPoison && (of.empty() || std::find(of.begin(), of.end(), name) != of.end()))
        out.push_back(name);
    return out;
  }
  static Strings VardoInitGlobals() {
    Strings out;
    for (const ExportName& e : LibraryExports(ReadEntities(), {"vardo"}))
      if (e.family != Family::Initializer && e.name != "class_Window") out.push_back(e.name);
    return out;
  }

  Globals vardoGlobals;
  Globals dovraGlobals;
};

TEST_F(Initializers, EdgeCases) {
  vModule* app = __vardo_COM_Initialize(1, 0, nullptr);
  ASSERT_NE(app, nullptr);
  // Has to come before the rows: this call loads the runtime into app, and vardo_init does not
  // load it by itself.
  ASSERT_NE(Vx_init(app, 1, 1, 0, nullptr), nullptr);

  struct Row {
    const char* name;
    std::function<void()> run;
  };
  std::vector<Row> rows = {
      {"vardo_init(null) reports and writes nothing",
       [&] {
         vardoGlobals.Poison();
         // Starts as a non-null value, so the null checked below can only come from the call.
         vModule* r = reinterpret_cast<vModule*>(1);
         EXPECT_EQ(Output([&] { r = vardo_init(nullptr); }), "Unable to load Vx module: vardo\n");
         EXPECT_EQ(r, nullptr);
         EXPECT_EQ(Written(vardoGlobals), Strings{});
       }},
      {"vardo_init loads nothing: a module without the runtime finds no class",
       [&] {
         // This module never went through Vx_init, so nothing has been loaded into it. The call
         // still returns the module, and the class globals become null instead of keeping older
         // values.
         vModule* bare = __vardo_COM_Initialize(1, 0, nullptr);
         vardo_abi_LogEnable(1);
         EXPECT_EQ(vardo_init(bare), bare);
         for (size_t i = 0; i < vardo_abi_LogCount(); ++i) EXPECT_NE(vardo_abi_LogGet(i)->op, vardo_abi_logLoad);
         for (const char* n : {"class_Window", "class_Box", "class_Color444", "class_Bitmap"})
           EXPECT_EQ(vardoGlobals.Read(n), 0u) << n;
       }},
      {"class_Window holds vardo_init's value: Vx_init did not find it",
       [&] {
         // Vx_init leaves class_Window null under the fault. With the fault cleared, vardo_init
         // alone fills it, along with the property that hangs on it.
         vardo_abi_SetFault(vardo_abi_faultClass, "Window");
         Vx_init(app, 1, 1, 0, nullptr);
         EXPECT_EQ(class_Window, nullptr);
         vardo_abi_ClearFaults();
         vardo_init(app);
         EXPECT_EQ(class_Window, vSystem_FindClass(app, "Window"));
         EXPECT_NE(class_Window, nullptr);
         EXPECT_EQ(property_Window_caption, vClass_FindProperty(class_Window, "caption", app));
       }},
      {"class_Window holds vardo_init's value: vardo_init did not find it",
       [&] {
         Vx_init(app, 1, 1, 0, nullptr);
         vardo_init(app);
         EXPECT_NE(class_Window, nullptr);
         auto before = vardoGlobals.Snapshot();
         // The opposite order: both initializers have found the class, then vardo_init runs again
         // without finding it. The later write wins, even though it replaces a good record with
         // null.
         vardo_abi_SetFault(vardo_abi_faultClass, "Window");
         vardo_init(app);
         EXPECT_EQ(class_Window, nullptr);
         EXPECT_EQ(Changed(before, vardoGlobals.Snapshot()), Strings{"class_Window"}) << "members keep their values";
       }},
      {"Dovra cannot be loaded: reported, nothing written",
       [&] {
         dovraGlobals.Poison();
         vardo_abi_SetFault(vardo_abi_faultModuleLoad, "Dovra");
         vModule* r = reinterpret_cast<vModule*>(1);
         EXPECT_EQ(Output([&] { r = Dovra_init(app); }), "Unable to load Vx module: Dovra\n");
         EXPECT_EQ(r, nullptr);
         // Nothing at all is written on failure, whereas a failed Vx_init still sets __thisModule.
         EXPECT_EQ(Written(dovraGlobals), Strings{});
       }},
      {"Dovra_init(null) reports the failed load",
       [&] {
         dovraGlobals.Poison();
         vardo_abi_LogEnable(1);
         vModule* r = reinterpret_cast<vModule*>(1);
         EXPECT_EQ(Output([&] { r = Dovra_init(nullptr); }), "Unable to load Vx module: Dovra\n");
         EXPECT_EQ(r, nullptr);
         EXPECT_EQ(Written(dovraGlobals), Strings{});
         // The null module is caught before any load is attempted, yet the message is the same as
         // for a load that failed.
         EXPECT_EQ(vardo_abi_LogCount(), 0u) << "nothing is asked of the runtime";
       }},
      {"Dovra_init returns the loaded module and binds in it",
       [&] {
         vModule* dovra = Dovra_init(app);
         ASSERT_NE(dovra, nullptr);
         EXPECT_STREQ(vModule_GetName(dovra), "Dovra");
         ASSERT_NE(class_IdList, nullptr);
         // Shows that the class was found in the loaded module and not in the one passed in.
         EXPECT_EQ(class_IdList->module, dovra);
         // The header declares this global as a typed function pointer, while the record holds an
         // untyped one, hence the cast.
         EXPECT_EQ(reinterpret_cast<void*>(IdList_add), vClass_FindMethod(class_IdList, "Add", dovra)->function);
         EXPECT_EQ(class_Database, nullptr) << "not implemented by the module";
       }},
      {"repeated Dovra_init with a class now missing",
       [&] {
         Dovra_init(app);
         auto before = dovraGlobals.Snapshot();
         vardo_abi_SetFault(vardo_abi_faultClass, "IdList");
         Dovra_init(app);
         // The class global goes from its record to null, and nothing else in the library moves;
         // the member pointers from the first call stay in place.
         EXPECT_EQ(Changed(before, dovraGlobals.Snapshot()), Strings{"class_IdList"});
         EXPECT_NE(reinterpret_cast<void*>(IdList_includes), nullptr);
       }},
      {"a property record without setter nulls the setter global (vardo_init)",
       [&] {
         // Only the setter is taken out of the record, so the getter and the isSet function of the
         // same property must still arrive.
         vardo_abi_SetFault(vardo_abi_faultNullSetter, "Window.size");
         vardo_init(app);
         EXPECT_EQ(Window_set_size, nullptr);
         EXPECT_NE(Window_get_size, nullptr);
         EXPECT_NE(Window_isSet_size, nullptr);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Rows share app and whatever the earlier ones left in the globals. A row that needs bound or
    // poisoned globals sets that up itself, so rows can be added without relying on their
    // neighbours.
    vardo_abi_ClearFaults();
    vardo_abi_LogEnable(0);
    row.run();
  }
}

// A fresh process: after the three initializers every global holds the runtime's record.
TEST_F(Initializers, GlobalsHoldTheRecordsTheRuntimeHandsOut) {
  // The order is fixed by what each call needs: Vx_init creates the runtime and sets __thisModule,
  // vardo_init binds in that module, and Dovra_init loads its own module from there.
  ASSERT_NE(Vx_init(nullptr, 1, 1, 0, nullptr), nullptr);
  vModule* m = __thisModule;
  ASSERT_EQ(vardo_init(m), m);
  vModule* dovra = Dovra_init(m);
  ASSERT_NE(dovra, nullptr);
  ExpectGlobalsMatchRuntime(vardoGlobals, [&](const std::string&) { return m; });
  // These records have to be looked up in the module Dovra_init returned, because that is where
  // the initializer bound them.
  ExpectGlobalsMatchRuntime(dovraGlobals, [&](const std::string&) { return dovra; });
  // The comparisons above would also hold if both sides were null, so one class, one getter and
  // one function must be present.
  EXPECT_NE(class_Window, nullptr);
  EXPECT_NE(reinterpret_cast<void*>(Box_get_width), nullptr);
  EXPECT_NE(reinterpret_cast<void*>(toASCII), nullptr);
  // The name is exported, but this runtime has no such class, so the global stays null.
  EXPECT_EQ(class_Bitmap, nullptr);
}

TEST(VardoC, CProgramIsAPie) {
  int code = 0;
  std::string dynamic = RunTool({"readelf", "-d", VARDO_FULL_C_PROGRAM}, &code);
  ASSERT_EQ(code, 0);
  // readelf -d lists PIE among the flags only for an executable linked as position-independent.
  EXPECT_NE(dynamic.find("PIE"), std::string::npos);
}

}  // namespace
}  // namespace vardo::bindtest
