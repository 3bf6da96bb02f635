// The settings readers: a compiler configuration file, the IDE settings
// file, the recent lists and the colour scheme, each from VXON text. Each
// object read is written back and must read again to the same text.
#include <string>

#include "fuzz/fuzz_check.h"
#include "runtime/com/notation.h"
#include "settings/colorscheme.h"
#include "settings/compilerconfig.h"
#include "settings/idesettings.h"
#include "settings/recentpaths.h"

using vardo::com::Notation;

namespace {

template <class T, class Validate>
void Check(std::string_view text, Validate validate) {
  const vardo::com::ClassInfo& cls = T::Class();
  vardo::com::ReadReport report;
  vardo::com::ObjectPtr p = vardo::com::GetObject(cls, text, Notation::vxon, &report);
  if (!p) return;
  validate(*static_cast<T*>(p.get()));
  const std::string written = vardo::com::WriteVXONObject(cls, p.get());
  vardo::com::ObjectPtr again = vardo::com::GetObject(cls, written, Notation::vxon, &report);
  FUZZ_CHECK(again != nullptr, "written settings read again");
  FUZZ_CHECK(vardo::com::WriteVXONObject(cls, again.get()) == written, "settings read back write the same text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::Text(data, size);
  Check<vide::CompilerConfig>(text, [](vide::CompilerConfig& c) { c.ValidateReadValues(); });
  Check<vide::IDESettings>(text, [](vide::IDESettings&) {});
  Check<vide::RecentFilesData>(text, [](vide::RecentFilesData&) {});
  Check<vide::RecentWorkspacesData>(text, [](vide::RecentWorkspacesData&) {});
  Check<vide::IDEColorScheme>(text, [](vide::IDEColorScheme&) {});
  return 0;
}
