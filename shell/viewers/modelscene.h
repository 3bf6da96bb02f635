// The model viewer's scene without any graphics context: the model as
// triangles read through assimp, the camera that aims at the model's
// centre, the light, and what keys and drags do to them. The view only
// draws what this holds, so all of it is testable offscreen.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QMatrix4x4>
#include <QQuaternion>
#include <QVector3D>

namespace vide {

struct ModelMesh {
  std::vector<float> positions;       // x, y, z per vertex
  std::vector<float> normals;         // x, y, z per vertex
  std::vector<unsigned> indices;      // three per triangle
  QVector3D diffuse{0.8f, 0.8f, 0.8f};  // the material's diffuse colour
};

struct ModelData {
  std::vector<ModelMesh> meshes;
  QVector3D minimum, maximum;  // the bounding box corners
  float radius = 0;            // largest distance of a vertex from the box centre
  size_t TriangleCount() const;
  QVector3D Centre() const { return (minimum + maximum) / 2; }
};

// Reads a model file. On failure the result is empty and `error` says why in
// words a user understands; a damaged file or one that is not a model never
// ends the program.
std::optional<ModelData> LoadModel(const std::string& path, std::string* error);

// Euler angles in degrees.
struct Euler {
  float yaw = 0, pitch = 0, roll = 0;
};

// The camera aims at its target: in the target's frame turned by the
// orientation, it sits at `position` and looks along +z (so z is negative
// in front of the model).
struct ModelCamera {
  static constexpr float kFieldOfView = 53.0f;  // vertical, degrees
  QVector3D position{0, 0, -10};
  Euler orientation{30, 0, 0};
  float zMin = 1, zMax = 10000;
  QVector3D target;
  int width = 1, height = 1;

  void Setup(int w, int h);
  QMatrix4x4 View() const;
  QMatrix4x4 Projection() const;
};

// Keys after the translation of the widget's key events.
enum class ModelKey { none, left, right, up, down, zoomOut, zoomIn, fillToggle };

class ModelScene {
 public:
  ModelScene();

  // Loads the model and fits the camera, the light and the clip planes to it;
  // false (and `loadError`) when the file cannot be read. A failed load keeps
  // no part of an earlier model.
  bool OnLoadGraphics(const std::string& modelFile);
  void OnUnloadGraphics();
  bool HasModel() const { return model.has_value(); }

  // Shrinks or grows the clip planes by tens until they frame a model of this radius.
  static void FitClipPlanes(float radius, float* zMin, float* zMax);

  // G toggles the fill mode; the others move the camera. True when the view must be redrawn.
  bool OnKeyDown(ModelKey key);
  bool OnKeyHit(ModelKey key);

  // A left press starts orbiting only when the press hits the model and
  // `canPick` says hit selection is possible. True when a drag began.
  bool OnLeftButtonDown(int x, int y, bool canPick);
  bool OnRightButtonDown(int x, int y);
  // True when the view must be redrawn.
  bool OnMouseMove(int x, int y);
  void OnLeftButtonUp() { moving = false; }
  void OnRightButtonUp() { lightMoving = false; }

  // The least distance from the target at which the camera, as it is turned, sees the whole
  // model inside `share` (0 to 1) of the view's width and height; 0 without a model.
  float FramingDistance(float share) const;

  // The ray through the pixel (x, y) hits a triangle of the model.
  bool HitTest(int x, int y) const;
  QVector3D LightDirection() const;  // world space, unit length

  int fillMode = 0;  // 0 solid, 1 wireframe
  bool moving = false;
  bool lightMoving = false;
  ModelCamera camera;
  std::optional<ModelData> model;
  std::string loadError;
  int startX = 0, startY = 0;
  Euler startOrientation;
  QQuaternion lightOrientation;
  int animationFrame = 0;
};

}  // namespace vide
