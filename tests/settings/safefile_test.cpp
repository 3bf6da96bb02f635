/*
 * Checks how a single settings file is read, replaced and locked, mostly through
 * WriteSettingsObject and ReadSettingsObject and in two tests through SafeFile itself. A SafeFile
 * is opened, written, synced and then destroyed, which frees its lock. The lock belongs to the
 * folder and not to one file, so a HeldLock on the folder is enough to make access to c.vxon fail.
 * A CapturedMessages must exist before the call whose messages are checked.
 */
#include <gtest/gtest.h>

#include "settings/compilerconfig.h"
#include "settings/safefile.h"
#include "settingstest_util.h"

using namespace vide;
using namespace vide::test;

TEST(SafeFile, ReadingAMissingFileSaysSoQuietly) {
  TempDir dir;
  CapturedMessages messages;
  std::unique_ptr<CompilerConfig> c;
  // A missing file has a result of its own and causes no message, so callers can treat it as a
  // normal first start.
  EXPECT_EQ(ReadSettingsObject(dir / "none.vxon", c), SettingsResult::fileNotFound);
  EXPECT_FALSE(c);
  EXPECT_TRUE(messages.lines.empty());
}

TEST(SafeFile, WriteThenRead) {
  TempDir dir;
  auto c = MakeDefaultCompiler("arm", false);
  c->setCcCommand("arm-gcc");
  ASSERT_TRUE(WriteSettingsObject(dir / "arm.vxon", *c));
  std::unique_ptr<CompilerConfig> back;
  ASSERT_EQ(ReadSettingsObject(dir / "arm.vxon", back), SettingsResult::success);
  EXPECT_EQ(back->OnCompare(*c), 0);
  // nothing but the target and the lock file is left in the folder
  EXPECT_EQ(List(dir.path()), (std::vector<std::string>{".vardo-ide.lock", "arm.vxon"}));
}

TEST(SafeFile, AnUnparsableFileIsReportedWithItsPath) {
  TempDir dir;
  // The text stops inside an open object, so the parser runs into the end of the input.
  WriteText(dir / "bad.vxon", "{ name: \"x\", ");
  CapturedMessages messages;
  std::unique_ptr<CompilerConfig> c;
  EXPECT_EQ(ReadSettingsObject(dir / "bad.vxon", c), SettingsResult::notParsable);
  EXPECT_FALSE(c);
  EXPECT_TRUE(messages.Contains("error: could not parse configuration file: " + (dir / "bad.vxon")));
}

TEST(SafeFile, LockContentionIsAnErrorNotAMissingFile) {
  TempDir dir;
  // The file exists before the lock is taken, so the read below can only fail because of the lock.
  ASSERT_TRUE(WriteSettingsObject(dir / "c.vxon", *MakeDefaultCompiler("c", false)));
  HeldLock other(dir.path(), LOCK_EX);
  ASSERT_TRUE(other.locked());
  CapturedMessages messages;
  std::unique_ptr<CompilerConfig> c;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ReadSettingsObject(dir / "c.vxon", c), SettingsResult::error);
  // Only a lower bound is checked: a busy machine can stretch the pauses but not shorten them.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(90)) << "ten attempts, ten pauses";
  EXPECT_TRUE(messages.Contains("unable to obtain shared lock on file for reading: " + (dir / "c.vxon")));
}

TEST(SafeFile, AWriterWaitsForNoOneButFailsUnderAHeldLock) {
  TempDir dir;
  ASSERT_TRUE(WriteSettingsObject(dir / "c.vxon", *MakeDefaultCompiler("old", false)));
  {
    // A shared lock is enough to refuse a writer, which needs the folder to itself. The block ends
    // this lock, without which the last write of the test would fail too.
    HeldLock reader(dir.path(), LOCK_SH);
    CapturedMessages messages;
    EXPECT_FALSE(WriteSettingsObject(dir / "c.vxon", *MakeDefaultCompiler("new", false)));
    EXPECT_TRUE(messages.Contains("error: could not safely open file for writing configuration: "));
  }
  std::unique_ptr<CompilerConfig> c;
  ASSERT_EQ(ReadSettingsObject(dir / "c.vxon", c), SettingsResult::success);
  EXPECT_EQ(c->nameText(), "old") << "a failed write leaves the previous file";
  EXPECT_TRUE(WriteSettingsObject(dir / "c.vxon", *MakeDefaultCompiler("new", false)));
}

