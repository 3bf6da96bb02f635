#include "shell/keystate.h"

#include <QGuiApplication>

#if VARDO_HAVE_X11
#include <X11/XKBlib.h>
#endif

namespace vide {

std::optional<bool> ReadLockKeyState(LockKey key) {
#if VARDO_HAVE_X11
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return std::nullopt;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11 || !x11->display()) return std::nullopt;
  unsigned state = 0;
  if (XkbGetIndicatorState(x11->display(), XkbUseCoreKbd, &state) != Success) return std::nullopt;
  // Indicator 0 is Caps Lock and indicator 1 Num Lock on the core keyboard.
  return (state & (key == LockKey::caps ? 0x1u : 0x2u)) != 0;
#else
  (void)key;
  return std::nullopt;
#endif
}

}  // namespace vide
