// Watches on values of classes through the runtime's classes: units shown
// through their conversions, bit classes member by member, structures by
// their data types or by GDB, properties computed by the runtime's
// functions, and instances built in the IDE.
#include <gtest/gtest.h>

#include <cstring>

#include "debugger/engine/eval/classservices.h"
#include "debugger/engine/eval/compute.h"
#include "debugger/engine/eval/printing.h"
#include "debugger/engine/eval/watch.h"
#include "fake_target.h"
#include "runtime/com/dataclasses.h"

namespace {

using namespace vide::eval;

// The program's own classes beside the runtime's (which importing the
// runtime module declares).
const char* kProgram =
    "class Celsius : double;\n"
    "class Kelvin : Celsius\n{\n   property Celsius { set { } get { } }\n};\n"
    "enum Kind { small, large = 5 };\n"
    "class Flags : uint\n{\n   bool ready:1;\n   uint level:3:4;\n   Kind kind:4:8;\n};\n"
    "struct Rec { int id; char * name; };\n"
    "struct Part { Point at; Size size; Color tint; Kind kind; };\n"
    "class Node { int id; Node next; };\n"
    "class Record : struct { int id; double weight; };\n"
    "struct Track { Centimeters length; int lanes[2]; char name[8]; };\n"
    "struct Huge { char bytes[100000]; };\n"
    "Centimeters c; Meters m; Feet f; Kelvin k; Color col; ColorBGR bgr; Flags fl; Point pt; Box box; Date day;\n"
    "Rec rec; Part part; Node node; Track track; Huge huge; Centimeters drop;\n";

class Classes : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string source = vardo::com::DataClassDeclarations() + kProgram;
    ASSERT_TRUE(scope_.Declare(source)) << scope_.ast->errors[0].message << " at line "
                                        << scope_.ast->errors[0].loc.start.line;
    editor_ = {scope_.ast.get(), &scope_.module, &scope_.global, nullptr};
    t_.memory.resize(1024);
    auto var = [&](const char* name, std::uint64_t address, const char* value = nullptr) {
      char reply[64];
      std::snprintf(reply, sizeof reply, "(void *) 0x%llx <%s>", static_cast<unsigned long long>(address), name);
      t_.values[std::string("&") + name] = reply;
      if (value) t_.values[name] = value;
    };
    var("c", 0x1000, "1.5");
    t_.Put<double>(0x1000, 1.5);
    var("m", 0x1008, "1.5");
    var("drop", 0x1098, "-0.25");
    var("f", 0x1010, "0.3048");
    var("k", 0x1018, "300");
    var("col", 0x1020, "13947080");  // 0xD4D0C8
    var("bgr", 0x1024, "13160660");  // 0xC8D0D4: blue C8, green D0, red D4
    var("fl", 0x1028, "1361");       // ready, level 5, kind 5
    var("pt", 0x1030);
    t_.Put<int>(0x1030, 3);
    t_.Put<int>(0x1034, -4);
    var("box", 0x1040);
    int sides[] = {2, 3, 12, 8};
    for (int i = 0; i < 4; ++i) t_.Put<int>(0x1040 + 4 * i, sides[i]);
    var("day", 0x1050);
    int date[] = {2024, 5, 17};
    for (int i = 0; i < 3; ++i) t_.Put<int>(0x1050 + 4 * i, date[i]);
    var("rec", 0x1060);
    t_.Put<int>(0x1060, 7);
    t_.values["*(struct Rec *)0x1060"] = "{id = 7, name = 0x0}";
    var("part", 0x1070);
    int partInts[] = {1, 2, 3, 4, 0xFF0000, 5};
    for (int i = 0; i < 6; ++i) t_.Put<int>(0x1070 + 4 * i, partInts[i]);
    var("track", 0x10a0);
    t_.Put<double>(0x10a0, -0.5);
    t_.Put<int>(0x10a8, 4);
    t_.Put<int>(0x10ac, 6);
    t_.PutBytes(0x10b0, std::string("oval\0", 5));
    t_.values["*(struct Track *)0x10a0"] = "{length = -0.5, lanes = {4, 6}, name = \"oval\\000\\000\\000\"}";
    var("huge", 0x1200);
    t_.values["*(struct Huge *)0x1200"] = "{bytes = '\\000' <repeats 99999 times>}";
    var("node", 0x1090);
    t_.Put<std::uint64_t>(0x1090, 0x1100);
    t_.Put<int>(0x1100, 9);
  }

  WatchResolution Resolve(const std::string& text) {
    WatchEnvironment env{&editor_, 0};
    return ResolveWatchText(text, &t_, env, RuntimeClasses());
  }

  // The computed expression: its constant, "instance", or "E<kind>".
  std::string Compute(const std::string& text) {
    auto e = vx::ParseExpressionString(text);
    if (!e) return "<parse error>";
    vx::ProcessExpressionType(e.get());
    DebugComputeExpression(e.get(), &t_, RuntimeClasses());
    if (ExpressionIsError(e.get())) return "E" + std::to_string(e->kind);
    if (e->kind == vx::kInstanceExp) return "instance";
    return e->constant;
  }

  evaltest::Scope scope_;
  EditorParse editor_;
  evaltest::FakeTarget t_;
};

