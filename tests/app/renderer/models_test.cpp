// Which model the window draws for the hero prefab's parts as the level's triggers change it.
#include "app/renderer/models.h"
#include "engine/core/content.h"
#include "engine/media/animator.h"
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
