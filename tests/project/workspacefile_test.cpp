// The workspace file: VXON round trip, the older text form of both
// versions, missing projects and files, and files that must be refused.
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "project/projectfile.h"
#include "project/workspacefile.h"
#include "settings/compilerconfig.h"
#include "tests/project/workspace_fakes.h"

namespace vide {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using namespace vide::testing;

// Tests write or copy a workspace file into the temporary folder and load it through
// LoadWorkspace. They judge the workspace returned, the status in report, the messages the host
// was shown, and the bytes on disk afterwards.
class WorkspaceFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApp();
    env.host = &host;
    env.clock = clock.Fn();
  }
  // fromProject is the project to build a new workspace around when the file does not exist.
  // report is shared by the loads of a test, so read it before the next Load.
  std::unique_ptr<Workspace> Load(const std::string& rel, std::string_view fromProject = {}) {
    return LoadWorkspace(dir / rel, fromProject, env, &report);
  }
  const Breakpoint* FindBreakpoint(const Workspace& ws, int line) {
    for (auto& bp : ws.breakpoints)
      if (bp->line == line) return bp.get();
    return nullptr;
  }

  TempDir dir;
  FakeHost host;
  FakeClock clock;
  WorkspaceEnv env;
  WorkspaceLoadReport report;
};

TEST_F(WorkspaceFileTest, FixtureRoundTripsWithProjectsBreakpointsWatchesAndOpenedFiles) {
  dir.CopyFixture("workspace/roundtrip");
  const std::string original = dir.Read("demo.vws");
  auto ws = Load("demo.vws");
  ASSERT_TRUE(ws) << report.message;
  EXPECT_TRUE(host.messages.empty());

  ASSERT_EQ(ws->projects.size(), 2u);
  EXPECT_EQ(ws->projects[0]->name(), "app");
  EXPECT_EQ(ws->projects[0]->config()->name, "Release");
  EXPECT_EQ(ws->projects[1]->config()->name, "Profile");
  EXPECT_EQ(ws->name().value_or(""), "demo");
  EXPECT_EQ(ws->bitDepth, 64);
  EXPECT_EQ(ws->vgLeakCheck, ValgrindLeakCheck::full);
  EXPECT_EQ(ws->vgRedzoneSize, 16);
  ASSERT_EQ(ws->environmentVars.size(), 2u);
  EXPECT_EQ(ws->environmentVars[1].string.value_or(""), "1");

  ASSERT_EQ(ws->breakpoints.size(), 4u);
  for (auto& bp : ws->breakpoints) EXPECT_EQ(bp->type, BreakpointType::user);
  EXPECT_EQ(ws->breakpoints[0]->absoluteFilePath, dir / "app/main.c");
  EXPECT_EQ(ws->breakpoints[0]->project, ws->projects[0].get());
  // The exact relative path wins over the same-named app/util.c listed first.
  const Breakpoint& cond = *ws->breakpoints[1];
  EXPECT_EQ(cond.absoluteFilePath, dir / "app/src/util.c");
  EXPECT_FALSE(cond.enabled);
  EXPECT_EQ(cond.ignore, 3);
  EXPECT_EQ(cond.level, 2);
  ASSERT_TRUE(cond.condition);
  EXPECT_EQ(cond.condition->expression.value_or(""), "count > 10");
  EXPECT_EQ(ws->breakpoints[2]->project, ws->projects[1].get());
  EXPECT_EQ(ws->breakpoints[2]->MakeUserLocation(ws.get()), "(lib)lib.c:7");
  EXPECT_EQ(ws->breakpoints[3]->level, -1);
  EXPECT_EQ(ws->breakpoints[3]->CopyLocationString(false), "lib_init");

  ASSERT_EQ(ws->watches.size(), 2u);
  ASSERT_EQ(ws->openedFiles.size(), 2u);
  EXPECT_EQ(ws->openedFiles[1]->path, "app/main.c");
  EXPECT_EQ(ws->openedFiles[1]->scroll, (Point{0, 40}));
  EXPECT_EQ(ws->openedFiles[0]->workspace, ws.get());
  EXPECT_EQ(ws->recentFiles.size(), 2u);

  ASSERT_TRUE(ws->Save()) << ws->lastSaveError();
  const std::string first = dir.Read("demo.vws");
  // Compared byte for byte, so the fixture has to be in exactly the form the writer produces. A
  // change to field order, indentation or left-out defaults needs the fixture changed with it.
  EXPECT_EQ(first, original);
  ws.reset();

  auto again = Load("demo.vws");
  ASSERT_TRUE(again);
  ASSERT_TRUE(again->Save());
  EXPECT_EQ(dir.Read("demo.vws"), first);
}

