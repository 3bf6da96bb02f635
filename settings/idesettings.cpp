/*
 * Normalises the IDE's preferences: the project directories are cleaned as they are set, path
 * separators can be switched in bulk, and the colour schemes are completed after loading.
 * IDESettings holds its recent lists by value, while IDEConfigHolder shares its own through
 * pointers that are kept non-null for the accessors. The module instances supply the built-in
 * schemes and the translated compiler type names.
 */
#include "settings/idesettings.h"

#include <algorithm>

#include "runtime/sys/pathtext.h"
#include "runtime/sys/translate.h"

namespace vide {

namespace {

void ReplaceIn(OptText& text, char from, char to) {
  if (text && !text->empty()) std::replace(text->begin(), text->end(), from, to);
}

}  // namespace

void IDESettings::setProjectDefaultTargetDir(TextArg v) {
  projectDefaultTargetDir_ = v && !v->empty() ? OptText(vardo::sys::CopyValidateMakefilePath(*v)) : std::nullopt;
}

void IDESettings::setProjectDefaultIntermediateObjDir(TextArg v) {
  projectDefaultIntermediateObjDir_ =
      v && !v->empty() ? OptText(vardo::sys::CopyValidateMakefilePath(*v)) : std::nullopt;
}

// Edits the stored texts in place, without going through the setters. With unixStyle true,
// "obj\x86" becomes "obj/x86"; unset texts stay unset.
void IDESettings::SetPathSeparators(bool unixStyle) {
  const char from = unixStyle ? '\\' : '/';
  const char to = unixStyle ? '/' : '\\';
  for (const auto& c : compilerConfigs_) {
    ReplaceCharInStrings(c->includeDirsRef(), from, to);
    ReplaceCharInStrings(c->libraryDirsRef(), from, to);
    ReplaceCharInStrings(c->executableDirsRef(), from, to);
  }
  recentFiles_.ReplaceChar(from, to);
  recentProjects_.ReplaceChar(from, to);
  for (OptText* t : {&docDir_, &ideFileDialogLocation_, &ideProjectFileDialogLocation_, &projectDefaultTargetDir_,
                     &projectDefaultIntermediateObjDir_, &compilerConfigsDir_})
    ReplaceIn(*t, from, to);
}

std::unique_ptr<IDESettings> IDESettings::MakeFresh() {
  auto s = std::make_unique<IDESettings>();
  s->useFreeCaret = false;
  // Differs from a plainly constructed IDESettings, where line numbers are off.
  s->showLineNumbers = true;
  s->caretFollowsScrolling = false;
  return s;
}

std::shared_ptr<IDEColorScheme> CompleteColorSchemes(IDESettings& settings, const ColorSchemeList& builtIns) {
  auto& schemes = settings.colorSchemesRef();
  if (!schemes) schemes.emplace();
  if (schemes->empty()) *schemes = builtIns;
  std::shared_ptr<IDEColorScheme> active;
  if (settings.activeColorScheme()) {
    for (const auto& s : *schemes)
      if (s && s->name() == settings.activeColorScheme()) {
        active = s;
        break;
      }
  }
  // An unset or unknown name falls back to the first scheme, whose name is stored so that the
  // settings agree with the result. The result is null only when the list and builtIns are both
  // empty.
  if (!active && !schemes->empty()) {
    active = schemes->front();
    settings.setActiveColorScheme(active->name() ? TextArg(*active->name()) : std::nullopt);
  }
  return active;
}

// ---------------------------------------------------------------------------

IDEConfigHolder::IDEConfigHolder()
    : recentFiles_(std::make_shared<RecentFiles>()), recentProjects_(std::make_shared<RecentWorkspaces>()) {}

// Null becomes a new empty list, because recentFiles() dereferences the pointer without a check.
void IDEConfigHolder::setRecentFiles(std::shared_ptr<RecentFiles> v) {
  recentFiles_ = v ? std::move(v) : std::make_shared<RecentFiles>();
}

void IDEConfigHolder::setRecentProjects(std::shared_ptr<RecentWorkspaces> v) {
  recentProjects_ = v ? std::move(v) : std::make_shared<RecentWorkspaces>();
}

void IDEConfigHolder::SetPathSeparators(bool unixStyle) {
  const char from = unixStyle ? '\\' : '/';
  const char to = unixStyle ? '/' : '\\';
  recentFiles_->ReplaceChar(from, to);
  recentProjects_->ReplaceChar(from, to);
}

// ---------------------------------------------------------------------------

std::string TranslatedCompilerTypeLongName(CompilerType t) {
  const char* text = CompilerTypeLongName(t);
  return text ? vardo::sys::GetTranslatedString(text) : std::string();
}

// A type without a long name still gets an empty entry, so the index stays equal to the
// CompilerType value.
IDESettingsModuleInstances::IDESettingsModuleInstances() : builtInSchemes(MakeBuiltInColorSchemes()) {
  for (int i = 0; i < compilerTypeCount; ++i)
    compilerTypeLongNames.push_back(TranslatedCompilerTypeLongName(static_cast<CompilerType>(i)));
}

}  // namespace vide
