// The binding libraries as a C program outside the build tree sees them:
// `cmake --install` into a staging folder (DESTDIR), the bindings' full C
// program compiled against that prefix alone, and run with nothing of the
// build tree on its paths.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/buildsystem/testutil.h"

namespace {

namespace fs = std::filesystem;
using vide::testing::ReadFile;
namespace t = vide::testing;
using vide::testing::RunResult;
using vide::testing::TempDir;

TEST(InstalledBindings, TheFullCProgramBuildsAndRunsAgainstThePrefixAlone) {
  TempDir stage;
  std::string installed;
  const fs::path prefix =
      t::StagedInstall(VARDO_CMAKE_COMMAND, VARDO_BUILD_DIR, VARDO_INSTALL_PREFIX, stage.path(), &installed);
  ASSERT_FALSE(prefix.empty()) << installed;
  for (const char* file : {"lib/libvardo.so", "lib/libvardoCOM.so", "lib/libDovra.so", "lib/libvardo_c.so",
                           "lib/libvardoCOM_c.so", "lib/libDovra_c.so", "include/vardo/vardo_abi.h",
                           "include/vardo/vardo_c.h", "include/vardo/vardoCOM_c.h", "include/vardo/Dovra_c.h"})
    EXPECT_TRUE(fs::is_regular_file(prefix / file)) << file << "\n" << installed;
  // The headers name each other as they are installed.
  for (const char* header : {"vardo_c.h", "vardoCOM_c.h", "Dovra_c.h"})
    EXPECT_NE(ReadFile(prefix / "include/vardo" / header).find("#include <vardo/vardo_abi.h>\n"), std::string::npos)
        << header;

  // The program's source alone in a folder of its own: no header of the
  // build tree is beside it.
  const fs::path source = stage.path() / "program/full_program.c";
  fs::create_directories(source.parent_path());
  fs::copy_file(VARDO_FULL_PROGRAM_SOURCE, source);
  const std::string lib = (prefix / "lib").string();
  const fs::path program = stage.path() / "program/full";
  RunResult cc = t::Run({"cc", "-std=c11", "-Wall", "-Wextra", "-Werror", "-pedantic", "-I" + (prefix / "include/vardo").string(),
                      "-I" + (prefix / "include").string(), source.string(), "-L" + lib, "-lvardo_c", "-lDovra_c", "-lvardo",
                      "-lm", "-Wl,-rpath," + lib, "-o", program.string()},
                     stage.path());
  ASSERT_EQ(cc.exitCode, 0) << cc.output;
  ::unsetenv("LD_LIBRARY_PATH");
  RunResult run = t::Run({program.string()}, stage.path());
  EXPECT_EQ(run.exitCode, 0) << run.output;
  // Every library of ours it loads comes from the prefix.
  RunResult ldd = t::Run({"ldd", program.string()}, stage.path());
  for (const char* name : {"libvardo_c.so", "libDovra_c.so", "libvardo.so"}) {
    const std::size_t at = ldd.output.find(std::string(name) + " => ");
    ASSERT_NE(at, std::string::npos) << ldd.output;
    EXPECT_EQ(ldd.output.find(lib, at), at + std::string(name).size() + 4) << ldd.output;
  }
}

}  // namespace
