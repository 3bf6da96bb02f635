/*
 * Checks how object and intermediate file names are derived from source names, and how sources
 * that would share one object file are reported. The names of a project are first counted into a
 * NameCollisionMap, which ComposeIntermediateFileName then consults to decide which source gets
 * the short name and which keeps its extension inside the object name. ReportObjectNameClashes
 * takes the same kind of map and looks for what precedence cannot separate. The map has to be
 * filled before names are composed, since a later file can take the short name from an earlier
 * one.
 */
#include "buildsystem/objectnames.h"

#include <gtest/gtest.h>

#include "buildsystem/logsink.h"

using namespace vide;

namespace {

NameCollisionMap Count(const std::vector<std::string>& names) {
  NameCollisionMap map;
  for (const auto& n : names) CountNameCollision(map, n);
  return map;
}

struct PrecedenceCase {
  std::vector<std::string> files;
  std::vector<std::string> objects;  // object name of each file, in order
};

TEST(ObjectNames, CollisionPrecedenceTable) {
  const PrecedenceCase cases[] = {
      {{"a.vx", "a.c", "a.cpp"}, {"a.o", "a.c.o", "a.cpp.o"}},
      {{"a.c", "a.s"}, {"a.o", "a.s.o"}},
      {{"a.cxx", "a.m"}, {"a.o", "a.m.o"}},
      {{"a.c", "a.rc"}, {"a.o", "a.rc.o"}},
      {{"a.cpp", "a.cc", "a.cxx"}, {"a.o", "a.cc.o", "a.cxx.o"}},
      {{"a.c"}, {"a.o"}},
      {{"src/a.c", "lib/a.c"}, {"a.o", "a.o"}},  // a clash, reported separately
      {{"a.mm"}, {"a.o"}},
      {{"a.mm", "a.txt"}, {"a.o", "a.o"}},        // .txt is not counted
      {{"A.VX", "A.C"}, {"A.o", "A.C.o"}},        // extensions ignore case
      {{"my file.c", "my file.vx"}, {"my file.c.o", "my file.o"}},
  };
  for (const auto& c : cases) {
    // All files are counted before the first name is composed. In the last case "my file.c" comes
    // first, yet becomes "my file.c.o" because "my file.vx" is already in the map.
    NameCollisionMap map = Count(c.files);
    for (size_t i = 0; i < c.files.size(); ++i) {
      EXPECT_EQ(ComposeIntermediateFileName(c.files[i], map, IntermediateFileType::o, ""),
                c.objects[i])
          << c.files[i];
    }
  }
}

TEST(ObjectNames, VxIntermediatesIgnoreCase) {
  NameCollisionMap map = Count({"A.VX", "b.vx"});
  const std::pair<IntermediateFileType, const char*> cases[] = {
      {IntermediateFileType::c, "A.c"},       {IntermediateFileType::sym, "A.sym"},
      {IntermediateFileType::imp, "A.imp"},   {IntermediateFileType::bowl, "A.bowl"},
      {IntermediateFileType::none, "A.VX"},   {IntermediateFileType::vx, "A.VX"},
  };
  for (const auto& [type, expected] : cases)
    EXPECT_EQ(ComposeIntermediateFileName("A.VX", map, type, ""), expected);
  // Sources other than Vx have only an object.
  EXPECT_EQ(ComposeIntermediateFileName("x.c", map, IntermediateFileType::sym, ""), "x.c");
  // The last argument replaces the usual object extension, so x.c gives x.obj. A source that was
  // never counted, as here, still gets a name.
  EXPECT_EQ(ComposeIntermediateFileName("x.c", map, IntermediateFileType::o, "obj"), "x.obj");
}

TEST(ObjectNames, MainModule) {
  EXPECT_EQ(MainModuleFileName("hello", IntermediateFileType::vx, ""), "hello.main.vx");
  EXPECT_EQ(MainModuleFileName("my app.ext", IntermediateFileType::c, ""), "my app.main.c");
  EXPECT_EQ(MainModuleFileName("hello", IntermediateFileType::o, ""), "hello.main.o");
  // The name needs something before ".main", so "main.c" does not count, and neither does an
  // object file.
  const std::pair<const char*, bool> cases[] = {
      {"hello.main.c", true}, {"hello.main.vx", true}, {"x.MAIN.VX", true},
      {"hello.c", false},     {"main.c", false},       {"hello.main.o", false},
      {"", false},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(DotMainFromFileName(name), expected) << name;
}

TEST(ObjectNames, CountSaturates) {
  NameCollisionMap map;
  // 301 names are counted in all. The count has to stay at 255; one that wrapped at 256 would show
  // 45.
  for (int i = 0; i < 300; ++i) CountNameCollision(map, "a.c");
  CountNameCollision(map, "a.cpp");
  EXPECT_EQ(map["a"].count, 255);
  EXPECT_TRUE(map["a"].IsExtensionColliding("cpp"));
}

TEST(ObjectNames, ClashesAreReportedNamingBothFiles) {
  std::vector<ObjectSource> sources = {
      {"a.c", "src/a.c", {0}}, {"a.c", "lib/a.c", {0}}, {"b.c", "b.c", {0}}};
  // Both copies have the same extension, so precedence cannot tell them apart and both become a.o.
  // The pair yields one line, and b.c adds none.
  NameCollisionMap map = Count({"a.c", "a.c", "b.c"});
  CollectingLogSink log;
  EXPECT_FALSE(ReportObjectNameClashes(sources, map, "", &log));
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find("src/a.c"), std::string::npos);
  EXPECT_NE(log.lines[0].find("lib/a.c"), std::string::npos);
}

TEST(ObjectNames, NoClashWhenPlatformsDoNotMeetOrPrecedenceSeparates) {
  NameCollisionMap map = Count({"a.c", "a.c"});
  CollectingLogSink log;
  // One copy for Windows only, the other for Linux and macOS.
  EXPECT_TRUE(ReportObjectNameClashes({{"a.c", "win/a.c", {1}}, {"a.c", "posix/a.c", {2, 3}}},
                                      map, "", &log));
  // The log is kept across both calls, so the check at the end covers the two of them.
  map = Count({"a.vx", "a.c", "a.cpp"});
  EXPECT_TRUE(ReportObjectNameClashes(
      {{"a.vx", "a.vx", {0}}, {"a.c", "a.c", {0}}, {"a.cpp", "a.cpp", {0}}}, map, "", &log));
  EXPECT_TRUE(log.lines.empty());
}

TEST(ObjectNames, UserFileClashingWithTheMainModule) {
  NameCollisionMap map = Count({"hello.main.c", "x.vx"});
  CollectingLogSink log;
  // With a module name given, the generated hello.main.o takes part in the comparison, and the
  // user's hello.main.c compiles to that same name.
  EXPECT_FALSE(ReportObjectNameClashes({{"hello.main.c", "hello.main.c", {0}}, {"x.vx", "x.vx", {0}}},
                                       map, "hello", &log));
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find("main module of hello"), std::string::npos);
}

}  // namespace