TEST(SafeFile, TwoWritersNeverShareATemporaryFile) {
  TempDir dir;
  auto first = SafeFile::open(dir / "c.vxon", FileOpenMode::write);
  ASSERT_TRUE(first);
  EXPECT_FALSE(first->tempPath().empty());
  EXPECT_NE(first->tempPath(), dir / "c.vxon.tmp");
  CapturedMessages messages;
  // While first is alive it holds the lock, so this open gives up and returns null.
  EXPECT_FALSE(SafeFile::open(dir / "c.vxon", FileOpenMode::write)) << "the second waits for the first";
  ASSERT_TRUE(first->Write("{ name: \"one\" }\n"));
  ASSERT_TRUE(first->sync());
  // Destroying the object releases the lock, and only then can the second open succeed. The sync
  // has to come before this.
  first.reset();
  auto second = SafeFile::open(dir / "c.vxon", FileOpenMode::write);
  ASSERT_TRUE(second);
  EXPECT_TRUE(second->Write("{ name: \"two\" }\n"));
  EXPECT_TRUE(second->sync());
  EXPECT_EQ(ReadText(dir / "c.vxon"), "{ name: \"two\" }\n");
}

TEST(SafeFile, StaleTemporaryFilesAreRemovedByTheNextWrite) {
  TempDir dir;
  WriteText(dir / "c.vxon.tmp", "stale");
  WriteText(dir / ".c.vxon.tmp-dead01", "stale");
  // The clean-up goes by the name of the target. This file has the same pattern but belongs to
  // other.vxon, so a write of c.vxon must leave it alone.
  WriteText(dir / ".other.vxon.tmp-keep01", "not ours");
  ASSERT_TRUE(WriteSettingsObject(dir / "c.vxon", *MakeDefaultCompiler("c", false)));
  EXPECT_FALSE(Exists(dir / "c.vxon.tmp"));
  EXPECT_FALSE(Exists(dir / ".c.vxon.tmp-dead01"));
  EXPECT_TRUE(Exists(dir / ".other.vxon.tmp-keep01"));
  EXPECT_TRUE(Exists(dir / "c.vxon"));
}

TEST(SafeFile, AFailedReplaceIsReportedAsAFailure) {
  TempDir dir;
  // A file cannot be renamed over a folder, so the replacement fails whatever rights the test runs
  // with.
  std::filesystem::create_directories(dir / "c.vxon/inside");  // a folder where the file should go
  CapturedMessages messages;
  EXPECT_FALSE(WriteSettingsObject(dir / "c.vxon", *MakeDefaultCompiler("c", false)));
  EXPECT_TRUE(messages.Contains(dir / "c.vxon")) << (messages.lines.empty() ? "" : messages.lines[0]);
  EXPECT_TRUE(std::filesystem::is_directory(dir / "c.vxon/inside"));
  // Missing parent folders are not created by the write; it fails instead.
  EXPECT_FALSE(WriteSettingsObject(dir / "missing/folder/c.vxon", *MakeDefaultCompiler("c", false)));
}

TEST(SafeFile, OnlyReadAndWriteModes) {
  CapturedMessages messages;
  EXPECT_FALSE(SafeFile::open("/tmp/x.vxon", FileOpenMode::append));
  // Asserted, because the next line reads the first message.
  ASSERT_EQ(messages.lines.size(), 1u);
  EXPECT_EQ(messages.lines[0], "warning: SafeFile::open: does not yet support FileOpenMode::append");
}
