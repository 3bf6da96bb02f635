// The older line-based workspace text reader. Project lines name files
// inside a folder that does not exist, so they stay unavailable entries.
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "project/workspacefile.h"
#include "runtime/com/notation.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vide::WorkspaceEnv env;
  env.clock = [] { return vide::TimeStamp(1800000000); };
  std::vector<std::string> notFound;
  std::unique_ptr<vide::Workspace> ws = vide::LoadLegacyWorkspaceFromText(
      fuzz::Text(data, size), std::string(fuzz::nowhere) + "/old.vws", notFound, env);
  FUZZ_CHECK(ws != nullptr, "the text reader makes a workspace of any text");
  std::string caption, message;
  vide::MakeFilesNotFoundMessage(notFound, caption, message);
  // What it read is saved as VXON: that text must read.
  const std::string written = vide::WorkspaceFileText(*ws);
  vardo::com::ReadReport report;
  FUZZ_CHECK(vardo::com::GetObject(vide::WorkspaceFile::Class(), written, vardo::com::Notation::vxon, &report) != nullptr,
             "a workspace read from the text form is written as readable VXON");
  ws->modified = false;
  return 0;
}