TEST_F(Classes, UnitsShowThroughTheirConversions) {
  struct Case {
    const char* text;
    const char* type;
    const char* value;
  } cases[] = {
      // Kept in meters, shown in the class's own unit.
      {"c", "Centimeters", "150.0"},
      {"m", "Meters", "1.5"},
      {"drop", "Centimeters", "-25.0"},
      {"f", "Feet", "1.0"},
      {"c * 2", "double", "3.0"},  // arithmetic leaves the unit
      // A property's get function; the other class's conversion when the class has none.
      {"c.Meters", "Meters", "1.5"},
      {"m.Centimeters", "double", "150.0"},
      {"c.Inches", "", "Member \"Inches\" not found in class \"Centimeters\""},
      // The program's own unit: its conversion has no function in the IDE.
      {"k", "Kelvin", "300.0"},
      {"k.Celsius", "", "Missing property evaluation for \"Celsius\" in class \"Kelvin\""},
  };
  for (const Case& c : cases) {
    WatchResolution r = Resolve(c.text);
    EXPECT_EQ(r.value, c.value) << c.text;
    if (*c.type) {
      EXPECT_EQ(r.type, c.type) << c.text;
    }
  }
}

TEST_F(Classes, BitClassesShowTheirMembers) {
  struct Case {
    const char* text;
    const char* value;
  } cases[] = {
      {"col", "r = 212, g = 208, b = 200"},
      {"fl", "ready = true, level = 5, kind = large"},
      {"fl.level", "5"},
      {"fl.kind", "large"},
      {"fl.ready", "1"},
      {"(fl.level + 1) * 2", "12"},
      // A bit class's property: the runtime's set function on the bits.
      {"bgr.Color", "r = 212, g = 208, b = 200"},
      {"bgr", "b = 200, g = 208, r = 212"},
  };
  for (const Case& c : cases) {
    WatchResolution r = Resolve(c.text);
    EXPECT_EQ(r.value, c.value) << c.text;
    EXPECT_TRUE(r.plain) << c.text;
  }
  EXPECT_EQ(Compute("bgr.Color"), "0xd4d0c8");
  EXPECT_EQ(Compute("col.b"), "200");
}

TEST_F(Classes, StructuresShowByTheirDataTypesOrByGdb) {
  struct Case {
    const char* text;
    const char* value;
  } cases[] = {
      {"pt", "{ x = 3, y = -4 }"},
      {"day", "{ 2024-05-17 }"},  // the runtime's own text of a date
      {"part", "{ at = { x = 1, y = 2 }, size = { w = 3, h = 4 }, tint = { r = 255, g = 0, b = 0 }, kind = large }"},
      {"rec", "{id = 7, name = 0x0}"},  // a pointer member: GDB shows it
      {"node", "0x0000000000001100"},   // an object reference, as GDB reads it
      {"node.id", "9"},
      {"track", "{length = -0.5, lanes = {4, 6}, name = \"oval\\000\\000\\000\"}"},  // arrays: GDB's
      {"track.length", "-50.0"},  // read from memory: a known value of its unit
      {"huge", "{bytes = '\\000' <repeats 99999 times>}"},  // too big to read here
      // A struct class's property: a new value made by the runtime's function.
      {"box.size", "w = 10, h = 5"},
      {"box.width", "Missing property evaluation for \"width\" in class \"Box\""},
  };
  for (const Case& c : cases) EXPECT_EQ(Resolve(c.text).value, c.value) << c.text;
  // Without the runtime's classes the structure is left to GDB.
  t_.values["*(struct Point *)0x1030"] = "{x = 3, y = -4}";
  WatchEnvironment env{&editor_, 0};
  EXPECT_EQ(ResolveWatchText(std::string("pt"), &t_, env, nullptr).value, "{x = 3, y = -4}");
}

