// Helpers of the generator tests: fixture projects, copies of them in a
// temporary folder, and a compiler configuration that uses the stand-in Vx tools.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "project/projectfile.h"
#include "settings/compilerconfig.h"
#include "tests/buildsystem/testutil.h"

namespace vide::testing {

inline const std::filesystem::path kMakefileFixtures = std::filesystem::path(VARDO_TEST_FIXTURES) / "makefiles";

inline std::unique_ptr<Project> LoadFixture(const std::filesystem::path& vpj, std::string_view config = {}) {
  std::string error;
  auto project = LoadProject(vpj.string(), config, &error);
  EXPECT_TRUE(project) << vpj << ": " << error;
  return project;
}

inline std::unique_ptr<Project> ProjectFromText(const std::filesystem::path& dir, const std::string& vpj,
                                                std::string_view config = {}) {
  std::string error;
  auto project = LoadProjectFromText(vpj, (dir / "p.vpj").string(), config, &error);
  EXPECT_TRUE(project) << error;
  return project;
}

}  // namespace vide::testing
