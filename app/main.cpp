// vardo-ide: the IDE's entry point. The application object's instances are
// created in module order and released in reverse when it goes; the exit
// code is the event loop's own.
#include <QApplication>

#include "app/assembly.h"
#include "vx/compilerlibrary.h"

int main(int argc, char** argv) {
  QApplication qtApp(argc, argv);
  QApplication::setApplicationName("vardo-ide");
  QApplication::setOrganizationName("VardoIDE");
  QApplication::setApplicationVersion("0.1.0");
  // The compiler library is loaded by name before anything else; a missing
  // one leaves parsing off with one warning line.
  vide::compilerLibrary().Load();
  int status = 0;
  {
    vide::AssembledIDE ide(QApplication::arguments());
    if (ide.Init()) status = QApplication::exec();
  }
  return status;
}
