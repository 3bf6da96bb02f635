// The generated makefile, .cf file and crossplatform.mk with the real make
// and gcc: fixture projects copied into a temporary folder, generated the
// way the IDE does before a build, and make started with the build driver's
// own command lines.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <set>

#include "buildsystem/compilercf.h"
#include "buildsystem/driver/driver.h"
#include "buildsystem/driver/makecommand.h"
#include "buildsystem/driver/projectbuild.h"
#include "buildsystem/logsink.h"
#include "buildsystem/makefile.h"
#include "buildsystem/noderules.h"
#include "project/direxpression.h"
#include "project/project.h"
#include "settings/compilerconfig.h"
#include "tests/buildsystem/generator/genutil.h"

namespace vide::testing {

namespace fs = std::filesystem;

inline const std::string kTools = VARDO_VXTOOLS_DIR;

struct Fixture {
  TempDir tmp;
  fs::path dir;
  std::unique_ptr<Project> project;
  std::shared_ptr<CompilerConfig> compiler;
  ProjectConfig* config = nullptr;
};

inline std::shared_ptr<CompilerConfig> TestCompiler(std::string_view name) {
  auto c = MakeDefaultCompiler(name, false);
  c->setVxpCommand(kTools + "/vxp");
  c->setVxcCommand(kTools + "/vxc");
  c->setVxsCommand(kTools + "/vxs");
  c->setVakCommand(kTools + "/vak");
  return c;
}

// Writes crossplatform.mk, the .cf file and the makefile, as the project
// view does before a build.
inline void Generate(Fixture& f) {
  const bool vx = f.project->topNode().ContainsFilesWithExtension("vx", f.config);
  std::string error;
  ASSERT_TRUE(GenerateCrossPlatformMk(*f.project, nullptr, nullptr, &error)) << error;
  ASSERT_TRUE(GenerateCompilerCf(*f.project, *f.compiler, vx, nullptr, nullptr, &error)) << error;
  CollectingLogSink log;
  ASSERT_TRUE(GenerateMakefile(*f.project, nullptr, false, nullptr, f.config, nullptr, &log, &error))
      << error << log.Joined();
}

inline void Load(Fixture& f, const std::string& vpjName, std::string_view config, std::string_view compiler) {
  std::string error;
  f.project = LoadProject((f.dir / vpjName).string(), config, &error);
  ASSERT_TRUE(f.project) << error;
  f.config = config.empty() ? nullptr : f.project->FindConfig(config);
  f.compiler = TestCompiler(compiler);
  Generate(f);
}

// A copy of a fixture project in a temporary folder, generated for `config`.
inline void FromFixture(Fixture& f, const std::string& name, std::string_view config,
                 std::string_view compiler = defaultCompilerName) {
  f.dir = f.tmp.path() / name;
  fs::copy(kMakefileFixtures / name, f.dir, fs::copy_options::recursive);
  Load(f, name + ".vpj", config, compiler);
}

// A project written from text into `dir`, with its sources.
inline void FromTextIn(Fixture& f, const fs::path& dir, const std::string& vpj,
                       const std::map<std::string, std::string>& sources, std::string_view config = {}) {
  f.dir = dir;
  WriteFile(f.dir / "p.vpj", vpj);
  for (const auto& [path, text] : sources) WriteFile(f.dir / path, text);
  Load(f, "p.vpj", config, defaultCompilerName);
}

inline void FromText(Fixture& f, const std::string& vpj, const std::map<std::string, std::string>& sources,
              std::string_view config = {}) {
  FromTextIn(f, f.tmp.path() / "proj", vpj, sources, config);
}

// Gives `file` new text that is newer than everything below `tree`, whatever
// the file system's time resolution: the rest is dated a minute back first.
inline void Edit(const fs::path& tree, const fs::path& file, const std::string& text) {
  const auto past = fs::file_time_type::clock::now() - std::chrono::minutes(1);
  for (const auto& e : fs::recursive_directory_iterator(tree))
    if (e.is_regular_file() && !e.is_symlink()) fs::last_write_time(e.path(), past);
  WriteFile(file, text);
}

// make as the build driver starts it.
inline MakeInvocation Invocation(const Fixture& f) {
  MakeInvocation m;
  m.makeCommand = "make";
  m.cfDir = CompilerConfigsDirMakeForm(*f.project, nullptr);
  m.targetPlatform = TargetPlatformText(*f.compiler);
  m.compilerName = CompilerNameForMake(f.compiler->nameText());
  m.numJobs = 4;
  m.projectDir = f.dir.string();
  m.makefilePath = GetMakefileName(*f.project, f.config);
  return m;
}

inline RunResult Make(const Fixture& f) { return vide::testing::Run(ComposeMakeCommand(Invocation(f)).argv, f.dir); }

inline RunResult Clean(const Fixture& f, CleanType type) { return vide::testing::Run(ComposeCleanCommand(Invocation(f), type).argv, f.dir); }

// Asks make for the values of variables, one per line.
inline std::vector<std::string> AskMake(const Fixture& f, const std::vector<std::string>& vars) {
  std::vector<std::string> argv = ComposeObjDirCommand(Invocation(f)).argv;
  for (std::string& a : argv)
    if (a == "objdir") a = "print-vars";
  std::string recipe = "print-vars: ; @printf '%s\\n'";
  for (const std::string& v : vars) recipe += " '$(" + v + ")'";
  argv.push_back("--eval=" + recipe);
  argv.push_back("--no-print-directory");
  RunResult r = vide::testing::Run(argv, f.dir);
  EXPECT_EQ(r.exitCode, 0) << r.output;
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < r.output.size()) {
    std::size_t end = r.output.find('\n', start);
    if (end == std::string::npos) end = r.output.size();
    lines.push_back(r.output.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

inline std::set<std::string> FilesBelow(const fs::path& dir) {
  std::set<std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir)) files.insert(fs::relative(e.path(), dir).string());
  return files;
}

inline std::string ObjDir(const Fixture& f) {
  auto e = f.project->GetObjDirExpression(f.compiler.get(), f.config, 0);
  return e ? e->dir() : std::string();
}
inline std::string TargetDir(const Fixture& f) {
  auto e = f.project->GetTargetDirExpression(f.compiler.get(), f.config, 0);
  return e ? e->dir() : std::string();
}


}  // namespace vide::testing
