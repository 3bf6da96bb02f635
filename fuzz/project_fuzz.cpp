// The project file loader: a document is taken whole or refused with a
// reason; a project it gave is written and must load again.
#include <string>

#include "fuzz/fuzz_check.h"
#include "project/projectfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string filePath = std::string(fuzz::nowhere) + "/app.vpj";
  std::string error;
  std::unique_ptr<vide::Project> project = vide::LoadProjectFromText(fuzz::Text(data, size), filePath, "Debug", &error);
  if (!project) return 0;
  const std::string text = vide::ProjectFileText(*project);
  std::string again;
  std::unique_ptr<vide::Project> reloaded = vide::LoadProjectFromText(text, filePath, "Debug", &again);
  FUZZ_CHECK(reloaded != nullptr, "a written project loads again");
  FUZZ_CHECK(vide::ProjectFileText(*reloaded) == text, "a reloaded project writes the same text");
  return 0;
}