TEST_F(Classes, InstancesAreBuiltInTheIde) {
  struct Case {
    const char* text;
    const char* value;
  } cases[] = {
      {"Point { 3, 4 }", "x = 3, y = 4"},
      {"Point { y = pt.x }", "x = 0, y = 3"},
      {"Box { left = 2, width = 10 }", "left = 2, top = 0, right = 12, bottom = 0"},  // through a property
      {"Part { at = { 5, 6 }, kind = 5 }",
       "at = { x = 5, y = 6 }, size = { w = 0, h = 0 }, tint = { r = 0, g = 0, b = 0 }, kind = large"},
      {"Part { at = Point { 7 } }",
       "at = { x = 7, y = 0 }, size = { w = 0, h = 0 }, tint = { r = 0, g = 0, b = 0 }, kind = small"},
      {"Color { r = 255, b = 16 }", "r = 255, g = 0, b = 16"},
      {"Flags { level = 3, ready = 1 }", "ready = true, level = 3, kind = small"},
      {"Node { id = 7 }", "id = 7, next = null"},      // a normal class
      {"Record { 3, 2.5 }", "id = 3, weight = 2.5"},   // a no-header class
      {"Meters { 2 }", "2.0"},
      {"Point { z = 1 }", "Member \"z\" not found in class \"Point\""},
      {"Box { size = 3 }", "Missing property evaluation for \"size\" in class \"Box\""},
      {"Point { x = missing }", "Symbol \"missing\" not found"},
      {"Track { name = \"road\", lanes = { 1, 2 } }", "Error evaluating \"Track { name = \"road\", lanes = { 1, 2 } }\""},
      {"Track { name = \"road\" }", "length = 0, lanes = { 0, 0 }, name = \"road\""},
      {"Huge { }", "Error evaluating \"Huge { }\""},
  };
  for (const Case& c : cases) EXPECT_EQ(Resolve(c.text).value, c.value) << c.text;

  // Units: the single value, or through a conversion's set function.
  EXPECT_EQ(Compute("Centimeters { Meters = 2 }"), "200.0");
  EXPECT_EQ(Compute("Meters { 2 }"), "2");
  EXPECT_EQ(Compute("Kelvin { Celsius = 2 }"), "E37");  // no function for the program's own
  EXPECT_EQ(Compute("Color { g = 1 }"), "0x100");
  EXPECT_EQ(Compute("(Point)Point { 1, 2 }"), "instance");
}

TEST(RuntimeClasses, AProgramClassOfARuntimeNameKeepsItsOwnLayout) {
  evaltest::Scope scope;
  ASSERT_TRUE(scope.Declare("struct Point { double x, y; };\nclass Meters : int;\n"));
  vx::ClassSymbol* point = vx::FindClass("Point");
  ASSERT_TRUE(point);
  EXPECT_EQ(RuntimeClassServices::Registered(point), nullptr);
  EXPECT_EQ(RuntimeClassServices::Registered(vx::FindClass("Meters")), nullptr);
  double xy[] = {1.5, -2};
  std::uint8_t bytes[16];
  std::memcpy(bytes, xy, sizeof bytes);
  EXPECT_EQ(RuntimeClasses()->OnGetString(point, bytes, sizeof bytes), "x = 1.5, y = -2");
}

TEST(RuntimeClasses, BaseTypesPrintTheirValues) {
  auto print = [](const char* type, std::uint64_t v, std::size_t size) {
    std::uint8_t bytes[8];
    std::memcpy(bytes, &v, 8);
    return vardo::com::PrintBaseValue(type, bytes, size).value_or("-");
  };
  EXPECT_EQ(print("int", 0xFFFFFFFF, 4), "-1");
  EXPECT_EQ(print("uint", 0xFFFFFFFF, 4), "4294967295");
  EXPECT_EQ(print("char", 'A', 1), "'A'");
  EXPECT_EQ(print("char", 10, 1), "10");
  EXPECT_EQ(print("bool", 2, 4), "true");
  EXPECT_EQ(print("unichar", 0xE9, 4), "'\xC3\xA9'");
  float f = 0.1f;
  std::uint32_t fbits;
  std::memcpy(&fbits, &f, 4);
  EXPECT_EQ(print("float", fbits, 4), "0.1");
  EXPECT_EQ(print("nosuchtype", 1, 4), "-");
}

}  // namespace
