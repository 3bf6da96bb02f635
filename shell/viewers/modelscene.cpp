/*
 * Reads a 3D model into plain triangle arrays and keeps the camera, light and drag state needed to
 * draw it, without touching OpenGL. LoadModel copies meshes out of assimp; OnLoadGraphics then
 * aims the camera at the box centre and scales its distance and clip planes to the radius. The key
 * and mouse handlers change that state and report whether anything came of the event. Left and
 * right drags share one set of start fields, so only one may run at a time. HitTest works from the
 * same matrices as the drawing, so the camera's size must match the view before a press is tested.
 */
#include "shell/viewers/modelscene.h"

#include <algorithm>
#include <cmath>

#include <QFileInfo>
#include <QVector4D>

#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include "shell/translate.h"

namespace vide {

size_t ModelData::TriangleCount() const {
  size_t n = 0;
  for (const ModelMesh& m : meshes) n += m.indices.size() / 3;
  return n;
}

// The aiScene belongs to the local importer and dies with it, so whatever is kept has to be copied
// into ModelData. `error` may be null and is written only on failure.
std::optional<ModelData> LoadModel(const std::string& path, std::string* error) {
  auto fail = [&](const QString& why) -> std::optional<ModelData> {
    if (error) *error = why.toStdString();
    return std::nullopt;
  };
  const QFileInfo info(QString::fromStdString(path));
  if (!info.exists()) return fail(tr("The model file %1 does not exist.").arg(info.filePath()));
  if (!info.isFile()) return fail(tr("%1 is not a file.").arg(info.filePath()));
  if (!info.isReadable()) return fail(tr("The model file %1 cannot be read.").arg(info.filePath()));

  Assimp::Importer importer;
  // Points and lines are of no use to a shaded view; leave them out.
  importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE, aiPrimitiveType_POINT | aiPrimitiveType_LINE);
  // Pre-transforming bakes the node transforms into the vertices, which is why the loop below can
  // walk mMeshes and ignore the node tree. Sorting by primitive type splits mixed meshes, so that
  // the points and lines can be removed.
  const unsigned flags = aiProcess_Triangulate | aiProcess_JoinIdenticalVertices | aiProcess_GenSmoothNormals |
                         aiProcess_PreTransformVertices | aiProcess_SortByPType | aiProcess_FindInvalidData |
                         aiProcess_ValidateDataStructure;
  const aiScene* scene = nullptr;
  try {
    scene = importer.ReadFile(path, flags);
  } catch (...) {
    scene = nullptr;
  }
  if (!scene || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE) || !scene->mRootNode) {
    QString why = QString::fromUtf8(importer.GetErrorString());
    if (why.isEmpty()) why = tr("unknown format");
    return fail(tr("%1 could not be read as a 3D model: %2").arg(info.fileName(), why));
  }

  ModelData data;
  // The box starts at the first vertex rather than at the origin, which would otherwise be counted
  // as part of a model lying far from it.
  bool first = true;
  for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
    const aiMesh* src = scene->mMeshes[m];
    if (!src || !(src->mPrimitiveTypes & aiPrimitiveType_TRIANGLE) || !src->mVertices) continue;
    ModelMesh mesh;
    mesh.positions.reserve(size_t(src->mNumVertices) * 3);
    for (unsigned v = 0; v < src->mNumVertices; ++v) {
      const aiVector3D& p = src->mVertices[v];
      if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
        return fail(tr("%1 is damaged: it has a vertex that is not a number.").arg(info.fileName()));
      mesh.positions.insert(mesh.positions.end(), {p.x, p.y, p.z});
      const QVector3D q(p.x, p.y, p.z);
      if (first) {
        data.minimum = data.maximum = q;
        first = false;
      } else {
        data.minimum = QVector3D(std::min(data.minimum.x(), q.x()), std::min(data.minimum.y(), q.y()),
                                 std::min(data.minimum.z(), q.z()));
        data.maximum = QVector3D(std::max(data.maximum.x(), q.x()), std::max(data.maximum.y(), q.y()),
                                 std::max(data.maximum.z(), q.z()));
      }
      // Every position gets a normal, (0, 0, 1) if it is missing or has a non-finite component,
      // because the buffer upload reads both arrays with one vertex count.
      const aiVector3D n = src->mNormals ? src->mNormals[v] : aiVector3D(0, 0, 1);
      const bool ok = std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z);
      mesh.normals.insert(mesh.normals.end(), {ok ? n.x : 0.f, ok ? n.y : 0.f, ok ? n.z : 1.f});
    }
    for (unsigned f = 0; f < src->mNumFaces; ++f) {
      const aiFace& face = src->mFaces[f];
      if (face.mNumIndices != 3) continue;
      bool inRange = true;
      // HitTest looks vertices up by these indices without a bounds check, so a face that points
      // past the vertex array must be dropped here.
      for (unsigned i = 0; i < 3; ++i) inRange = inRange && face.mIndices[i] < src->mNumVertices;
      if (!inRange) continue;
      mesh.indices.insert(mesh.indices.end(), {face.mIndices[0], face.mIndices[1], face.mIndices[2]});
    }
    if (src->mMaterialIndex < scene->mNumMaterials) {
      aiColor4D c;
      if (scene->mMaterials[src->mMaterialIndex]->Get(AI_MATKEY_COLOR_DIFFUSE, c) == AI_SUCCESS)
        mesh.diffuse = QVector3D(c.r, c.g, c.b);
    }
    if (!mesh.indices.empty()) data.meshes.push_back(std::move(mesh));
  }
  if (data.meshes.empty()) return fail(tr("%1 contains no triangles to show.").arg(info.fileName()));

  // The radius needs a second pass because the centre is known only once the box is complete.
  // Vertices at x = 0 and x = 2 on one axis give centre 1 and radius 1.
  const QVector3D centre = data.Centre();
  float r2 = 0;
  for (const ModelMesh& mesh : data.meshes)
    for (size_t i = 0; i + 2 < mesh.positions.size(); i += 3)
      r2 = std::max(r2, (QVector3D(mesh.positions[i], mesh.positions[i + 1], mesh.positions[i + 2]) - centre)
                            .lengthSquared());
  data.radius = std::sqrt(r2);
  return data;
}

