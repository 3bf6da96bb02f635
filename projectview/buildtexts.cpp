/*
 * Builds the translated build menu captions: each command's verb is translated once, then repeated
 * with the raw, verbose and just-print suffixes after the plain form.
 */
#include "projectview/buildtexts.h"

#include "buildsystem/driver/buildlog.h"

namespace vide {

namespace {
BuildModeTexts Make(const char* verb) {
  const std::string v = Tr(verb);
  return {v, v + " " + Tr("(Raw Output)"), v + " " + Tr("(Verbose)"), v + " " + Tr("(Just Print Commands)")};
}
}  // namespace

BuildMenuTexts MakeBuildMenuTexts() {
  return {Make("Build"), Make("Relink"),      Make("Rebuild"), Make("Clean Target"),
          Make("Clean"), Make("Real Clean"), Make("Compile")};
}

}  // namespace vide
