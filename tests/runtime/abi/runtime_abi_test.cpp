// The runtime stand-in (full variant): look-ups through module imports, the classes it
// really implements, the fault switches and the look-up log.
#include "runtime/com/abi/vardo_abi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Gives a raw function address its type. Nothing checks the signature, so the caller must spell
// out exactly the one the runtime uses.
template <typename F> F As(void* p) { return reinterpret_cast<F>(p); }
// Calls through the instance's own table, so an override runs even when the method record came
// from the base class. `m` must be a virtual method, as its `vid` is used as the table index.
template <typename F> F Slot(vInstance* self, vMethod* m) { return reinterpret_cast<F>(self->_vTbl[m->vid]); }

class RuntimeAbi : public ::testing::Test {
 public:
  void SetUp() override {
    // Fault switches belong to the process and not to an application, so one left on could break
    // the set-up of the next test.
    vardo_abi_ClearFaults();
    app = __vardo_COM_Initialize(0, 0, nullptr);
    ASSERT_NE(app, nullptr);
    // The application sees no runtime classes until this load, so the look-up helpers below depend
    // on it.
    runtime = vModule_Load(app, "vardo", 1);
    ASSERT_NE(runtime, nullptr);
  }
  void TearDown() override {
    vardo_abi_ClearFaults();
    vardo_abi_LogEnable(0);
  }
  vClass* FindClass(const char* name) { return vSystem_FindClass(app, name); }
  vMethod* Method(const char* cls, const char* name) { return vClass_FindMethod(FindClass(cls), name, app); }
  vProperty* Property(const char* cls, const char* name) { return vClass_FindProperty(FindClass(cls), name, app); }
  // Gives null for an unknown function instead of failing, which lets the fault tests check for
  // its absence.
  void* Function(const char* name) {
    vGlobalFunction* f = vSystem_FindFunction(app, name);
    return f ? f->function : nullptr;
  }

  vModule* app = nullptr;
  vModule* runtime = nullptr;
};

TEST_F(RuntimeAbi, ClassesAreFoundThroughTheLoadedRuntimeModule) {
  vModule* fresh = __vardo_COM_Initialize(1, 0, nullptr);
  EXPECT_EQ(vSystem_FindClass(fresh, "Array"), nullptr) << "nothing is visible before the load";
  // Each application does its own load, but the module they get is shared, so classes and records
  // can be compared by address across applications.
  EXPECT_EQ(vModule_Load(fresh, "vardo", 1), runtime) << "one runtime module for every application";
  vClass* array = vSystem_FindClass(fresh, "Array");
  ASSERT_NE(array, nullptr);
  EXPECT_STREQ(array->name, "Array");
  EXPECT_EQ(array->module, runtime);
  EXPECT_STREQ(vModule_GetName(runtime), "vardo");
  EXPECT_EQ(vSystem_FindClass(fresh, "BuiltInContainer"), nullptr) << "not implemented, not registered";
  EXPECT_EQ(vModule_Load(fresh, "noSuchModule", 1), nullptr);
  // Neither the successful load nor the failed one leaves an extra reference on the application.
  EXPECT_EQ(fresh->_refCount, 1);
}

TEST_F(RuntimeAbi, ModuleDataHoldsTheApplication) {
  vClass* module = FindClass("Module");
  ASSERT_NE(module, nullptr);
  // A class's data lies inside the instance at the class's `offset`. Module comes first after the
  // common header, so its offset equals the size of vInstance.
  auto* data = reinterpret_cast<vModuleData*>(reinterpret_cast<char*>(app) + module->offset);
  EXPECT_EQ(data->application, app);
  EXPECT_EQ(module->offset, static_cast<int32_t>(sizeof(vInstance)));
  EXPECT_EQ(app->_class, FindClass("Application"));
  EXPECT_EQ(FindClass("Application")->base, module);
}

