/*
 * Checks how numbers are printed, which expression kinds count as errors, which math functions are
 * offered and how values of unit classes are brought to their base unit. Printed doubles are also
 * parsed again, so printer and parser have to agree on the form. For the units, the fixture builds
 * a small class hierarchy by hand and is itself the service that the converter asks for property
 * results. A mark on the converted constant shows whether the converter changed it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "debugger/engine/eval/printing.h"
#include "fake_target.h"
#include "vx/core/library.h"

namespace {

using namespace vide::eval;

// A finite value keeps its decimal point so that it doesn't read back as an integer, and a float
// gets the suffix f as well: 2 becomes "2.f" and "2.0". Infinity has neither.
TEST(DebugPrinting, FloatsAndDoublesParseBackAsTheirType) {
  struct Case {
    double v;
    const char* asFloat;
    const char* asDouble;
  } cases[] = {
      {2, "2.f", "2.0"},       {1.5, "1.5f", "1.5"},           {-3, "-3.f", "-3.0"},
      {0.1, "0.1f", "0.1"},    {1e20, "1.e+20f", "1.0e+20"},    {0, "0.f", "0.0"},
      {std::numeric_limits<double>::infinity(), "inf", "inf"}, {-std::numeric_limits<double>::infinity(), "-inf", "-inf"},
  };
  for (const Case& c : cases) {
    // The value is narrowed first, and 0.1 as a float must still print with its short digits.
    EXPECT_EQ(DebugPrintFloat(static_cast<float>(c.v)), c.asFloat) << c.v;
    EXPECT_EQ(DebugPrintDouble(c.v), c.asDouble) << c.v;
  }
  EXPECT_EQ(DebugPrintDouble(std::nan("")), "nan");
  // What is printed reads back as a floating constant of the same value.
  for (double v : {2.0, 1e20, 0.1, 123456789.0}) {
    auto e = vx::ParseExpressionString(DebugPrintDouble(v));
    ASSERT_TRUE(e);
    double back = 0;
    EXPECT_TRUE(vx::GetDouble(e.get(), &back));
    // The comparison is exact, so no digit may be lost; 123456789 needs nine of them.
    EXPECT_EQ(back, v);
  }
}

TEST(DebugPrinting, ErrorKinds) {
  vx::Expression e;
  // The range goes past both groups of error kinds, so their neighbours 16, 23, 36 and 40 are
  // checked as well.
  for (int k = 0; k <= 40; ++k) {
    e.kind = static_cast<vx::ExpressionKind>(k);
    bool error = (k >= 17 && k <= 22) || (k >= 37 && k <= 39);
    EXPECT_EQ(ExpressionIsError(&e), error) << k;
  }
  // A missing expression counts as no error.
  EXPECT_FALSE(ExpressionIsError(nullptr));
}

TEST(DebugPrinting, MathMapsCallTheStandardFunctions) {
  // The sizes are fixed here, so a function added to either table needs a change in this test.
  EXPECT_EQ(MathFunctions1().size(), 19u);
  EXPECT_EQ(MathFunctions2().size(), 3u);
  EXPECT_EQ(MathFunctions1().at("fabs")(-2), 2);
  EXPECT_EQ(MathFunctions1().at("sqrt")(9), 3);
  EXPECT_EQ(MathFunctions1().at("floor")(2.7), 2);
  EXPECT_EQ(MathFunctions2().at("pow")(2, 10), 1024);
  EXPECT_EQ(MathFunctions2().at("fmod")(7, 4), 3);
  // Names are looked up with their exact case.
  EXPECT_EQ(MathFunctions1().count("Sqrt"), 0u);
}

// Unit classes: Degrees converts to Radians, the base unit.
class UnitConverters : public ::testing::Test, public vide::eval::ClassServices {
 protected:
  void SetUp() override {
    auto unit = [&](const char* name, const char* dataType, vx::ClassSymbol* base) {
      auto c = std::make_unique<vx::ClassSymbol>();
      c->fullName = c->name = name;
      c->kind = vx::kUnitClass;
      c->dataTypeString = dataType;
      c->base = base;
      // The module takes ownership, and the fixture keeps only the plain pointer.
      return scope_.module.AddClass(std::move(c));
    };
    angle_ = unit("Angle", "double", nullptr);
    radians_ = unit("Radians", "double", angle_);
    degrees_ = unit("Degrees", "double", radians_);
    counts_ = unit("Counts", "int", radians_);
    lost_ = unit("Lost", "double", radians_);  // no conversion to its base
    // A conversion is a property named after the base class. Only Degrees and Counts get one,
    // which leaves Lost and Radians without a way to their base.
    auto prop = [](vx::ClassSymbol* c, const char* name) {
      auto m = std::make_unique<vx::MemberSymbol>();
      m->kind = vx::kPropertySymbol;
      m->name = name;
      m->owner = c;
      c->members.push_back(std::move(m));
    };
    prop(degrees_, "Radians");
    prop(counts_, "Radians");
  }
  std::optional<double> UnitPropertySet(const vx::ClassSymbol* cls, const vx::MemberSymbol* conversion,
                                        double value) override {
    // Answers for Degrees only; Counts has the property but gets no value from here.
    if (cls == degrees_ && conversion->name == "Radians") return value * 2;  // a simple stand-in factor
    return std::nullopt;
  }
  // This and the remaining services answer "not handled", as the conversion to the base unit is
  // all that is tested.
  std::optional<double> UnitPropertyGet(const vx::ClassSymbol*, const vx::MemberSymbol*, double) override {
    return std::nullopt;
  }
  std::optional<std::string> OnGetString(const vx::ClassSymbol*, const std::uint8_t*, std::size_t) override {
    return std::nullopt;
  }
  bool RendersMember(const vx::ClassSymbol*, const vx::MemberSymbol*) override { return false; }
  std::optional<std::uint64_t> BitPropertySet(const vx::ClassSymbol*, const vx::MemberSymbol*, std::uint64_t) override {
    return std::nullopt;
  }
  bool StructPropertyGet(const vx::ClassSymbol*, const vx::MemberSymbol*, const std::uint8_t*, std::size_t,
                         std::uint8_t*, std::size_t) override {
    return false;
  }
  bool InstancePropertySet(const vx::ClassSymbol*, const vx::MemberSymbol*, std::uint8_t*, std::size_t,
                           const Value&) override {
    return false;
  }
  std::string Convert(vx::ClassSymbol* c, const char* text) {
    auto e = vx::MkExpConstant(text);
    e->expType = vx::MakeClassType(c->fullName);
    // The symbol is set directly besides the name, so the type already points at the class.
    e->expType->classSymbol = c;
    ApplyUnitConverters(e.get(), this);
    // The suffix tells a converted "5" from one that was left alone.
    return e->constant + (e->isConstant ? " marked" : "");
  }
  evaltest::Scope scope_;
  vx::ClassSymbol *angle_, *radians_, *degrees_, *counts_, *lost_;
};

TEST_F(UnitConverters, ConvertToTheBaseUnit) {
  // 90 * 2 = 180, printed as a double.
  EXPECT_EQ(Convert(degrees_, "90"), "180.0 marked");
  // Texts for nan and infinity stay as they are, in their own spelling, and are not marked.
  EXPECT_EQ(Convert(degrees_, "nan"), "nan");
  EXPECT_EQ(Convert(degrees_, "-INF"), "-INF");
  EXPECT_EQ(Convert(counts_, "7"), "7 marked");  // integers print back unconverted
  EXPECT_EQ(Convert(lost_, "5"), "5");           // no conversion: unchanged
  EXPECT_EQ(Convert(radians_, "5"), "5");        // no conversion to Angle
  // SetUp gave only the type's name, so the type itself must have been filled in from it by now.
  EXPECT_TRUE(degrees_->dataType);
}

}  // namespace
