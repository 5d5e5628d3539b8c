/*
 * Checks how scene and build list JSON becomes physics components, and how mistakes in it are
 * reported. The fixture points the process-wide content root at a scratch folder, where each test
 * writes its own JSON before asking Content to load or validate it. One test opens a full scene
 * and then queries the physics world with rays. The other two feed in broken scenes and layer
 * tables and look for telling fragments in the error text.
 */
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/registry.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/conveyor_belt.h"
#include "world_fixture.h"

using namespace engine;

namespace {

// Gives the scenes a component with a layer mask field, so that a mask can be read from a list of
// layer names and refused when malformed.
class MaskHolder : public Behaviour {
 public:
  LayerMask mask;
};

}  // namespace

HUSHWING_COMPONENT(MaskHolder) { type.Field("mask", &MaskHolder::mask); }

namespace {

class PhysicsContentTest : public hushwing::testing::EngineTest {
 protected:
  // The base SetUp comes first because the root is built from dataDir. The scenes folder has to
  // exist before the first Write, since an ofstream creates files but not directories.
  void SetUp() override {
    EngineTest::SetUp();
    root = dataDir + "/content";
    std::filesystem::create_directories(root + "/scenes");
    Content::set_root(root);
    Write("build.json", R"({"scenes": ["scenes/level.json"], "layers": {"8": "Obstacle", "9": "Hero"}})");
  }
  // The content root and layer names are static state that would outlive this test, so both are
  // put back for whichever test runs next.
  void TearDown() override {
    Content::set_root(HUSHWING_CONTENT_DIR);
    LayerMask::ResetLayerNames();
    EngineTest::TearDown();
  }
  // The temporary stream closes at the end of its statement, so the text is on disk before the
  // cache is dropped and the next read sees it.
  void Write(const std::string& rel, const std::string& text) {
    std::ofstream(root + "/" + rel) << text;
    Content::ClearCache();
  }
  // The error of validating a scene with this one object, or "" when it loads.
  std::string Problem(const std::string& object) {
    Write("scenes/bad.json", R"({"objects": [)" + object + "]}");
    try {
      Content::Validate("scenes/bad.json");
    } catch (const ContentError& e) { return e.what(); }
    return "";
  }
  std::string root;
};

TEST_F(PhysicsContentTest, SceneWithCollidersControllerAndBeltLoads) {
  Write("scenes/level.json", R"({"objects": [
      {"name": "Hero", "layer": 9, "position": [0, 1.1, 0], "components": [
        {"type": "CharacterController", "radius": 0.3, "height": 1.2, "center": [0, 0.1, 0], "stepOffset": 0.2,
         "slopeLimit": 50, "skinWidth": 0.05}]},
      {"name": "Wall", "layer": 8, "position": [0, 1, 3], "components": [
        {"type": "BoxCollider", "size": [4, 2, 0.5]}, {"type": "MaskHolder", "mask": ["Obstacle", "Hero"]}]},
      {"name": "Belt", "components": [{"type": "BoxCollider", "size": [2, 0.2, 6]},
        {"type": "ConveyorBelt", "velocity": 1.5, "direction": 4, "beltMode": 1}, {"type": "Rigidbody", "isKinematic": true}]},
      {"name": "Ramp", "components": [{"type": "MeshCollider",
        "mesh": {"vertices": [[0, 0, 0], [0, 1, 4], [2, 1, 4], [2, 0, 0]], "triangles": [0, 1, 2, 0, 2, 3]}}]},
      {"name": "Coin", "components": [{"type": "SphereCollider", "isTrigger": true, "radius": 0.25},
                                      {"type": "CapsuleCollider", "direction": 0, "height": 3}]}]})");
  Content::InstallSceneLoader();
  // Index 0 is scenes/level.json, the sole entry in the build list written by SetUp.
  world().OpenScene(0);

  auto& cc = *world().FindGameObject("Hero")->GetComponent<CharacterController>();
  EXPECT_FLOAT_EQ(cc.radius, 0.3f);
  EXPECT_FLOAT_EQ(cc.slopeLimit, 50.0f);
  // Obstacle is layer 8 and Hero layer 9, so the two names combine to 256 + 512 = 768.
  EXPECT_EQ(world().FindGameObject("Wall")->GetComponent<MaskHolder>()->mask.value, (1 << 8) | (1 << 9));
  auto& belt = *world().FindGameObject("Belt")->GetComponent<ConveyorBelt>();
  EXPECT_EQ(belt.direction, ConveyorBelt::Direction::Forward);
  EXPECT_EQ(belt.beltMode, ConveyorBelt::BeltMode::Pull);
  EXPECT_TRUE(world().FindGameObject("Belt")->GetComponent<Rigidbody>()->isKinematic);
  EXPECT_EQ(world().FindGameObject("Ramp")->GetComponent<MeshCollider>()->mesh.triangles.size(), 6u);

  // What was loaded is in the physics world at once.
  RaycastHit hit;
  // The ray starts inside the hero's capsule, and the mask limits it to the wall's layer. The wall
  // is 0.5 deep and centred on z = 3, so its near face is at 3 - 0.25 = 2.75.
  ASSERT_TRUE(Physics::Raycast({0, 1, 0}, {0, 0, 1}, hit, 10, LayerMask::GetMask({"Obstacle"})));
  EXPECT_EQ(hit.collider->gameObject().name(), "Wall");
  EXPECT_NEAR(hit.distance, 2.75f, 1e-4f);
  // Mask 1 selects layer 0 alone. The ramp rises 1 over 4 units of z, so at z = 2 its surface is
  // 0.5 high, well within the ray's length of 10.
  EXPECT_TRUE(Physics::Raycast({1, 5, 2}, {0, -1, 0}, 10, 1));  // the ramp's upper face
}

