/*
 * Pins down the path functions with tables of inputs and expected texts. They work on strings: the
 * paths in the tables need not exist, and GetWorkingDir is the one call here that asks about the
 * real environment. Joining and making relative are tested as inverses of each other, so a change
 * to PathCat can also fail the MakePathRelative test. The tables also fix Linux behaviour, where
 * letter case distinguishes names.
 */
#include "runtime/sys/path.h"

#include <gtest/gtest.h>

namespace vardo::sys {
namespace {

// Two inputs and the result; the order of a and b follows the parameter order of the function
// under test.
struct Pair {
  const char* a;
  const char* b;
  const char* expected;
};

// An absolute second part replaces the first, and \"..\" removes a component while there is one to
// remove. Surplus steps are kept: \"/a\" with \"../../x\" uses one step on a and gives \"/../x\".
TEST(Path, PathCatJoinsWithOneSlash) {
  const Pair cases[] = {
      {"/home/u", "proj", "/home/u/proj"},
      {"/home/u/", "proj", "/home/u/proj"},
      {"", "proj", "proj"},
      {"/home/u", "", "/home/u"},
      {"/home/u", "/abs/file", "/abs/file"},
      {"/home/u/proj", "../other/x.vx", "/home/u/other/x.vx"},
      {"/home/u/proj", "./src/a.vx", "/home/u/proj/src/a.vx"},
      {"/home/u/proj", "../../x", "/home/x"},
      {"/a", "../../x", "/../x"},
      {"rel", "../x", "x"},
      {"..", "../x", "../../x"},
      {"/", "x", "/x"},
      {"/home/u", "a:b c", "/home/u/a:b c"},
  };
  for (const auto& c : cases) EXPECT_EQ(PathCat(c.a, c.b), c.expected) << c.a << " + " << c.b;
  // Slashes inside the second part stay as separators.
  EXPECT_EQ(PathCatSlash("/p", "q/r"), "/p/q/r");
}

// The result climbs from the base to the common folder and then descends. From /home/u/proj to
// /home/u/lib/b.vx the common part is /home/u, so one step up gives ../lib/b.vx.
TEST(Path, MakePathRelativeAndBack) {
  const Pair cases[] = {
      {"/home/u/proj/src/a.vx", "/home/u/proj", "src/a.vx"},
      {"/home/u/proj", "/home/u/proj", ""},
      {"/home/u/lib/b.vx", "/home/u/proj", "../lib/b.vx"},
      {"/home/u/proj/", "/home/u/proj/obj/debug", "../.."},
      {"/home/U/proj/a", "/home/u/proj", "../../U/proj/a"},  // case is identity on Linux
      {"/opt/x", "rel/dir", "/opt/x"},                       // mixed forms stay as they are
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MakePathRelative(c.a, c.b), c.expected) << c.a << " to " << c.b;
    // Going back is possible if both paths have the same form; an absolute path against a relative
    // base comes back unchanged. Rows with an empty result are left out as well.
    if (IsAbsolutePath(c.a) == IsAbsolutePath(c.b) && *c.expected) {
      // Trailing slashes are trimmed on both sides before comparing, because the relative form
      // does not keep them: \"/home/u/proj/\" returns as \"/home/u/proj\".
      std::string back = PathCat(c.b, c.expected);
      while (back.size() > 1 && back.back() == '/') back.pop_back();
      std::string orig = c.a;
      while (orig.size() > 1 && orig.back() == '/') orig.pop_back();
      EXPECT_EQ(back, orig);
    }
  }
}

// A leading slash counts as a component of its own, so repeated calls on \"/a/b\" yield \"/\",
// then \"a\", then \"b\". Doubled slashes are swallowed, and an empty path returns false.
TEST(Path, SplitDirectoryTakesTheFirstComponent) {
  struct Case {
    const char* path;
    bool ok;
    const char* part;
    const char* rest;
  } cases[] = {
      {"a/b/c", true, "a", "b/c"},  {"/a/b", true, "/", "a/b"}, {"a", true, "a", ""},
      {"a//b", true, "a", "b"},     {"", false, "", ""},        {"C:/a", true, "C:", "a"},
      {"a/", true, "a", ""},
  };
  for (const auto& c : cases) {
    // Seeded with junk so that the empty path row proves both outputs are cleared even on failure.
    std::string part = "junk", rest = "junk";
    EXPECT_EQ(SplitDirectory(c.path, part, rest), c.ok) << c.path;
    EXPECT_EQ(part, c.part) << c.path;
    EXPECT_EQ(rest, c.rest) << c.path;
  }
}

// A dot counts as the start of an extension only in the last component and not at its beginning,
// so b.d/c and .profile have none. A trailing dot gives an empty extension but is still stripped.
TEST(Path, ExtensionsAndComponents) {
  struct Case {
    const char* path;
    const char* ext;
    const char* stripped;
    const char* last;
    const char* parent;
  } cases[] = {
      {"/a/b/c.vx", "vx", "/a/b/c", "c.vx", "/a/b"},
      {"/a/b.d/c", "", "/a/b.d/c", "c", "/a/b.d"},
      {"/a/.profile", "", "/a/.profile", ".profile", "/a"},
      {"x.tar.gz", "gz", "x.tar", "x.tar.gz", ""},
      {"/a/b/", "", "/a/b/", "b", "/a"},
      {"/a", "", "/a", "a", "/"},
      {"/", "", "/", "", "/"},
      {"name.", "", "name", "name.", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetExtension(c.path), c.ext) << c.path;
    EXPECT_EQ(StripExtension(c.path), c.stripped) << c.path;
    EXPECT_EQ(GetLastDirectory(c.path), c.last) << c.path;
    EXPECT_EQ(StripLastDirectory(c.path), c.parent) << c.path;
  }
  EXPECT_EQ(ChangeExtension("/a/b.vx", "o"), "/a/b.o");
  // The new extension may be given with or without its dot; just one dot ends up in the name.
  EXPECT_EQ(ChangeExtension("/a/b", ".o"), "/a/b.o");
  EXPECT_EQ(ChangeExtension("/a/b.vx", ""), "/a/b");
  // The dot in the folder a.d must not be taken for the file's extension, or the name b would be
  // lost.
  EXPECT_EQ(ChangeExtension("/a.d/b", "c"), "/a.d/b.c");
  EXPECT_EQ(GetLastDirectoryAndFile("/home/u/proj/main.vx"), "proj/main.vx");
  EXPECT_EQ(GetLastDirectoryAndFile("main.vx"), "main.vx");
}

// Inside means strictly below: a folder is not inside itself, and an empty path or folder gives
// false. The rest comes back without a leading slash, whether or not the folder ends in one.
TEST(Path, IsPathInsideOf) {
  std::string rest;
  EXPECT_TRUE(IsPathInsideOf("/w/proj/src/a.vx", "/w/proj", &rest));
  EXPECT_EQ(rest, "src/a.vx");
  EXPECT_TRUE(IsPathInsideOf("/w/proj/src", "/w/proj/", &rest));
  EXPECT_EQ(rest, "src");
  EXPECT_FALSE(IsPathInsideOf("/w/proj", "/w/proj", &rest));
  EXPECT_FALSE(IsPathInsideOf("/w/project2/a", "/w/proj"));  // a prefix of a name is not a folder
  EXPECT_FALSE(IsPathInsideOf("/w", "/w/proj"));
  EXPECT_FALSE(IsPathInsideOf("", "/w"));
  EXPECT_FALSE(IsPathInsideOf("/w/a", ""));
  EXPECT_FALSE(IsPathInsideOf("/W/proj/a", "/w/proj"));
  // The last argument turns on comparison without regard to case; the line above shows that it is
  // off by default.
  EXPECT_TRUE(IsPathInsideOf("/W/proj/a", "/w/proj", &rest, true));
  EXPECT_EQ(rest, "a");
  EXPECT_FALSE(IsPathInsideOf("w/proj/a", "/w/proj"));  // relative is not inside absolute
}

TEST(Path, SystemFormUsesSlashes) {
  EXPECT_EQ(MakeSystemPath("C:\\dir\\a.vx"), "C:/dir/a.vx");
  EXPECT_EQ(MakeSlashPath("a\\b/c"), "a/b/c");
  EXPECT_EQ(CopyUnixPath("x\\y"), "x/y");
  EXPECT_FALSE(GetWorkingDir().empty());
}

}  // namespace
}  // namespace vardo::sys