TEST_F(WorkspaceFileTest, EmptyListsAndUnsetValuesAreLeftOut) {
  Workspace ws;
  ws.setWorkspaceFile(dir / "bare.vws");
  auto bp = std::make_unique<Breakpoint>();
  bp->relativeFilePath = "main.c";
  bp->line = 5;
  ws.breakpoints.push_back(std::move(bp));
  std::string text = WorkspaceFileText(ws);
  // The line break right after 5, with no comma, shows that the line number is the last field;
  // level, ignore and the enabled state are at their defaults and write nothing.
  EXPECT_THAT(text, HasSubstr("relativeFilePath: \"main.c\",\n        line: 5\n"));
  EXPECT_THAT(text, Not(HasSubstr("level")));
  EXPECT_THAT(text, Not(HasSubstr("ignore")));
  EXPECT_THAT(text, Not(HasSubstr("disabled")));

  ws.breakpoints.clear();
  text = WorkspaceFileText(ws);
  EXPECT_THAT(text, Not(HasSubstr("breakpoints")));
  EXPECT_THAT(text, Not(HasSubstr("name")));
  EXPECT_THAT(text, HasSubstr("vgLeakCheck: summary"));
}

TEST_F(WorkspaceFileTest, EmptyCommandLineArgumentsReadAsNone) {
  dir.Write("w.vws", "{ workspace: { commandLineArgs: \"\", debugDir: \"d\" } }");
  // The workspace text lists no project, and a workspace without a loadable one is refused. A
  // project file of the same name beside it, w.vpj, is taken instead.
  dir.CopyFixture("workspace/roundtrip/app/app.vpj", "w.vpj");
  auto ws = Load("w.vws");
  ASSERT_TRUE(ws);
  EXPECT_FALSE(ws->commandLineArgs());
  EXPECT_EQ(ws->debugDir().value_or(""), "d");
  EXPECT_EQ(ws->activeCompiler().value_or(""), "Default");
}

// A damaged file is refused whatever else is at hand, and stays as it was.
TEST_F(WorkspaceFileTest, CorruptFileIsRefusedAndLeftUnchanged) {
  struct Case {
    const char* name;
    const char* text;
  };
  const Case cases[] = {
      {"cut short", "{\n  format: \"Vardo IDE Workspace File\",\n  workspace: {\n    name: \"demo\",\n"},
      {"stray text", "{ workspace: { name: \"demo\" } } trailing"},
      {"not an object", "[ 1, 2 ]"},
      {"no workspace", "{ format: \"Vardo IDE Workspace File\" }"},
  };
  dir.CopyFixture("workspace/roundtrip");
  // A usable project is offered in two ways, by the same name and as fromProject. Were damage
  // treated like an absent file, a new workspace would be built around it and saved over the
  // user's file.
  dir.CopyFixture("workspace/roundtrip/app/app.vpj", "demo.vpj");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.Write("demo.vws", c.text);
    struct stat before {};
    ASSERT_EQ(stat((dir / "demo.vws").c_str(), &before), 0);
    host.messages.clear();
    auto ws = Load("demo.vws", dir / "demo.vpj");
    EXPECT_FALSE(ws);
    EXPECT_EQ(report.status, WorkspaceLoadReport::Status::corrupt);
    EXPECT_FALSE(report.legacy);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_THAT(host.messages[0].second, HasSubstr("damaged"));
    ws.reset();
    EXPECT_EQ(dir.Read("demo.vws"), c.text);
    struct stat after {};
    ASSERT_EQ(stat((dir / "demo.vws").c_str(), &after), 0);
    // The inode shows more than the text does: a file replaced through a rename gets a new one
    // even when its bytes are the same.
    EXPECT_EQ(before.st_ino, after.st_ino);
  }
}

