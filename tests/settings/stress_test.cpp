// Eight instances change and re-read the settings, compiler configurations
// and the recent lists at once. No reader may ever see a torn or unparsable
// file, and no update may be lost: every version of the settings file and
// of the recent lists (from the journal the workers append to under the
// writer's lock) must hold every change made before it, unless a later
// change replaced it (the same setting changed again, a recent entry pushed
// off the end by newer ones).
// VARDO_STRESS_SECONDS sets the duration (20 s when unset).
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "runtime/com/notation.h"
#include "settings/settingscontext.h"
#include "settingstest_util.h"

extern char** environ;

using namespace vide;
using namespace vide::test;

namespace {

struct WorkerResult {
  int id = -1, torn = 0, contention = 0, failedWrites = 0, unwritten = 0, ops = 0, lastOwn = -1, lastShared = -1;
};

// Follows one shared file through the journal: the state every version must
// show, and the updates found missing from a version.
struct SettingsModel {
  std::map<std::string, std::string> expected;  // setting -> value
  std::set<std::string> lost;                   // "setting=value"
  int versions = 0, torn = 0;

  void Version(const nlohmann::json& changes, const std::string& text) {
    ++versions;
    for (auto it = changes.begin(); it != changes.end(); ++it) expected[it.key()] = it.value().get<std::string>();
    auto settings = vardo::com::GetObject<IDESettings>(text, vardo::com::Notation::vxon);
    if (!settings) {
      ++torn;
      return;
    }
    const vardo::com::Json tree = vardo::com::ObjectToJson(IDESettings::Class(), settings.get());
    for (const auto& [key, value] : expected)
      if (!tree.contains(key) || !tree.at(key).is_string() || tree.at(key).get<std::string>() != value)
        lost.insert(key + "=" + value);
  }
};

template <class Data>
struct RecentModel {
  RecentPaths expected;
  std::set<std::string> lost;
  int versions = 0, torn = 0;

  void Version(const nlohmann::json& changes, const std::string& text) {
    ++versions;
    std::vector<RecentPaths::Change> applied;
    for (const auto& c : changes) applied.push_back({c.at("add").get<bool>(), c.at("path").get<std::string>()});
    expected.Apply(applied);
    auto data = vardo::com::GetObject<Data>(text, vardo::com::Notation::vxon);
    if (!data) {
      ++torn;
      return;
    }
    const RecentPaths& actual = [&]() -> const RecentPaths& {
      if constexpr (std::is_same_v<Data, RecentFilesData>) return data->recentFiles;
      else return data->recentWorkspaces;
    }();
    for (const std::string& p : expected)
      if (std::find(actual.begin(), actual.end(), p) == actual.end()) lost.insert(p);
    if (actual.paths() != expected.paths()) ++wrongVersions;
  }
  int wrongVersions = 0;  // not the expected list (entries lost or out of order)
};

}  // namespace

