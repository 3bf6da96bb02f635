// A second IDE instance for the tests that share settings files between
// processes. Modes:
//   write-recent <configHome> <path>...   puts the paths on the recent files list and writes it
//   save-docdir <configHome> <text>       sets docDir and saves the settings
//   stress <configHome> <id> <seconds> <resultFile> <journalFile>
//       changes and saves a setting of its own and a shared one, adds to the
//       two recent lists, writes a compiler configuration of its own and a
//       shared one, and re-reads them all, until the time is up; then writes
//       a one-line result (torn reads, lock time-outs, refused writes,
//       changes never written, and the last completed configuration writes).
//       Every write of the settings file and the recent lists is appended to
//       the journal, from under the writer's lock (so in the order of the
//       writes), with the file's new text and the changes this instance made
//       since its last write of that file.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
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
  else if (r != SettingsResult::success && (r != SettingsResult::fileNotFound || written)) ++torn;
}

// The settings each worker changes: one of its own, and one all share.
const char* const ownKeys[] = {"docDir", "ideFileDialogLocation", "ideProjectFileDialogLocation", "compilerConfigsDir",
                               "defaultCompiler", "projectDefaultTargetDir", "displayDriver", "codeEditorFont"};
constexpr const char* sharedKey = "language";

void SetSetting(IDESettings& s, const std::string& key, const std::string& value) {
  const std::string_view v(value);
  if (key == "docDir") s.setDocDir(v);
  else if (key == "ideFileDialogLocation") s.setIdeFileDialogLocation(v);
  else if (key == "ideProjectFileDialogLocation") s.setIdeProjectFileDialogLocation(v);
  else if (key == "compilerConfigsDir") s.setCompilerConfigsDir(v);
  else if (key == "defaultCompiler") s.setDefaultCompiler(v);
  else if (key == "projectDefaultTargetDir") s.setProjectDefaultTargetDir(v);
  else if (key == "displayDriver") s.displayDriver = value;
  else if (key == "codeEditorFont") s.setCodeEditorFont(v);
  else if (key == "language") s.setLanguage(v);
}

