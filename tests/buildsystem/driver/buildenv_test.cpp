/*
 * Checks how the environment for a child process is put together and which folders may be deleted.
 * The environment tests wrap a small fixed environment in a PathBackup, let SetBuildEnvironment
 * change it and read the variables back, so the results do not depend on the machine. The folder
 * tests work in a fresh tree under /tmp and look at what is left on disk afterwards. DestroyDir
 * accepts a folder only once it is known as created, either through MakeTemporaryFolder or
 * RegisterCreatedFolder, so that step has to come first.
 */
#include "buildsystem/driver/buildenv.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "runtime/sys/file.h"
#include "settings/compilerconfig.h"

namespace vide {
namespace {

namespace sys = vardo::sys;

// Returns dirs whatever compiler or target is asked for, duplicates included, so removing repeats
// is left to SetBuildEnvironment.
struct FakeWorkspace : BuildEnvironmentSource {
  std::vector<std::string> dirs;
  std::vector<std::string> OtherProjectTargetDirs(const CompilerConfig&, int) const override { return dirs; }
};

// A null lib leaves LD_LIBRARY_PATH unset instead of empty. DISTCC_HOSTS starts as "old" so that a
// test can tell an untouched value from a replaced one.
sys::Environment Base(const std::string& path, const char* lib = nullptr) {
  sys::Environment env;
  env.Set("PATH", path);
  if (lib) env.Set("LD_LIBRARY_PATH", lib);
  env.Set("DISTCC_HOSTS", "old");
  return env;
}

// The order is target folders, compiler folders, then the old PATH, and the first occurrence of an
// entry wins. With "/usr/bin:/tools/bin" and compiler folder /tools/bin, the entry put in front
// stays and the later one goes, giving "/tools/bin:/usr/bin".
TEST(SetBuildEnvironment, PathOrderAndDuplicates) {
  struct Case {
    const char* name;
    std::string oldPath;
    std::vector<std::string> compilerDirs;
    std::vector<std::string> targetDirs;
    bool withTargets;
    std::string expected;
  } cases[] = {
      {"letter case is identity on Linux", "/A:/a:/B", {}, {}, false, "/A:/a:/B"},
      {"repeated entries once, first wins", "/a:/b:/a", {}, {}, false, "/a:/b"},
      {"compiler folder in front of the old PATH", "/usr/bin:/tools/bin", {"/tools/bin"}, {}, false,
       "/tools/bin:/usr/bin"},
      {"target folders first, once each", "/usr/bin", {"/tools"}, {"/p2/bin", "/p2/bin", "/p3/bin"}, true,
       "/p2/bin:/p3/bin:/tools:/usr/bin"},
      {"no target folders for a build", "/usr/bin", {}, {"/p2/bin"}, false, "/usr/bin"},
      {"empty entries never become the working folder", ":/usr/bin::", {}, {}, false, "/usr/bin"},
      {"all empty gives an empty PATH", "", {}, {}, true, ""},
  };
  for (const Case& c : cases) {
    CompilerConfig compiler;
    compiler.setExecutableDirs(c.compilerDirs);
    FakeWorkspace ws;
    ws.dirs = c.targetDirs;
    PathBackup child(Base(c.oldPath));
    SetBuildEnvironment(child, c.withTargets, compiler, 0, &ws);
    // The fallback text keeps a missing PATH apart from an empty one, which the last case expects.
    EXPECT_EQ(c.expected, child.environment().Get("PATH").value_or("<unset>")) << c.name;
  }
}

TEST(SetBuildEnvironment, LongPathIsKeptWhole) {
  std::string path;
  // Gives 300 different entries, about 2,600 characters in all. As none repeats, removing
  // duplicates must leave the text exactly as it was.
  for (int i = 0; i < 300; ++i) path += (i ? ":/dir/" : "/dir/") + std::to_string(i);
  CompilerConfig compiler;
  PathBackup child(Base(path));
  SetBuildEnvironment(child, false, compiler, 0, nullptr);
  EXPECT_EQ(path, child.environment().Get("PATH"));
}

TEST(SetBuildEnvironment, RunPutsOtherTargetsOnLibraryPath) {
  CompilerConfig compiler;
  FakeWorkspace ws;
  ws.dirs = {"/ws/lib1/bin", "/ws/lib2/bin"};
  // /ws/lib2/bin is already on the old path, behind /opt/lib. It must move up with the target
  // folders and not appear a second time at the end.
  PathBackup run(Base("/usr/bin", "/opt/lib:/ws/lib2/bin"));
  SetBuildEnvironment(run, true, compiler, 64, &ws);
  EXPECT_EQ("/ws/lib1/bin:/ws/lib2/bin:/opt/lib", run.environment().Get("LD_LIBRARY_PATH"));

  // The same workspace is passed again, so only the false flag can keep its folders out.
  PathBackup build(Base("/usr/bin", "/opt/lib"));
  SetBuildEnvironment(build, false, compiler, 64, &ws);
  EXPECT_EQ("/opt/lib", build.environment().Get("LD_LIBRARY_PATH"));
}

TEST(SetBuildEnvironment, DistccHostsForTheChildOnly) {
  // Taken before anything is composed, to be compared at the end: the settings may reach the
  // child's copy but not this process.
  std::string idePath = sys::GetEnvironment("PATH").value_or("");
  auto ideHosts = sys::GetEnvironment("DISTCC_HOSTS");

  CompilerConfig compiler;
  compiler.setDistccHosts("host1 host2");
  compiler.setExecutableDirs({"/only/for/the/child"});
  PathBackup off(Base("/usr/bin"));
  SetBuildEnvironment(off, false, compiler, 0, nullptr);
  // Hosts are configured here but distcc is not enabled, so the inherited value stays.
  EXPECT_EQ("old", off.environment().Get("DISTCC_HOSTS"));

  compiler.distccEnabled = true;
  PathBackup on;  // from the IDE's own environment
  SetBuildEnvironment(on, false, compiler, 0, nullptr);
  EXPECT_EQ("host1 host2", on.environment().Get("DISTCC_HOSTS"));
  // Position 0 means the compiler folder leads, and the colon shows that the inherited PATH still
  // follows it.
  EXPECT_EQ(0u, on.environment().Get("PATH")->find("/only/for/the/child:"));

  EXPECT_EQ(idePath, sys::GetEnvironment("PATH").value_or(""));
  EXPECT_EQ(ideHosts, sys::GetEnvironment("DISTCC_HOSTS"));
}

// Gives each test its own empty root, so that links and deletions stay inside a tree no other test
// uses.
class TempTree : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/driver-envXXXXXX";
    ASSERT_TRUE(::mkdtemp(pattern));
    root = pattern;
  }
  void TearDown() override {
    // mkdtemp was called directly, so DestroyDir would refuse root without this registration and
    // leave the tree behind.
    RegisterCreatedFolder(root);
    DestroyDir(root);
  }
  void Write(const std::string& path) { std::ofstream(path) << "x"; }
  std::string root;
};

