/*
 * Gives Qt's event loop short turns during a build; display updates leave user input queued.
 */
#include "shell/buildpump.h"

#include <QCoreApplication>

namespace vide {

bool ShellBuildPump::ProcessInput() {
  ++turns_;
  QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return false;
}

void ShellBuildPump::UpdateDisplay() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 5); }

}  // namespace vide