TEST_F(WorkspaceFileTest, MissingAndUnreadableFilesAreToldApart) {
  dir.CopyFixture("workspace/roundtrip");

  // An absent file without a project to start from is an ordinary outcome: null and a status, with
  // no message shown.
  EXPECT_FALSE(Load("absent.vws"));
  EXPECT_EQ(report.status, WorkspaceLoadReport::Status::notFound);
  EXPECT_TRUE(host.messages.empty());

  // A folder where the file should be cannot be read: said so, never replaced.
  fs::create_directory(dir / "folder.vws");
  EXPECT_FALSE(Load("folder.vws", dir / "app/app.vpj"));
  EXPECT_EQ(report.status, WorkspaceLoadReport::Status::unreadable);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_THAT(host.messages[0].second, HasSubstr("cannot be read"));
  EXPECT_TRUE(fs::is_directory(dir / "folder.vws"));

  // Nothing waits on a FIFO or reads a device that never ends; each is left as it is.
  ASSERT_EQ(mkfifo((dir / "fifo.vws").c_str(), 0600), 0);
  // Opening a FIFO for reading normally blocks until there is a writer, and /dev/zero has no end,
  // so the loader must look at the file's type before it reads. This case is a link, so the type
  // that counts is that of its target.
  ASSERT_EQ(symlink("/dev/zero", (dir / "zero.vws").c_str()), 0);
  for (const char* name : {"fifo.vws", "zero.vws"}) {
    SCOPED_TRACE(name);
    host.messages.clear();
    EXPECT_FALSE(Load(name, dir / "app/app.vpj"));
    EXPECT_EQ(report.status, WorkspaceLoadReport::Status::unreadable);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_THAT(host.messages[0].second, HasSubstr("cannot be read"));
    EXPECT_THAT(host.messages[0].second, HasSubstr("not a regular file"));
  }
  // symlink_status does not follow links; status would report the device behind zero.vws and could
  // not show whether the link itself was replaced.
  EXPECT_EQ(fs::symlink_status(dir / "fifo.vws").type(), fs::file_type::fifo);
  EXPECT_EQ(fs::symlink_status(dir / "zero.vws").type(), fs::file_type::symlink);

  // Root reads files whatever their permission bits, so this case only means something for other
  // users.
  if (geteuid() != 0) {
    dir.Write("locked.vws", "{ workspace: {} }");
    chmod((dir / "locked.vws").c_str(), 0);
    EXPECT_FALSE(Load("locked.vws", dir / "app/app.vpj"));
    EXPECT_EQ(report.status, WorkspaceLoadReport::Status::unreadable);
    chmod((dir / "locked.vws").c_str(), 0644);
    EXPECT_EQ(dir.Read("locked.vws"), "{ workspace: {} }");
  }
}

TEST_F(WorkspaceFileTest, RelativeFilePathIsTakenFromTheWorkingFolder) {
  dir.CopyFixture("workspace/roundtrip");
  std::string cwd = fs::current_path().string();
  fs::current_path(dir.path());
  auto ws = LoadWorkspace("demo.vws", "", env, &report);
  // The working folder belongs to the whole process. It is put back before the ASSERT, which would
  // leave the test early and let later tests run in a folder that is gone.
  fs::current_path(cwd);
  ASSERT_TRUE(ws);
  EXPECT_EQ(ws->workspaceDir(), dir.path());
  EXPECT_EQ(ws->projects.size(), 2u);
}

TEST_F(WorkspaceFileTest, AbsentFileIsMadeAroundTheProjectAndSaved) {
  dir.CopyFixture("workspace/roundtrip");
  // With a project to start from, an absent file is no failure: a workspace is made around app and
  // written at once, without a call to Save. Its entry stores the path relative to the workspace
  // folder.
  auto ws = Load("new.vws", dir / "app/app.vpj");
  ASSERT_TRUE(ws);
  ASSERT_EQ(ws->projects.size(), 1u);
  ASSERT_EQ(ws->addedProjects.size(), 1u);
  EXPECT_EQ(ws->addedProjects[0]->path().value_or(""), "app/app.vpj");
  EXPECT_EQ(ws->activeCompiler().value_or(""), "Default");
  EXPECT_THAT(dir.Read("new.vws"), HasSubstr("path: \"app/app.vpj\""));
  EXPECT_EQ(host.Count("dialogs " + dir.path()), 1);
}

TEST_F(WorkspaceFileTest, MissingFirstProjectStaysUnavailableAndTheOthersLoad) {
  dir.CopyFixture("workspace/roundtrip");
  fs::rename(dir / "app/app.vpj", dir / "app/app.vpj.away");
  auto ws = Load("demo.vws");
  ASSERT_TRUE(ws);
  ASSERT_EQ(ws->projects.size(), 1u);
  EXPECT_EQ(ws->projects[0]->name(), "lib");
  // From here the two lists have different indexes: projects holds only what was loaded, so
  // projects[0] is lib, while addedProjects keeps app's entry in first place. Do not pair them by
  // position.
  ASSERT_EQ(ws->addedProjects.size(), 2u);
  EXPECT_FALSE(ws->addedProjects[0]->available());
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_THAT(host.messages[0].second, HasSubstr("app/app.vpj (the project file does not exist)"));

  // Saved meanwhile, the entry and its configuration are still there...
  ASSERT_TRUE(ws->Save());
  EXPECT_THAT(dir.Read("demo.vws"), HasSubstr("path: \"app/app.vpj\",\n        activeConfig: \"Release\""));
  ws.reset();
  // ...so the project is back once its file is.
  fs::rename(dir / "app/app.vpj.away", dir / "app/app.vpj");
  ws = Load("demo.vws");
  ASSERT_TRUE(ws);
  ASSERT_EQ(ws->projects.size(), 2u);
  EXPECT_EQ(ws->projects[0]->name(), "app");
  EXPECT_EQ(ws->projects[0]->config()->name, "Release");
}