TEST(SettingsStress, EightInstancesShareTheFiles) {
  double seconds = 20;
  if (const char* s = getenv("VARDO_STRESS_SECONDS")) seconds = std::atof(s);
  ASSERT_GT(seconds, 0);
  constexpr int workers = 8;
  TempDir d;
  const std::string home = d / "config";
  const std::string journal = d / "journal";

  std::vector<pid_t> pids;
  for (int id = 0; id < workers; ++id) {
    std::vector<std::string> args = {SETTINGS_WORKER, "stress", home, std::to_string(id), std::to_string(seconds),
                                     d / ("result-" + std::to_string(id)), journal};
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
    in >> r.id >> r.torn >> r.contention >> r.failedWrites >> r.unwritten >> r.ops >> r.lastOwn >> r.lastShared;
    ASSERT_EQ(r.id, id);
    EXPECT_EQ(r.torn, 0) << "worker " << id << " read a torn or unparsable file";
    EXPECT_EQ(r.unwritten, 0) << "worker " << id << " kept changes that never reached the files";
    EXPECT_GE(r.lastOwn, 0) << id;
    EXPECT_GE(r.lastShared, 0) << id;
    totalOps += r.ops;
    totalContention += r.contention;
    totalFailed += r.failedWrites;
    results.push_back(r);
  }

  // Every version of the three shared files, in the order written.
  SettingsModel settings;
  RecentModel<RecentFilesData> recentFiles;
  RecentModel<RecentWorkspacesData> recentWorkspaces;
  std::ifstream in(journal);
  for (std::string line; std::getline(in, line);) {
    const nlohmann::json entry = nlohmann::json::parse(line);
    const std::string file = entry.at("file"), text = entry.at("text");
    if (file == "settings") settings.Version(entry.at("changes"), text);
    else if (file == "recentFiles") recentFiles.Version(entry.at("changes"), text);
    else if (file == "recentWorkspaces") recentWorkspaces.Version(entry.at("changes"), text);
  }
  const int lost = static_cast<int>(settings.lost.size() + recentFiles.lost.size() + recentWorkspaces.lost.size());
  const int torn = settings.torn + recentFiles.torn + recentWorkspaces.torn;
  RecordProperty("operations", totalOps);
  RecordProperty("lockTimeOuts", totalContention);
  RecordProperty("refusedWrites", totalFailed);
  RecordProperty("lostUpdates", lost);
  std::printf("%d operations, %d lock time-outs, %d writes refused under contention (and retried), "
              "%d versions written, %d lost updates, %d torn files\n",
              totalOps, totalContention, totalFailed, settings.versions + recentFiles.versions + recentWorkspaces.versions,
              lost, torn);
  EXPECT_GT(settings.versions, workers);
  EXPECT_GT(recentFiles.versions, workers);
  EXPECT_EQ(lost, 0);
  EXPECT_EQ(recentFiles.wrongVersions + recentWorkspaces.wrongVersions, 0);
  EXPECT_EQ(torn, 0);

  // What the files hold now is the last version: the model's state.
  SettingsContext reader([&] {
    SettingsLocations l;
    l.configHome = home;
    l.executablePath = "/usr/bin/vardo-ide";
    return l;
  }());
  ASSERT_EQ(reader.settingsContainer().Load(), SettingsResult::success);
  const vardo::com::Json now = vardo::com::ObjectToJson(IDESettings::Class(), &reader.ideSettings());
  for (const auto& [key, value] : settings.expected) EXPECT_EQ(now.value(key, std::string()), value) << key;
  reader.settingsContainer().ReadAndMonitor(reader.ideConfig().recentFilesPtr());
  EXPECT_EQ(reader.ideConfig().recentFiles().paths(), recentFiles.expected.paths());
  reader.settingsContainer().ReadAndMonitor(reader.ideConfig().recentProjectsPtr());
  EXPECT_EQ(reader.ideConfig().recentProjects().paths(), recentWorkspaces.expected.paths());
  // each worker's own configuration is its last write; the shared one the last of one of them
  std::set<std::string> lastShared;
  for (const WorkerResult& r : results) {
    const std::string me = "w" + std::to_string(r.id);
    lastShared.insert(me + "-" + std::to_string(r.lastShared));
    auto own = IDESettingsContainer::ReadCompilerConfig(
        reader.settingsContainer().BuildConfigFilePath(IDESettingsContainer::FileClass::compilerConfig, nullptr, me));
    ASSERT_TRUE(own) << me;
    EXPECT_EQ(own->numJobs, r.lastOwn + 1) << me;
  }
  auto shared = IDESettingsContainer::ReadCompilerConfig(
      reader.settingsContainer().BuildConfigFilePath(IDESettingsContainer::FileClass::compilerConfig, nullptr, "shared"));
  ASSERT_TRUE(shared && shared->makeCommand());
  EXPECT_TRUE(lastShared.count(*shared->makeCommand())) << *shared->makeCommand();

  // no temporary file is left behind
  for (const std::string& folder : {home + "/VardoIDE", home + "/VardoIDE/compilerConfigs"})
    for (const std::string& name : List(folder)) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}
