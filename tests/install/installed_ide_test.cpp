// The IDE as `cmake --install` lays it out: installed into a staging folder
// (DESTDIR) and started from there, offscreen, on a new project with
// -debug-start. It finds its compiler library and runtime beside its
// program, writes the make files from its resources, builds the project,
// which links the runtime, and runs it under the debugger.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "project/node.h"
#include "project/project.h"
#include "project/projectfile.h"
#include "projectview/dialogs/newproject.h"
#include "tests/buildsystem/testutil.h"

namespace {

namespace fs = std::filesystem;
namespace t = vide::testing;
using t::ReadFile;
using t::RunResult;
using t::TempDir;
using t::WriteFile;

// The installed program in a process group of its own, with an environment
// that names nothing of the build tree.
class InstalledProgram {
 public:
  InstalledProgram(const std::vector<std::string>& args, const std::vector<std::string>& env, const fs::path& cwd,
                   const fs::path& output) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    std::vector<char*> argv, envp;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, &attr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
  }
  ~InstalledProgram() { Stop(); }
  bool started() const { return pid_ > 0; }
  bool running() { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }
  // Ends the program and what it started (gdb), asking first.
  void Stop() {
    if (pid_ <= 0) return;
    ::kill(-pid_, SIGTERM);
    for (int i = 0; i < 100 && ::waitpid(pid_, nullptr, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::kill(-pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

bool WaitFor(const std::function<bool()>& ready, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return ready();
}

TEST(InstalledIde, StartsFromThePrefixAndBuildsANewProject) {
  TempDir stage;
  std::string installed;
  const fs::path prefix =
      t::StagedInstall(VARDO_CMAKE_COMMAND, VARDO_BUILD_DIR, VARDO_INSTALL_PREFIX, stage.path(), &installed);
  ASSERT_FALSE(prefix.empty()) << installed;
  // Where the program looks for them: its runtime and compiler library in
  // ../lib, the help menu's documents and samples beside its folder.
  for (const char* file : {"bin/vardo-ide", "lib/libvx.so", "lib/libvardo.so", "include/vardo/vardo_abi.h",
                           "doc/vxon.md", "samples/3D/Pelomir/models/duck/duck.3DS"})
    EXPECT_TRUE(fs::is_regular_file(prefix / file)) << file;

  // A new project as the New Project dialog makes it, with a program that
  // uses the runtime's header and library and says it ran.
  const fs::path dir = stage.path() / "my work/hello";
  const fs::path marker = dir / "ran.txt";
  WriteFile(dir / "main.c", "#include <stdio.h>\n#include <vardo/vardo_abi.h>\nint main(void) {\n"
                            "  vardo_abi_LogEnable(0);\n  FILE* f = fopen(\"" + marker.string() + "\", \"w\");\n"
                            "  if (!f) return 1;\n  fprintf(f, \"ran with %u log entries\\n\", (unsigned)vardo_abi_LogCount());\n"
                            "  return fclose(f) != 0;\n}\n");
  auto project = vide::pdialogs::MakeNewProject((dir / "hello.vpj").string(), "hello", vide::TargetTypes::executable);
  ASSERT_TRUE(project->topNode().Add(*project, (dir / "main.c").string(), nullptr, vide::NodeTypes::file,
                                     vide::NodeIcons::genFile, false));
  WriteFile(dir / "hello.vpj", vide::ProjectFileText(*project));

  const fs::path output = stage.path() / "ide-output.txt";
  std::vector<std::string> env = {"HOME=" + (stage.path() / "home").string(),
                                  "XDG_CONFIG_HOME=" + (stage.path() / "config").string(),
                                  "XDG_DATA_HOME=" + (stage.path() / "data").string(),
                                  "XDG_RUNTIME_DIR=" + stage.path().string(), "QT_QPA_PLATFORM=offscreen",
                                  "PATH=" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin")};
  InstalledProgram ide({(prefix / "bin/vardo-ide").string(), "-debug-start", (dir / "hello.vpj").string()}, env, dir,
                       output);
  ASSERT_TRUE(ide.started());
  EXPECT_TRUE(WaitFor([&] { return fs::exists(marker) && !ReadFile(marker).empty(); }, 180)) << ReadFile(output);
  EXPECT_TRUE(ide.running()) << ReadFile(output);
  ide.Stop();

  EXPECT_EQ(ReadFile(marker), "ran with 0 log entries\n");
  const std::string said = ReadFile(output);
  EXPECT_EQ(said.find("compiler library"), std::string::npos) << said;
  EXPECT_TRUE(fs::is_regular_file(dir / ".configs/crossplatform.mk"));
  // The program found the runtime through its run path, the prefix's.
  RunResult dynamic = t::Run({"readelf", "-d", (dir / "obj/debug.linux/hello").string()}, dir);
  EXPECT_NE(dynamic.output.find((prefix / "lib").string()), std::string::npos) << dynamic.output;
}

}  // namespace