TEST_F(RuntimeAbi, ContainerVirtualsDispatchThroughTheVirtualTable) {
  vInstance* a = vInstance_New(FindClass("Array"));
  ASSERT_NE(a, nullptr);
  // The records come from Container, yet the calls below run Array's versions, because only the
  // slot number is taken from the record.
  vMethod* add = Method("Container", "Add");
  vMethod* count = Method("Container", "GetCount");
  vMethod* first = Method("Container", "GetFirst");
  vMethod* next = Method("Container", "GetNext");
  vMethod* data = Method("Container", "GetData");
  vMethod* find = Method("Container", "Find");
  vMethod* remove = Method("Container", "Remove");
  ASSERT_TRUE(add && count && first && next && data && find && remove);
  EXPECT_EQ(count->type, vMethodVirtual);
  EXPECT_EQ(Method("Array", "GetCount")->vid, count->vid) << "an override keeps the base's slot";
  EXPECT_EQ(Method("Array", "Find"), find) << "not overridden: the base's record";

  for (uint64_t v : {5u, 7u, 9u}) Slot<void* (*)(vInstance*, uint64_t)>(a, add)(a, v);
  EXPECT_EQ(Slot<int32_t (*)(vInstance*)>(a, count)(a), 3);
  // The base's own GetCount counts through the iteration slots.
  EXPECT_EQ(As<int32_t (*)(vInstance*)>(count->function)(a), 3);
  std::vector<uint64_t> seen;
  // Positions are opaque pointers: GetFirst and GetNext hand them out, GetData turns one into its
  // value, and null ends the walk.
  for (void* p = Slot<void* (*)(vInstance*)>(a, first)(a); p; p = Slot<void* (*)(vInstance*, void*)>(a, next)(a, p))
    seen.push_back(Slot<uint64_t (*)(vInstance*, void*)>(a, data)(a, p));
  EXPECT_EQ(seen, (std::vector<uint64_t>{5, 7, 9}));
  void* seven = Slot<void* (*)(vInstance*, uint64_t)>(a, find)(a, 7);
  ASSERT_NE(seven, nullptr);
  // Remove takes a position and not a value, which is why 7 is looked up first.
  Slot<void (*)(vInstance*, void*)>(a, remove)(a, seven);
  EXPECT_EQ(Slot<void* (*)(vInstance*, uint64_t)>(a, find)(a, 7), nullptr);
  EXPECT_EQ(Slot<int32_t (*)(vInstance*)>(a, count)(a), 2);

  vProperty* size = Property("Array", "size");
  ASSERT_TRUE(size && size->Set && size->Get && !size->IsSet);
  // Two elements are left, 5 and 9. Growing to five adds three at the end, and the last of them is
  // read below.
  As<void (*)(vInstance*, uint32_t)>(size->Set)(a, 5);
  EXPECT_EQ(As<uint32_t (*)(vInstance*)>(size->Get)(a), 5u);
  EXPECT_EQ(Slot<uint64_t (*)(vInstance*, void*)>(a, data)(a, Slot<void* (*)(vInstance*)>(a, Method("Container", "GetLast"))(a)), 0u)
      << "grown elements are zero";
  As<void (*)(vInstance*, uint32_t)>(size->Set)(a, 0);
  // An emptied array has no first position, so a walk over it ends before its first step.
  EXPECT_EQ(Slot<void* (*)(vInstance*)>(a, first)(a), nullptr);
  vProperty* minAlloc = Property("Array", "minAllocSize");
  As<void (*)(vInstance*, uint32_t)>(minAlloc->Set)(a, 16);
  EXPECT_EQ(As<uint32_t (*)(vInstance*)>(minAlloc->Get)(a), 16u);
  vInstance_DecRef(a);
}

// A conversion is kept as a property named after the other type: Set makes a value of the class
// from that type, and Get goes back. They take plain values instead of an instance, hence the
// different signatures.
TEST_F(RuntimeAbi, ConversionsAreNamedAfterTheOtherType) {
  vProperty* platform = Property("Platform", "char *");
  ASSERT_NE(platform, nullptr);
  EXPECT_EQ(platform->conversion, 1);
  EXPECT_EQ(As<int32_t (*)(const char*)>(platform->Set)("linux"), 2);
  // An unknown name converts to 0 and isn't an error.
  EXPECT_EQ(As<int32_t (*)(const char*)>(platform->Set)("Amiga"), 0);
  EXPECT_STREQ(As<const char* (*)(int32_t)>(platform->Get)(3), "Apple");
  vProperty* cls = Property("Class", "char *");
  ASSERT_NE(cls, nullptr);
  EXPECT_EQ(cls->Set, nullptr) << "a class cannot be made from a name without a module";
  EXPECT_STREQ(As<const char* (*)(vClass*)>(cls->Get)(FindClass("Array")), "Array");
  vProperty* degrees = Property("Degrees", "vardo::sys::Radians");
  ASSERT_NE(degrees, nullptr);
  EXPECT_DOUBLE_EQ(As<double (*)(double)>(degrees->Get)(180.0), M_PI);
  // Four bits per channel keep the high half of each byte: FF, 80 and 40 become F, 8 and 4.
  EXPECT_EQ(As<uint16_t (*)(uint32_t)>(Property("Color444", "vardo::gfx::Color")->Set)(0xFF8040u), 0xF84);
}