TEST_F(WorkspaceFileTest, AnUnavailableProjectCanBeForgotten) {
  dir.CopyFixture("workspace/roundtrip");
  fs::remove(dir / "lib/lib.vpj");
  auto ws = Load("demo.vws");
  ASSERT_TRUE(ws);
  ASSERT_EQ(ws->UnavailableProjects().size(), 1u);
  EXPECT_FALSE(ws->ForgetUnavailableProject(*ws->addedProjects[0]));  // loaded: not this way
  // Forgetting takes the entry out and saves at once: the file read below has changed without a
  // call to Save. The entry is picked from a fresh list, and no pointer to it is used afterwards.
  EXPECT_TRUE(ws->ForgetUnavailableProject(*ws->UnavailableProjects()[0]));
  EXPECT_EQ(ws->addedProjects.size(), 1u);
  EXPECT_THAT(dir.Read("demo.vws"), Not(HasSubstr("lib.vpj")));
}

TEST_F(WorkspaceFileTest, FirstProjectThatFailsToLoadSaysSo) {
  dir.CopyFixture("workspace/roundtrip");
  // Object notation cut short inside the list: the project file exists but cannot be parsed. The
  // entry is kept as unavailable, just as for an absent file, and the second project still loads.
  dir.Write("app/app.vpj", "{ \"version\": 0.2, \"files\": [ ");
  auto ws = Load("demo.vws");
  ASSERT_TRUE(ws);
  ASSERT_EQ(ws->projects.size(), 1u);
  EXPECT_FALSE(ws->addedProjects[0]->available());
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_THAT(host.messages[0].second, HasSubstr("app/app.vpj"));
}

TEST_F(WorkspaceFileTest, NoLoadableProjectFailsWithTheMessageAndWritesNothing) {
  dir.CopyFixture("workspace/roundtrip");
  fs::remove(dir / "app/app.vpj");
  fs::remove(dir / "lib/lib.vpj");
  // Taken before the load, because a failed load must leave the file with both entries; saving an
  // empty result over it would lose them.
  const std::string original = dir.Read("demo.vws");
  EXPECT_FALSE(Load("demo.vws"));
  EXPECT_EQ(report.status, WorkspaceLoadReport::Status::noProject);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].first, "Workspace Load File Error");
  EXPECT_THAT(host.messages[0].second, HasSubstr("Workspace load file failed"));
  EXPECT_EQ(dir.Read("demo.vws"), original);
}

// The stamp decides what happens to the records: the callers pass one day ago, which is recent
// enough for a missing open file to be reported instead of dropped silently. Each entry ends in a
// comma, the last too, which the reader accepts.
std::string OpenedFilesText(int count, TimeStamp stamp) {
  std::string text = "{ workspace: { addedProjects: [ { path: \"app/app.vpj\" } ], openedFiles: [\n";
  for (int i = 0; i < count; ++i)
    text += "{ path: \"gone/file" + std::to_string(i) + ".c\", state: opened, lineNumber: 1, position: 1, "
            "scroll: { x: 0, y: 0 }, modified: " + std::to_string(stamp) + " },\n";
  return text + "] } }";
}

TEST_F(WorkspaceFileTest, TwentyMissingFilesGiveOneMessageWithFifteenNames) {
  dir.CopyFixture("workspace/roundtrip");
  dir.Write("many.vws", OpenedFilesText(20, clock.now - day));
  auto ws = Load("many.vws");
  ASSERT_TRUE(ws);
  EXPECT_TRUE(ws->openedFiles.empty());
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].first, "Files not found");
  const std::string& text = host.messages[0].second;
  // Names count from 0, so fifteen of them run from file0.c to file14.c. The message stops there
  // and ends in "..." for the remaining five, file15.c to file19.c.
  EXPECT_TRUE(text.starts_with("The following files could not be re-opened.\n\n" + (dir / "gone/file0.c") + "\n"));
  EXPECT_THAT(text, HasSubstr(dir / "gone/file14.c"));
  EXPECT_THAT(text, Not(HasSubstr(dir / "gone/file15.c")));
  EXPECT_TRUE(text.ends_with("file14.c\n..."));
}

TEST_F(WorkspaceFileTest, OneMissingFileIsNamedInTheSingular) {
  dir.CopyFixture("workspace/roundtrip");
  dir.Write("one.vws", OpenedFilesText(1, clock.now - day));
  ASSERT_TRUE(Load("one.vws"));
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].first, "File not found");
  EXPECT_EQ(host.messages[0].second,
            "The following file could not be re-opened.\n\n" + (dir / "gone/file0.c"));
}

TEST_F(WorkspaceFileTest, RecentFilesComeFromTheOpenedFilesWhenMissing) {
  dir.CopyFixture("workspace/roundtrip");
  std::string text = dir.Read("demo.vws");
  // Cuts out everything from the recentFiles field up to useValgrind; the second argument is a
  // length, hence the subtraction. It relies on useValgrind being the field that follows in the
  // fixture, or more would be lost.
  text.replace(text.find("    recentFiles"), text.find("    useValgrind") - text.find("    recentFiles"), "");
  dir.Write("demo.vws", text);
  auto ws = Load("demo.vws");
  ASSERT_TRUE(ws);
  ASSERT_EQ(ws->recentFiles.size(), 2u);
  // Filled from the last record to the first, each put on top.
  EXPECT_EQ(ws->recentFiles[0], dir / "lib/lib.c");
  EXPECT_EQ(ws->recentFiles[1], dir / "app/main.c");
}

