// Breakpoint and watch records: location texts and what the file keeps.
#include <map>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "project/debugrecords.h"
#include "runtime/com/notation.h"

namespace vide {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Made-up addresses that only tell the two projects apart by comparison. There is no Project
// behind them, so they must not be dereferenced.
Project* const mainProject = reinterpret_cast<Project*>(0x10);
Project* const libProject = reinterpret_cast<Project*>(0x20);

// Two projects: "app" (the main one) holds src/a.vx, "lib" holds src/a.vx too.
class FakeContext : public BreakpointLocationContext {
 public:
  // An empty name stands for a path outside the added projects, which MakeUserLocation then shows
  // without a prefix.
  std::string AddedProjectNameOf(std::string_view path) const override {
    return path.starts_with("/w/lib/") ? "lib" : "";
  }
  // No name means the main project; an unknown name or another path gives null. On null the
  // absolute text is left as it was, so ParseLocationText itself has to clear a stale path.
  Project* ResolveRelativePath(std::optional<std::string_view> name, std::string_view rel,
                               std::string& absolute) const override {
    if (rel != "src/a.vx") return nullptr;
    if (!name) {
      absolute = "/w/app/src/a.vx";
      return mainProject;
    }
    if (*name == "lib") {
      absolute = "/w/lib/src/a.vx";
      return libProject;
    }
    return nullptr;
  }
};

// The relative path wins over the absolute one, and the function wins over the line. Passing true
// cuts the path down to its file name. With both paths empty the function stands alone, without a
// colon.
TEST(BreakpointLocation, CopyLocationString) {
  Breakpoint bp;
  bp.absoluteFilePath = "/w/app/src/a.vx";
  bp.line = 7;
  EXPECT_EQ(bp.CopyLocationString(false), "/w/app/src/a.vx:7");
  bp.relativeFilePath = "src/a.vx";
  EXPECT_EQ(bp.CopyLocationString(false), "src/a.vx:7");
  EXPECT_EQ(bp.CopyLocationString(true), "a.vx:7");
  bp.function = "Main";
  EXPECT_EQ(bp.CopyLocationString(true), "a.vx:Main");
  bp.relativeFilePath.clear();
  bp.absoluteFilePath.clear();
  EXPECT_EQ(bp.CopyLocationString(false), "Main");
}

TEST(BreakpointLocation, UserLocationNamesAddedProjects) {
  FakeContext context;
  Breakpoint bp;
  bp.relativeFilePath = "src/a.vx";
  bp.line = 3;
  bp.absoluteFilePath = "/w/lib/src/a.vx";
  // The project name is found through the absolute path, while the path shown is the relative one.
  // A null context is accepted and gives no prefix.
  EXPECT_EQ(bp.MakeUserLocation(&context), "(lib)src/a.vx:3");
  bp.absoluteFilePath = "/w/app/src/a.vx";
  EXPECT_EQ(bp.MakeUserLocation(&context), "src/a.vx:3");
  EXPECT_EQ(bp.MakeUserLocation(nullptr), "src/a.vx:3");
}

TEST(BreakpointLocation, ParseLocationText) {
  struct Case {
    const char* text;
    const char* relative;
    int line;
    const char* absolute;
    Project* project;
  };
  // Parentheses name a project only when they are not empty and a path follows; otherwise they
  // stay part of the path. So (lib)src/a.vx:12 splits into lib, src/a.vx and 12. The line number
  // is taken even when the file cannot be resolved, as other.vx:8 shows.
  const Case cases[] = {
      {"(lib)src/a.vx:12", "src/a.vx", 12, "/w/lib/src/a.vx", libProject},
      {"src/a.vx:12", "src/a.vx", 12, "/w/app/src/a.vx", mainProject},
      {"src/a.vx", "src/a.vx", 99, "/w/app/src/a.vx", mainProject},   // the line stays
      {"src/a.vx:", "src/a.vx", 99, "/w/app/src/a.vx", mainProject},
      {"(nope)src/a.vx:4", "src/a.vx", 4, "", nullptr},
      {"()src/a.vx:5", "()src/a.vx", 5, "", nullptr},                  // no name: part of the path
      {"(lib)", "(lib)", 99, "", nullptr},                            // nothing after the name
      {":5", ":5", 99, "", nullptr},                                  // a leading ':' is no separator
      {"other.vx:8", "other.vx", 8, "", nullptr},
  };
  FakeContext context;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Breakpoint bp;
    // These start values show what parsing leaves alone and what it resets: 99 survives a text
    // without a line number, while /stale must be gone in each case.
    bp.line = 99;
    bp.absoluteFilePath = "/stale";
    bp.ParseLocationText(c.text, &context);
    EXPECT_EQ(bp.relativeFilePath, c.relative);
    EXPECT_EQ(bp.line, c.line);
    EXPECT_EQ(bp.absoluteFilePath, c.absolute);
    EXPECT_EQ(bp.project, c.project);
  }
}

TEST(BreakpointRecord, TheFileKeepsWhatItsSetTestsPass) {
  Breakpoint bp;
  bp.line = 4;
  bp.absoluteFilePath = "/w/app/a.vx";
  bp.address = "0x1000";
  // The absolute path and the address are set but not written.
  EXPECT_EQ(vardo::com::WriteVXONObject(bp), "{\n  line: 4\n}");

  bp.function = "f";
  bp.relativeFilePath = "a.vx";
  bp.enabled = false;
  bp.ignore = 2;
  bp.level = 0;
  bp.condition = std::make_unique<Watch>("x == 1");
  const std::string text = vardo::com::WriteVXONObject(bp);
  // The keys follow the record's own order and not the order of the assignments above. enabled is
  // stored inverted as disabled, and level 0 is written because the mark for no level is -1.
  EXPECT_EQ(text,
            "{\n  function: \"f\",\n  relativeFilePath: \"a.vx\",\n  disabled: true,\n  ignore: 2,\n  level: 0,\n"
            "  line: 4,\n  condition: {\n    expression: \"x == 1\"\n  }\n}");

  auto read = vardo::com::GetObject<Breakpoint>(text, vardo::com::Notation::vxon);
  ASSERT_TRUE(read);
  EXPECT_FALSE(read->enabled);
  EXPECT_EQ(read->level, 0);
  EXPECT_EQ(read->ignore, 2);
  EXPECT_EQ(read->condition->expression.value_or(""), "x == 1");
  EXPECT_EQ(vardo::com::WriteVXONObject(*read), text);

  // Without a level key the record keeps "no level", so it writes back the same.
  auto plain = vardo::com::GetObject<Breakpoint>("{ line: 4, absoluteFilePath: \"/x\" }", vardo::com::Notation::vxon);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->level, -1);
  EXPECT_TRUE(plain->enabled);
  EXPECT_EQ(plain->absoluteFilePath, "/x");
  EXPECT_THAT(vardo::com::WriteVXONObject(*plain), Not(HasSubstr("level")));
}

TEST(BreakpointType, TestsOfTheKinds) {
  EXPECT_TRUE(IsUser(BreakpointType::user));
  EXPECT_TRUE(IsUser(BreakpointType::runToCursor));
  EXPECT_FALSE(IsInternal(BreakpointType::user));
  EXPECT_TRUE(IsInternal(BreakpointType::internalEntry));
  // Pins the number itself, so a change to the enumerators that shifts user fails here.
  EXPECT_EQ(static_cast<int>(BreakpointType::user), 4);
}

}  // namespace
}  // namespace vide
