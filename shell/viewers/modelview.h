// The document window of a 3D model: the scene of modelscene.h drawn through
// OpenGL into a frame that the window paints. Where OpenGL cannot be had (no
// driver, a headless platform) or the model cannot be read, the window says so
// in its client area instead.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include "shell/services.h"
#include "shell/viewers/modelscene.h"

class QLabel;
class QStackedLayout;
class QTimer;

namespace vide {

class ModelCanvas;

class ModelView : public QWidget, public Document {
  Q_OBJECT
 public:
  explicit ModelView(QWidget* parent = nullptr);
  ~ModelView() override;

  // Setting the file does not reload a model already loaded; LoadGraphics does.
  void setModelFile(const QString& path) { modelFile_ = path; }
  QString modelFile() const { return modelFile_; }  // "" while none is set

  // Reads the model and puts it on screen (or its reason on failure).
  virtual bool LoadGraphics();
  void UnloadGraphics();

  ModelScene& scene() { return scene_; }
  const ModelScene& scene() const { return scene_; }
  // The text shown in place of the model; "" while the model is drawn.
  QString Message() const;
  bool HasCanvas() const { return canvas_ != nullptr; }
  // The last frame drawn (device pixels, premultiplied alpha); null while none is.
  QImage Frame() const;
  // Drawn on a see-through background instead of the light blue (the overlay).
  void SetTransparentBackground(bool transparent);
  bool transparentBackground() const { return transparent_; }
  // Advances the model's animation frame by one every 50 ms once started.
  QTimer* animationTimer() const { return animationTimer_; }

  // OpenGL 2 or ES 2 can be had on this platform (tested once; tests may forbid it).
  static bool OpenGLAvailable();
  static void SetOpenGLAllowed(bool allowed);

  // Document
  Kind DocumentKind() const override { return Kind::other; }
  std::string FileName() const override { return modelFile_.toStdString(); }
  bool IsModified() const override { return false; }
  bool CloseConfirmation(bool) override { return true; }
  void SetModifiedDocument(bool) override {}

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void Redraw();
  // Hit selection is possible: the model is on screen.
  bool CanPick() const;
  // A frame was drawn and is about to be painted.
  virtual void OnFrameDrawn(const QImage& frame) { (void)frame; }

 private:
  friend class ModelCanvas;
  void ShowMessage(const QString& text);
  void CanvasFailed(const QString& why);

  QString modelFile_;
  ModelScene scene_;
  QStackedLayout* stack_ = nullptr;
  QLabel* message_ = nullptr;
  ModelCanvas* canvas_ = nullptr;
  QTimer* animationTimer_ = nullptr;
  bool transparent_ = false;
};

// The translation of a key event into the scene's keys: the arrows, minus
// and equals (or the keypad's minus and plus) and G without modifiers.
ModelKey ModelKeyOf(int qtKey, Qt::KeyboardModifiers modifiers);

}  // namespace vide
