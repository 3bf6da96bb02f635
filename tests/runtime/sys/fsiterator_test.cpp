#include "runtime/sys/fsiterator.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "tempdir.h"

namespace vardo::sys {
namespace {

using testing::TempDir;

class Recorder : public NormalFileSystemIterator {
 public:
  explicit Recorder(std::string root, bool enter = true) : root_(std::move(root)), enter_(enter) {}
  std::vector<std::string> calls;
  bool init = true;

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
    symlink((t / "outside").c_str(), (t / "root/link").c_str());
    root = t / "root";
  }
  TempDir t;
  std::string root;
};

TEST_F(WalkerTest, ParentsBeforeContentOutFolderAfter) {
  Recorder r(root);
  r.iterateStartPath = true;
  EXPECT_TRUE(r.Iterate(root));
  EXPECT_EQ(r.calls, (std::vector<std::string>{
                         "init .", "folder .", "file a.txt", "folder b", "file b/c.vx", "folder b/d",
                         "file b/d/e.vx", "out b/d", "out b", "file f.vx", "file link", "out-root ."}));
}

TEST_F(WalkerTest, SkippedFoldersAreNotEntered) {
  Recorder r(root, false);
  EXPECT_TRUE(r.Iterate(root));
  EXPECT_EQ(r.calls, (std::vector<std::string>{"init .", "file a.txt", "folder b", "file f.vx", "file link",
                                               "out-root ."}));
}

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
  EXPECT_EQ(r.calls, std::vector<std::string>{"init ."});
  Recorder missing(t / "none");
  EXPECT_FALSE(missing.Iterate(t / "none"));
}

TEST_F(WalkerTest, StartLinkIsReportedNotEntered) {
  Recorder r(root + "/link");
  r.Iterate(root + "/link");
  EXPECT_EQ(r.calls, (std::vector<std::string>{"init .", "file ."}));
}

// The shape of the shell's recursive delete: files in OnFile, folders on the way out.
class Deleter : public NormalFileSystemIterator {
 public:
  bool OnFile(const std::string& p) override { return DeleteFile(p); }
  void OutFolder(const std::string& p, bool) override { RemoveDir(p); }
};

TEST_F(WalkerTest, DeletingWalkerLeavesLinkedFoldersAlone) {
  Deleter d;
  d.Iterate(root);
  EXPECT_EQ(FileExists(root), 0u);
  EXPECT_EQ(FileReadAll(t / "outside/keep.txt").value_or(""), "keep");
}

}  // namespace
}  // namespace vardo::sys
