// vardo-ide: the IDE's entry point. The application object's instances are
// created in module order and released in reverse when it goes; the exit
// code is the event loop's own.
#include <QApplication>

#include "shell/ideapp.h"

int main(int argc, char** argv) {
  QApplication qtApp(argc, argv);
  QApplication::setApplicationName("vardo-ide");
  QApplication::setOrganizationName("VardoIDE");
  QApplication::setApplicationVersion("0.1.0");
  int status = 0;
  {
    vide::IDEApp app(QApplication::arguments());
    if (app.Init()) status = QApplication::exec();
  }
  return status;
}