TEST_F(RuntimeAbi, FunctionsComputeWhatTheirNamesSay) {
  auto log2i = As<uint32_t (*)(uint32_t)>(Function("log2i"));
  auto pow2i = As<uint32_t (*)(uint32_t)>(Function("pow2i"));
  ASSERT_TRUE(log2i && pow2i);
  // Both functions round up: 9 lies between 8 and 16, so its logarithm is 4 and its power is 16.
  // Zero has no logarithm, and gives 0 and 1.
  struct { uint32_t in, log, pow; } cases[] = {{0, 0, 1}, {1, 0, 1}, {2, 1, 2}, {8, 3, 8}, {9, 4, 16}, {1000, 10, 1024}};
  for (auto& c : cases) {
    EXPECT_EQ(log2i(c.in), c.log) << c.in;
    EXPECT_EQ(pow2i(c.in), c.pow) << c.in;
  }
  auto printBuf = As<int32_t (*)(char*, int32_t, vClass*, const void*, ...)>(Function("PrintBuf"));
  char buffer[32];
  int32_t i = -12;
  double d = 2.5;
  // Arguments come as pairs of class and pointer, and a null class ends the list. A null object
  // prints as "(null)". The result is the length without the terminator: 5 for "i=-12", 6 for "
  // d=2.5" and 6 for "(null)" make 17.
  EXPECT_EQ(printBuf(buffer, sizeof buffer, FindClass("String"), "i=", FindClass("int"), &i, FindClass("String"),
                     " d=", FindClass("double"), &d, FindClass("Window"), nullptr, nullptr), 17);
  EXPECT_STREQ(buffer, "i=-12 d=2.5(null)");
  // Four bytes hold three characters and the terminator. The result counts what was written, not
  // what would have been needed.
  EXPECT_EQ(printBuf(buffer, 4, FindClass("String"), "truncated", nullptr), 3);
  EXPECT_STREQ(buffer, "tru");

  char out[64];
  auto getExtension = As<char* (*)(const char*, char*)>(Function("GetExtension"));
  EXPECT_STREQ(getExtension("dir.d/file.tar.gz", out), "gz");
  // The dot belongs to the directory, so the file has no extension.
  EXPECT_STREQ(getExtension("dir.d/file", out), "");
  auto stripExtension = As<int32_t (*)(char*)>(Function("StripExtension"));
  char path[] = "a/b.vx";
  EXPECT_EQ(stripExtension(path), 1);
  EXPECT_STREQ(path, "a/b");
  char hidden[] = "a/.profile";
  // A name that starts with its only dot is a hidden file and not an extension, so nothing is
  // stripped.
  EXPECT_EQ(stripExtension(hidden), 0);
  EXPECT_STREQ(As<char* (*)(const char*, char*)>(Function("GetLastDirectory"))("/x/y/z/", out), "z");
  EXPECT_STREQ(As<char* (*)(const char*, char*)>(Function("TrimRSpaces"))("  a b \t", out), "  a b");
  EXPECT_STREQ(As<char* (*)(const char*, char*)>(Function("TrimLSpaces"))("  a b ", out), "a b ");
  auto valid = As<int32_t (*)(const char*)>(Function("UTF8Validate"));
  // C3 A9 is a well-formed two-byte sequence. The rejected cases below cover a longer form than
  // needed, a code point reserved for UTF-16 and a sequence missing its last byte.
  EXPECT_EQ(valid("plain \xC3\xA9t\xC3\xA9"), 1);
  EXPECT_EQ(valid("\xC0\xAF"), 0) << "overlong";
  EXPECT_EQ(valid("\xED\xA0\x80"), 0) << "surrogate";
  EXPECT_EQ(valid("\xE2\x82"), 0) << "cut short";
}

