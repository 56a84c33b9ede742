// Render state as scene data: shared and own materials, meshes, lines and
// the scene's ambient colours, from code and from templates.
#include <gtest/gtest.h>

#include "platform/engine/world.h"
#include "platform/render/camera.h"
#include "platform/render/line_renderer.h"
#include "platform/render/material_set.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_assets.h"
#include "platform/render/render_components.h"
#include "platform/render/render_settings.h"

namespace gh {
namespace {

// A getter's default is not stored: color() answers white on a new material while
// HasProperty("_Color") stays false until SetColor writes an entry.
TEST(Material, NamedPropertiesWithEngineDefaults) {
  Material m;
  EXPECT_EQ(m.color(), (Color{1, 1, 1, 1}));
  EXPECT_EQ(m.renderQueue(), RenderQueue::Geometry);
  EXPECT_EQ(m.mainTextureScale(), Vec2(1, 1));
  EXPECT_FALSE(m.HasProperty("_Color"));
  m.SetColor({1, 0, 0, 1});
  // The short setter writes under "_MainTex", which is where the named getters look. Setting only
  // the offset is enough for HasProperty to turn true, and the scale that was not set still reads
  // 1, 1.
  m.SetMainTextureOffset({0.25f, 0.5f});
  EXPECT_EQ(m.GetColor("_Color"), (Color{1, 0, 0, 1}));
  EXPECT_EQ(m.GetTextureOffset("_MainTex"), Vec2(0.25f, 0.5f));
  EXPECT_EQ(m.GetTextureScale("_MainTex"), Vec2(1, 1));
  EXPECT_TRUE(m.HasProperty("_MainTex"));
}

TEST(Renderer, OwnMaterialIsACopyMadeOnceAndSharedOnesStayShared) {
  World world;
  auto shared = std::make_shared<Material>("Unlit/Color", "Guide");
  auto& a = world.CreateGameObject("a").AddComponent<MeshRenderer>();
  auto& b = world.CreateGameObject("b").AddComponent<MeshRenderer>();
  a.SetSharedMaterial(shared);
  b.SetSharedMaterial(shared);

  // Both renderers hold the same pointer, so a change made through it shows in b without assigning
  // the material again.
  shared->SetColor({1, 0, 0, 1});
  EXPECT_EQ(b.sharedMaterial()->color(), (Color{1, 0, 0, 1}));

  // material() copies on the first call, puts the copy in a's slot and returns that same pointer
  // afterwards. sharedMaterial() only reads, so b is inspected through it: the HasOwnMaterial
  // check on b below relies on b not having been asked for its own.
  MaterialPtr own = a.material();
  EXPECT_NE(own, shared);
  EXPECT_EQ(own, a.material());
  EXPECT_EQ(own->name(), "Guide (Instance)");
  EXPECT_EQ(own->shader(), "Unlit/Color");
  // Green goes to the copy alone; the original must still be red, since b draws with it. From here
  // on a's sharedMaterial() means the copy too.
  own->SetColor({0, 1, 0, 1});
  EXPECT_EQ(shared->color(), (Color{1, 0, 0, 1}));
  EXPECT_EQ(a.sharedMaterial(), own);
  EXPECT_TRUE(a.HasOwnMaterial());
  EXPECT_FALSE(b.HasOwnMaterial());

  // A renderer without material gets a default instance.
  auto& c = world.CreateGameObject("c").AddComponent<LineRenderer>();
  EXPECT_NE(c.material(), nullptr);
  EXPECT_EQ(c.materials().size(), 1u);
}

TEST(Mesh, PrimitivesFaceOutwardAndBoundTheirSize) {
  for (const char* name : {"Quad", "Plane", "Cube", "Sphere"}) {
    SCOPED_TRACE(name);
    MeshPtr mesh = Mesh::Primitive(name);
    ASSERT_NE(mesh, nullptr);
    // The loop below reads three indices at a time and uses each one for both vertices and
    // normals. These two sizes are asserted, not just expected, because a mismatch would make it
    // read out of bounds.
    ASSERT_EQ(mesh->triangles.size() % 3, 0u);
    ASSERT_EQ(mesh->normals.size(), mesh->vertices.size());
    // Clockwise seen from the front: cross(b - a, c - a) points along the normal.
    for (size_t i = 0; i < mesh->triangles.size(); i += 3) {
      const Vec3 &a = mesh->vertices[mesh->triangles[i]],
                 &b = mesh->vertices[mesh->triangles[i + 1]],
                 &c = mesh->vertices[mesh->triangles[i + 2]];
      // With a = (0,0,0), b = (0,1,0), c = (1,0,0) the cross product is (0,0,-1): a viewer on the
      // -z side, with x to the right and y up, sees the corners clockwise and is the one the face
      // points at.
      Vec3 face = glm::cross(b - a, c - a);
      // A triangle with two corners in the same place has no area and so no direction; its dot
      // product would be about 0 and fail the test below without meaning a wrong winding.
      if (glm::length(face) < 1e-6f) continue;  // the sphere's poles
      // On the sphere the three corner normals differ, so their sum stands for the face. Only the
      // sign of the dot product counts, hence no normalising.
      const Vec3 normal = mesh->normals[mesh->triangles[i]] +
                          mesh->normals[mesh->triangles[i + 1]] +
                          mesh->normals[mesh->triangles[i + 2]];
      EXPECT_GT(glm::dot(face, normal), 0) << "triangle " << i / 3;
    }
  }
  // The cube measures 1 along each axis and the plane 10 by 10 with no height. Extents are half a
  // size, so 0.5 means a sphere of diameter 1. An unknown name gives null, not a substitute mesh.
  EXPECT_EQ(Mesh::Primitive("Cube")->bounds().size(), Vec3(1));
  EXPECT_NEAR(Mesh::Primitive("Sphere")->bounds().extents.y, 0.5f, 1e-6);
  EXPECT_EQ(Mesh::Primitive("Plane")->bounds().size(), Vec3(10, 0, 10));
  EXPECT_EQ(Mesh::Primitive("Table"), nullptr);
}

TEST(LineRenderer, PointsInWorldOrObjectSpace) {
  World world;
  auto& line = world.CreateGameObject("line").AddComponent<LineRenderer>();
  line.transform().SetPosition({10, 0, 0});
  // The count makes the points, at the origin until they are set: point 0 is left alone and reads
  // as zero. An index outside the count does not grow the line.
  line.SetPositionCount(2);
  line.SetPosition(1, {0, 0, 5});
  line.SetPosition(7, {9, 9, 9});  // ignored
  EXPECT_EQ(line.GetPositions(), (std::vector<Vec3>{{0, 0, 0}, {0, 0, 5}}));
  EXPECT_EQ(line.WorldPositions()[1], Vec3(0, 0, 5));
  // The flag changes how the stored points are read, not the points: (0, 0, 5) is now relative to
  // the object at (10, 0, 0), which gives (10, 0, 5).
  line.useWorldSpace = false;
  EXPECT_EQ(line.WorldPositions()[1], Vec3(10, 0, 5));
}

class RenderTemplateTest : public testing::Test {
 protected:
  // Templates name their components by text such as "Camera", so the types have to be known to the
  // world before a test instantiates one. The world member already exists when this body runs.
  RenderTemplateTest() { RegisterRenderComponents(world.components()); }
  World world;
};

TEST_F(RenderTemplateTest, RenderersCameraAndSettingsComeFromTemplates) {
  // The fields use the different forms a template may have: a material by name, in a list, or
  // described in place; colours of three or four numbers; enums as plain numbers.
  world.templates().AddFromText(R"({"templates": [{"name": "Scene", "children": [
    {"name": "Main Camera", "tag": "MainCamera", "components": [{"type": "Camera", "fields": {
      "fieldOfView": 45, "nearClipPlane": 1, "farClipPlane": 500, "clearFlags": 2,
      "backgroundColor": [0, 0, 0, 1], "depth": -1}}]},
    {"name": "Guide", "components": [
      {"type": "MeshFilter", "fields": {"mesh": "Cube"}},
      {"type": "MeshRenderer", "fields": {"material": "GuideLine", "sortingOrder": 3, "receiveShadows": false}}]},
    {"name": "Ring", "components": [
      {"type": "MeshRenderer", "fields": {"materials": ["GuideLine", {"color": [0, 0, 1], "renderQueue": 3000}]}}]},
    {"name": "Path", "components": [{"type": "LineRenderer", "fields": {
      "positions": [[0, 0, 0], [1, 0, 2]], "startWidth": 0.1, "endColor": [1, 0, 0, 1], "useWorldSpace": false,
      "material": {"name": "PathLine", "shader": "Sprites/Default", "mainTexture": "dash",
                   "mainTextureScale": [4, 1], "floats": {"_Speed": 2}}}}]},
    {"name": "Materials", "components": [{"type": "MaterialSet", "fields": {"materials": [
      {"name": "GuideLine", "shader": "Unlit/Color", "color": [1, 1, 1, 0.5]}]}}]},
    {"name": "Lighting", "components": [{"type": "RenderSettings", "fields": {
      "ambientMode": 1, "ambientEquatorColor": [0.5, 0.5, 0.5, 1]}}]}]}]})");
  GameObject& scene = world.Instantiate("Scene");

  Camera* camera = Camera::Main(world);
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->fieldOfView, 45);
  // The 2 in the template is read as the enum's value.
  EXPECT_EQ(camera->clearFlags, CameraClearFlags::SolidColor);
  EXPECT_EQ(camera->farClipPlane, 500);

  auto* guide = scene.transform().Find("Guide")->gameObject().GetComponent<MeshRenderer>();
  auto* ring = scene.transform().Find("Ring")->gameObject().GetComponent<MeshRenderer>();
  ASSERT_TRUE(guide && ring);
  EXPECT_EQ(guide->DrawnMesh()->name(), "Cube");
  // A cube has 8 corners, but each of its 6 faces needs its own normals there, so it has 6 * 4 =
  // 24 vertices.
  EXPECT_EQ(guide->DrawnMesh()->vertices.size(), 24u);
  EXPECT_EQ(guide->sortingOrder, 3);
  EXPECT_FALSE(guide->receiveShadows);
  // The MaterialSet defined "GuideLine" though it comes later in the template.
  ASSERT_NE(guide->sharedMaterial(), nullptr);
  EXPECT_EQ(guide->sharedMaterial()->shader(), "Unlit/Color");
  // This compares pointers: both renderers must get the one material of that name, not equal
  // copies.
  EXPECT_EQ(guide->sharedMaterial(), ring->sharedMaterials()[0]);
  EXPECT_EQ(ring->sharedMaterials()[1]->renderQueue(), 3000);
  // The template gave three numbers; the missing alpha becomes 1.
  EXPECT_EQ(ring->sharedMaterials()[1]->color(), (Color{0, 0, 1, 1}));

  auto* path = scene.transform().Find("Path")->gameObject().GetComponent<LineRenderer>();
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(path->positionCount(), 2);
  EXPECT_FLOAT_EQ(path->startWidth, 0.1f);
  EXPECT_FALSE(path->useWorldSpace);
  EXPECT_EQ(path->sharedMaterial()->mainTexture(), "dash");
  EXPECT_EQ(path->sharedMaterial()->mainTextureScale(), Vec2(4, 1));
  EXPECT_EQ(path->sharedMaterial()->GetFloat("_Speed"), 2);
  // A material described in place under a name can be found by that name as well.
  EXPECT_EQ(RenderAssets::Of(world).FindMaterial("PathLine"), path->sharedMaterial());

  RenderSettings& settings = RenderSettings::Of(world);
  EXPECT_EQ(settings.ambientMode, AmbientMode::Trilight);
  EXPECT_EQ(settings.ambientEquatorColor, (Color{0.5f, 0.5f, 0.5f, 1}));

  // A second instance shares the first one's materials.
  GameObject& again = world.Instantiate("Scene");
  // The second instance brings its own MaterialSet that defines "GuideLine" again; the material
  // already in use must be kept, not replaced.
  EXPECT_EQ(
      again.transform().Find("Guide")->gameObject().GetComponent<MeshRenderer>()->sharedMaterial(),
      guide->sharedMaterial());
}

