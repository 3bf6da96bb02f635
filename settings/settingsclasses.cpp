// Registration of the settings classes with the object model: the property
// order here is the key order of the settings files.
#include "runtime/com/objectmodel.h"
#include "runtime/com/types.h"
#include "settings/colorscheme.h"
#include "settings/compilerconfig.h"
#include "settings/idesettings.h"
#include "settings/namedstring.h"
#include "settings/recentpaths.h"

namespace vide {

using vardo::com::ClassBuilder;
using vardo::com::ClassInfo;
using vardo::com::Json;
using vardo::com::whenNotEmpty;
using vardo::com::whenPresent;

namespace {

// A condition that no object meets. It is passed with hasDocumentOutput below, in the place where
// other entries give a test such as whenNotEmpty. The argument is ignored and just gives the
// function the form of a per-object test.
template <class T>
bool Never(const T&) {
  return false;
}

}  // namespace

// The unnamed argument carries no value; its type selects this overload. The static reference
// makes registration happen once, on the first call, and C++ makes concurrent first calls wait for
// it. The quoted names are the text form of the values, so a new enumerator needs its own pair
// here to be known by name.
const vardo::com::EnumInfo& EnumInfoOf(CompilerType) {
  static const vardo::com::EnumInfo& info = vardo::com::RegisterEnum<CompilerType>(
      "CompilerType", {{"gcc", CompilerType::gcc},
                       {"tcc", CompilerType::tcc},
                       {"pcc", CompilerType::pcc},
                       {"vs8", CompilerType::vs8},
                       {"vs9", CompilerType::vs9},
                       {"vs10", CompilerType::vs10}});
  return info;
}

// Both fields go through getter and setter, so text read from a file takes the same path as text
// set by the program.
const ClassInfo& NamedString::Class() {
  static const ClassInfo& info = ClassBuilder<NamedString>("NamedString")
                                     .Property("name", &NamedString::name, &NamedString::setName)
                                     .Property("string", &NamedString::string, &NamedString::setString)
                                     .Register();
  return info;
}

// A Member entry binds the field directly; a Property entry goes through a getter and a setter,
// which may be a lambda. The optional last argument is a test for the entry: whenNotEmpty for
// commands, flags and directory lists, while objectFileExt asks objectFileExtIsSet, the class's
// own test. supportsBitDepth has a setter and no getter, hasDocumentOutput the reverse. An alias
// ties another key to a property: a value under gccPrefix belongs to gnuToolchainPrefix.
const ClassInfo& CompilerConfig::Class() {
  using C = CompilerConfig;
  // The type passes through CompilerTypeFromValue as an integer, and numJobs has a floor of one: 0
  // or -3 is stored as 1, while 8 stays 8, with no upper limit here. Code that assigns these
  // fields directly bypasses both steps.
  static const ClassInfo& info =
      ClassBuilder<C>("CompilerConfig")
          .Property("name", &C::name, &C::setName)
          .Member("readOnly", &C::readOnly)
          // values from a file are brought into range as they are set
          .Property("type", &C::type, [](C& c, CompilerType v) { c.type = CompilerTypeFromValue(static_cast<int>(v)); })
          .Property("targetPlatform", &C::targetPlatform,
                    [](C& c, Platform v) {
                      // A C++ enum can hold a number that no enumerator has, so the value is
                      // looked up among the registered ones; one that is not found becomes
                      // Platform::unknown.
                      c.targetPlatform = vardo::com::EnumInfoOf(v).HasValue(static_cast<int>(v)) ? v : Platform::unknown;
                    })
          .Property("numJobs", &C::numJobs, [](C& c, int v) { c.numJobs = v < 1 ? 1 : v; })
          .Property("makeCommand", &C::makeCommand, &C::setMakeCommand, whenNotEmpty)
          .Property("vxpCommand", &C::vxpCommand, &C::setVxpCommand, whenNotEmpty)
          .Property("vxcCommand", &C::vxcCommand, &C::setVxcCommand, whenNotEmpty)
          .Property("vxsCommand", &C::vxsCommand, &C::setVxsCommand, whenNotEmpty)
          .Property("vakCommand", &C::vakCommand, &C::setVakCommand, whenNotEmpty)
          .Property("cppCommand", &C::cppCommand, &C::setCppCommand, whenNotEmpty)
          .Property("ccCommand", &C::ccCommand, &C::setCcCommand, whenNotEmpty)
          .Property("cxxCommand", &C::cxxCommand, &C::setCxxCommand, whenNotEmpty)
          .Property("arCommand", &C::arCommand, &C::setArCommand, whenNotEmpty)
          .Property("ldCommand", &C::ldCommand, &C::setLdCommand, whenNotEmpty)
          .Property("objectFileExt", &C::objectFileExt, &C::setObjectFileExt, &C::objectFileExtIsSet)
          .Property("staticLibFileExt", &C::staticLibFileExt, &C::setStaticLibFileExt, whenNotEmpty)
          .Property("sharedLibFileExt", &C::sharedLibFileExt, &C::setSharedLibFileExt, whenNotEmpty)
          .Property("executableFileExt", &C::executableFileExt, &C::setExecutableFileExt, whenNotEmpty)
          .Property("executableLauncher", &C::executableLauncher, &C::setExecutableLauncher, whenNotEmpty)
          .Member("ccacheEnabled", &C::ccacheEnabled)
          .Member("distccEnabled", &C::distccEnabled)
          .WriteOnly("supportsBitDepth", &C::setSupportsBitDepth)
          .Property("distccHosts", &C::distccHosts, &C::setDistccHosts, whenNotEmpty)
          .Property("gnuToolchainPrefix", &C::gnuToolchainPrefix, &C::setGnuToolchainPrefix, whenNotEmpty)
          .Property("sysroot", &C::sysroot, &C::setSysroot, whenNotEmpty)
          .Member("resourcesDotVak", &C::resourcesDotVak)
          .Member("noStripTarget", &C::noStripTarget)
          .Property("includeDirs", &C::includeDirs, &C::setIncludeDirs, whenNotEmpty)
          .Property("libraryDirs", &C::libraryDirs, &C::setLibraryDirs, whenNotEmpty)
          .Property("executableDirs", &C::executableDirs, &C::setExecutableDirs, whenNotEmpty)
          .Property("environmentVars", &C::environmentVars, &C::setEnvironmentVars, whenNotEmpty)
          .Property("prepDirectives", &C::prepDirectives, &C::setPrepDirectives, whenNotEmpty)
          .Property("excludeLibs", &C::excludeLibs, &C::setExcludeLibs, whenNotEmpty)
          .Property("VxcompilerFlags", &C::VxcompilerFlags, &C::setVxcompilerFlags, whenNotEmpty)
          .Property("compilerFlags", &C::compilerFlags, &C::setCompilerFlags, whenNotEmpty)
          .Property("cxxFlags", &C::cxxFlags, &C::setCxxFlags, whenNotEmpty)
          .Property("linkerFlags", &C::linkerFlags, &C::setLinkerFlags, whenNotEmpty)
          .Alias("gccPrefix", "gnuToolchainPrefix")
          .Alias("execPrefixCommand", "executableLauncher")
          .Alias("outputFileExt", "executableFileExt")
          .ReadOnly("hasDocumentOutput", &C::hasDocumentOutput, &Never<C>)
          .Register();
  return info;
}

// These are plain fields without a condition or a check. The quoted names are the keys in the
// file: a C++ field can be renamed without harm to existing files, but a changed string no longer
// matches the key they hold.
const ClassInfo& SyntaxColorScheme::Class() {
  using S = SyntaxColorScheme;
  static const ClassInfo& info = ClassBuilder<S>("SyntaxColorScheme")
                                     .Member("commentColor", &S::commentColor)
                                     .Member("charLiteralColor", &S::charLiteralColor)
                                     .Member("stringLiteralColor", &S::stringLiteralColor)
                                     .Member("preprocessorColor", &S::preprocessorColor)
                                     .Member("numberColor", &S::numberColor)
                                     .Member("keywordColors", &S::keywordColors)
                                     .Register();
  return info;
}

// The name and the nested syntax colors go through accessors, the other colors straight to their
// fields. A new color needs its own line here to take part in reading and writing, and the place
// of that line decides where its key appears.
const ClassInfo& IDEColorScheme::Class() {
  using S = IDEColorScheme;
  static const ClassInfo& info = ClassBuilder<S>("IDEColorScheme")
                                     .Property("name", &S::name, &S::setName)
                                     .Property("syntaxColors", &S::syntaxColors, &S::setSyntaxColors)
                                     .Member("selectionColor", &S::selectionColor)
                                     .Member("selectionText", &S::selectionText)
                                     .Member("viewsBackground", &S::viewsBackground)
                                     .Member("viewsText", &S::viewsText)
                                     .Member("outputBackground", &S::outputBackground)
                                     .Member("outputText", &S::outputText)
                                     .Member("projectViewBackground", &S::projectViewBackground)
                                     .Member("projectViewText", &S::projectViewText)
                                     .Member("codeEditorBG", &S::codeEditorBG)
                                     .Member("codeEditorFG", &S::codeEditorFG)
                                     .Member("marginColor", &S::marginColor)
                                     .Member("selectedMarginColor", &S::selectedMarginColor)
                                     .Member("lineNumbersColor", &S::lineNumbersColor)
                                     .Member("sheetSelectionColor", &S::sheetSelectionColor)
                                     .Member("sheetSelectionText", &S::sheetSelectionText)
                                     .Register();
  return info;
}

// The first three entries have a reader and a null writer. Entries with an IsSet test tell a
// setting that was given from one that was not; flags such as showLineNumbers and the font and
// color scheme entries carry no test. The two recent lists rely on RecentFromJson, which fails for
// a value that is neither null nor an array.
const ClassInfo& IDESettings::Class() {
  using S = IDESettings;
  static const ClassInfo& info =
      ClassBuilder<S>("IDESettings")
          // older single-file settings carry these three; never written
          .Custom("compilerConfigs", nullptr,
                  [](S& s, const Json& v) {
                    // Null is accepted and leaves the present configurations alone; another value
                    // that is not an array is a failure, also before anything has changed.
                    if (v.is_null()) return true;
                    if (!v.is_array()) return false;
                    // Entries are collected in a separate list and handed over in one step, so the
                    // old configurations stay until all elements have been gone through. The new
                    // list replaces them rather than adding to them: an empty array hands over a
                    // list with nothing added.
                    CompilerConfigs list;
                    for (const Json& e : v) {
                      auto c = std::make_shared<CompilerConfig>();
                      // A new context for each element keeps what is recorded while reading one
                      // from carrying over to the next.
                      vardo::com::ReadContext context;
                      // An element that cannot be read is skipped without failing the array: of
                      // three with a bad second one, the first and third are added, in that order.
                      if (!vardo::com::ReadObjectFrom(e, CompilerConfig::Class(), c.get(), context)) continue;
                      // Runs once the element's properties are in, and before the move below
                      // leaves c empty.
                      c->ValidateReadValues();
                      list.Add(std::move(c));
                    }
                    s.setCompilerConfigs(std::move(list));
                    return true;
                  })
          .Custom("recentFiles", nullptr, [](S& s, const Json& v) { return RecentFromJson(s.recentFiles(), v); })
          .Custom("recentProjects", nullptr,
                  [](S& s, const Json& v) { return RecentFromJson(s.recentProjects(), v); })
          .Property("docDir", &S::docDir, &S::setDocDir, &S::docDirIsSet)
          .Property("ideFileDialogLocation", &S::ideFileDialogLocation, &S::setIdeFileDialogLocation,
                    &S::ideFileDialogLocationIsSet)
          .Property("ideProjectFileDialogLocation", &S::ideProjectFileDialogLocation,
                    &S::setIdeProjectFileDialogLocation, &S::ideProjectFileDialogLocationIsSet)
          .Member("useFreeCaret", &S::useFreeCaret)
          .Member("showLineNumbers", &S::showLineNumbers)
          .Member("caretFollowsScrolling", &S::caretFollowsScrolling)
          .Member("displayDriver", &S::displayDriver, whenPresent)
          .Property("projectDefaultTargetDir", &S::projectDefaultTargetDir, &S::setProjectDefaultTargetDir,
                    &S::projectDefaultTargetDirIsSet)
          .Property("projectDefaultIntermediateObjDir", &S::projectDefaultIntermediateObjDir,
                    &S::setProjectDefaultIntermediateObjDir, &S::projectDefaultIntermediateObjDirIsSet)
          .Property("compilerConfigsDir", &S::compilerConfigsDir, &S::setCompilerConfigsDir,
                    &S::compilerConfigsDirIsSet)
          .Property("defaultCompiler", &S::defaultCompiler, &S::setDefaultCompiler, &S::defaultCompilerIsSet)
          .Property("language", &S::language, &S::setLanguage, &S::languageIsSet)
          .Property("codeEditorFont", &S::codeEditorFont, &S::setCodeEditorFont)
          .Member("codeEditorFontSize", &S::codeEditorFontSize)
          .Member("showFixedPitchFontsOnly", &S::showFixedPitchFontsOnly)
          .Property("colorSchemes", &S::colorSchemes, &S::setColorSchemes)
          .Property("activeColorScheme", &S::activeColorScheme, &S::setActiveColorScheme)
          .Register();
  return info;
}

// The record has one key whose value is an array of paths. Custom is used because the list has its
// own conversion functions for both directions; its pending changes are not part of what is
// written.
const ClassInfo& RecentFilesData::Class() {
  static const ClassInfo& info =
      ClassBuilder<RecentFilesData>("RecentFilesData")
          .Custom(
              "recentFiles", [](const RecentFilesData& d) { return RecentToJson(d.recentFiles); },
              [](RecentFilesData& d, const Json& v) { return RecentFromJson(d.recentFiles, v); })
          .Register();
  return info;
}

// Same shape as RecentFilesData. Both use the shared RecentPaths conversion, so a change to how it
// treats null, empty strings or duplicates applies to both records.
const ClassInfo& RecentWorkspacesData::Class() {
  static const ClassInfo& info =
      ClassBuilder<RecentWorkspacesData>("RecentWorkspacesData")
          .Custom(
              "recentWorkspaces", [](const RecentWorkspacesData& d) { return RecentToJson(d.recentWorkspaces); },
              [](RecentWorkspacesData& d, const Json& v) { return RecentFromJson(d.recentWorkspaces, v); })
          .Register();
  return info;
}

}  // namespace vide
