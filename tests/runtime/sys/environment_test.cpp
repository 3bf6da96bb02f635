/*
 * Checks Environment as a private, ordered block of NAME=value entries, beside the functions that
 * change the process itself. A block starts empty or as a copy from FromProcess, and envp() gives
 * it as an array of C strings closed by a null pointer.
 */
#include "runtime/sys/environment.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vardo::sys {
namespace {

TEST(Environment, OwnedBlockNeverTouchesTheProcess) {
  Environment env = Environment::FromProcess();
  ASSERT_TRUE(env.Get("PATH"));
  EXPECT_EQ(env.Get("PATH"), GetEnvironment("PATH"));
  env.Set("VARDO_TEST_ONLY_CHILD", "1");
  env.Unset("PATH");
  EXPECT_FALSE(GetEnvironment("VARDO_TEST_ONLY_CHILD"));
  EXPECT_TRUE(GetEnvironment("PATH"));
  EXPECT_FALSE(env.Has("PATH"));
}

TEST(Environment, SetGetUnsetAreCaseSensitive) {
  Environment env;
  EXPECT_TRUE(env.Set("Path", "a"));
  EXPECT_TRUE(env.Set("PATH", "b"));
  EXPECT_TRUE(env.Set("PATH", "c"));  // replaces, keeps the position
  EXPECT_EQ(env.Get("Path"), "a");
  EXPECT_EQ(env.Get("PATH"), "c");
  // A lookup must match the whole name; "PAT" is only the start of "PATH".
  EXPECT_FALSE(env.Get("PAT"));
  EXPECT_FALSE(env.Set("", "x"));
  // The first = ends the name, so a name may not contain one, while a value may: EQ holds "x=y".
  EXPECT_FALSE(env.Set("A=B", "x"));
  EXPECT_TRUE(env.Set("EMPTY", ""));
  EXPECT_EQ(env.Get("EMPTY"), "");
  EXPECT_TRUE(env.Set("EQ", "x=y"));
  EXPECT_EQ(env.Get("EQ"), "x=y");
  env.Unset("Path");
  EXPECT_EQ(env.entries(), (std::vector<std::string>{"PATH=c", "EMPTY=", "EQ=x=y"}));
  auto envp = env.envp();
  // Three entries and the closing null pointer.
  ASSERT_EQ(envp.size(), 4u);
  EXPECT_STREQ(envp[0], "PATH=c");
  EXPECT_EQ(envp[3], nullptr);
}

TEST(Environment, PrependToListWithoutDuplicates) {
  Environment env;
  env.Set("PATH", "/usr/bin:/bin::/opt/x/bin");
  // The new folders go first, in the order given, without empties and repeats. /opt/x/bin, already
  // in the list, moves to the front, and the empty element of the old value is dropped.
  env.PrependToList("PATH", {"/opt/gcc/bin", "/opt/x/bin", "", "/opt/gcc/bin"});
  EXPECT_EQ(env.Get("PATH"), "/opt/gcc/bin:/opt/x/bin:/usr/bin:/bin");
  env.PrependToList("LD_LIBRARY_PATH", {"/w/lib"});
  EXPECT_EQ(env.Get("LD_LIBRARY_PATH"), "/w/lib");
  // Appending does not move what is there: /bin keeps its place and only /last is added.
  env.AppendToList("PATH", {"/bin", "/last"});
  EXPECT_EQ(env.Get("PATH"), "/opt/gcc/bin:/opt/x/bin:/usr/bin:/bin:/last");
  env.PrependToList("PATH", {"/Usr/bin"});  // case matters
  EXPECT_EQ(env.Get("PATH"), "/Usr/bin:/opt/gcc/bin:/opt/x/bin:/usr/bin:/bin:/last");
}

TEST(Environment, ListsAndProgramLookUp) {
  EXPECT_EQ(SplitPathList("a::b:"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(JoinPathList({"a", "b"}), "a:b");
  EXPECT_EQ(FindProgramInPath("sh", "/nonexistent:/bin"), "/bin/sh");
  EXPECT_EQ(FindProgramInPath("sh", "/nonexistent"), "");
  // A name with a slash is taken as a path, so the empty search list does not matter.
  EXPECT_EQ(FindProgramInPath("/bin/sh", ""), "/bin/sh");
  EXPECT_EQ(FindProgramInPath("vardo-none", "/bin:/usr/bin"), "");
}

TEST(Environment, ProcessVariables) {
  EXPECT_TRUE(SetEnvironment("VARDO_SYS_TEST_VAR", "v"));
  EXPECT_EQ(GetEnvironment("VARDO_SYS_TEST_VAR"), "v");
  EXPECT_TRUE(Environment::FromProcess().Has("VARDO_SYS_TEST_VAR"));
  // Also cleans up, since the variable would otherwise stay set for later tests in this process.
  EXPECT_TRUE(UnsetEnvironment("VARDO_SYS_TEST_VAR"));
  EXPECT_FALSE(GetEnvironment("VARDO_SYS_TEST_VAR"));
  EXPECT_FALSE(SetEnvironment("A=B", "v"));
}

}  // namespace
}  // namespace vardo::sys
