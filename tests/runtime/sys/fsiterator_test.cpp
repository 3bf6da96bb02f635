/*
 * Checks the folder walker by recording its callbacks as short text lines and comparing the whole
 * sequence. WalkerTest builds a small tree with a symbolic link that leads out of it, and Recorder
 * turns each callback into a verb and a path relative to the start. The expected lists also fix
 * the visiting order: entries come by name, with files and folders mixed. Vanishing and Deleter
 * change the tree during the walk, to cover unreadable folders and recursive deletion.
 */
#include "runtime/sys/fsiterator.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tempdir.h"

namespace vardo::sys {
namespace {

using testing::TempDir;

class Recorder : public NormalFileSystemIterator {
 public:
  // The root must be the same text that is later passed to Iterate, because Add compares against
  // it to print the start as \".\". With enter false, OnFolder refuses the folders it is offered.
  explicit Recorder(std::string root, bool enter = true) : root_(std::move(root)), enter_(enter) {}
  std::vector<std::string> calls;
  bool init = true;

  // The comma operator records the call first and then yields the result, so a refused start still
  // appears in the list.
  bool OnInit(const std::string& p) override { return Add("init", p), init; }
  bool OnFile(const std::string& p) override { return Add("file", p), true; }
  bool OnFolder(const std::string& p) override { return Add("folder", p), enter_; }
  bool OnVolume(const std::string& p) override { return Add("volume", p), true; }
  void OutFolder(const std::string& p, bool isRoot) override { Add(isRoot ? "out-root" : "out", p); }

 private:
  void Add(const char* what, const std::string& p) {
    std::string rel = p == root_ ? "." : MakePathRelative(p, root_);
    calls.push_back(std::string(what) + " " + rel);
  }
  std::string root_;
  bool enter_;
};

class WalkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t.Write("outside/keep.txt", "keep");
    t.Write("root/a.txt");
    t.Write("root/b/c.vx");
    t.Write("root/b/d/e.vx");
    t.Write("root/f.vx");
    // The link points to a folder outside the root. A walker that followed it would report
    // keep.txt, and a deleting one would destroy it.
    symlink((t / "outside").c_str(), (t / "root/link").c_str());
    root = t / "root";
  }
  TempDir t;
  std::string root;
};

TEST_F(WalkerTest, ParentsBeforeContentOutFolderAfter) {
  Recorder r(root);
  // Adds the \"folder .\" line for the start itself. Without this flag the start gets init and
  // out-root but no OnFolder call.
  r.iterateStartPath = true;
  EXPECT_TRUE(r.Iterate(root));
  EXPECT_EQ(r.calls, (std::vector<std::string>{
                         "init .", "folder .", "file a.txt", "folder b", "file b/c.vx", "folder b/d",
                         "file b/d/e.vx", "out b/d", "out b", "file f.vx", "file link", "out-root ."}));
}

// A refused folder gets no matching \"out\" line: b is offered once and neither its content nor
// its leaving is reported.
TEST_F(WalkerTest, SkippedFoldersAreNotEntered) {
  Recorder r(root, false);
  EXPECT_TRUE(r.Iterate(root));
  EXPECT_EQ(r.calls, (std::vector<std::string>{"init .", "file a.txt", "folder b", "file f.vx", "file link",
                                               "out-root ."}));
}

// Both a.txt and the extensionless link drop out, while folders b and b/d are still offered, or
// the .vx files inside them would be missed.
TEST_F(WalkerTest, ExtensionFilterAppliesToFilesOnly) {
  Recorder r(root);
  r.set_extensions("vx");
  r.Iterate(root);
  EXPECT_EQ(r.calls, (std::vector<std::string>{"init .", "folder b", "file b/c.vx", "folder b/d", "file b/d/e.vx",
                                               "out b/d", "out b", "file f.vx", "out-root ."}));
}

TEST_F(WalkerTest, CancelledInitAndMissingStart) {
  Recorder r(root);
  r.init = false;
  EXPECT_FALSE(r.Iterate(root));
  // Nothing follows a refused init, not even out-root, so cleanup for a start that OnInit rejected
  // cannot rely on OutFolder.
  EXPECT_EQ(r.calls, std::vector<std::string>{"init ."});
  Recorder missing(t / "none");
  EXPECT_FALSE(missing.Iterate(t / "none"));
}

// Even as the starting point a link is handed to OnFile, and no out-root follows.
TEST_F(WalkerTest, StartLinkIsReportedNotEntered) {
  Recorder r(root + "/link");
  r.Iterate(root + "/link");
  EXPECT_EQ(r.calls, (std::vector<std::string>{"init .", "file ."}));
}

// A folder that is gone (or closed to us) by the time the walker enters it.
class Vanishing : public Recorder {
 public:
  using Recorder::Recorder;
  std::vector<std::string> reported;
  bool OnFolder(const std::string& p) override {
    // Recorded before the deletion, and true is returned afterwards, so the walker goes on to open
    // a folder that no longer exists.
    Recorder::OnFolder(p);
    if (GetLastDirectory(p) == "b") DeleteFolderRecursive(p);
    return true;
  }
  void OnUnreadableFolder(const std::string& p) override { reported.push_back(p); }
};

TEST_F(WalkerTest, FoldersThatCannotBeReadAreNamedAndTheWalkFails) {
  Vanishing r(root);
  EXPECT_FALSE(r.Iterate(root));
  EXPECT_EQ(r.unreadableFolders(), std::vector<std::string>{root + "/b"});
  EXPECT_EQ(r.reported, r.unreadableFolders());
  // the rest of the walk goes on, and the unreadable folder is still left
  EXPECT_EQ(r.calls, (std::vector<std::string>{"init .", "file a.txt", "folder b", "out b", "file f.vx",
                                               "file link", "out-root ."}));

  Recorder missing(t / "none");
  EXPECT_FALSE(missing.Iterate(t / "none"));
  EXPECT_EQ(missing.unreadableFolders(), std::vector<std::string>{t / "none"});
  // The first walk removed b from disk, so this one meets no unreadable folder and can succeed.
  EXPECT_TRUE(r.Iterate(root));  // a new walk starts with an empty list
  EXPECT_TRUE(r.unreadableFolders().empty());

  if (geteuid() != 0) {  // permissions do not bind root
    MakeDir(root + "/closed");
    chmod((root + "/closed").c_str(), 0);
    Recorder closed(root);
    EXPECT_FALSE(closed.Iterate(root));
    EXPECT_EQ(closed.unreadableFolders(), std::vector<std::string>{root + "/closed"});
    // Access is restored so that the TempDir can list and remove the folder when the test ends.
    chmod((root + "/closed").c_str(), 0755);
  }
}

// The shape of the shell's recursive delete: files in OnFile, folders on the way out.
class Deleter : public NormalFileSystemIterator {
 public:
  bool OnFile(const std::string& p) override { return DeleteFile(p); }
  // By the time a folder is left, its files and subfolders have been handled, so it is empty and
  // can be removed.
  void OutFolder(const std::string& p, bool) override { RemoveDir(p); }
};

// The link reaches OnFile, so the link itself is deleted and the folder behind it is not entered.
// That is why keep.txt must still hold its text.
TEST_F(WalkerTest, DeletingWalkerLeavesLinkedFoldersAlone) {
  Deleter d;
  d.Iterate(root);
  EXPECT_EQ(FileExists(root), 0u);
  EXPECT_EQ(FileReadAll(t / "outside/keep.txt").value_or(""), "keep");
}

}  // namespace
}  // namespace vardo::sys
