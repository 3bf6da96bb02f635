/*
 * Tries the file helpers on real files that the tests build in a TempDir. FileExists returns
 * attribute bits, with 0 for nothing there, so the checks mask the bits they care about. Many
 * cases concern symbolic links: a lookup reports the target's kind plus the link bit, a listing
 * shows a link to a folder as a folder only when told to follow, and a recursive delete removes
 * the link but never enters it.
 */
#include "runtime/sys/file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "tempdir.h"

namespace vardo::sys {
namespace {

using testing::TempDir;

// getenv gives null for an unset variable, and a std::string must not be built from null.
std::string GetEnvironmentOrEmpty(const char* name) {
  const char* v = getenv(name);
  return v ? v : "";
}

TEST(File, FileExistsGivesAttributeBits) {
  TempDir t;
  std::string f = t.Write("a.vx");
  MakeDir(t / "sub");
  symlink((t / "sub").c_str(), (t / "link").c_str());
  symlink((t / "missing").c_str(), (t / "dangling").c_str());
  EXPECT_EQ(FileExists(f) & (isFile | isDirectory), isFile);
  EXPECT_EQ(FileExists(t / "sub") & (isFile | isDirectory), isDirectory);
  EXPECT_EQ(FileExists(t / "sub") & isDirectory, 0x40u);
  EXPECT_EQ(FileExists(t / "nothing"), 0u);
  EXPECT_EQ(FileExists(""), 0u);
  EXPECT_TRUE(FileExists(t / "link") & isDirectory);
  EXPECT_TRUE(FileExists(t / "link") & isSymbolicLink);
  // With no target to ask, a dangling link is reported as a file, so the result is not 0 although
  // the target is missing.
  EXPECT_EQ(FileExists(t / "dangling"), isFile | isSymbolicLink);
  EXPECT_TRUE(FileExists("/") & isDrive);
}

TEST(File, StatsSizeAndTime) {
  TempDir t;
  std::string f = t.Write("data.bin", "12345");
  EXPECT_EQ(FileGetSize(f), 5u);
  auto s = FileGetStats(f);
  ASSERT_TRUE(s);
  EXPECT_GT(s->modified, 0);
  // A missing file and an empty one both have size 0; FileGetStats tells them apart.
  EXPECT_EQ(FileGetSize(t / "none"), 0u);
  EXPECT_FALSE(FileGetStats(t / "none"));
  EXPECT_EQ(FileReadAll(f).value_or(""), "12345");
  EXPECT_FALSE(FileReadAll(t / "none"));
}

// Marks folders with a trailing slash, so one comparison checks names, order and kind together.
std::vector<std::string> Names(const std::string& folder, std::string_view filter = {}, bool follow = false) {
  std::vector<std::string> names;
  FileListing l(folder, filter, follow);
  while (l.Find()) names.push_back(l.name() + ((l.stats().attribs & isDirectory) ? "/" : ""));
  return names;
}

TEST(File, ListingFiltersExtensionsAndKeepsFolders) {
  TempDir t;
  t.Write("b.vx");
  t.Write("a.VXH");
  t.Write("c.txt");
  t.Write("d");
  MakeDir(t / "zdir");
  EXPECT_EQ(Names(t.path()), (std::vector<std::string>{"a.VXH", "b.vx", "c.txt", "d", "zdir/"}));
  // The filter is a list of extensions whose case is ignored. It never hides folders, but drops
  // "d", which has no extension.
  EXPECT_EQ(Names(t.path(), "vx, vxh"), (std::vector<std::string>{"a.VXH", "b.vx", "zdir/"}));
  EXPECT_EQ(Names(t.path(), "*.txt"), (std::vector<std::string>{"c.txt", "zdir/"}));
  EXPECT_EQ(Names(t.path(), "*"), Names(t.path()));
  FileListing missing(t / "none");
  EXPECT_FALSE(missing.ok());
  EXPECT_FALSE(missing.Find());
}

TEST(File, ListingDoesNotTreatALinkedFolderAsAFolder) {
  TempDir t;
  MakeDir(t / "real");
  MakeDir(t / "tree");
  symlink((t / "real").c_str(), (t / "tree/link").c_str());
  // No slash: unless following is asked for, a link to a folder is not listed as a folder, so a
  // caller that walks the tree by this bit does not leave it.
  EXPECT_EQ(Names(t / "tree"), std::vector<std::string>{"link"});
  EXPECT_EQ(Names(t / "tree", {}, true), std::vector<std::string>{"link/"});
  FileListing l(t / "tree");
  ASSERT_TRUE(l.Find());
  EXPECT_TRUE(l.stats().attribs & isSymbolicLink);
  EXPECT_EQ(l.path(), t / "tree/link");
}

TEST(File, MakeDirCopyDelete) {
  TempDir t;
  // Creates the missing parents x and x/y too.
  EXPECT_TRUE(MakeDir(t / "x/y/z"));
  EXPECT_TRUE(FileExists(t / "x/y/z") & isDirectory);
  EXPECT_TRUE(MakeDir(t / "x/y/z"));  // already there
  std::string f = t.Write("x/file", "abc");
  EXPECT_FALSE(MakeDir(f));           // a file is in the way
  // An unusual mode that a newly created file would not get by default, so a match proves that the
  // copy took it over.
  chmod(f.c_str(), 0751);
  EXPECT_TRUE(FileCopy(f, t / "copy"));
  EXPECT_EQ(FileReadAll(t / "copy").value_or(""), "abc");
  EXPECT_EQ(FileGetStats(t / "copy")->mode, 0751u);
  EXPECT_FALSE(FileCopy(t / "none", t / "copy2"));
  // A failed copy must not leave an empty target behind.
  EXPECT_FALSE(FileExists(t / "copy2"));
  EXPECT_TRUE(FileDelete(t / "copy"));
  EXPECT_FALSE(FileDelete(t / "copy"));
  EXPECT_FALSE(RemoveDir(t / "x"));  // not empty
  // Removes only z, the empty last folder; x still holds the file that is renamed below.
  EXPECT_TRUE(RemoveDir(t / "x/y/z"));
  EXPECT_TRUE(RenameFile(f, t / "moved"));
  EXPECT_TRUE(FileExists(t / "moved"));
}

TEST(File, RecursiveDeleteRemovesLinksNotTheirTargets) {
  TempDir t;
  t.Write("outside/keep.txt", "precious");
  t.Write("tree/a/b/file.vx");
  t.Write("tree/top.txt");
  // Links at two depths lead out of the tree. Following either one while deleting would destroy
  // keep.txt.
  symlink((t / "outside").c_str(), (t / "tree/a/linkdir").c_str());
  symlink((t / "outside/keep.txt").c_str(), (t / "tree/linkfile").c_str());
  symlink((t / "outside").c_str(), (t / "rootlink").c_str());

  EXPECT_TRUE(DeleteFolderRecursive(t / "tree"));
  EXPECT_EQ(FileExists(t / "tree"), 0u);
  EXPECT_EQ(FileReadAll(t / "outside/keep.txt").value_or(""), "precious");

  // A link given as the folder to delete goes alone.
  EXPECT_TRUE(DeleteFolderRecursive(t / "rootlink"));
  EXPECT_EQ(FileExists(t / "rootlink"), 0u);
  EXPECT_EQ(FileReadAll(t / "outside/keep.txt").value_or(""), "precious");

  t.Write("kept/inner/x");
  // With true as the second argument the folder is emptied but stays itself.
  EXPECT_TRUE(DeleteFolderRecursive(t / "kept", true));
  EXPECT_TRUE(FileExists(t / "kept") & isDirectory);
  EXPECT_EQ(FileExists(t / "kept/inner"), 0u);

  // The root in either spelling, an empty path and a missing folder are all refused.
  EXPECT_FALSE(DeleteFolderRecursive("/"));
  EXPECT_FALSE(DeleteFolderRecursive("//"));
  EXPECT_FALSE(DeleteFolderRecursive(""));
  EXPECT_FALSE(DeleteFolderRecursive(t / "none"));
}

TEST(File, RecursiveDeleteRefusesTheHomeFolder) {
  TempDir t;
  std::string home = t.Write("home/.profile", "x");
  home = StripLastDirectory(home);
  std::string saved = GetEnvironmentOrEmpty("HOME");
  // HOME ends in a slash here and the path to delete goes through "..", so comparing the plain
  // strings would not find them equal. The refusal has to hold for any spelling of the same
  // folder.
  setenv("HOME", (home + "/").c_str(), 1);
  bool deleted = DeleteFolderRecursive(t / "home/../home");
  // HOME is put back before the checks, so the rest of the run does not see the temporary value.
  setenv("HOME", saved.c_str(), 1);
  EXPECT_FALSE(deleted);
  EXPECT_TRUE(FileExists(t / "home/.profile"));
}

}  // namespace
}  // namespace vardo::sys
