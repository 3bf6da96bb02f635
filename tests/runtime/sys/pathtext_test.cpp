/*
 * Covers the text side of paths: escaping them for make, cleaning what a user typed, renaming
 * makefile variables and classifying how two paths relate. The tests run tables of inputs against
 * exact results, and failures print the input. BasicValidatePathText appears to combine two of the
 * other steps, cleaning first and trimming the separator second, and its test depends on that
 * order.
 */
#include "runtime/sys/pathtext.h"

#include <gtest/gtest.h>

namespace vardo::sys {
namespace {

// Spaces, quotes, ampersands and parentheses get a backslash, but the parentheses of a $(...)
// reference stay bare so that make can still expand it. A space inside the reference is escaped
// all the same.
TEST(PathText, ReplaceSpacesEscapesForMake) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"", ""},
      {"C:/My Files/a(1).vx", "C:/My\\ Files/a\\(1\\).vx"},
      {"$(OBJ)my file.o", "$(OBJ)my\\ file.o"},
      {"a&b", "a\\&b"},
      {"$(A B)", "$(A\\ B)"},
      {"x)", "x\\)"},
      {"say \"hi\"", "say\\ \\\"hi\\\""},
      {"$(A)(b)", "$(A)\\(b\\)"},
      {"$(A(b))", "$(A(b)\\)"},  // the first ')' ends the reference
  };
  for (const auto& c : cases) EXPECT_EQ(ReplaceSpaces(c.in), c.out) << c.in;
}

TEST(PathText, ValidPathBufCopyCleansTypedPaths) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"  C:/dir/a?b  ", "C:/dir/ab"},   // separators are '/' on Linux
      {"ab:c", "ab:c"},                  // ':' is a legal file-name character here
      {"a:b", "a:b"},
      {"   \t ", ""},
      {"", ""},
      {"/x/*y|z\"<w>,v?", "/x/yzwv"},
      {"C:\\dir\\sub", "C:/dir/sub"},
      {"/a/b\nrm -rf", "/a/brm -rf"},    // a pasted line break never reaches a makefile
  };
  for (const auto& c : cases) EXPECT_EQ(ValidPathBufCopy(c.in), c.out) << c.in;
}

// Removes at most one separator, so \"a//\" keeps one, and a path that is nothing but a separator
// is left alone so that the root does not become empty.
TEST(PathText, RemoveTrailingPathSeparator) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"C:\\dir\\", "C:\\dir"}, {"\\", "\\"}, {"/", "/"},   {"C:/dir/", "C:/dir"},
      {"/home/u/", "/home/u"},  {"a//", "a/"}, {"", ""},    {"ab", "ab"},
  };
  for (const auto& c : cases) {
    // The function edits its argument in place, so each row needs its own copy.
    std::string p = c.in;
    RemoveTrailingPathSeparator(p);
    EXPECT_EQ(p, c.out) << c.in;
  }
}

TEST(PathText, PathBoxTextIsCleanedThenTrimmedOfItsSeparator) {
  // The dropped question mark is what exposes the final slash; trimming before cleaning would
  // leave \"/home/u/my proj/\".
  EXPECT_EQ(BasicValidatePathText("  /home/u/my proj/?  "), "/home/u/my proj");
  EXPECT_EQ(BasicValidatePathText(" C:\\dir\\ "), "C:/dir");
  EXPECT_EQ(BasicValidatePathText("/"), "/");
  EXPECT_EQ(BasicValidatePathText("   "), "");
}

// Known names match in any letter case and come out in capitals, some under a new name, such as
// configuration as CONFIG. Unknown names, an unclosed reference and a reference after a doubled
// dollar sign pass through unchanged.
TEST(PathText, CopyValidateMakefilePathRenamesOldVariables) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"obj/$(configuration).$(Target_Platform)", "obj/$(CONFIG).$(PLATFORM)"},
      {"$(Project)/bin", "$(MODULE)/bin"},
      {"$(HOME)/x", "$(HOME)/x"},
      {"$(PROJECT)$(PROJECT)", "$(MODULE)$(MODULE)"},
      {"$", "$"},
      {"$(CONFIG", "$(CONFIG"},
      {"", ""},
      {"a/$(module)/$(compiler)/$(target)/$(Compiler_Suffix)$(debug_suffix)",
       "a/$(MODULE)/$(COMPILER)/$(TARGET)/$(COMPILER_SUFFIX)$(DEBUG_SUFFIX)"},
      {"$$(CONFIG)", "$$(CONFIG)"},
  };
  for (const auto& c : cases) EXPECT_EQ(CopyValidateMakefilePath(std::string_view(c.in)), c.out) << c.in;
  // An absent path stays absent instead of turning into an empty string.
  EXPECT_EQ(CopyValidateMakefilePath(std::optional<std::string_view>()), std::nullopt);
}

// The relation is read from the first path's side, and diff receives the part by which the longer
// path goes beyond the shorter. A null path and an empty one are separate results. The ignoreCase
// flag decides whether /a and /A are siblings or identical.
TEST(PathText, PathRelated) {
  using R = PathRelationship;
  using O = std::optional<std::string_view>;
  struct Case {
    O path;
    O to;
    bool ignoreCase;
    R expected;
    const char* diff;
  } cases[] = {
      {"/a/b", "/a", false, R::subPath, "b"},
      {"/a", "/a/b/c", false, R::parentPath, "b/c"},
      {"/a/b", "/a/b/", false, R::identical, ""},
      {"/a/b", "/a/c", false, R::siblings, ""},
      {"/a/b/x", "/a/c/y", false, R::unrelated, ""},
      {"/a", "/A", false, R::siblings, ""},  // different folders on Linux
      {"C:/a/b", "C:/A", true, R::subPath, "b"},
      {"C:/a", "c:/A", true, R::identical, ""},
      {"", std::nullopt, false, R::toNull, ""},
      {std::nullopt, "x", false, R::pathNull, ""},
      {std::nullopt, std::nullopt, false, R::bothNull, ""},
      {"", "", false, R::bothEmpty, ""},
      {"", "x", false, R::pathEmpty, ""},
      {"x", "", false, R::toEmpty, ""},
  };
  for (const auto& c : cases) {
    // Starts with old text to show that diff is emptied for relations that have no remainder, not
    // just left untouched.
    std::string diff = "stale";
    R r = vString_PathRelated(c.path, c.to, &diff, c.ignoreCase);
    EXPECT_EQ(r, c.expected) << c.path.value_or("(null)") << " to " << c.to.value_or("(null)") << ": "
                             << PathRelationshipName(r);
    EXPECT_EQ(diff, c.diff) << c.path.value_or("(null)");
  }
  EXPECT_EQ(vString_PathRelated("/a", "/a/b"), R::parentPath);  // no diff buffer
  // The returned text must match the enumerator's own spelling, letter for letter.
  EXPECT_STREQ(PathRelationshipName(R::insuficientInput), "insuficientInput");
  // Fixes the numeric value, so inserting or reordering enumerators before this one fails here.
  EXPECT_EQ(static_cast<int>(R::bothNull), 11);
}

}  // namespace
}  // namespace vardo::sys
