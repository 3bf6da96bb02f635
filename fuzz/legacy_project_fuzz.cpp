// The readers of the older project formats (binary and line-oriented
// text): a damaged file is refused with a reason, never half-read; a
// project they gave is saved as JSON and must load from it.
#include <string>

#include "fuzz/fuzz_check.h"
#include "project/legacyproject.h"
#include "project/projectfile.h"

namespace {

void CheckProject(std::unique_ptr<vide::Project> project, const std::string& filePath) {
  if (!project) return;
  const std::string text = vide::ProjectFileText(*project);
  std::string error;
  FUZZ_CHECK(vide::LoadProjectFromText(text, filePath, "", &error) != nullptr,
             "a project read from an older format loads from the JSON it is saved as");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = fuzz::Text(data, size);
  const std::string filePath = std::string(fuzz::nowhere) + "/old.vpj";

  std::string error;
  std::unique_ptr<vide::Project> binary = vide::LegacyBinaryLoadProject(bytes, filePath, &error);
  FUZZ_CHECK(binary || !error.empty() || !vide::IsLegacyBinaryProject(bytes),
             "a refused binary project file says why");
  CheckProject(std::move(binary), filePath);

  error.clear();
  std::unique_ptr<vide::Project> text = vide::LegacyAsciiLoadProject(bytes, filePath, &error);
  FUZZ_CHECK(text || !error.empty() || vide::IsLegacyBinaryProject(bytes), "a refused text project file says why");
  CheckProject(std::move(text), filePath);
  return 0;
}