// ------------------------------------------------------------ older text form

class LegacyWorkspaceTest : public WorkspaceFileTest {
 protected:
  // An older file can name its compiler, which is looked up in env.compilers. Only "Default" is
  // registered here, so an unknown name falls back to it. env keeps a pointer to the member, which
  // must therefore live as long as a workspace may use it.
  void SetUp() override {
    WorkspaceFileTest::SetUp();
    dir.CopyFixture("workspace/roundtrip");
    fs::remove(dir / "demo.vws");
    compilers.Add(MakeDefaultCompiler("Default", true));
    env.compilers = &compilers;
  }
  CompilerConfigs compilers;
};

TEST_F(LegacyWorkspaceTest, Version001Lines) {
  dir.CopyFixture("workspace/legacy/version001.vws", "old.vws");
  auto ws = Load("old.vws");
  ASSERT_TRUE(ws) << report.message;
  EXPECT_TRUE(report.legacy);
  EXPECT_EQ(ws->activeCompiler().value_or(""), "Default");
  EXPECT_EQ(ws->bitDepth, 0);  // 48 is no bit depth
  EXPECT_EQ(host.Count("bitDepth 0"), 1);
  ASSERT_EQ(ws->projects.size(), 2u);
  Project& app = *ws->projects[0];
  Project& lib = *ws->projects[1];
  EXPECT_EQ(app.config()->name, "Release");
  EXPECT_TRUE(app.FindConfig("Debug")->compilerModified);
  EXPECT_EQ(lib.config()->name, "Profile");
  EXPECT_TRUE(lib.FindConfig("Profile")->linkerModified);
  EXPECT_FALSE(lib.FindConfig("Profile")->compilerModified);
  EXPECT_EQ(ws->commandLineArgs().value_or(""), "-x 1");
  EXPECT_EQ(ws->debugDir().value_or(""), "app");
  ASSERT_EQ(ws->sourceDirs.size(), 1u);
  ASSERT_EQ(ws->watches.size(), 1u);

  // The line without its three commas is no breakpoint.
  ASSERT_EQ(ws->breakpoints.size(), 2u);
  EXPECT_TRUE(ws->breakpoints[0]->enabled);
  EXPECT_FALSE(ws->breakpoints[1]->enabled);
  EXPECT_EQ(ws->breakpoints[1]->level, -1);
  EXPECT_EQ(ws->breakpoints[1]->location.value_or(""), "src/util.c:40");
  // Load leaves the location as text, here "src/util.c:40". This step turns it into project,
  // absolute path and line, clears the text and updates the row, once for each of the two
  // breakpoints. It looks paths up in the projects, so these must be loaded first.
  ws->ParseLoadedBreakpoints();
  EXPECT_EQ(ws->breakpoints[1]->absoluteFilePath, dir / "app/src/util.c");
  EXPECT_EQ(ws->breakpoints[1]->project, &app);
  EXPECT_FALSE(ws->breakpoints[1]->location);
  EXPECT_EQ(host.Count("updateRow"), 2);

  // At 0.01 a record is line,path; the later colon form is only a path there.
  ASSERT_EQ(ws->openedFiles.size(), 1u);
  EXPECT_EQ(ws->openedFiles[0]->path, "app/main.c");
  EXPECT_EQ(ws->openedFiles[0]->lineNumber, 12);
  // The 0.01 form gives no time, so the record is stamped with the clock's now and starts with an
  // age of zero.
  EXPECT_EQ(ws->openedFiles[0]->modified, clock.now);
  ASSERT_EQ(host.messages.size(), 1u);
  // The whole colon text is taken as a path relative to the workspace; no such file exists, so it
  // ends up in the message about files not found.
  EXPECT_THAT(host.messages[0].second, HasSubstr(dir / "C:12:5:0:40:lib/lib.c"));

  // Saved as object notation from then on.
  ASSERT_TRUE(ws->Save());
  ws.reset();
  auto again = Load("old.vws");
  ASSERT_TRUE(again);
  // Save has replaced the older text, so the second load takes the other reader; the
  // configurations and both breakpoints must survive the change of form.
  EXPECT_FALSE(report.legacy);
  EXPECT_EQ(again->projects[1]->config()->name, "Profile");
  EXPECT_EQ(again->breakpoints.size(), 2u);
}