// Camera ---------------------------------------------------------------------

void ModelCamera::Setup(int w, int h) {
  // At least 1 each way: both are divisors, in the aspect ratio and in HitTest.
  width = std::max(1, w);
  height = std::max(1, h);
}

// Qt takes pitch, yaw, roll while Euler stores yaw first, so conversions go by field name. Qt
// applies roll first, then pitch, then yaw.
static QQuaternion FromEuler(const Euler& e) { return QQuaternion::fromEulerAngles(e.pitch, e.yaw, e.roll); }

// Each call multiplies on the right, so a vertex meets the steps from last to first: move the
// target to the origin, undo the orientation, subtract the position, flip x and z. With position
// (0, 0, -10) the target itself ends at z = -10, ten units in front of the eye.
QMatrix4x4 ModelCamera::View() const {
  QMatrix4x4 view;
  // The camera's frame looks along +z with y up; turning it half way round y
  // gives the usual eye space (looking along -z) without mirroring the model.
  view.scale(-1, 1, -1);
  view.translate(-position);
  view.rotate(FromEuler(orientation).conjugated());
  view.translate(-target);
  return view;
}

QMatrix4x4 ModelCamera::Projection() const {
  QMatrix4x4 p;
  p.perspective(kFieldOfView, float(width) / float(height), zMin, zMax);
  return p;
}

// Scene ----------------------------------------------------------------------

// The light's start: from above and to the side, so that a model's faces are told apart.
static const QQuaternion kLightStart(0.8373192145987589f, 0.39044836208773f, 0.3468289747223941f,
                                     0.1617290069830988f);

ModelScene::ModelScene() {
  camera.position = QVector3D(0, 0, -10);
  camera.orientation = Euler{30, 0, 0};
  camera.zMin = 1;
  camera.zMax = 10000;
}

