/*
 * Registers the shell's resources on the first call only, through wrappers outside any namespace
 * because Q_INIT_RESOURCE fails inside one.
 */
#include "shell/resources.h"

#include <QtGlobal>

static void InitIcons() { Q_INIT_RESOURCE(icons); }
#if VARDO_HAS_CROSSPLATFORM_MK
static void InitCrossPlatform() { Q_INIT_RESOURCE(crossplatform); }
#endif

namespace vide {

void InitShellResources() {
  static bool done = false;
  if (done) return;
  done = true;
  InitIcons();
#if VARDO_HAS_CROSSPLATFORM_MK
  InitCrossPlatform();
#endif
}

}  // namespace vide
