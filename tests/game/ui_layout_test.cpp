// Every level's screens laid out on a portrait phone, a tall phone and a landscape window: the
// texts stay on the screen, and so do the buttons a player can reach, never over one another
// and never under the banner ad along the bottom edge.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/content.h"
#include "engine/media/animator.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui.h"
#include "fixture.h"
#include "game/flow/level_flow.h"
#include "platform/ad_network.h"

using namespace engine;

namespace {

class LevelScreens : public hushwing::testing::WorldTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    Content::InstallSceneLoader();
  }

  // The reachable buttons of the screen as it is now, at each screen size.
  void ExpectTidy(const char* what) {
    for (glm::vec2 screen : {glm::vec2(360, 640), glm::vec2(1080, 2400), glm::vec2(1280, 720)}) {
      SCOPED_TRACE(std::string(what) + " at " + std::to_string(int(screen.x)) + "x" + std::to_string(int(screen.y)));
      UiLayout layout;
      layout.Build(screen);
      std::vector<const UiElement*> buttons;
      layout.FocusCandidates(buttons);
      EXPECT_FALSE(buttons.empty());
      auto onScreen = [&](const UiRect& r) {
        return r.min.x >= -0.5f && r.min.y >= -0.5f && r.max.x <= screen.x + 0.5f && r.max.y <= screen.y + 0.5f;
      };
      // The adaptive banner spans the width along the bottom, as tall as the network makes it for
      // this width and at most a sixth of the screen (as the player draws it).
      const float bannerTop =
          screen.y - std::min(float(platform::AdSize::PortraitAnchoredAdaptive(int(screen.x)).height), screen.y / 6.0f);
      for (const UiElement& e : layout.elements())
        if (e.text && !e.text->text.empty()) {
          EXPECT_TRUE(onScreen(e.rect)) << "'" << e.text->text << "' leaves the screen";
          EXPECT_LE(e.rect.max.y, bannerTop + 0.5f) << "'" << e.text->text << "' lies under the banner";
        }
      for (size_t i = 0; i < buttons.size(); ++i) {
        const UiRect& r = buttons[i]->rect;
        const std::string name = buttons[i]->object->name();
        EXPECT_TRUE(onScreen(r)) << name << " leaves the screen";
        EXPECT_LE(r.max.y, bannerTop + 0.5f) << name << " lies under the banner";
        for (size_t k = 0; k < i; ++k) {
          const glm::vec2 overlap = r.Intersect(buttons[k]->rect).size();
          EXPECT_LT(overlap.x * overlap.y, 1.0f) << name << " lies over " << buttons[k]->object->name();
        }
      }
    }
  }
};

TEST_P(LevelScreens, ButtonsStayOnScreenAndApart) {
  const int index = world().BuildIndexOf(GetParam());
  ASSERT_GE(index, 0);
  world().OpenScene(index);
  world().Frame();
  ExpectTidy("start panel");
  if (auto* start = World::Get().FindObjectOfType<hushwing::flow::LevelLoad>()) start->StartLvl();
  world().RunSeconds(0.5);
  ExpectTidy("playing");
  if (GameObject* defeat = World::Get().FindGameObject("DefeatPanel")) {
    defeat->GetComponent<Animator>()->SetTrigger("Retry");
    world().RunSeconds(1.5);
    ExpectTidy("caught");
  }
}

// The side scenes as they open: their way on or back stays in sight.
class SideScreens : public LevelScreens {};

TEST_P(SideScreens, ButtonsStayOnScreenAndApart) {
  const int index = world().BuildIndexOf(GetParam());
  ASSERT_GE(index, 0);
  world().OpenScene(index);
  world().RunSeconds(0.5);
  ExpectTidy("open");
}

INSTANTIATE_TEST_SUITE_P(Campaign, SideScreens,
                         ::testing::Values("flow_shop", "flow_chest_room", "flow_box_room", "flow_campaign_complete"));

INSTANTIATE_TEST_SUITE_P(Campaign, LevelScreens,
                         ::testing::Values("flow_level_a", "flow_level_b", "level_03_live_wires",
                                           "level_04_night_patrol", "level_05_rush_hour", "level_06_conveyor_works",
                                           "level_07_green_disguise", "level_08_portal_booths", "flow_bonus",
                                           "flow_bonus_2"));

}  // namespace
