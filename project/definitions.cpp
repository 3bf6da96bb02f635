/*
 * Keeps a fixed table that pairs the name of an option fallback with its expression text and a
 * function that computes the value. The text is not evaluated here: the functions call the getters
 * of Project or the free directory functions. Text and code are therefore two statements of one
 * rule, and a change to a fallback must be made in both. Lookup by name scans the same table.
 */
#include "project/definitions.h"

#include "runtime/com/objectmodel.h"
#include "settings/idesettings.h"

namespace vide {

namespace {

using vardo::com::Platform;

// EnumInfoOf is chosen by the enumeration's type, so each type used here needs its own overload. A
// value without a registered name comes out as its decimal number instead of failing.
template <class E>
std::string NameOf(E value) {
  const char* name = EnumInfoOf(value).NameOf(static_cast<int>(value));
  return name ? name : std::to_string(static_cast<int>(value));
}

std::string Flag(bool value) { return value ? "true" : "false"; }

// The name and member arguments must be string literals, because the expression is joined from
// adjacent literals at compile time. With "debug" the text ends in "options && options.debug ==
// true". The getter is the bare name of a Project method that takes the configuration.
#define VIDE_FLAG(name, getter, member)                                                                         \
  ProjectDefinition {                                                                                           \
    name,                                                                                                       \
        "config && config.options && config.options." member " ? config.options." member " == true : "        \
        "options && options." member " == true",                                                               \
        [](const Project& p, const ProjectConfig* c, const IDESettings*, Platform) { return Flag(p.getter(c)); } \
  }

}  // namespace

const std::vector<ProjectDefinition>& ProjectDefinitions() {
  // Built on the first call and constant from then on, so references and pointers into it stay
  // valid. The order of the entries is the order callers see.
  static const std::vector<ProjectDefinition> definitions = {
      {"localTargetType",
       "config && config.options && config.options.targetType ? config.options.targetType : "
       "options && options.targetType ? options.targetType : executable",
       [](const Project& p, const ProjectConfig* c, const IDESettings*, Platform) { return NameOf(p.GetTargetType(c)); }},
      {"localWarnings",
       "config && config.options && config.options.warnings ? config.options.warnings : "
       "options ? options.warnings : unset",
       [](const Project& p, const ProjectConfig* c, const IDESettings*, Platform) { return NameOf(p.GetWarnings(c)); }},
      VIDE_FLAG("localDebug", GetDebug, "debug"),
      VIDE_FLAG("localMemoryGuard", GetMemoryGuard, "memoryGuard"),
      VIDE_FLAG("localNoLineNumbers", GetNoLineNumbers, "noLineNumbers"),
      VIDE_FLAG("localProfile", GetProfile, "profile"),
      {"localOptimization",
       "config && config.options && config.options.optimization ? config.options.optimization : "
       "options && options.optimization ? options.optimization : none",
       [](const Project& p, const ProjectConfig* c, const IDESettings*, Platform) {
         return NameOf(p.GetOptimization(c));
       }},
      VIDE_FLAG("localFastMath", GetFastMath, "fastMath"),
      {"localDefaultNameSpace",
       "config && config.options && config.options.defaultNameSpace ? config.options.defaultNameSpace : "
       "options ? options.defaultNameSpace : null",
       [](const Project& p, const ProjectConfig* c, const IDESettings*, Platform) {
         return p.GetDefaultNameSpace(c);
       }},
      VIDE_FLAG("localStrictNameSpaces", GetStrictNameSpaces, "strictNameSpaces"),
      {"localTargetFileName",
       "config && config.options && config.options.targetFileName ? config.options.targetFileName : "
       "options ? options.targetFileName : null",
       [](const Project& p, const ProjectConfig* c, const IDESettings*, Platform) { return p.GetTargetFileName(c); }},
      {"localTargetDirectory",
       "config && config.options && config.options.targetDirectory ? config.options.targetDirectory : "
       "options && options.targetDirectory ? options.targetDirectory : settingsTargetDirectory",
       [](const Project& p, const ProjectConfig* c, const IDESettings* s, Platform) {
         // This getter also needs the IDE settings, because the fallback goes on to them when
         // neither the configuration nor the project names a folder.
         return p.GetRawTargetDirectory(c, s);
       }},
      {"settingsTargetDirectory",
       // the objects default on purpose: a project without a target folder
       // builds its target into its objects folder
       "ideSettings.projectDefaultIntermediateObjDir ? ideSettings.projectDefaultIntermediateObjDir : "
       "defaultObjDirExpression",
       [](const Project&, const ProjectConfig*, const IDESettings* s, Platform) {
         // This is the free function, not the Project method. The two empty arguments stand for
         // the configuration's and the project's folder, so the search starts at the IDE settings
         // and ends at defaultObjDirExpression. Null settings are allowed. A setting of
         // "obj/$(Config)" is returned with its reference unexpanded.
         return GetRawTargetDirectory({}, {}, s);
       }},
      {"localObjectsDirectory",
       "config && config.options && config.options.objectsDirectory ? config.options.objectsDirectory : "
       "options && options.objectsDirectory ? options.objectsDirectory : settingsObjectsDirectory",
       [](const Project& p, const ProjectConfig* c, const IDESettings* s, Platform) {
         return p.GetRawObjectsDirectory(c, s);
       }},
      {"settingsObjectsDirectory",
       "ideSettings.projectDefaultIntermediateObjDir ? ideSettings.projectDefaultIntermediateObjDir : "
       "defaultObjDirExpression",
       [](const Project&, const ProjectConfig*, const IDESettings* s, Platform) {
         // Gives the same result as settingsTargetDirectory, since GetRawTargetDirectory forwards
         // to this function.
         return GetRawObjectsDirectory({}, {}, s);
       }},
      VIDE_FLAG("localConsole", GetConsole, "console"),
      VIDE_FLAG("localCompress", GetCompress, "compress"),
      {"platformTargetType",
       "(config && config.platforms[platform].options.targetType ? config.platforms[platform].options.targetType : "
       "platforms[platform].options.targetType) != localTargetType ? that : unset",
       [](const Project& p, const ProjectConfig* c, const IDESettings*, Platform platform) {
         // The one entry that uses the platform argument. In its expression, "that" is the
         // platform's own value: if both sides are executable the result is unset, so only a type
         // that differs from the local one shows.
         return NameOf(p.GetPlatformTargetType(c, platform));
       }},
  };
  return definitions;
}

#undef VIDE_FLAG

// The comparison is case-sensitive, so "localdebug" finds nothing. The pointer refers to the
// shared table and must not be freed.
const ProjectDefinition* FindProjectDefinition(std::string_view name) {
  for (const ProjectDefinition& d : ProjectDefinitions())
    if (d.name == name) return &d;
  return nullptr;
}

}  // namespace vide