TEST_F(LegacyWorkspaceTest, Version002Lines) {
  dir.CopyFixture("workspace/legacy/version002.vws", "old.vws");
  auto ws = Load("old.vws");
  ASSERT_TRUE(ws) << report.message;
  EXPECT_EQ(ws->activeCompiler().value_or(""), "Default");  // no such compiler
  EXPECT_EQ(ws->bitDepth, 32);
  EXPECT_EQ(ws->commandLineArgs().value_or(""), "--fast");
  EXPECT_EQ(ws->debugDir().value_or(""), "app");
  ASSERT_EQ(ws->environmentVars.size(), 2u);
  EXPECT_EQ(ws->environmentVars[0], NamedString("LANG", "C"));
  EXPECT_EQ(ws->environmentVars[1], NamedString("VARDO_TRACE", "1"));
  ASSERT_EQ(ws->sourceDirs, std::vector<std::string>{"/usr/src/vardo"});
  ASSERT_EQ(ws->watches.size(), 2u);
  EXPECT_EQ(ws->watches[1]->expression.value_or(""), "buffer[i]");

  ASSERT_EQ(ws->breakpoints.size(), 2u);  // the one with empty fields is skipped
  const Breakpoint& libBp = *ws->breakpoints[1];
  EXPECT_FALSE(libBp.enabled);
  EXPECT_EQ(libBp.ignore, 2);
  EXPECT_EQ(libBp.level, 1);
  ws->ParseLoadedBreakpoints();
  EXPECT_EQ(libBp.project, ws->projects[1].get());
  EXPECT_EQ(libBp.line, 7);
  EXPECT_EQ(libBp.absoluteFilePath, dir / "lib/lib.c");
  EXPECT_EQ(ws->breakpoints[0]->project, ws->projects[0].get());

  ASSERT_EQ(ws->openedFiles.size(), 3u);
  const OpenedFileInfo& main = *ws->openedFiles[0];
  EXPECT_EQ(main.state, OpenedFileState::opened);
  EXPECT_EQ(main.lineNumber, 12);
  EXPECT_EQ(main.position, 5);
  EXPECT_EQ(main.scroll, (Point{0, 40}));
  const OpenedFileInfo& closed = *ws->openedFiles[1];
  EXPECT_EQ(closed.path, "lib/lib.c");
  EXPECT_EQ(closed.state, OpenedFileState::closed);
  EXPECT_EQ(closed.lineNumber, 3);
  EXPECT_EQ(ws->openedFiles[2]->path, "app/src/util.c");
  EXPECT_EQ(ws->openedFiles[2]->lineNumber, 0);
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(LegacyWorkspaceTest, WithoutProjectsTheSameNamedProjectIsLoaded) {
  dir.Write("solo.vws", "VARDO Workspace File\nVersion 0.02\nWorkspace\n   Active Bit Depth = 64\n");
  // The text has no Projects section. The project is then looked up by the workspace's own name,
  // solo.vws to solo.vpj, and that name also becomes the workspace's.
  dir.CopyFixture("workspace/roundtrip/app/app.vpj", "solo.vpj");
  auto ws = Load("solo.vws");
  ASSERT_TRUE(ws);
  ASSERT_EQ(ws->projects.size(), 1u);
  EXPECT_EQ(ws->name().value_or(""), "solo");
  EXPECT_EQ(ws->bitDepth, 64);
}

TEST_F(LegacyWorkspaceTest, MissingProjectStaysAsAnUnavailableEntry) {
  // In this form a configuration line belongs to the project line above it. "Fast" therefore goes
  // to the entry of the missing project, not to lib, and stays there for when the file is back.
  dir.Write("old.vws",
            "VARDO Workspace File\nVersion 0.02\nProjects\n   = gone/gone.vpj\n      Active Configuration = Fast\n"
            "   = lib/lib.vpj\n      Active Configuration = Release\n");
  auto ws = Load("old.vws");
  ASSERT_TRUE(ws);
  ASSERT_EQ(ws->projects.size(), 1u);
  EXPECT_EQ(ws->projects[0]->config()->name, "Release");
  ASSERT_EQ(ws->addedProjects.size(), 2u);
  EXPECT_EQ(ws->addedProjects[0]->path().value_or(""), "gone/gone.vpj");
  EXPECT_EQ(ws->addedProjects[0]->activeConfig().value_or(""), "Fast");
  EXPECT_EQ(host.messages.size(), 1u);
}

// The older form too loads a project once however often it lists it, in one
// pass, and says so in one line with what the project's reader left out.
TEST_F(LegacyWorkspaceTest, ARepeatedProjectIsLoadedOnceAndSaidOnce) {
  std::string text = "VARDO Workspace File\nVersion 0.02\nProjects\n   = lib/lib.vpj\n      Active Configuration = Release\n";
  // lib/../lib/lib.vpj is another spelling of the same file. With the first line that makes 2501
  // entries. If the configuration lines after a repeat were applied, "Debug" would replace
  // "Release".
  for (int i = 0; i < 2500; ++i) text += "   = lib/../lib/lib.vpj\n      Active Configuration = Debug\n";
  dir.Write("old.vws", text);
  // Puts a null at the end of the last list in lib.vpj, to give the project's reader something to
  // leave out. Both reads are done before Write opens and empties the file.
  dir.Write("lib/lib.vpj", dir.Read("lib/lib.vpj").replace(dir.Read("lib/lib.vpj").rfind(']'), 1, ", null]"));
  auto ws = Load("old.vws");
  ASSERT_TRUE(ws);
  ASSERT_EQ(ws->projects.size(), 1u);
  EXPECT_EQ(ws->addedProjects.size(), 1u);
  EXPECT_EQ(ws->projects[0]->config()->name, "Release") << "the lines after a repeat go to no project";
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].first, "Workspace file corrected");
  EXPECT_THAT(host.messages[0].second, HasSubstr("lib/lib.vpj is listed 2501 times; it is loaded once."));
  EXPECT_THAT(host.messages[0].second, HasSubstr("found null; it was left out"));
}

