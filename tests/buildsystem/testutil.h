// Helpers of the build tests: a temporary folder that removes itself, file
// reading and writing, and running a real tool with an argument vector.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace vide::testing {

class TempDir {
 public:
  TempDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "vardo-build-XXXXXX").string();
    char* made = mkdtemp(templ.data());
    path_ = made ? made : templ;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void WriteFile(const std::filesystem::path& p, const std::string& text) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

struct RunResult {
  int exitCode = -1;
  std::string output;  // stdout and stderr together
};

// Runs argv[0] (looked up on PATH) in `cwd`; no shell is involved.
inline RunResult Run(const std::vector<std::string>& args, const std::filesystem::path& cwd) {
  RunResult result;
  std::filesystem::path out = cwd / ".run-output.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  result.output = ReadFile(out);
  std::filesystem::remove(out);
  return result;
}

// `cmake --install` of the build folder `buildDir` into the staging folder
// `stage` (DESTDIR); gives the install prefix's place below it, empty (with
// cmake's output in `output`) when the install failed.
inline std::filesystem::path StagedInstall(const std::string& cmake, const std::string& buildDir,
                                           const std::string& prefix, const std::filesystem::path& stage,
                                           std::string* output) {
  ::setenv("DESTDIR", stage.c_str(), 1);
  RunResult install = Run({cmake, "--install", buildDir}, stage);
  ::unsetenv("DESTDIR");
  if (output) *output = install.output;
  return install.exitCode == 0 ? stage / std::filesystem::path(prefix).relative_path() : std::filesystem::path();
}

}  // namespace vide::testing