TEST_F(PhysicsContentTest, BadPhysicsContentIsNamed) {
  // The layer table must be known before validating, so that "Obstacle" resolves and the first
  // case complains of "Lava" alone.
  Content::ReadLayerNames();
  struct Case {
    const char* object;
    std::vector<std::string> parts;
  };
  // Numeric cases sit just past the limit: direction 6 where 5 is the last, and vertex index 1 in
  // a mesh whose one vertex has index 0.
  const Case cases[] = {
      {R"({"name": "W", "components": [{"type": "MaskHolder", "mask": ["Obstacle", "Lava"]}]})",
       {"W", "MaskHolder.mask", "no layer is named \"Lava\""}},
      {R"({"name": "W", "components": [{"type": "MaskHolder", "mask": 1.5}]})", {"MaskHolder.mask", "layer mask"}},
      {R"({"name": "B", "components": [{"type": "ConveyorBelt", "direction": 6}]})",
       {"B", "ConveyorBelt.direction", "0 to 5"}},
      {R"({"name": "B", "components": [{"type": "ConveyorBelt", "beltMode": "Push"}]})", {"ConveyorBelt.beltMode"}},
      {R"({"name": "M", "components": [{"type": "MeshCollider", "mesh": {"vertices": [[0, 0, 0]], "triangles": [0, 0, 1]}}]})",
       {"M", "MeshCollider.mesh", "not below the vertex count"}},
      {R"({"name": "M", "components": [{"type": "MeshCollider", "mesh": {"vertices": [], "triangles": [], "uv": []}}]})",
       {"MeshCollider.mesh", "uv"}},
  };
  for (const Case& c : cases) {
    const std::string problem = Problem(c.object);
    // Fragments are searched for separately, so their order and the wording between them are free
    // to change.
    for (const std::string& part : c.parts)
      EXPECT_NE(problem.find(part), std::string::npos) << c.object << " -> " << problem;
  }
  // Validating must not leave objects behind in the live world.
  EXPECT_TRUE(world().objects().empty());
}

TEST_F(PhysicsContentTest, LayerTableInBuildListIsChecked) {
  // Layer numbers run from 0 to 31, so 32 is the first one refused. "Default" already belongs to
  // layer 0, so giving it to layer 8 as well is a clash.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"32": "Far"})", "not a layer number"},        {R"({"x": "Far"})", "not a layer number"},
      {R"({"8": "Default"})", "both named \"Default\""}, {R"({"8": 3})", "expected a name"},
      {R"(["Obstacle"])", "expected an object"},
  };
  for (const auto& [table, expected] : cases) {
    Write("build.json", std::string(R"({"scenes": [], "layers": )") + table + "}");
    const std::string problem = Content::CheckAll();
    EXPECT_NE(problem.find("build.json: layers: "), std::string::npos) << problem;
    EXPECT_NE(problem.find(expected), std::string::npos) << problem;
  }
  EXPECT_EQ(LayerMask::NameToLayer("Far"), -1);  // a bad table changes nothing
  Write("build.json", R"({"scenes": [], "layers": {"8": "Obstacle"}})");
  EXPECT_EQ(Content::CheckAll(), "");
  EXPECT_EQ(LayerMask::NameToLayer("Obstacle"), 8);
}

}  // namespace
