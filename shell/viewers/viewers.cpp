/*
 * Picks out picture and model files by extension, makes the viewer widget for a path, and runs the
 * about box. Neither opener checks the extension, so the choice between them has to be made before
 * the call.
 */
#include "shell/viewers/viewers.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

#include "shell/viewers/aboutbox.h"
#include "shell/viewers/modelview.h"
#include "shell/viewers/pictureedit.h"

namespace vide {

// An exact, case-sensitive match without the dot: "png" passes, "PNG" and ".png" do not.
bool IsPictureExtension(const QString& e) {
  for (const char* x : {"bmp", "pcx", "jpg", "gif", "jpeg", "png"})
    if (e == QLatin1String(x)) return true;
  return false;
}

bool IsModelExtension(const QString& e) { return e == QLatin1String("3ds"); }

QWidget* OpenModelViewer(const QString& path, QWidget* parent, QString* error) {
  auto* view = new ModelView(parent);
  view->setModelFile(path);
  view->setWindowTitle(path);
  const bool loaded = view->LoadGraphics();
  if (error) *error = loaded ? QString() : QString::fromStdString(view->scene().loadError);
  return view;
}

QWidget* OpenPictureViewer(const QString& path, QWidget* parent, QString* error) {
  auto* view = new PictureEdit(parent);
  view->setBitmapFile(path);
  // Qt replaces "[*]" with the modified marker, or with nothing while the window is unmodified.
  view->setWindowTitle(path + "[*]");
  if (error) *error = view->LoadError();
  return view;
}

void ShowAboutBox(QWidget* parent, std::function<void()> quitIDE) {
  if (!quitIDE) {
    // The guarded pointer turns null if the window dies while the box is open. hadParent keeps
    // that case apart from having had no parent, so a vanished window does not quit the
    // application.
    QPointer<QWidget> top = parent ? parent->window() : nullptr;
    const bool hadParent = parent != nullptr;
    quitIDE = [top, hadParent] {
      if (top)
        top->close();
      else if (!hadParent)
        QCoreApplication::quit();
    };
  }
  AboutIDE box(parent);
  box.exec();
  // Only once the modal loops are gone does the IDE close, the ordinary way,
  // so that unsaved documents are still asked about.
  if (box.licencesRefused()) quitIDE();
}

}  // namespace vide