// Both planes move together, so their ratio stays the same and with it the depth precision. On
// return the diameter lies between a hundredth and a tenth of zMax. From 1 and 10000, radius 5
// (diameter 10) gives 0.1 and 1000, while radius 1000 gives 10 and 100000. A zero or non-finite
// radius leaves the planes alone, as the loops could not settle on it.
void ModelScene::FitClipPlanes(float radius, float* zMin, float* zMax) {
  const float d = 2 * radius;
  if (!(d > 0) || !std::isfinite(d)) return;
  if (*zMax / 10 > d) {
    while (*zMax / 100 > d) {
      *zMin /= 10;
      *zMax /= 10;
    }
  } else {
    while (d > *zMax / 10) {
      *zMin *= 10;
      *zMax *= 10;
    }
  }
}

bool ModelScene::OnLoadGraphics(const std::string& modelFile) {
  model.reset();
  loadError.clear();
  if (modelFile.empty()) {
    loadError = tr("No model file is given.").toStdString();
    return false;
  }
  model = LoadModel(modelFile, &loadError);
  if (!model) return false;
  const float r = model->radius;
  camera.target = model->Centre();
  // FitClipPlanes adjusts the values it is handed, so they go back to the defaults first;
  // otherwise the result would depend on the model loaded before.
  camera.zMin = 1;
  camera.zMax = 10000;
  camera.position = QVector3D(0, 0, -2 * r);
  camera.orientation = Euler{30, 0, 0};
  lightOrientation = kLightStart;
  FitClipPlanes(r, &camera.zMin, &camera.zMax);
  return true;
}

void ModelScene::OnUnloadGraphics() {
  model.reset();
  moving = lightMoving = false;
}

bool ModelScene::OnKeyDown(ModelKey key) {
  if (key != ModelKey::fillToggle) return false;
  fillMode = fillMode == 1 ? 0 : 1;
  return true;
}

bool ModelScene::OnKeyHit(ModelKey key) {
  QVector3D& p = camera.position;
  // Steps are 5% of the distance, so a key press shifts the picture about equally at any zoom. z
  // is negative: at z = -10, left takes x from 0 to -0.5, and the model moves left on screen.
  const float z = p.z();
  switch (key) {
    case ModelKey::left: p.setX(p.x() + 0.05f * z); break;
    case ModelKey::right: p.setX(p.x() - 0.05f * z); break;
    case ModelKey::up: p.setY(p.y() + 0.05f * z); break;
    case ModelKey::down: p.setY(p.y() - 0.05f * z); break;
    // The two factors are reciprocal, so zooming in undoes zooming out: -9 becomes -10 and then -9
    // again. Scaling also keeps the sign of z, so the camera cannot pass through the target.
    case ModelKey::zoomOut: p.setZ(z * 1.1111111f); break;
    case ModelKey::zoomIn: p.setZ(z * 0.9f); break;
    default: return false;
  }
  return true;
}

bool ModelScene::OnLeftButtonDown(int x, int y, bool canPick) {
  if (!canPick || moving || lightMoving) return false;
  if (!HitTest(x, y)) return false;
  startX = x;
  startY = y;
  startOrientation = camera.orientation;
  moving = true;
  return true;
}

bool ModelScene::OnRightButtonDown(int x, int y) {
  if (moving || lightMoving) return false;
  startX = x;
  startY = y;
  // toEulerAngles returns pitch in x and yaw in y, hence the swap to fill Euler.
  const QVector3D e = lightOrientation.toEulerAngles();  // pitch, yaw, roll
  startOrientation = Euler{e.y(), e.x(), e.z()};
  lightMoving = true;
  return true;
}

bool ModelScene::OnMouseMove(int x, int y) {
  if (!moving && !lightMoving) return false;
  // Measured from the press rather than from the last move, so rounding does not add up; one pixel
  // is one degree. A press at (100, 100) with yaw 30 and pitch 0, moved to (90, 105), gives yaw 40
  // and pitch 5. Setting roll to 0 does not make the light jump, since roll turns about z, the
  // very axis LightDirection rotates.
  const Euler e{startOrientation.yaw + float(startX - x), startOrientation.pitch + float(y - startY), 0};
  if (moving)
    camera.orientation = e;
  else
    lightOrientation = FromEuler(e);
  return true;
}

QVector3D ModelScene::LightDirection() const { return lightOrientation.rotatedVector(QVector3D(0, 0, 1)).normalized(); }

