/*
 * Shows a ModelScene in a widget by rendering it to an offscreen framebuffer and painting the
 * resulting image. ModelView owns the scene, turns key and mouse events into scene calls and asks
 * for a repaint when they change something. Its child canvas creates its OpenGL objects on the
 * first paint, uploads the meshes when marked dirty and draws them with the current camera and
 * light. If any OpenGL step fails, the canvas reports it through the event loop and the view swaps
 * it for a text message. Whether OpenGL is usable is a process-wide state shared by the views.
 */
#include "shell/viewers/modelview.h"

#include <algorithm>
#include <memory>
#include <vector>

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLBuffer>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QPainter>
#include <QStackedLayout>
#include <QTimer>

#include "shell/translate.h"

namespace vide {

namespace {

const QColor kBackground(173, 216, 230);

// Shaders that compile for desktop OpenGL 2 and OpenGL ES 2 alike.
const char* kVertexShader = R"(
attribute highp vec3 position;
attribute highp vec3 normal;
uniform highp mat4 mvp;
varying highp vec3 vNormal;
void main() {
  vNormal = normal;
  gl_Position = mvp * vec4(position, 1.0);
})";
// Brightness runs from 0.4 of the colour, edge-on to the light, to the full colour facing it; d =
// 0.5 gives 0.7. There is no model matrix, so normals and light direction are both in world space.
// `lit` 0 switches shading off for the wireframe.
const char* kFragmentShader = R"(
#ifdef GL_ES
precision mediump float;
#endif
uniform vec3 colour;
uniform vec3 lightDir;
uniform float lit;
varying highp vec3 vNormal;
void main() {
  // Two-sided: models with inward normals are still shaded.
  float d = abs(dot(normalize(vNormal), -lightDir));
  vec3 c = mix(colour, colour * (0.4 + 0.6 * d), lit);
  gl_FragColor = vec4(c, 1.0);
})";

// Holds -1, 0 or 1: not tested, unusable, usable. Being static, one answer serves every view in
// the process.
int& GLAllowed() {
  static int allowed = -1;  // -1 not yet tested
  return allowed;
}

}  // namespace

bool ModelView::OpenGLAvailable() {
  int& state = GLAllowed();
  // The probe makes a throwaway context current on an offscreen surface, since creating a context
  // alone does not prove that it can be used. The result is kept until SetOpenGLAllowed or a
  // failing canvas changes it.
  if (state < 0) {
    QOpenGLContext context;
    QOffscreenSurface surface;
    surface.create();
    state = context.create() && surface.isValid() && context.makeCurrent(&surface) ? 1 : 0;
    if (state) context.doneCurrent();
  }
  return state == 1;
}

// Allowing only lifts an earlier refusal back to "not tested"; a successful test is left as it is.
void ModelView::SetOpenGLAllowed(bool allowed) {
  if (!allowed)
    GLAllowed() = 0;
  else if (GLAllowed() == 0)
    GLAllowed() = -1;  // test again
}

// The canvas -----------------------------------------------------------------

