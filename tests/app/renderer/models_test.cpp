// Which model the window draws for the hero prefab's parts as the level's triggers change it.
#include <cmath>
#include <string>
#include <vector>

#include "app/renderer/models.h"
#include "engine/core/content.h"
#include "engine/media/animator.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "fixture.h"
#include "game/flow/level_flow.h"

using namespace engine;
using namespace hushwing::renderer;

namespace {

class ModelsTest : public hushwing::testing::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    Content::InstallSceneLoader();
  }
};

// After the disguise video the bird's models are off and the plant shows: the window must draw
// the plant (with its shadow) and no bird, and the bird again once caught.
TEST_F(ModelsTest, TheDisguisedHeroShowsAsThePlantAlone) {
  GameObject& hero = Instantiate(Content::Prefab("prefabs/hero.json"));
  world().Frame();
  GameObject& bird = hero.transform().Find("Bird")->gameObject();
  GameObject& plant = hero.transform().Find("Bird/Plant")->gameObject();
  const Look* birdLook = LookFor(bird);
  ASSERT_NE(birdLook, nullptr);
  EXPECT_GT(ShadowRadius(*birdLook, bird), 0.0f);

  hero.GetComponent<Animator>()->SetTrigger("plantEnable");
  world().RunFrames(2);
  ASSERT_TRUE(plant.activeInHierarchy());
  const Look* plantLook = LookFor(plant);
  ASSERT_NE(plantLook, nullptr);
  EXPECT_TRUE(CastsShadow(*plantLook));
  EXPECT_EQ(ShadowRadius(*birdLook, bird), 0.0f);  // the bird is not drawn either

  hero.GetComponent<Animator>()->SetTrigger("Death");
  world().RunFrames(2);
  EXPECT_FALSE(plant.activeInHierarchy());
  EXPECT_GT(ShadowRadius(*birdLook, bird), 0.0f);
}

// Every bird stands out from the ground of every level (CIE76 distance of the material colours at
// least 25), and the shop shows each bird in the feathers a level gives it.
TEST_F(ModelsTest, EveryBirdStandsOutFromTheGround) {
  auto lab = [](glm::vec4 c) {
    auto linear = [](float u) { return u <= 0.04045f ? u / 12.92f : std::pow((u + 0.055f) / 1.055f, 2.4f); };
    const glm::vec3 l(linear(c.x), linear(c.y), linear(c.z));
    const glm::vec3 xyz(glm::dot(l, glm::vec3(0.4124f, 0.3576f, 0.1805f)) / 0.95047f,
                        glm::dot(l, glm::vec3(0.2126f, 0.7152f, 0.0722f)),
                        glm::dot(l, glm::vec3(0.0193f, 0.1192f, 0.9505f)) / 1.08883f);
    auto f = [](float t) { return t > 0.008856f ? std::cbrt(t) : 7.787f * t + 16.0f / 116.0f; };
    return glm::vec3(116.0f * f(xyz.y) - 16.0f, 500.0f * (f(xyz.x) - f(xyz.y)), 200.0f * (f(xyz.y) - f(xyz.z)));
  };
  std::vector<glm::vec4> grounds;
  for (int i = 1; i < int(World::Get().buildList().size()); ++i) {
    world().OpenScene(i);
    for (GameObject* o : World::Get().objects())
      if (o->layer() == 8)
        if (const auto* r = o->GetComponent<Renderer>(); r && !r->materials.empty()) grounds.push_back(r->sharedMaterial().color);
  }
  ASSERT_FALSE(grounds.empty());
  GameObject& hero = Instantiate(Content::Prefab("prefabs/hero.json"));
  const Transform* models = hero.transform().Find("Bird/Models");
  ASSERT_NE(models, nullptr);
  for (int i = 0; i < models->childCount(); ++i) {
    SCOPED_TRACE(models->GetChild(i).gameObject().name());
    const glm::vec4 feathers = models->GetChild(i).gameObject().GetComponent<Renderer>()->sharedMaterial().color;
    EXPECT_EQ(feathers, FeathersOf(i));
    for (const glm::vec4& ground : grounds) EXPECT_GE(glm::length(lab(feathers) - lab(ground)), 25.0f);
  }
}

// The boxes the window draws for objects with a renderer (their colliders; a trigger's see-through)
// never share a plane with another of another colour where they overlap: a see-through box
// standing on the ground, or two tops at one height, fight for depth and flicker.
TEST_F(ModelsTest, NoDrawnBoxesShareAPlane) {
  struct Drawn {
    std::string name;
    glm::vec3 lo, hi;
    glm::vec4 color;
    bool seeThrough;
  };
  for (int i = 1; i < int(World::Get().buildList().size()); ++i) {
    world().OpenScene(i);
    std::vector<Drawn> boxes;
    for (GameObject* o : World::Get().objects()) {
      const auto* r = o->GetComponent<Renderer>();
      const auto* box = o->GetComponent<BoxCollider>();
      if (!o->activeInHierarchy() || !r || r->materials.empty() || !box || !box->enabled() || LookFor(*o)) continue;
      const Transform& t = o->transform();
      const glm::mat3 turn = glm::mat3_cast(t.rotation());
      const glm::vec3 size = 0.5f * glm::abs(box->size * t.lossyScale());
      glm::vec3 half(0.0f);
      for (int axis = 0; axis < 3; ++axis) half += glm::abs(turn[axis]) * size[axis];
      const glm::vec3 centre = t.position() + t.rotation() * (box->center * t.lossyScale());
      boxes.push_back({o->name(), centre - half, centre + half, r->sharedMaterial().color, box->isTrigger});
    }
    for (const Drawn& a : boxes)
      for (const Drawn& b : boxes) {
        if (&a == &b || a.color == b.color) continue;
        const glm::vec2 overlap = glm::min(glm::vec2(a.hi.x, a.hi.z), glm::vec2(b.hi.x, b.hi.z)) -
                                  glm::max(glm::vec2(a.lo.x, a.lo.z), glm::vec2(b.lo.x, b.lo.z));
        if (overlap.x <= 0.01f || overlap.y <= 0.01f) continue;
        EXPECT_FALSE(a.seeThrough && std::abs(a.lo.y - b.hi.y) < 1e-3f)
            << World::Get().buildList()[size_t(i)] << ": " << a.name << " stands in the plane of " << b.name << "'s top";
        EXPECT_FALSE(&a < &b && std::abs(a.hi.y - b.hi.y) < 1e-3f)
            << World::Get().buildList()[size_t(i)] << ": " << a.name << " and " << b.name << " share a top";
      }
  }
}

// Every kind of exit, bonus exits included, shows as the exit: a level whose way out is not
// drawn cannot be finished by sight.
TEST_F(ModelsTest, EveryKindOfExitIsDrawnAsTheExit) {
  GameObject& regular = GameObject::Create("Exit");
  regular.AddComponent<hushwing::flow::Sw_Next>();
  GameObject& counting = GameObject::Create("BonusExit");
  counting.AddComponent<hushwing::flow::BonusLvl_Exit>();
  GameObject& plain = GameObject::Create("PlainBonusExit");
  plain.AddComponent<hushwing::flow::Sw_nextBonus>();
  for (GameObject* exit : {&regular, &counting, &plain}) EXPECT_NE(LookFor(*exit), nullptr) << exit->name();
}

}  // namespace
