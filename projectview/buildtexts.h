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

// The texts made when the project view's module instances are created.
const BuildMenuTexts& GetBuildMenuTexts();
inline const std::string& BuildModeText(const BuildModeTexts& table, BuildOutputMode mode) {
  return table[static_cast<std::size_t>(mode)];
}

}  // namespace vide