// Odd lines of a hand-edited file are skipped, never half-read.
TEST_F(LegacyWorkspaceTest, OddLinesAreSkipped) {
  // A mix of markers with nothing after them, a configuration before any project, records with too
  // few or empty fields, a version that is no number and a very long line. "Breakpoint = 1,2"
  // lacks its third comma and is dropped; "= O:1:2:3:4:" has its numbers but an empty path, so it
  // makes no record.
  const std::string text = std::string("VARDO Workspace File\nVersion 0.02\nProjects\n-\n=\n   =   \n") +
                           "Active Configuration = Debug\nBreakpoint = ,,,\nBreakpoint = 1,2\n= lib/lib.vpj\n" +
                           "Debugger Data\nBreakpoints\n*\n* ,,,,\n* 1,2,3,4,\n~\nWatches\n~\n" +
                           "Execution Data\nEnvironment Variables\n~ =x\n~ novalue\nOpened Files\n=\n= O:\n" +
                           "= O:1:2:3:4:\nVersion x\n" + std::string(70000, 'x') + "\n=\n";
  std::vector<std::string> notFound;
  // The reader is called directly with the text; odd.vws is never written and only gives the
  // folder that relative paths start from.
  auto ws = LoadLegacyWorkspaceFromText(text, dir / "odd.vws", notFound, env);
  ASSERT_TRUE(ws);
  ASSERT_EQ(ws->projects.size(), 1u);
  EXPECT_EQ(ws->addedProjects.size(), 1u);
  // ",,," has its three commas: an enabled breakpoint with an empty location.
  ASSERT_EQ(ws->breakpoints.size(), 1u);
  EXPECT_TRUE(ws->breakpoints[0]->enabled);
  EXPECT_EQ(ws->watches.size(), 1u);  // "~" under Watches: an empty expression
  EXPECT_EQ(ws->environmentVars.size(), 1u);
  EXPECT_TRUE(ws->openedFiles.empty());
  EXPECT_TRUE(notFound.empty());
}

TEST(LegacyWorkspaceDetection, TellsTheOldTextFromObjectNotation) {
  EXPECT_TRUE(LooksLikeLegacyWorkspace("VARDO Workspace File\r\nVersion 0.02\r\n"));
  // Leading blank lines and spaces are passed over, and the version line alone is enough, even if
  // its number does not read as one.
  EXPECT_TRUE(LooksLikeLegacyWorkspace("\n  Version 0a\n"));
  // Empty text counts as the older form, not as damaged object notation.
  EXPECT_TRUE(LooksLikeLegacyWorkspace(""));
  EXPECT_FALSE(LooksLikeLegacyWorkspace("{ workspace: {} }"));
  EXPECT_FALSE(LooksLikeLegacyWorkspace("// comment\n{}"));
  EXPECT_FALSE(LooksLikeLegacyWorkspace("garbage"));
}

}  // namespace
}  // namespace vide

