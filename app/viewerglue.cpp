#include "app/viewerglue.h"

#include "shell/ideapp.h"
#include "shell/idemainframe.h"
#include "shell/ideworkspace.h"
#include "shell/viewers/pictureedit.h"
#include "shell/viewers/rubberduck.h"
#include "shell/viewers/viewers.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace vide {

void InstallViewers(IDEApp& app) {
  IDEWorkSpace& w = app.ide();
  w.documentServices().viewerFactory = [](const QString& path, OpenKind kind) -> QWidget* {
    // The workspace window gives the viewer its place among the documents.
    return kind == OpenKind::model ? OpenModelViewer(path, nullptr) : OpenPictureViewer(path, nullptr);
  };
  w.aboutCommand = [&app] { ShowAboutBox(&app.mainFrame()); };
  // A picture's File items stand behind the main Save and Save As, and its
  // Image menu takes the main window's Image place.
  w.AddDocumentItemsLookup([](QWidget* document) -> std::optional<IDEWorkSpace::DocumentItems> {
    auto* picture = qobject_cast<PictureEdit*>(document);
    if (!picture) return std::nullopt;
    IDEWorkSpace::DocumentItems items;
    items.save = picture->saveItem();
    items.saveAs = picture->saveAsItem();
    items.imageMenu = picture->imageMenu();
    return items;
  });
  w.SetRubberDuckFactory([](QWidget* mainWindow, const QString& modelFile) -> QWidget* {
    auto* duck = new RubberDuck(mainWindow);
    duck->setModelFile(modelFile);
    duck->LoadGraphics();  // a duck that cannot be read or drawn says why in its window
    duck->PlaceInCorner();
    return duck;
  });
}

}  // namespace vide