TEST_F(RenderTemplateTest, BadMaterialDescriptionsNameTheProblem) {
  world.templates().AddFromText(R"({"name": "Bad", "components": [
    {"type": "MeshRenderer", "fields": {"material": {"colour": [1, 0, 0]}}}]})");
  // The unknown key has to surface when the template is instantiated: adding it happens outside
  // the try block, so an exception there would fail the test. FAIL is reached only if nothing was
  // thrown.
  try {
    world.Instantiate("Bad");
    FAIL() << "no error";
  } catch (const TemplateError& e) {
    EXPECT_NE(std::string(e.what()).find("colour"), std::string::npos) << e.what();
  }
}

TEST(RenderSettings, OnePerWorldMadeOnDemandAndTakenOverByATemplateOne) {
  World world;
  RenderSettings& made = RenderSettings::Of(world);
  // Addresses are compared, as equal values would not show that the second call returned the same
  // object.
  EXPECT_EQ(&RenderSettings::Of(world), &made);
  made.ambientEquatorColor = {0, 0, 0, 1};
  auto& scene = world.CreateGameObject("scene").AddComponent<RenderSettings>();
  EXPECT_EQ(&RenderSettings::Of(world), &scene);
  // Immediate destruction matters, because the next line asks again without a tick in between. The
  // settings made on demand were set aside, not destroyed, so the first reference is valid again.
  world.DestroyImmediate(scene.gameObject());
  EXPECT_EQ(&RenderSettings::Of(world), &made);
}

}  // namespace
}  // namespace gh
