// The workspace file reader (VXON): what the file loader does with the text,
// short of loading the projects it names. A workspace it gave is written
// and must read again.
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "project/workspacefile.h"
#include "runtime/com/notation.h"

namespace {

vide::WorkspaceEnv Env() {
  vide::WorkspaceEnv env;
  env.clock = [] { return vide::TimeStamp(1800000000); };
  return env;
}

std::unique_ptr<vide::Workspace> Read(std::string_view text) {
  vardo::com::ReadReport report;
  vardo::com::ObjectPtr p =
      vardo::com::GetObject(vide::WorkspaceFile::Class(), text, vardo::com::Notation::vxon, &report);
  if (!p) {
    FUZZ_CHECK(!report.error || !report.error->message.empty(), "a refused workspace file says why");
    return nullptr;
  }
  auto* file = static_cast<vide::WorkspaceFile*>(p.get());
  return file->TakeWorkspace();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::Text(data, size);
  if (vide::LooksLikeLegacyWorkspace(text)) return 0;  // the legacy target's
  std::unique_ptr<vide::Workspace> ws = Read(text);
  if (!ws) return 0;
  ws->SetEnvironment(Env());
  ws->setWorkspaceFile(std::string(fuzz::nowhere) + "/demo.vws");
  for (auto& bp : ws->breakpoints) {
    bp->absoluteFilePath = ws->CopyAbsolutePathFromRelative(bp->relativeFilePath).value_or(std::string());
    bp->project = bp->absoluteFilePath.empty() ? nullptr : ws->GetFileOwner(bp->absoluteFilePath, "");
  }
  std::vector<std::string> notFound;
  vide::OpenedFileList read = std::move(ws->openedFiles);
  ws->openedFiles.clear();
  for (const auto& r : read)
    ws->LoadOpenedFileInfo(r->path, r->state, r->lineNumber, r->position, r->scroll, r->modified, notFound);

  const std::string written = vide::WorkspaceFileText(*ws);
  std::unique_ptr<vide::Workspace> again = Read(written);
  FUZZ_CHECK(again != nullptr, "a written workspace reads again");
  again->SetEnvironment(Env());
  FUZZ_CHECK(vide::WorkspaceFileText(*again) == written, "a workspace read back writes the same text");
  // Nothing of a fuzzed workspace is saved.
  ws->modified = false;
  again->modified = false;
  return 0;
}