TEST_F(RuntimeAbi, FaultSwitchesHideWhatTheyName) {
  struct Case {
    vardo_abi_Fault fault;
    const char* name;
    // Each probe repeats the look-up that its fault should block and returns true when nothing is
    // found. Members are named as "Class.member".
    bool (*hidden)(RuntimeAbi&);
  } cases[] = {
      {vardo_abi_faultRuntimeCreate, "", [](RuntimeAbi&) { return __vardo_COM_Initialize(0, 0, nullptr) == nullptr; }},
      {vardo_abi_faultModuleLoad, "vardo", [](RuntimeAbi& t) { return vModule_Load(t.app, "vardo", 1) == nullptr; }},
      {vardo_abi_faultClass, "Array", [](RuntimeAbi& t) { return t.FindClass("Array") == nullptr; }},
      {vardo_abi_faultMember, "Array.size", [](RuntimeAbi& t) { return t.Property("Array", "size") == nullptr; }},
      {vardo_abi_faultMember, "Container.GetCount",
       [](RuntimeAbi& t) { return t.Method("Container", "GetCount") == nullptr && t.Method("Array", "GetCount") != nullptr; }},
      {vardo_abi_faultFunction, "log2i", [](RuntimeAbi& t) { return t.Function("log2i") == nullptr; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Checked before, during and after the fault. Otherwise a name that never existed would pass
    // as hidden.
    EXPECT_FALSE(c.hidden(*this)) << "visible without the fault";
    vardo_abi_SetFault(c.fault, c.name);
    EXPECT_TRUE(c.hidden(*this));
    vardo_abi_ClearFaults();
    EXPECT_FALSE(c.hidden(*this));
  }
}

// The fault hands out a changed copy. Changing the registered record would also affect code that
// had already looked it up, such as `real` here.
TEST_F(RuntimeAbi, NullSetterFaultHandsOutARecordWithoutSetter) {
  vProperty* real = Property("Array", "size");
  vardo_abi_SetFault(vardo_abi_faultNullSetter, "Array.size");
  vProperty* faulted = Property("Array", "size");
  ASSERT_NE(faulted, nullptr);
  EXPECT_EQ(faulted->Set, nullptr);
  EXPECT_EQ(faulted->Get, real->Get);
  EXPECT_NE(real->Set, nullptr) << "the registered record keeps its setter";
}

TEST_F(RuntimeAbi, LogRecordsEveryLookup) {
  // The look-ups call the runtime directly, because the fixture's Method and Property helpers
  // would each add a FindClass entry to the log.
  vardo_abi_LogEnable(1);
  vClass* array = vSystem_FindClass(app, "Array");
  vClass_FindMethod(array, "GetCount", app);
  vClass_FindProperty(array, "nope", runtime);
  vSystem_FindFunction(app, "log2i");
  vModule_Load(app, "vardo", 1);
  ASSERT_EQ(vardo_abi_LogCount(), 5u);
  // The module column names the module the look-up started from, not where the item was found: the
  // third one passes the runtime and so reads "vardo". It also fails, and is logged all the same.
  struct { vardo_abi_LogOp op; const char* module; const char* cls; const char* name; int found; } want[] = {
      {vardo_abi_logFindClass, "application", "", "Array", 1},
      {vardo_abi_logFindMethod, "application", "Array", "GetCount", 1},
      {vardo_abi_logFindProperty, "vardo", "Array", "nope", 0},
      {vardo_abi_logFindFunction, "application", "", "log2i", 1},
      {vardo_abi_logLoad, "application", "", "vardo", 1},
  };
  for (size_t i = 0; i < 5; ++i) {
    const vardo_abi_LogEntry* e = vardo_abi_LogGet(i);
    EXPECT_EQ(e->op, want[i].op) << i;
    EXPECT_STREQ(e->module, want[i].module) << i;
    EXPECT_STREQ(e->className, want[i].cls) << i;
    EXPECT_STREQ(e->name, want[i].name) << i;
    EXPECT_EQ(e->found, want[i].found) << i;
  }
  EXPECT_EQ(vardo_abi_LogGet(5), nullptr);
  // Switching the log off empties it as well, and the look-up that follows leaves no entry.
  vardo_abi_LogEnable(0);
  vSystem_FindClass(app, "Array");
  EXPECT_EQ(vardo_abi_LogCount(), 0u);
}

TEST_F(RuntimeAbi, DovraLoadsBesideTheRuntimeAndKeepsItsClassesToItself) {
  vardo_abi_SetFault(vardo_abi_faultModuleLoad, "Dovra");
  EXPECT_EQ(vModule_Load(app, "Dovra", 1), nullptr);
  vardo_abi_ClearFaults();
  vModule* dovra = vModule_Load(app, "Dovra", 1);
  ASSERT_NE(dovra, nullptr);
  EXPECT_STREQ(vModule_GetName(dovra), "Dovra");
  EXPECT_EQ(vModule_Load(app, "Dovra", 1), dovra) << "loaded once";
  vClass* idList = vSystem_FindClass(dovra, "IdList");
  ASSERT_NE(idList, nullptr);
  EXPECT_EQ(idList->module, dovra);
  // Imports work one way: Dovra sees the runtime's classes, but the runtime doesn't see Dovra's.
  EXPECT_NE(vSystem_FindClass(dovra, "Array"), nullptr) << "Dovra imports the runtime";
  EXPECT_EQ(vSystem_FindClass(runtime, "IdList"), nullptr);

  vInstance* list = vInstance_New(idList);
  auto call = [&](const char* name, uint32_t id) {
    // Uses the record's function directly and not a table slot, as the list is exactly an IdList.
    return As<int32_t (*)(vInstance*, uint32_t)>(vClass_FindMethod(idList, name, dovra)->function)(list, id);
  };
  // Add and Delete report whether they changed the list, so adding 30 a second time gives 0.
  EXPECT_EQ(call("Add", 30), 1);
  EXPECT_EQ(call("Add", 10), 1);
  EXPECT_EQ(call("Add", 30), 0) << "already there";
  EXPECT_EQ(call("Includes", 10), 1);
  EXPECT_EQ(call("Delete", 10), 1);
  EXPECT_EQ(call("Includes", 10), 0);
  EXPECT_EQ(call("Includes", 30), 1);
  As<void (*)(vInstance*)>(vClass_FindMethod(idList, "Clear", dovra)->function)(list);
  EXPECT_EQ(call("Includes", 30), 0);
  vInstance_DecRef(list);

  char out[16];
  auto toAscii = As<char* (*)(const char*, char*, int32_t)>(vSystem_FindFunction(dovra, "ToASCII")->function);
  // Accented letters lose their accent, and a character without a plain counterpart, such as the
  // euro sign, becomes one question mark, however many bytes it took.
  EXPECT_STREQ(toAscii("\xC3\x89t\xC3\xA9 \xE2\x82\xAC", out, sizeof out), "Ete ?");
  // The size includes the terminator, so four bytes leave room for three characters.
  EXPECT_STREQ(toAscii("abcdef", out, 4), "abc");
}

TEST_F(RuntimeAbi, ReferenceCountsDestroyAtZero) {
  vInstance* w = vInstance_New(FindClass("Window"));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->_refCount, 1);
  auto setCaption = As<void (*)(vInstance*, const char*)>(Property("Window", "caption")->Set);
  auto getCaption = As<const char* (*)(vInstance*)>(Property("Window", "caption")->Get);
  setCaption(w, "first");
  // The second value replaces the first, and the getter must not return the old text.
  setCaption(w, "second");
  EXPECT_STREQ(getCaption(w), "second");
  vProperty* size = Property("Window", "size");
  // IsSet tells a size that was never assigned from one that was, which the value alone couldn't
  // show.
  EXPECT_EQ(As<int32_t (*)(vInstance*)>(size->IsSet)(w), 0);
  vInstance_IncRef(w);
  EXPECT_EQ(w->_refCount, 2);
  vInstance_DecRef(w);
  EXPECT_EQ(w->_refCount, 1);
  vInstance_DecRef(w);  // frees the caption with the instance
}

}  // namespace
