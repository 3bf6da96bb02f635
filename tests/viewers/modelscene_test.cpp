/*
 * Checks model loading and the camera, light and mouse logic of the viewer's scene, without a
 * window. LoadModel turns a file into meshes or an error text; OnLoadGraphics does so for a scene
 * and sets its camera, light and clip planes, or leaves it with no model and a loadError. Picking
 * and framing also depend on the size of the view, so camera.Setup comes before HitTest and
 * FramingDistance. A drag goes through press, move and release, and while one button drags, a
 * press of the other is turned down.
 */
#include "shell/viewers/modelscene.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vide {
namespace {

const std::string kFixtures = VARDO_TEST_FIXTURES "/viewers/";

TEST(LoadModel, ReadsTheOctahedronAndTheCube) {
  std::string error;
  auto octa = LoadModel(kFixtures + "octahedron.3ds", &error);
  ASSERT_TRUE(octa) << error;
  EXPECT_EQ(octa->TriangleCount(), 8u);
  EXPECT_NEAR(octa->radius, 1.0f, 1e-5f);
  EXPECT_NEAR(octa->Centre().length(), 0.0f, 1e-5f);

  auto cube = LoadModel(kFixtures + "cube.obj", &error);
  ASSERT_TRUE(cube) << error;
  EXPECT_EQ(cube->TriangleCount(), 12u);  // six quads, triangulated
  // Half the diagonal of a cube with edges of 2: sqrt(1 + 1 + 1).
  EXPECT_NEAR(cube->radius, std::sqrt(3.0f), 1e-5f);
  // Both are flat lists of floats, three to a vertex, so equal sizes mean a normal for every
  // vertex.
  for (const ModelMesh& m : cube->meshes) EXPECT_EQ(m.normals.size(), m.positions.size());
}

// Damaged files and files that are not what their extension says: a message
// naming the file, never a crash.
TEST(LoadModel, RefusesDamagedAndMisnamedFilesWithAMessage) {
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  const QString png = tmp.filePath("picture.3ds");
  QImage picture(8, 8, QImage::Format_RGB32);
  picture.fill(Qt::red);
  picture.save(png, "PNG");
  const QString empty = tmp.filePath("empty.3ds");
  // Opening for writing creates the file, and the temporary closes it at once with nothing in it.
  QFile(empty).open(QIODevice::WriteOnly);
  QByteArray noise;
  for (int i = 0; i < 4096; ++i) noise.append(char((i * 7919) & 0xff));
  const QString noisy = tmp.filePath("noise.3ds");
  {
    QFile f(noisy);
    f.open(QIODevice::WriteOnly);
    // The four bytes after the id are the chunk's length, low byte first. The noise starts with 0,
    // 239, 222, 205, which reads as 0xCDDEEF00, against a file of 4098 bytes.
    f.write("MM");  // a 3DS chunk id with a length beyond the file
    f.write(noise);
  }
  QDir(tmp.path()).mkdir("folder.3ds");
  const struct {
    std::string path;
    const char* mentions;
  } cases[] = {
      {kFixtures + "truncated.3ds", "truncated.3ds"},
      {kFixtures + "notamodel.3ds", "notamodel.3ds"},
      {png.toStdString(), "picture.3ds"},
      {empty.toStdString(), "empty.3ds"},
      {noisy.toStdString(), "noise.3ds"},
      {tmp.filePath("folder.3ds").toStdString(), "folder.3ds"},
      {tmp.filePath("missing.3ds").toStdString(), "does not exist"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(LoadModel(c.path, &error)) << c.path;
    EXPECT_NE(error.find(c.mentions), std::string::npos) << c.path << ": " << error;
  }
}

TEST(ModelScene, LoadingFitsCameraLightAndClipPlanes) {
  ModelScene scene;
  ASSERT_TRUE(scene.OnLoadGraphics(kFixtures + "octahedron.3ds")) << scene.loadError;
  // For a radius of 1 the camera stands 2 back, and the clip planes are those in the first row of
  // ClipPlanesFollowTheRadius.
  EXPECT_FLOAT_EQ(scene.camera.position.z(), -2.0f);
  EXPECT_FLOAT_EQ(scene.camera.orientation.yaw, 30.0f);
  EXPECT_NEAR(scene.camera.zMin, 0.01f, 1e-6f);
  EXPECT_NEAR(scene.camera.zMax, 100.0f, 1e-3f);
  EXPECT_NEAR(scene.lightOrientation.scalar(), 0.8373192f, 1e-6f);

  // A later failure leaves nothing of the earlier model.
  EXPECT_FALSE(scene.OnLoadGraphics(kFixtures + "notamodel.3ds"));
  EXPECT_FALSE(scene.HasModel());
  EXPECT_FALSE(scene.loadError.empty());
}

// The rubber duck the IDE ships, made by scripts/make_duck.py at build time.
TEST(LoadModel, ReadsTheDuckThatShipsWithTheIDE) {
  std::string error;
  auto duck = LoadModel(VARDO_DUCK_MODEL, &error);
  ASSERT_TRUE(duck) << error;
  EXPECT_GT(duck->TriangleCount(), 1000u);
  EXPECT_GT(duck->radius, 1.0f);
  // Yellow body, orange beak, black eyes.
  auto has = [&](QVector3D colour) {
    return std::any_of(duck->meshes.begin(), duck->meshes.end(),
                       [&](const ModelMesh& m) { return (m.diffuse - colour).length() < 0.05f; });
  };
  EXPECT_TRUE(has({1.0f, 214 / 255.0f, 32 / 255.0f}));
  EXPECT_TRUE(has({1.0f, 122 / 255.0f, 16 / 255.0f}));
  EXPECT_TRUE(has({20 / 255.0f, 20 / 255.0f, 24 / 255.0f}));
  ModelScene scene;
  EXPECT_TRUE(scene.OnLoadGraphics(VARDO_DUCK_MODEL)) << scene.loadError;
}

// From the distance it gives, the whole model is inside that share of the view, and no closer.
TEST(ModelScene, FramingDistanceFitsTheModelIntoTheView) {
  for (const char* file : {"octahedron.3ds", "cube.obj"}) {
    // A square, a wide and a tall view, so that either the width or the height can be the limit.
    for (const auto& [width, height, share] : {std::tuple{400, 400, 0.9f}, {600, 300, 0.5f}, {300, 600, 1.0f}}) {
      SCOPED_TRACE(testing::Message() << file << " " << width << "x" << height << " " << share);
      ModelScene scene;
      ASSERT_TRUE(scene.OnLoadGraphics(kFixtures + file));
      scene.camera.Setup(width, height);
      scene.camera.orientation = Euler{-70, 20, 10};
      const float d = scene.FramingDistance(share);
      ASSERT_GT(d, 0);
      // The lambda moves the camera to distance d before it reads View(), so the matrix shows the
      // model from there.
      const QMatrix4x4 mvp = scene.camera.Projection() * [&] {
        scene.camera.position = QVector3D(0, 0, -d);
        return scene.camera.View();
      }();
      float most = 0;
      for (const ModelMesh& m : scene.model->meshes)
        for (size_t i = 0; i + 2 < m.positions.size(); i += 3) {
          // map() divides by w, so the edges of the view lie at -1 and 1. With a share of 0.5 the
          // outermost vertex must therefore land at 0.5, on whichever axis is the tighter.
          const QVector3D ndc = mvp.map(QVector3D(m.positions[i], m.positions[i + 1], m.positions[i + 2]));
          most = std::max({most, std::fabs(ndc.x()), std::fabs(ndc.y())});
        }
      EXPECT_NEAR(most, share, 1e-3f);
    }
  }
  ModelScene empty;
  EXPECT_EQ(empty.FramingDistance(0.9f), 0.0f);
}

TEST(ModelScene, ClipPlanesFollowTheRadius) {
  // In each row zMax is 10000 times zMin. A radius of 50 keeps the starting 1 and 10000, a radius
  // of 1 pulls both in a hundredfold and 5000 pushes both out tenfold; 0 leaves them as they were.
  const struct {
    float radius, zMin, zMax;
  } cases[] = {{1, 0.01f, 100}, {5000, 10, 100000}, {50, 1, 10000}, {0.001f, 1e-5f, 0.1f}, {0, 1, 10000}};
  for (const auto& c : cases) {
    float zMin = 1, zMax = 10000;
    ModelScene::FitClipPlanes(c.radius, &zMin, &zMax);
    // The tolerance scales with the value; a fixed one wide enough for 10 would let a zMin of 1e-5
    // pass as 0.
    EXPECT_NEAR(zMin, c.zMin, c.zMin * 1e-4f) << c.radius;
    EXPECT_NEAR(zMax, c.zMax, c.zMax * 1e-4f) << c.radius;
  }
}

TEST(ModelScene, KeysMoveAndZoomTheCamera) {
  ModelScene scene;
  scene.camera.position = QVector3D(0, 0, -20);
  // Each row starts where the one before it ended, so right undoes left and down undoes up.
  const struct {
    ModelKey key;
    QVector3D after;
  } moves[] = {{ModelKey::left, {-1, 0, -20}}, {ModelKey::right, {0, 0, -20}}, {ModelKey::up, {0, -1, -20}},
               {ModelKey::down, {0, 0, -20}}};
  for (const auto& m : moves) {
    EXPECT_TRUE(scene.OnKeyHit(m.key));
    EXPECT_NEAR((scene.camera.position - m.after).length(), 0.0f, 1e-5f);
  }
  // Three steps out must take the distance from 20 past 27, and three steps in must bring it back,
  // so zooming in has to undo zooming out.
  for (int i = 0; i < 3; ++i) scene.OnKeyHit(ModelKey::zoomOut);
  EXPECT_GT(-scene.camera.position.z(), 27.0f);
  for (int i = 0; i < 3; ++i) scene.OnKeyHit(ModelKey::zoomIn);
  EXPECT_NEAR(scene.camera.position.z(), -20.0f, 20.0f * 1e-5f);
  EXPECT_FALSE(scene.OnKeyHit(ModelKey::none));
}

TEST(ModelScene, GTogglesWireframe) {
  ModelScene scene;
  EXPECT_TRUE(scene.OnKeyDown(ModelKey::fillToggle));
  EXPECT_EQ(scene.fillMode, 1);
  EXPECT_TRUE(scene.OnKeyDown(ModelKey::fillToggle));
  EXPECT_EQ(scene.fillMode, 0);
  // OnKeyDown turns down a movement key, which OnKeyHit takes.
  EXPECT_FALSE(scene.OnKeyDown(ModelKey::left));
  EXPECT_EQ(scene.fillMode, 0);
}

class ModelSceneDrag : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scene.OnLoadGraphics(kFixtures + "octahedron.3ds")) << scene.loadError;
    // Fixes the pixel scale the tests rely on: (200, 200) is the centre of the view.
    scene.camera.Setup(400, 400);
  }
  ModelScene scene;
};

