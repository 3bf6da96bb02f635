// The project model's registered definitions: each names one of the option
// fallbacks the build code reads (the configuration's value, else the
// project's, else a default or the IDE settings) and spells it out as an
// expression over `config`, `options` and `ideSettings`. Value() gives the
// fallback's result for a project and configuration, in the text form the
// project file uses (enumerations by name, flags as "true"/"false").
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "project/project.h"

namespace vide {

class IDESettings;

struct ProjectDefinition {
  std::string_view name;
  std::string_view text;  // the fallback as an expression
  std::function<std::string(const Project&, const ProjectConfig*, const IDESettings*, vardo::com::Platform)> value;
};

// In registration order: localTargetType ... localCompress, platformTargetType.
const std::vector<ProjectDefinition>& ProjectDefinitions();
// By name (exact); null for an unknown one.
const ProjectDefinition* FindProjectDefinition(std::string_view name);

}  // namespace vide