// Draws the scene into a framebuffer of its own context and paints the frame
// as a picture. Nothing depends on how the platform composes OpenGL windows
// (a platform without that support, the offscreen one with a display among
// them, has crashed inside the toolkit with a GL widget), and the frame keeps
// its alpha, so the overlay's background can be see-through.
class ModelCanvas : public QWidget, protected QOpenGLFunctions {
 public:
  explicit ModelCanvas(ModelView* view) : QWidget(view), view_(view) {
    // Mouse events fall through to ModelView, which does the picking and dragging.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Tells Qt not to clear the background first. That holds only while paintEvent covers the
    // whole rectangle, so it must be off for a see-through view.
    setAttribute(Qt::WA_OpaquePaintEvent, !view->transparent_);
    setFocusPolicy(Qt::NoFocus);
  }
  // OpenGL objects have to be freed with their context current. They are therefore released by
  // hand here and not left to the member destructors, which run after doneCurrent.
  ~ModelCanvas() override {
    if (!context_ || !context_->makeCurrent(&surface_)) return;
    FreeBuffers();
    fbo_.reset();
    program_.reset();
    context_->doneCurrent();
  }
  // The model changed: its buffers are made again before the next frame.
  void ModelChanged() {
    dirty_ = true;
    update();
  }
  bool failed() const { return failed_; }
  // The last frame drawn (device pixels, premultiplied alpha); null before the first.
  const QImage& frame() const { return frame_; }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    // The camera takes logical pixels, the unit of mouse positions, so HitTest agrees with what is
    // drawn; Render scales to device pixels by itself.
    view_->scene_.camera.Setup(width(), height());
  }

  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // Once failed_ is set no further drawing is tried. Start relies on this, because it takes an
    // existing context_ as proof that setup succeeded.
    if (!failed_ && Render()) {
      view_->OnFrameDrawn(frame_);
      // Source mode replaces the pixels, alpha included, where the default would blend the frame
      // over what is already there.
      painter.setCompositionMode(QPainter::CompositionMode_Source);
      painter.drawImage(rect(), frame_);
    } else if (!view_->transparent_) {
      painter.fillRect(rect(), kBackground);
    }
  }

 private:
  struct Mesh {
    QOpenGLBuffer vertices{QOpenGLBuffer::VertexBuffer};
    QOpenGLBuffer triangles{QOpenGLBuffer::IndexBuffer};
    QOpenGLBuffer lines{QOpenGLBuffer::IndexBuffer};
    // Counts of indices, as glDrawElements wants them, not of triangles or lines: a cube of 12
    // triangles has 36 and 72.
    int triangleCount = 0, lineCount = 0;
    QVector3D diffuse;
  };

  // Runs on the first paint and does the setup once. The order matters: function loading, the
  // framebuffer check and the shaders all need the context to be current.
  bool Start() {
    if (context_) return true;
    context_ = std::make_unique<QOpenGLContext>();
    surface_.setFormat(context_->format());
    surface_.create();
    if (!context_->create() || !surface_.isValid() || !context_->makeCurrent(&surface_))
      return Fail(vide::tr("No OpenGL context could be created."));
    initializeOpenGLFunctions();
    if (!QOpenGLFramebufferObject::hasOpenGLFramebufferObjects())
      return Fail(vide::tr("The OpenGL driver offers no framebuffer objects."));
    program_ = std::make_unique<QOpenGLShaderProgram>();
    if (!program_->addShaderFromSourceCode(QOpenGLShader::Vertex, kVertexShader) ||
        !program_->addShaderFromSourceCode(QOpenGLShader::Fragment, kFragmentShader) || !program_->link())
      return Fail(vide::tr("The OpenGL driver refused the model shaders: %1").arg(program_->log()));
    return true;
  }

  // Draws the scene into frame_; false when nothing could be drawn.
  bool Render() {
    const qreal ratio = devicePixelRatioF();
    // A 400 × 300 widget at ratio 1.5 renders 600 × 450. The minimum of 1 avoids asking for an
    // empty framebuffer.
    const QSize pixels(std::max(1, qRound(width() * ratio)), std::max(1, qRound(height() * ratio)));
    if (!Start()) return false;
    // Another context may have become current since the last frame, so this one is claimed for
    // each frame and let go at the end.
    if (!context_->makeCurrent(&surface_)) return Fail(vide::tr("The OpenGL context was lost."));
    if (!fbo_ || fbo_->size() != pixels) {
      // The old framebuffer goes before the new one is made, so the two never take up memory
      // together. The depth attachment is needed by the depth test in DrawMeshes.
      fbo_.reset();
      fbo_ = std::make_unique<QOpenGLFramebufferObject>(pixels, QOpenGLFramebufferObject::CombinedDepthStencil);
      if (!fbo_->isValid()) {
        fbo_.reset();
        context_->doneCurrent();
        return Fail(vide::tr("The OpenGL driver could not make a %1 × %2 frame.").arg(pixels.width()).arg(pixels.height()));
      }
    }
    fbo_->bind();
    glViewport(0, 0, pixels.width(), pixels.height());
    if (view_->transparent_)
      glClearColor(0, 0, 0, 0);
    else
      glClearColor(kBackground.redF(), kBackground.greenF(), kBackground.blueF(), 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Uploading waits until here because buffers can only be made with the context current;
    // ModelChanged just sets the flag. On failure the framebuffer and the context are let go as on
    // the normal path.
    if (dirty_ && !Upload()) {
      fbo_->release();
      context_->doneCurrent();
      return false;
    }
    DrawMeshes();
    // The argument flips the image, as OpenGL counts rows from the bottom. This must come before
    // release and doneCurrent.
    frame_ = fbo_->toImage(true);
    frame_.setDevicePixelRatio(ratio);
    fbo_->release();
    context_->doneCurrent();
    return !frame_.isNull();
  }

  void DrawMeshes() {
    const ModelScene& scene = view_->scene_;
    // Without a model the frame is still valid: it shows just the cleared background.
    if (!scene.model || meshes_.empty()) return;
    glEnable(GL_DEPTH_TEST);
    program_->bind();
    program_->setUniformValue("mvp", scene.camera.Projection() * scene.camera.View());
    program_->setUniformValue("lightDir", scene.LightDirection());
    const bool wire = scene.fillMode == 1;
    program_->setUniformValue("lit", wire ? 0.0f : 1.0f);
    for (auto& mesh : meshes_) {
      Mesh& m = *mesh;
      // Wireframe lines are darkened to 35% of the diffuse colour, unshaded, to stand out from the
      // background.
      program_->setUniformValue("colour", wire ? m.diffuse * 0.35f : m.diffuse);
      m.vertices.bind();
      program_->enableAttributeArray("position");
      program_->enableAttributeArray("normal");
      // Must match the layout written by Upload: six floats per vertex, so a stride of 24 bytes
      // with the normal starting at byte 12.
      program_->setAttributeBuffer("position", GL_FLOAT, 0, 3, 6 * sizeof(float));
      program_->setAttributeBuffer("normal", GL_FLOAT, 3 * sizeof(float), 3, 6 * sizeof(float));
      QOpenGLBuffer& ib = wire ? m.lines : m.triangles;
      ib.bind();
      // With an index buffer bound, the null pointer means offset 0 in that buffer.
      glDrawElements(wire ? GL_LINES : GL_TRIANGLES, wire ? m.lineCount : m.triangleCount, GL_UNSIGNED_INT,
                     nullptr);
      ib.release();
      m.vertices.release();
    }
    program_->disableAttributeArray("position");
    program_->disableAttributeArray("normal");
    program_->release();
    glDisable(GL_DEPTH_TEST);
  }

  // Returns false so that callers can write `return Fail(...)`. The queued call has view_ as its
  // context object, so Qt drops it if the view is destroyed first.
  bool Fail(const QString& why) {
    failed_ = true;
    // Leave the paint cycle before the canvas is replaced by the message.
    QMetaObject::invokeMethod(view_, [v = view_, why] { v->CanvasFailed(why); }, Qt::QueuedConnection);
    return false;
  }

  // Call only with the context current; both Upload and the destructor see to that.
  void FreeBuffers() {
    for (auto& m : meshes_) {
      m->vertices.destroy();
      m->triangles.destroy();
      m->lines.destroy();
    }
    meshes_.clear();
  }

  bool Upload() {
    // Cleared before any work, so a failed upload is not repeated.
    dirty_ = false;
    FreeBuffers();
    const ModelScene& scene = view_->scene_;
    // Reached after UnloadGraphics: the old buffers have just been freed and an empty mesh list is
    // a success.
    if (!scene.model) return true;
    for (const ModelMesh& src : scene.model->meshes) {
      auto m = std::make_unique<Mesh>();
      std::vector<float> interleaved;
      const size_t n = src.positions.size() / 3;
      interleaved.reserve(n * 6);
      for (size_t i = 0; i < n; ++i)
        interleaved.insert(interleaved.end(), {src.positions[3 * i], src.positions[3 * i + 1], src.positions[3 * i + 2],
                                               src.normals[3 * i], src.normals[3 * i + 1], src.normals[3 * i + 2]});
      std::vector<unsigned> edges;
      edges.reserve(src.indices.size() * 2);
      for (size_t i = 0; i + 2 < src.indices.size(); i += 3) {
        const unsigned a = src.indices[i], b = src.indices[i + 1], c = src.indices[i + 2];
        // Each triangle gives its three edges as index pairs: (0, 1, 2) becomes 0,1, 1,2, 2,0. An
        // edge shared by two triangles is listed twice, which costs a little drawing but does not
        // change the picture.
        edges.insert(edges.end(), {a, b, b, c, c, a});
      }
      if (!m->vertices.create() || !m->triangles.create() || !m->lines.create())
        return Fail(vide::tr("The OpenGL driver could not hold the model."));
      m->vertices.bind();
      m->vertices.allocate(interleaved.data(), int(interleaved.size() * sizeof(float)));
      m->vertices.release();
      m->triangles.bind();
      m->triangles.allocate(src.indices.data(), int(src.indices.size() * sizeof(unsigned)));
      m->triangles.release();
      m->lines.bind();
      m->lines.allocate(edges.data(), int(edges.size() * sizeof(unsigned)));
      m->lines.release();
      m->triangleCount = int(src.indices.size());
      m->lineCount = int(edges.size());
      m->diffuse = src.diffuse;
      meshes_.push_back(std::move(m));
    }
    return true;
  }

  ModelView* view_;
  // The surface is made before the context and goes after it.
  QOffscreenSurface surface_;
  std::unique_ptr<QOpenGLContext> context_;
  std::unique_ptr<QOpenGLShaderProgram> program_;
  std::unique_ptr<QOpenGLFramebufferObject> fbo_;
  std::vector<std::unique_ptr<Mesh>> meshes_;
  QImage frame_;
  bool failed_ = false, dirty_ = true;
};