TEST_F(ModelSceneDrag, PickingHitsTheModelOnlyWhereItIs) {
  // Fitted, the model fills the view; from four times as far it covers the middle quarter.
  EXPECT_TRUE(scene.HitTest(200, 200));
  EXPECT_FALSE(scene.HitTest(2, 2));
  scene.camera.position = QVector3D(0, 0, -8);
  EXPECT_TRUE(scene.HitTest(200, 200));
  // At distance 8 the model spans about 100 of the 400 pixels, from 150 to 250: 235 lies inside,
  // while 330 and 70 are both 130 away from the centre.
  EXPECT_TRUE(scene.HitTest(235, 200));
  EXPECT_FALSE(scene.HitTest(330, 200));
  EXPECT_FALSE(scene.HitTest(200, 70));
  // Panned to one side, the middle of the view misses.
  scene.camera.position = QVector3D(3, 0, -8);
  EXPECT_FALSE(scene.HitTest(200, 200));
  // A miss, or no way to pick, starts no drag.
  EXPECT_FALSE(scene.OnLeftButtonDown(2, 2, true));
  EXPECT_FALSE(scene.OnLeftButtonDown(200, 200, false));
  EXPECT_FALSE(scene.moving);
}

TEST_F(ModelSceneDrag, LeftDragOrbitsTheCamera) {
  ASSERT_TRUE(scene.OnLeftButtonDown(200, 200, true));
  EXPECT_TRUE(scene.OnMouseMove(190, 215));
  EXPECT_FLOAT_EQ(scene.camera.orientation.yaw, 40.0f);  // 30 + (200 - 190)
  // 215 - 200, from a starting pitch of 0.
  EXPECT_FLOAT_EQ(scene.camera.orientation.pitch, 15.0f);
  EXPECT_FLOAT_EQ(scene.camera.orientation.roll, 0.0f);
  // The right button is ignored during a left drag.
  const QQuaternion light = scene.lightOrientation;
  EXPECT_FALSE(scene.OnRightButtonDown(10, 10));
  EXPECT_FALSE(scene.lightMoving);
  scene.OnMouseMove(200, 200);
  EXPECT_EQ(scene.lightOrientation, light);
  scene.OnLeftButtonUp();
  EXPECT_FALSE(scene.OnMouseMove(0, 0));
  EXPECT_FLOAT_EQ(scene.camera.orientation.yaw, 30.0f);
}

TEST_F(ModelSceneDrag, RightDragTurnsTheLight) {
  const Euler camera = scene.camera.orientation;
  const QVector3D before = scene.LightDirection();
  ASSERT_TRUE(scene.OnRightButtonDown(100, 100));
  EXPECT_FALSE(scene.OnLeftButtonDown(200, 200, true));  // ignored during a right drag
  // 40 pixels to the left turn the light, while the camera has to keep its yaw.
  EXPECT_TRUE(scene.OnMouseMove(60, 100));
  EXPECT_GT((scene.LightDirection() - before).length(), 0.1f);
  EXPECT_FLOAT_EQ(scene.camera.orientation.yaw, camera.yaw);
  // Back at the start, the light is where it was.
  scene.OnMouseMove(100, 100);
  EXPECT_NEAR((scene.LightDirection() - before).length(), 0.0f, 1e-4f);
  scene.OnRightButtonUp();
  EXPECT_FALSE(scene.lightMoving);
}

}  // namespace
}  // namespace vide
