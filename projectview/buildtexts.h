// The menu texts of the build commands, one per output mode (normal, raw,
// verbose, just print), translated once at start-up.
#pragma once

#include <array>
#include <string>

#include "project/projectview_iface.h"

namespace vide {

using BuildModeTexts = std::array<std::string, 4>;

struct BuildMenuTexts {
  BuildModeTexts buildTexts, relinkTexts, rebuildTexts, cleanTargetTexts, cleanTexts, realCleanTexts,
      compileTexts;
};

// The texts, translated; the project view's module instances hold them.
BuildMenuTexts MakeBuildMenuTexts();
// The module instances' texts (projectview/module.h).
const BuildMenuTexts& GetBuildMenuTexts();
inline const std::string& BuildModeText(const BuildModeTexts& table, BuildOutputMode mode) {
  return table[static_cast<std::size_t>(mode)];
}

}  // namespace vide