// The view -------------------------------------------------------------------

ModelView::ModelView(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, kBackground);
  setPalette(pal);
  // With no margins the stacked page fills the view, so mouse positions in the view are also
  // positions in the canvas.
  stack_ = new QStackedLayout(this);
  stack_->setContentsMargins(0, 0, 0, 0);
  message_ = new QLabel(this);
  message_->setAlignment(Qt::AlignCenter);
  message_->setWordWrap(true);
  message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  message_->setMargin(16);
  // Readable on a see-through view too.
  message_->setAutoFillBackground(true);
  // As the first page the label is current from the start; the canvas is added by LoadGraphics.
  stack_->addWidget(message_);
  // Only set up here; whoever wants animation starts it through animationTimer().
  animationTimer_ = new QTimer(this);
  animationTimer_->setInterval(50);
  connect(animationTimer_, &QTimer::timeout, this, [this] {
    if (scene_.model) ++scene_.animationFrame;
    Redraw();
  });
  scene_.camera.Setup(width(), height());
}

// The canvas is a child widget and is deleted by the QWidget base destructor, after scene_ is
// gone. Its destructor must therefore not reach through view_ to the scene.
ModelView::~ModelView() = default;

// True means that the model was read, not that it can be seen: without OpenGL it still returns
// true and shows the reason as a message.
bool ModelView::LoadGraphics() {
  if (!scene_.OnLoadGraphics(modelFile_.toStdString())) {
    ShowMessage(QString::fromStdString(scene_.loadError));
    return false;
  }
  if (!OpenGLAvailable()) {
    ShowMessage(vide::tr("%1 is loaded (%2 triangles), but it cannot be drawn: OpenGL is not available here.")
                    .arg(modelFile_)
                    .arg(scene_.model->TriangleCount()));
    return true;
  }
  if (!canvas_) {
    canvas_ = new ModelCanvas(this);
    stack_->addWidget(canvas_);
  }
  // A canvas from an earlier load is reused, so it has to be told that its buffers are out of
  // date.
  canvas_->ModelChanged();
  stack_->setCurrentWidget(canvas_);
  return true;
}

