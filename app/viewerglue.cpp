#include "app/viewerglue.h"

#include "shell/ideapp.h"
#include "shell/idemainframe.h"
#include "shell/ideworkspace.h"
#include "shell/viewers/rubberduck.h"
#include "shell/viewers/viewers.h"

namespace vide {

void InstallViewers(IDEApp& app) {
  IDEWorkSpace& w = app.ide();
  w.documentServices().viewerFactory = [](const QString& path, OpenKind kind) -> QWidget* {
    // The workspace window gives the viewer its place among the documents.
    return kind == OpenKind::model ? OpenModelViewer(path, nullptr) : OpenPictureViewer(path, nullptr);
  };
  w.aboutCommand = [&app] { ShowAboutBox(&app.mainFrame()); };
  w.SetRubberDuckFactory([](QWidget* mainWindow, const QString& modelFile) -> QWidget* {
    auto* duck = new RubberDuck(mainWindow);
    duck->setModelFile(modelFile);
    duck->LoadGraphics();  // a duck that cannot be read or drawn says why in its window
    duck->PlaceInCorner();
    return duck;
  });
}

}  // namespace vide
