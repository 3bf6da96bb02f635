#include "runtime/sys/atomicfile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tempdir.h"

namespace vardo::sys {
namespace {

using testing::TempDir;

// Entries of the folder other than `keep`: a leftover temporary file shows here.
std::vector<std::string> Others(const std::string& folder, const std::string& keep) {
  std::vector<std::string> names;
  FileListing l(folder);
  while (l.Find())
    if (l.name() != keep) names.push_back(l.name());
  return names;
}

TEST(AtomicFile, WritesAndReplaces) {
  TempDir t;
  std::string p = t / "settings.vxon";
  ASSERT_TRUE(AtomicWriteFile(p, "first"));
  EXPECT_EQ(FileReadAll(p).value_or(""), "first");
  ASSERT_TRUE(AtomicWriteFile(p, std::string(100000, 'z')));
  EXPECT_EQ(FileGetSize(p), 100000u);
  ASSERT_TRUE(AtomicWriteFile(p, ""));
  EXPECT_EQ(FileReadAll(p).value_or("x"), "");
  EXPECT_TRUE(Others(t.path(), "settings.vxon").empty());
}

TEST(AtomicFile, KeepsPermissionsAndWritesThroughLinks) {
  TempDir t;
  std::string p = t.Write("secret.vws", "old");
  chmod(p.c_str(), 0600);
  ASSERT_TRUE(AtomicWriteFile(p, "new"));
  EXPECT_EQ(FileGetStats(p)->mode, 0600u);

  std::string link = t / "link.vws";
  symlink(p.c_str(), link.c_str());
  ASSERT_TRUE(AtomicWriteFile(link, "via link"));
  EXPECT_TRUE(FileExists(link) & isSymbolicLink);
  EXPECT_EQ(FileReadAll(p).value_or(""), "via link");
}

TEST(AtomicFile, StreamingWriterCommitsOnlyOnCommit) {
  TempDir t;
  std::string p = t.Write("proj.vpj", "old");
  {
    AtomicFileWriter w(p);
    ASSERT_TRUE(w.ok());
    EXPECT_TRUE(w.Write("{\n"));
    EXPECT_TRUE(w.Printf("  \"n\": %d,\n", 42));
    EXPECT_EQ(FileReadAll(p).value_or(""), "old");  // nothing visible before Commit
  }
  EXPECT_EQ(FileReadAll(p).value_or(""), "old");  // dropped without Commit
  EXPECT_TRUE(Others(t.path(), "proj.vpj").empty());

  AtomicFileWriter w(p);
  EXPECT_EQ(StripLastDirectory(w.tempPath()), t.path());  // same folder, so rename is atomic
  EXPECT_TRUE(w.Write("a") && w.Printf("%s", "b") && w.Commit());
  EXPECT_TRUE(w.Commit());
  EXPECT_EQ(FileReadAll(p).value_or(""), "ab");
}

TEST(AtomicFile, FailedWriteKeepsTheOldFile) {
  TempDir t;
  std::string p = t.Write("proj.vpj", "old content");
  AtomicFileWriter::FailWriteAfterForTesting(2);
  AtomicFileWriter w(p);
  EXPECT_TRUE(w.Write("part one"));
  EXPECT_FALSE(w.Write("part two"));
  EXPECT_FALSE(w.Write("part three"));  // stays failed
  EXPECT_FALSE(w.Commit());
  EXPECT_FALSE(w.error().empty());
  AtomicFileWriter::FailWriteAfterForTesting(0);
  EXPECT_EQ(FileReadAll(p).value_or(""), "old content");
  EXPECT_TRUE(Others(t.path(), "proj.vpj").empty());
}

TEST(AtomicFile, FullDiskKeepsTheOldFile) {
  // A file-size limit makes write(2) fail with EFBIG, as a full disk would.
  TempDir t;
  std::string p = t.Write("big.mk", "old");
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::string error;
    bool ok = AtomicWriteFile(p, std::string(100000, 'q'), &error);
    _exit(ok ? 1 : (error.empty() ? 2 : 0));
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(FileReadAll(p).value_or(""), "old");
  EXPECT_TRUE(Others(t.path(), "big.mk").empty());
}

TEST(AtomicFile, UnwritableFolderFails) {
  TempDir t;
  std::string p = t.Write("ro/file.txt", "old");
  std::string error;
  EXPECT_FALSE(AtomicWriteFile(t / "no/such/folder/file.txt", "x", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(AtomicWriteFile(t / "ro", "x"));  // a folder is never replaced

  std::string ro = t.Write("open/locked.txt", "locked");
  chmod(ro.c_str(), 0444);
  chmod((t / "open").c_str(), 0777);
  chmod(t.path().c_str(), 0755);
  chmod((t / "ro").c_str(), 0555);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Permissions do not bind root: drop to an ordinary user first.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    std::string e;
    if (AtomicWriteFile(p, "new", &e) || e.empty()) _exit(1);
    // A read-only file in a writable folder: the rename could replace it, but must not.
    if (AtomicWriteFile(ro, "new", &e) || e.find("read-only") == std::string::npos) _exit(2);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  chmod((t / "ro").c_str(), 0755);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(FileReadAll(p).value_or(""), "old");
  EXPECT_TRUE(Others(t / "ro", "file.txt").empty());
  EXPECT_EQ(FileReadAll(ro).value_or(""), "locked");
  EXPECT_TRUE(Others(t / "open", "locked.txt").empty());
}

}  // namespace
}  // namespace vardo::sys