// At distance D a vertex has depth D + a.z and fits when |a.x| <= halfWidth * (D + a.z), likewise
// for y. Solving for D and taking the largest value over the vertices gives the answer; the zMin
// term keeps them beyond the near plane. With share 1 in a square view, a vertex one unit sideways
// at the target's depth needs about 2.01. The camera's sideways position is not considered, so the
// result holds for x = y = 0.
float ModelScene::FramingDistance(float share) const {
  if (!model || !(share > 0)) return 0;
  const float halfHeight = std::tan(ModelCamera::kFieldOfView * float(M_PI) / 360.0f) * share;
  const float halfWidth = halfHeight * float(camera.width) / float(camera.height);
  const QQuaternion toCamera = FromEuler(camera.orientation).conjugated();
  float distance = 0;
  for (const ModelMesh& mesh : model->meshes)
    for (size_t i = 0; i + 2 < mesh.positions.size(); i += 3) {
      // In the camera's frame, with the camera on -z looking along +z.
      const QVector3D a = toCamera.rotatedVector(
          QVector3D(mesh.positions[i], mesh.positions[i + 1], mesh.positions[i + 2]) - camera.target);
      distance = std::max({distance, std::fabs(a.x()) / halfWidth - a.z(), std::fabs(a.y()) / halfHeight - a.z(),
                           camera.zMin - a.z()});
    }
  return distance;
}

// Möller–Trumbore: distance along the ray, or a negative number for a miss.
static float RayTriangle(const QVector3D& o, const QVector3D& d, const QVector3D& a, const QVector3D& b,
                         const QVector3D& c) {
  const QVector3D e1 = b - a, e2 = c - a;
  const QVector3D p = QVector3D::crossProduct(d, e2);
  const float det = QVector3D::dotProduct(e1, p);
  // The ray is parallel to the triangle or the triangle has no area. The sign of det is not
  // tested, so back faces are hit too.
  if (std::fabs(det) < 1e-12f) return -1;
  const float inv = 1 / det;
  const QVector3D t = o - a;
  const float u = QVector3D::dotProduct(t, p) * inv;
  if (u < 0 || u > 1) return -1;
  const QVector3D q = QVector3D::crossProduct(t, e1);
  const float v = QVector3D::dotProduct(d, q) * inv;
  if (v < 0 || u + v > 1) return -1;
  return QVector3D::dotProduct(e2, q) * inv;
}

bool ModelScene::HitTest(int x, int y) const {
  if (!model) return false;
  bool invertible = false;
  const QMatrix4x4 inv = (camera.Projection() * camera.View()).inverted(&invertible);
  if (!invertible) return false;
  // The half aims at the pixel's centre: in a view 200 wide, x = 0 maps to -0.995. y is flipped
  // because pixels count downwards.
  const float nx = 2.0f * (float(x) + 0.5f) / float(camera.width) - 1;
  const float ny = 1 - 2.0f * (float(y) + 0.5f) / float(camera.height);
  const QVector4D n4 = inv * QVector4D(nx, ny, -1, 1), f4 = inv * QVector4D(nx, ny, 1, 1);
  if (n4.w() == 0 || f4.w() == 0) return false;
  const QVector3D nearP = n4.toVector3DAffine(), farP = f4.toVector3DAffine();
  // Left unnormalised on purpose: t then runs from 0 at the near plane to 1 at the far plane, and
  // the range test below leaves out whatever the clip planes hide.
  const QVector3D dir = farP - nearP;
  for (const ModelMesh& mesh : model->meshes) {
    auto vertex = [&](unsigned i) {
      return QVector3D(mesh.positions[3 * i], mesh.positions[3 * i + 1], mesh.positions[3 * i + 2]);
    };
    // Any hit will do, so the search stops at the first one, which need not be the nearest.
    for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
      const float t = RayTriangle(nearP, dir, vertex(mesh.indices[i]), vertex(mesh.indices[i + 1]),
                                  vertex(mesh.indices[i + 2]));
      if (t >= 0 && t <= 1) return true;
    }
  }
  return false;
}

}  // namespace vide