void ModelView::UnloadGraphics() {
  scene_.OnUnloadGraphics();
  // The canvas stays in place; its next paint frees the buffers and shows an empty background.
  if (canvas_) canvas_->ModelChanged();
}

QString ModelView::Message() const {
  return stack_->currentWidget() == message_ ? message_->text() : QString();
}

void ModelView::ShowMessage(const QString& text) {
  message_->setText(text);
  stack_->setCurrentWidget(message_);
}

// Runs from the event loop, outside the canvas's paintEvent. Clearing canvas_ turns picking off
// and hands the camera's size back to the view's resizeEvent.
void ModelView::CanvasFailed(const QString& why) {
  GLAllowed() = 0;  // one failing driver is enough to know
  if (canvas_) {
    stack_->removeWidget(canvas_);
    canvas_->deleteLater();
    canvas_ = nullptr;
  }
  ShowMessage(vide::tr("The model cannot be drawn: %1").arg(why));
}

void ModelView::Redraw() {
  // update() only schedules a paint, so several changes in a row end up in one frame.
  if (canvas_) canvas_->update();
}

bool ModelView::CanPick() const { return canvas_ && !canvas_->failed(); }

QImage ModelView::Frame() const { return canvas_ ? canvas_->frame() : QImage(); }

void ModelView::SetTransparentBackground(bool transparent) {
  transparent_ = transparent;
  setAutoFillBackground(!transparent);
  // Keeps an existing canvas in step; one created later reads transparent_ in its constructor.
  if (canvas_) canvas_->setAttribute(Qt::WA_OpaquePaintEvent, !transparent);
  Redraw();
}

