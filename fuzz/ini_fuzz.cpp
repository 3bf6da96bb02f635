// The INI reader of the older settings file. It reads from a path, so the
// input goes through a file in a temporary folder of this process; what it
// read is saved and must load again.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "fuzz/fuzz_check.h"
#include "settings/oldidesettings.h"

namespace {

struct TempFolder {
  std::string path;
  TempFolder() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vardo-fuzz-ini-XXXXXX").string();
    if (::mkdtemp(tmpl.data())) path = tmpl;
  }
  ~TempFolder() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
};

const std::string& Folder() {
  static TempFolder folder;
  FUZZ_CHECK(!folder.path.empty(), "a temporary folder can be made");
  return folder.path;
}

bool WriteAll(const std::string& path, std::string_view bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input = Folder() + "/VardoIDE.ini";
  const std::string saved = Folder() + "/saved.ini";
  FUZZ_CHECK(WriteAll(input, fuzz::Text(data, size)), "the input file is written");
  vide::OldIDESettings settings;
  if (settings.Load(input) != vide::SettingsResult::success) return 0;
  FUZZ_CHECK(!settings.compilerConfigs.empty(), "a loaded file gives at least the default compiler");
  for (const char* key : {"Configs", "Include Files", "Nothing"}) {
    settings.GetGlobalValues("Compilers", key);
    settings.GetGlobalInt("IDE", key);
  }
  FUZZ_CHECK(settings.Save(saved), "what was read can be saved");
  vide::OldIDESettings again;
  FUZZ_CHECK(again.Load(saved) == vide::SettingsResult::success, "a saved file loads again");
  return 0;
}
