// Writes what the IDE writes before a build of a project file: the
// configurations folder with crossplatform.mk and the default compiler's .cf
// file, and the configuration's makefile. Used by the no-op build bench.
//   bench_write_makefile PROJECT.vpj [CONFIGURATION]
// Prints the makefile's path.
#include <cstdio>
#include <string>

#include "buildsystem/compilercf.h"
#include "buildsystem/logsink.h"
#include "buildsystem/makefile.h"
#include "project/projectfile.h"
#include "settings/compilerconfig.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PROJECT.vpj [CONFIGURATION]\n", argv[0]);
    return 2;
  }
  const std::string config = argc > 2 ? argv[2] : "";
  std::string error;
  auto project = vide::LoadProject(argv[1], config, &error);
  if (!project) {
    std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
    return 1;
  }
  auto compiler = vide::MakeDefaultCompiler("Default", false);
  vide::CollectingLogSink log;
  const bool vx = project->topNode().ContainsFilesWithExtension("vx", project->config());
  if (!vide::GenerateCrossPlatformMk(*project, nullptr, nullptr, &error) ||
      !vide::GenerateCompilerCf(*project, *compiler, vx, nullptr, &log, &error) ||
      !vide::GenerateMakefile(*project, nullptr, false, nullptr, project->config(), nullptr, &log, &error)) {
    std::fprintf(stderr, "%s%s\n", log.Joined().c_str(), error.c_str());
    return 1;
  }
  std::printf("%s\n", vide::MakefilePath(*project, project->config()).c_str());
  return 0;
}
