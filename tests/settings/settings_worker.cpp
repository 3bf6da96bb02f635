// A second IDE instance for the tests that share settings files between
// processes. Modes:
//   write-recent <configHome> <path>...   puts the paths on the recent files list and writes it
//   save-docdir <configHome> <text>       sets docDir and saves the settings
//   stress <configHome> <id> <seconds> <resultFile>
//       writes and re-reads the settings, a compiler configuration of its own,
//       a shared one and the two recent lists until the time is up, then writes a
//       one-line result: counts of torn reads and lock time-outs and the
//       sequence numbers of its last completed writes.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>

#include "settings/safefile.h"
#include "settings/settingscontext.h"

using namespace vide;

namespace {

SettingsLocations Home(const char* home) {
  SettingsLocations l;
  l.configHome = home;
  l.executablePath = "/usr/bin/vardo-ide";
  return l;
}

// A busy lock is counted apart; an unparsable file, or a missing one after a
// write to it has completed (nothing deletes these files), is torn.
template <class T>
void Check(const std::string& path, bool written, int& torn, int& contention) {
  std::unique_ptr<T> object;
  SettingsResult r = ReadSettingsObject(path, object);
  if (r == SettingsResult::error) ++contention;
  else if (r == SettingsResult::notParsable || (r == SettingsResult::fileNotFound && written)) ++torn;
}

int Stress(const char* home, int id, double seconds, const char* resultFile) {
  SettingsContext ctx(Home(home));
  IDESettingsContainer& container = ctx.settingsContainer();
  container.Load();
  container.ReadFromDirectory(ctx.ideConfig().compilers());
  container.ReadAndMonitor(ctx.ideConfig().recentFilesPtr());
  container.ReadAndMonitor(ctx.ideConfig().recentProjectsPtr());

  const std::string me = "w" + std::to_string(id);
  const std::string settingsPath = container.settingsFilePath();
  const std::string ownPath = container.BuildConfigFilePath(IDESettingsContainer::FileClass::compilerConfig, nullptr, me);
  const std::string sharedPath =
      container.BuildConfigFilePath(IDESettingsContainer::FileClass::compilerConfig, nullptr, "shared");
  const std::string recentPath = container.BuildConfigFilePath(IDESettingsContainer::FileClass::recentFiles);
  const std::string workspacesPath = container.BuildConfigFilePath(IDESettingsContainer::FileClass::recentWorkspaces);

  int torn = 0, contention = 0, failedWrites = 0, ops = 0;
  int lastSettings = -1, lastOwn = -1, lastShared = -1, lastRecent = -1, lastWorkspaces = -1;
  std::mt19937 random(static_cast<unsigned>(id) * 7919u);
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (int n = 0; std::chrono::steady_clock::now() < end; ++n) {
    ctx.ideSettings().setDocDir(me + "-" + std::to_string(n));
    if (container.Save() == SettingsResult::success) lastSettings = n;
    else ++failedWrites;
    Check<IDESettings>(settingsPath, lastSettings >= 0, torn, contention);

    auto own = MakeDefaultCompiler(me, false);
    own->numJobs = n + 1;
    if (container.WriteCompilerConfig(*own)) lastOwn = n;
    else ++failedWrites;
    auto shared = MakeDefaultCompiler("shared", false);
    shared->setMakeCommand(me + "-" + std::to_string(n));
    if (container.WriteCompilerConfig(*shared)) lastShared = n;
    else ++failedWrites;
    Check<CompilerConfig>(ownPath, lastOwn >= 0, torn, contention);
    Check<CompilerConfig>(sharedPath, lastShared >= 0, torn, contention);

    ctx.ideConfig().recentFiles().AddRecent("/" + me + "/" + std::to_string(n));
    if (container.WriteToFile(ctx.ideConfig().recentFiles())) lastRecent = n;
    else ++failedWrites;
    Check<RecentFilesData>(recentPath, lastRecent >= 0, torn, contention);
    ctx.ideConfig().recentProjects().AddRecent("/" + me + "/" + std::to_string(n) + ".vws");
    if (container.WriteToFile(ctx.ideConfig().recentProjects())) lastWorkspaces = n;
    else ++failedWrites;
    Check<RecentWorkspacesData>(workspacesPath, lastWorkspaces >= 0, torn, contention);
    ops += 10;
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
  }
  FILE* out = std::fopen(resultFile, "w");
  if (!out) return 2;
  std::fprintf(out, "%d %d %d %d %d %d %d %d %d %d\n", id, torn, contention, failedWrites, ops, lastSettings, lastOwn,
               lastShared, lastRecent, lastWorkspaces);
  return std::fclose(out) == 0 ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 64;
  const std::string mode = argv[1];
  if (mode == "write-recent") {
    SettingsContext ctx(Home(argv[2]));
    ctx.settingsContainer().Load();
    RecentFiles list;
    for (int i = argc - 1; i >= 3; --i) list.AddRecent(argv[i]);
    return ctx.settingsContainer().WriteToFile(list) ? 0 : 1;
  }
  if (mode == "save-docdir" && argc == 4) {
    SettingsContext ctx(Home(argv[2]));
    ctx.settingsContainer().Load();
    ctx.ideSettings().setDocDir(argv[3]);
    return ctx.settingsContainer().Save() == SettingsResult::success ? 0 : 1;
  }
  if (mode == "stress" && argc == 6) return Stress(argv[2], std::atoi(argv[3]), std::atof(argv[4]), argv[5]);
  return 64;
}
