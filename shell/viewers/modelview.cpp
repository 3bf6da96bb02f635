#include "shell/viewers/modelview.h"

#include <memory>
#include <vector>

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLBuffer>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QOpenGLWidget>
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

int& GLAllowed() {
  static int allowed = -1;  // -1 not yet tested
  return allowed;
}

}  // namespace

bool ModelView::OpenGLAvailable() {
  int& state = GLAllowed();
  if (state < 0) {
    QOpenGLContext context;
    QOffscreenSurface surface;
    surface.create();
    state = context.create() && surface.isValid() && context.makeCurrent(&surface) ? 1 : 0;
    if (state) context.doneCurrent();
  }
  return state == 1;
}

void ModelView::SetOpenGLAllowed(bool allowed) {
  if (!allowed)
    GLAllowed() = 0;
  else if (GLAllowed() == 0)
    GLAllowed() = -1;  // test again
}

// The canvas -----------------------------------------------------------------

class ModelCanvas : public QOpenGLWidget, protected QOpenGLFunctions {
 public:
  explicit ModelCanvas(ModelView* view) : QOpenGLWidget(view), view_(view) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
  }
  ~ModelCanvas() override {
    if (!initialised_) return;
    makeCurrent();
    FreeBuffers();
    program_.reset();
    doneCurrent();
  }
  // The model changed: its buffers are made again before the next frame.
  void ModelChanged() { dirty_ = true; update(); }
  bool failed() const { return failed_; }

 protected:
  void initializeGL() override {
    initialised_ = true;
    if (!context() || !context()->isValid()) return Fail(vide::tr("No OpenGL context could be created."));
    initializeOpenGLFunctions();
    program_ = std::make_unique<QOpenGLShaderProgram>();
    if (!program_->addShaderFromSourceCode(QOpenGLShader::Vertex, kVertexShader) ||
        !program_->addShaderFromSourceCode(QOpenGLShader::Fragment, kFragmentShader) || !program_->link())
      return Fail(vide::tr("The OpenGL driver refused the model shaders: %1").arg(program_->log()));
    dirty_ = true;
  }

  void resizeGL(int w, int h) override { view_->scene_.camera.Setup(w, h); }

  void paintGL() override {
    glClearColor(kBackground.redF(), kBackground.greenF(), kBackground.blueF(), 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (failed_ || !program_) return;
    if (dirty_) Upload();
    const ModelScene& scene = view_->scene_;
    if (!scene.model || meshes_.empty()) return;
    glEnable(GL_DEPTH_TEST);
    program_->bind();
    program_->setUniformValue("mvp", scene.camera.Projection() * scene.camera.View());
    program_->setUniformValue("lightDir", scene.LightDirection());
    const bool wire = scene.fillMode == 1;
    program_->setUniformValue("lit", wire ? 0.0f : 1.0f);
    for (auto& mesh : meshes_) {
      Mesh& m = *mesh;
      program_->setUniformValue("colour", wire ? m.diffuse * 0.35f : m.diffuse);
      m.vertices.bind();
      program_->enableAttributeArray("position");
      program_->enableAttributeArray("normal");
      program_->setAttributeBuffer("position", GL_FLOAT, 0, 3, 6 * sizeof(float));
      program_->setAttributeBuffer("normal", GL_FLOAT, 3 * sizeof(float), 3, 6 * sizeof(float));
      QOpenGLBuffer& ib = wire ? m.lines : m.triangles;
      ib.bind();
      glDrawElements(wire ? GL_LINES : GL_TRIANGLES, wire ? m.lineCount : m.triangleCount, GL_UNSIGNED_INT,
                     nullptr);
      ib.release();
      m.vertices.release();
    }
    program_->release();
  }

 private:
  struct Mesh {
    QOpenGLBuffer vertices{QOpenGLBuffer::VertexBuffer};
    QOpenGLBuffer triangles{QOpenGLBuffer::IndexBuffer};
    QOpenGLBuffer lines{QOpenGLBuffer::IndexBuffer};
    int triangleCount = 0, lineCount = 0;
    QVector3D diffuse;
  };

  void Fail(const QString& why) {
    failed_ = true;
    // Leave the paint cycle before the canvas is replaced by the message.
    QMetaObject::invokeMethod(view_, [v = view_, why] { v->CanvasFailed(why); }, Qt::QueuedConnection);
  }

  void FreeBuffers() {
    for (auto& m : meshes_) {
      m->vertices.destroy();
      m->triangles.destroy();
      m->lines.destroy();
    }
    meshes_.clear();
  }

  void Upload() {
    dirty_ = false;
    FreeBuffers();
    const ModelScene& scene = view_->scene_;
    if (!scene.model) return;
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
  }

  ModelView* view_;
  std::unique_ptr<QOpenGLShaderProgram> program_;
  std::vector<std::unique_ptr<Mesh>> meshes_;
  bool initialised_ = false, failed_ = false, dirty_ = true;
};

// The view -------------------------------------------------------------------

ModelView::ModelView(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, kBackground);
  setPalette(pal);
  stack_ = new QStackedLayout(this);
  stack_->setContentsMargins(0, 0, 0, 0);
  message_ = new QLabel(this);
  message_->setAlignment(Qt::AlignCenter);
  message_->setWordWrap(true);
  message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  message_->setMargin(16);
  stack_->addWidget(message_);
  animationTimer_ = new QTimer(this);
  animationTimer_->setInterval(50);
  connect(animationTimer_, &QTimer::timeout, this, [this] {
    if (scene_.model) ++scene_.animationFrame;
    Redraw();
  });
  scene_.camera.Setup(width(), height());
}

ModelView::~ModelView() = default;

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
  canvas_->ModelChanged();
  stack_->setCurrentWidget(canvas_);
  return true;
}

void ModelView::UnloadGraphics() {
  scene_.OnUnloadGraphics();
  if (canvas_) canvas_->ModelChanged();
}

QString ModelView::Message() const {
  return stack_->currentWidget() == message_ ? message_->text() : QString();
}

void ModelView::ShowMessage(const QString& text) {
  message_->setText(text);
  stack_->setCurrentWidget(message_);
}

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
  if (canvas_) canvas_->update();
}

ModelKey ModelKeyOf(int qtKey, Qt::KeyboardModifiers modifiers) {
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
  if (key == ModelKey::none) return QWidget::keyPressEvent(event);
  if (key == ModelKey::fillToggle ? scene_.OnKeyDown(key) : scene_.OnKeyHit(key)) Redraw();
  event->accept();
}

void ModelView::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (event->button() == Qt::LeftButton) {
    // Picking needs the model on screen: without a canvas nothing can be aimed at.
    if (scene_.OnLeftButtonDown(p.x(), p.y(), canvas_ && !canvas_->failed())) grabMouse();
  } else if (event->button() == Qt::RightButton) {
    if (scene_.OnRightButtonDown(p.x(), p.y())) grabMouse();
  }
  event->accept();
}

void ModelView::mouseReleaseEvent(QMouseEvent* event) {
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
  if (!canvas_) scene_.camera.Setup(width(), height());
  Redraw();
}

}  // namespace vide