TEST_F(TempTree, InstalledItemsFromSdkSourceAndDataFolders) {
  std::string src = root + "/src";
  std::string data = root + "/data";
  ASSERT_EQ(0, ::mkdir(src.c_str(), 0755));
  ASSERT_EQ(0, ::mkdir((src + "/samples").c_str(), 0755));
  ASSERT_EQ(0, ::mkdir(data.c_str(), 0755));
  ASSERT_EQ(0, ::mkdir((data + "/Vardo SDK").c_str(), 0755));
  ASSERT_EQ(0, ::mkdir((data + "/Vardo SDK/doc").c_str(), 0755));
  Write(data + "/Vardo SDK/doc/guide.pdf");
  // The install folder is never created, so the lookups below have to fall through to the SDK
  // source and data folders.
  SetProgramFolder(root + "/install/bin");
  ::setenv("VARDO_SDK_SRC", src.c_str(), 1);
  ::setenv("XDG_DATA_HOME", data.c_str(), 1);

  EXPECT_EQ(src + "/samples", GetInstalledFileOrFolder("samples", "", sys::isDirectory));
  EXPECT_EQ(data + "/Vardo SDK/doc/guide.pdf", GetInstalledFileOrFolder("doc", "guide.pdf", sys::isFile));
  // The kind must match.
  EXPECT_EQ(std::nullopt, GetInstalledFileOrFolder("doc", "guide.pdf", sys::isDirectory));
  // The folder next to the program's bin comes first, and candidates are listed whether or not
  // they exist: this one does not.
  EXPECT_EQ(root + "/install/doc/guide.pdf", InstalledCandidates("doc", "guide.pdf").front());

  ::unsetenv("VARDO_SDK_SRC");
  ::unsetenv("XDG_DATA_HOME");
}