namespace vide {
namespace {

TEST_F(WorkspaceFileTest, ReaderCorrectionsAreMadeAndSaidOnce) {
  // The names in projects are pasted into the file, quoted and with ", " between them. loaded
  // counts both the projects and the entries left, since a repeat loses its entry too; an empty
  // said means that no message may be shown.
  struct Case {
    std::string projects;  // addedProjects paths
    int bitDepth;
    size_t loaded;
    int keptDepth;
    std::vector<std::string> said;  // parts of the one corrections message
  };
  const Case cases[] = {
      {R"("p/p.vpj", "./p/p.vpj", "p/../p/p.vpj")", 64, 1, 64, {"p/p.vpj is listed 3 times; it is loaded once"}},
      {R"("p/p.vpj", "q/q.vpj", "p/p.vpj")", 0, 2, 0, {"p/p.vpj is listed 2 times"}},
      // one line however often it is listed (and in one pass: this is not slow)
      {[] {
         std::string many = R"("q/q.vpj")";
         for (int i = 0; i < 2500; ++i) many += R"(, "p/p.vpj")";
         return many;
       }(),
       0, 2, 0, {"p/p.vpj is listed 2500 times"}},
      {R"("p/p.vpj")", 77, 1, 0, {"bit depth 77"}},
      {R"("p/p.vpj")", -32, 1, 0, {"bit depth -32"}},
      {R"("p/p.vpj", "q/q.vpj")", 32, 2, 32, {}},
      {R"("e/e.vpj")", 0, 1, 0, {"without a file name (\"a/\")"}},  // a project that drops an entry
  };
  dir.Write("p/p.vpj", R"({ "files": [ "a.c" ] })");
  dir.Write("q/q.vpj", R"({ "files": [ "b.c" ] })");
  // "a/" names a folder and no file; the project's reader drops it and the project still loads,
  // while the correction has to appear in the workspace's own message.
  dir.Write("e/e.vpj", R"({ "files": [ "a/", "c.c" ] })");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.projects.substr(0, 80));
    host.messages.clear();
    std::string entries;
    // Splits the names at ", ". For "p/p.vpj", "q/q.vpj" the first round finds the separator at 9
    // and goes on from 11. In the last round find gives npos: substr then takes all that is left,
    // and the empty rest ends the loop.
    for (std::string_view rest = c.projects; !rest.empty();) {
      const size_t end = rest.find(", ");
      entries += std::string("{ path: ") + std::string(rest.substr(0, end)) + " },";
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
    }
    dir.Write("w.vws", "{ format: \"Vardo IDE Workspace File\", version: \"0.1\", workspace: { bitDepth: " +
                           std::to_string(c.bitDepth) + ", addedProjects: [" + entries + "] } }");
    auto ws = Load("w.vws");
    ASSERT_TRUE(ws) << report.message;
    EXPECT_EQ(ws->projects.size(), c.loaded);
    EXPECT_EQ(ws->addedProjects.size(), c.loaded) << "a duplicate entry goes";
    EXPECT_EQ(ws->bitDepth, c.keptDepth);
    if (c.said.empty()) {
      EXPECT_TRUE(host.messages.empty());
      continue;
    }
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].first, "Workspace file corrected");
    for (const std::string& part : c.said) EXPECT_THAT(host.messages[0].second, HasSubstr(part));
    // Corrections are separated by line breaks with none at the end, so a single correction has 0
    // of them. One that was not expected would add a line break and fail here.
    EXPECT_EQ(std::count(host.messages[0].second.begin(), host.messages[0].second.end(), '\n'), static_cast<std::ptrdiff_t>(c.said.size()) - 1)
        << "one line for each correction";
  }
}

}  // namespace
}  // namespace vide

namespace vide {
namespace {

// A null or a number where a record belongs is left out and said, in the
// workspace file as in the project files it lists; nothing of it is kept.
TEST_F(WorkspaceFileTest, ElementsOfTheWrongKindAreLeftOutAndSaid) {
  // In files the null and the 7 stand at places 1 and 2, in configurations the null stands at
  // place 0. The one configuration left, Debug, moves up to index 0.
  dir.Write("p/p.vpj", R"({ "files": [ "a.c", null, 7 ], "configurations": [ null, { "name": "Debug" } ] })");
  dir.Write("w.vws",
            "{ format: \"Vardo IDE Workspace File\", version: \"0.1\", workspace: { addedProjects: [ null, { path: "
            "\"p/p.vpj\" }, 3 ], breakpoints: [ null, { line: 4, relativeFilePath: \"p/a.c\" } ], watches: [ null ] } }");
  auto ws = Load("w.vws");
  ASSERT_TRUE(ws) << report.message;
  ASSERT_EQ(ws->projects.size(), 1u);
  const Project& p = *ws->projects[0];
  ASSERT_EQ(p.configurations.size(), 1u);
  EXPECT_EQ(p.configurations[0]->name, "Debug");
  for (const auto& node : p.topNode().files) EXPECT_NE(node, nullptr);
  EXPECT_EQ(ws->addedProjects.size(), 1u);
  ASSERT_EQ(ws->breakpoints.size(), 1u);
  EXPECT_EQ(ws->breakpoints[0]->line, 4);
  EXPECT_TRUE(ws->watches.empty());
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].first, "Workspace file corrected");
  const std::string& said = host.messages[0].second;
  // The numbers are places in the file, not in the lists kept: "addedProjects[2]" is named
  // although one entry is left. The project's own corrections are in the same single message.
  for (const char* part : {"addedProjects[0]: expected an object of class AddedProjectInfo, found null; it was left out",
                           "addedProjects[2]:", "breakpoints[0]:", "watches[0]:", "files[1]: expected an object",
                           "files[2]:", "configurations[0]: expected an object of class ProjectConfig, found null"})
    EXPECT_THAT(said, HasSubstr(part));
  EXPECT_THAT(said, HasSubstr(dir / "p/p.vpj")) << "a project's own corrections name its file";
}

}  // namespace
}  // namespace vide