ModelKey ModelKeyOf(int qtKey, Qt::KeyboardModifiers modifiers) {
  // Modifiers matter only for G, so that combinations such as Ctrl+G remain free for others. The
  // arrows and zoom keys work with any modifier.
  const Qt::KeyboardModifiers mods = modifiers & ~Qt::KeypadModifier;
  switch (qtKey) {
    case Qt::Key_Left: return ModelKey::left;
    case Qt::Key_Right: return ModelKey::right;
    case Qt::Key_Up: return ModelKey::up;
    case Qt::Key_Down: return ModelKey::down;
    // The minus and equals keys whatever Shift makes of them, and the keypad's minus and plus.
    case Qt::Key_Minus:
    case Qt::Key_Underscore: return ModelKey::zoomOut;
    case Qt::Key_Equal:
    case Qt::Key_Plus: return ModelKey::zoomIn;
    case Qt::Key_G: return mods == Qt::NoModifier ? ModelKey::fillToggle : ModelKey::none;
    default: return ModelKey::none;
  }
}

void ModelView::keyPressEvent(QKeyEvent* event) {
  const ModelKey key = ModelKeyOf(event->key(), event->modifiers());
  // Passing unknown keys to the base class leaves them unaccepted, so a parent widget can still
  // handle them.
  if (key == ModelKey::none) return QWidget::keyPressEvent(event);
  if (key == ModelKey::fillToggle ? scene_.OnKeyDown(key) : scene_.OnKeyHit(key)) Redraw();
  event->accept();
}

void ModelView::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (event->button() == Qt::LeftButton) {
    // Picking needs the model on screen: without a canvas nothing can be aimed at.
    if (scene_.OnLeftButtonDown(p.x(), p.y(), CanPick())) grabMouse();
  } else if (event->button() == Qt::RightButton) {
    // Turning the light needs no hit on the model, unlike orbiting. The grab keeps moves coming
    // when the pointer leaves the view.
    if (scene_.OnRightButtonDown(p.x(), p.y())) grabMouse();
  }
  event->accept();
}

void ModelView::mouseReleaseEvent(QMouseEvent* event) {
  // Only the button that began the drag ends it; releasing the other one changes nothing.
  if (event->button() == Qt::LeftButton && scene_.moving) {
    releaseMouse();
    scene_.OnLeftButtonUp();
  } else if (event->button() == Qt::RightButton && scene_.lightMoving) {
    releaseMouse();
    scene_.OnRightButtonUp();
  }
  event->accept();
}

void ModelView::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (scene_.OnMouseMove(p.x(), p.y())) Redraw();
}

void ModelView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // With a canvas, its own resizeEvent sets the camera's size; without one the view does, so that
  // FramingDistance still has the right aspect ratio.
  if (!canvas_) scene_.camera.Setup(width(), height());
  Redraw();
}

}  // namespace vide