TEST_F(TempTree, DestroyDirNeverFollowsSymlinkedFolders) {
  std::string outside = root + "/outside";
  ASSERT_EQ(0, ::mkdir(outside.c_str(), 0755));
  Write(outside + "/keep.txt");

  auto tmp = MakeTemporaryFolder("driver-destroy");
  ASSERT_TRUE(tmp);
  std::string t = *tmp;
  ASSERT_EQ(0, ::mkdir((t + "/sub").c_str(), 0755));
  ASSERT_EQ(0, ::mkdir((t + "/sub/deeper").c_str(), 0755));
  Write(t + "/a.c");
  Write(t + "/sub/deeper/b.o");
  // One link points to a folder and sits a level down, the other points to a file. Deleting must
  // remove the links themselves; following either would take keep.txt with it.
  ASSERT_EQ(0, ::symlink(outside.c_str(), (t + "/sub/link").c_str()));
  ASSERT_EQ(0, ::symlink((outside + "/keep.txt").c_str(), (t + "/filelink").c_str()));

  EXPECT_TRUE(DestroyDir(t));
  EXPECT_EQ(0u, sys::FileExists(t));
  EXPECT_NE(0u, sys::FileExists(outside + "/keep.txt"));
}

TEST_F(TempTree, DestroyDirOnlyDeletesFoldersTheIdeMade) {
  std::string mine = root + "/notmine";
  ASSERT_EQ(0, ::mkdir(mine.c_str(), 0755));
  Write(mine + "/f");
  EXPECT_FALSE(DestroyDir(mine));
  EXPECT_NE(0u, sys::FileExists(mine + "/f"));

  // A symbolic link to a folder the IDE made is refused as well.
  auto tmp = MakeTemporaryFolder("driver-destroy");
  // The link's target is a folder that may be deleted, so the refusal below comes from the link
  // and not from an unknown target.
  ASSERT_TRUE(tmp);
  std::string link = root + "/link";
  ASSERT_EQ(0, ::symlink(tmp->c_str(), link.c_str()));
  EXPECT_FALSE(DestroyDir(link));
  EXPECT_NE(0u, sys::FileExists(*tmp));
  EXPECT_FALSE(DestroyDir("/"));
  // Given by its own path, the same folder is accepted.
  EXPECT_TRUE(DestroyDir(*tmp));
}

TEST_F(TempTree, DestroyTemporaryProjectDir) {
  std::string file = root + "/file";
  Write(file);
  // Registering a plain file shows that registration alone is not enough: the file must survive
  // because it is not a folder.
  RegisterCreatedFolder(file);
  std::string tmpPrjDir = file;
  DestroyTemporaryProjectDir(tmpPrjDir);
  // The caller's variable is emptied even though nothing was deleted, so it cannot be used as a
  // project folder again.
  EXPECT_EQ("", tmpPrjDir);
  EXPECT_NE(0u, sys::FileExists(file));

  auto tmp = MakeTemporaryFolder("driver-project");
  ASSERT_TRUE(tmp);
  Write(*tmp + "/quick.vpj");
  tmpPrjDir = *tmp;
  DestroyTemporaryProjectDir(tmpPrjDir);
  EXPECT_EQ("", tmpPrjDir);
  EXPECT_EQ(0u, sys::FileExists(*tmp));
}

}  // namespace
}  // namespace vide
