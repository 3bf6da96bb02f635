// Eight instances write and re-read the settings, compiler configurations and
// the recent lists at once. No reader may ever see a torn or unparsable file,
// and every last completed write must be what the files hold afterwards.
// VARDO_STRESS_SECONDS sets the duration (20 s when unset).
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <set>

#include "settings/settingscontext.h"
#include "settingstest_util.h"

extern char** environ;

using namespace vide;
using namespace vide::test;

namespace {

struct WorkerResult {
  int id = -1, torn = 0, contention = 0, failedWrites = 0, ops = 0;
  int lastSettings = -1, lastOwn = -1, lastShared = -1, lastRecent = -1, lastWorkspaces = -1;
};

}  // namespace

TEST(SettingsStress, EightInstancesShareTheFiles) {
  double seconds = 20;
  if (const char* s = getenv("VARDO_STRESS_SECONDS")) seconds = std::atof(s);
  ASSERT_GT(seconds, 0);
  constexpr int workers = 8;
  TempDir d;
  const std::string home = d / "config";

  std::vector<pid_t> pids;
  for (int id = 0; id < workers; ++id) {
    std::vector<std::string> args = {SETTINGS_WORKER, "stress", home, std::to_string(id), std::to_string(seconds),
                                     d / ("result-" + std::to_string(id))};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    pids.push_back(pid);
  }
  for (pid_t pid : pids) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  std::vector<WorkerResult> results;
  int totalOps = 0, totalContention = 0, totalFailed = 0;
  for (int id = 0; id < workers; ++id) {
    std::ifstream in(d / ("result-" + std::to_string(id)));
    WorkerResult r;
    in >> r.id >> r.torn >> r.contention >> r.failedWrites >> r.ops >> r.lastSettings >> r.lastOwn >> r.lastShared >>
        r.lastRecent >> r.lastWorkspaces;
    ASSERT_EQ(r.id, id);
    EXPECT_EQ(r.torn, 0) << "worker " << id << " read a torn or unparsable file";
    EXPECT_GE(r.lastSettings, 0) << id;
    EXPECT_GE(r.lastOwn, 0) << id;
    EXPECT_GE(r.lastShared, 0) << id;
    EXPECT_GE(r.lastRecent, 0) << id;
    EXPECT_GE(r.lastWorkspaces, 0) << id;
    totalOps += r.ops;
    totalContention += r.contention;
    totalFailed += r.failedWrites;
    results.push_back(r);
  }
  RecordProperty("operations", totalOps);
  RecordProperty("lockTimeOuts", totalContention);
  RecordProperty("failedWrites", totalFailed);
  std::printf("%d operations, %d lock time-outs, %d writes refused under contention\n", totalOps, totalContention,
              totalFailed);

  // What the files hold now: each worker's own configuration is its last
  // write; each shared file is the last write of one of the workers.
  SettingsContext reader([&] {
    SettingsLocations l;
    l.configHome = home;
    l.executablePath = "/usr/bin/vardo-ide";
    return l;
  }());
  ASSERT_EQ(reader.settingsContainer().Load(), SettingsResult::success);
  std::set<std::string> lastSettings, lastShared, lastRecent, lastWorkspaces;
  for (const WorkerResult& r : results) {
    const std::string me = "w" + std::to_string(r.id);
    lastSettings.insert(me + "-" + std::to_string(r.lastSettings));
    lastShared.insert(me + "-" + std::to_string(r.lastShared));
    lastRecent.insert("/" + me + "/" + std::to_string(r.lastRecent));
    lastWorkspaces.insert("/" + me + "/" + std::to_string(r.lastWorkspaces) + ".vws");
    auto own = IDESettingsContainer::ReadCompilerConfig(
        reader.settingsContainer().BuildConfigFilePath(IDESettingsContainer::FileClass::compilerConfig, nullptr, me));
    ASSERT_TRUE(own) << me;
    EXPECT_EQ(own->numJobs, r.lastOwn + 1) << me;
  }
  EXPECT_TRUE(lastSettings.count(std::string(reader.ideSettings().docDir()))) << reader.ideSettings().docDir();
  auto shared = IDESettingsContainer::ReadCompilerConfig(
      reader.settingsContainer().BuildConfigFilePath(IDESettingsContainer::FileClass::compilerConfig, nullptr, "shared"));
  ASSERT_TRUE(shared && shared->makeCommand());
  EXPECT_TRUE(lastShared.count(*shared->makeCommand())) << *shared->makeCommand();
  reader.settingsContainer().ReadAndMonitor(reader.ideConfig().recentFilesPtr());
  ASSERT_FALSE(reader.ideConfig().recentFiles().empty());
  EXPECT_TRUE(lastRecent.count(reader.ideConfig().recentFiles()[0])) << reader.ideConfig().recentFiles()[0];
  reader.settingsContainer().ReadAndMonitor(reader.ideConfig().recentProjectsPtr());
  ASSERT_FALSE(reader.ideConfig().recentProjects().empty());
  EXPECT_TRUE(lastWorkspaces.count(reader.ideConfig().recentProjects()[0])) << reader.ideConfig().recentProjects()[0];

  // no temporary file is left behind
  for (const std::string& folder : {home + "/VardoIDE", home + "/VardoIDE/compilerConfigs"})
    for (const std::string& name : List(folder)) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}