int Stress(const char* home, int id, double seconds, const char* resultFile, const char* journalFile) {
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

  // The changes made since the last write of each file, as the journal shows them.
  nlohmann::json settingsChanges = nlohmann::json::object();
  const int journal = ::open(journalFile, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (journal < 0) return 2;
  auto recentChanges = [](const RecentPaths& list) {
    nlohmann::json a = nlohmann::json::array();
    for (const RecentPaths::Change& c : list.pendingChanges()) a.push_back({{"add", c.add}, {"path", c.path}});
    return a;
  };
  bool journalFailed = false;
  SetSettingsWriteObserver([&](const std::string& path, const std::string& text) {
    nlohmann::json line = {{"worker", id}, {"text", text}};
    if (path == settingsPath) line["file"] = "settings", line["changes"] = settingsChanges;
    else if (path == recentPath) line["file"] = "recentFiles", line["changes"] = recentChanges(ctx.ideConfig().recentFiles());
    else if (path == workspacesPath)
      line["file"] = "recentWorkspaces", line["changes"] = recentChanges(ctx.ideConfig().recentProjects());
    else return;
    const std::string out = line.dump() + "\n";
    if (::write(journal, out.data(), out.size()) != static_cast<ssize_t>(out.size())) journalFailed = true;
  });

  int torn = 0, contention = 0, failedWrites = 0, ops = 0;
  int lastOwn = -1, lastShared = -1;
  bool settingsWritten = false, recentWritten = false, workspacesWritten = false;
  std::mt19937 random(static_cast<unsigned>(id) * 7919u);
  const std::string ownKey = ownKeys[id % (sizeof ownKeys / sizeof ownKeys[0])];
  auto saveSettings = [&] {
    if (container.Save() != SettingsResult::success) return false;
    settingsChanges = nlohmann::json::object();
    return settingsWritten = true;
  };
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (int n = 0; std::chrono::steady_clock::now() < end; ++n) {
    const std::string value = me + "-" + std::to_string(n);
    SetSetting(ctx.ideSettings(), ownKey, value);
    settingsChanges[ownKey] = value;
    if (n % 4 == id % 4) {
      SetSetting(ctx.ideSettings(), sharedKey, value);
      settingsChanges[sharedKey] = value;
    }
    if (!saveSettings()) ++failedWrites;
    Check<IDESettings>(settingsPath, settingsWritten, torn, contention);

    auto own = MakeDefaultCompiler(me, false);
    own->numJobs = n + 1;
    if (container.WriteCompilerConfig(*own)) lastOwn = n;
    else ++failedWrites;
    auto shared = MakeDefaultCompiler("shared", false);
    shared->setMakeCommand(value);
    if (container.WriteCompilerConfig(*shared)) lastShared = n;
    else ++failedWrites;
    Check<CompilerConfig>(ownPath, lastOwn >= 0, torn, contention);
    Check<CompilerConfig>(sharedPath, lastShared >= 0, torn, contention);

    ctx.ideConfig().recentFiles().AddRecent("/" + me + "/" + std::to_string(n));
    if (container.WriteToFile(ctx.ideConfig().recentFiles())) recentWritten = true;
    else ++failedWrites;
    Check<RecentFilesData>(recentPath, recentWritten, torn, contention);
    ctx.ideConfig().recentProjects().AddRecent("/" + me + "/" + std::to_string(n) + ".vws");
    if (container.WriteToFile(ctx.ideConfig().recentProjects())) workspacesWritten = true;
    else ++failedWrites;
    Check<RecentWorkspacesData>(workspacesPath, workspacesWritten, torn, contention);
    ops += 10;
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
  }
  // What a busy lock refused is still pending: it must reach the files.
  for (int round = 0; round < 100; ++round) {
    bool done = settingsChanges.empty() || saveSettings();
    if (!ctx.ideConfig().recentFiles().pendingChanges().empty()) done = container.WriteToFile(ctx.ideConfig().recentFiles()) && done;
    if (!ctx.ideConfig().recentProjects().pendingChanges().empty())
      done = container.WriteToFile(ctx.ideConfig().recentProjects()) && done;
    if (done) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const int unwritten = static_cast<int>(settingsChanges.size() + ctx.ideConfig().recentFiles().pendingChanges().size() +
                                         ctx.ideConfig().recentProjects().pendingChanges().size());
  SetSettingsWriteObserver(nullptr);
  ::close(journal);
  if (journalFailed) return 3;
  FILE* out = std::fopen(resultFile, "w");
  if (!out) return 2;
  std::fprintf(out, "%d %d %d %d %d %d %d %d\n", id, torn, contention, failedWrites, unwritten, ops, lastOwn,
               lastShared);
  return std::fclose(out) == 0 ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 64;
  const std::string mode = argv[1];
  if (mode == "write-recent") {
    SettingsContext ctx(Home(argv[2]));
    ctx.settingsContainer().Load();
    ctx.settingsContainer().ReadAndMonitor(ctx.ideConfig().recentFilesPtr());
    RecentFiles& list = ctx.ideConfig().recentFiles();
    for (int i = argc - 1; i >= 3; --i) list.AddRecent(argv[i]);
    return ctx.settingsContainer().WriteToFile(list) ? 0 : 1;
  }
  if (mode == "save-docdir" && argc == 4) {
    SettingsContext ctx(Home(argv[2]));
    ctx.settingsContainer().Load();
    ctx.ideSettings().setDocDir(argv[3]);
    return ctx.settingsContainer().Save() == SettingsResult::success ? 0 : 1;
  }
  if (mode == "stress" && argc == 7)
    return Stress(argv[2], std::atoi(argv[3]), std::atof(argv[4]), argv[5], argv[6]);
  return 64;
}
