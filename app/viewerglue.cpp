#include "app/viewerglue.h"

#include "shell/ideapp.h"
#include "shell/idemainframe.h"
#include "shell/ideworkspace.h"
#include "shell/viewers/viewers.h"

namespace vide {

void InstallViewers(IDEApp& app) {
  IDEWorkSpace& w = app.ide();
  w.documentServices().viewerFactory = [](const QString& path, OpenKind kind) -> QWidget* {
    // The workspace window gives the viewer its place among the documents.
    return kind == OpenKind::model ? OpenModelViewer(path, nullptr) : OpenPictureViewer(path, nullptr);
  };
  w.aboutCommand = [&app] { ShowAboutBox(&app.mainFrame()); };
}

}  // namespace vide
