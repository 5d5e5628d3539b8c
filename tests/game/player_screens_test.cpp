// The shipped levels' screens as a player reads them: what the victory panel promises, what the
// wallet pill shows and what the save holds agree, and the level label names the level played.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/content.h"
#include "engine/core/prefs.h"
#include "engine/ui/ui.h"
#include "flow_fixture.h"

namespace hushwing::flow {
namespace {

using flow_test::FlowTest;

class PlayerScreensTest : public FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    UseShippedContent();
    world().RunFrames(2);
  }

  std::string TextAt(const std::string& path) {
    engine::GameObject* object = world().FindGameObject(path);
    auto* text = object ? object->GetComponent<engine::Text>() : nullptr;
    return text ? text->text : "(no text at " + path + ")";
  }
};

// The coins picked up are in the wallet at once; the level reward is added by the way on. So the
// panel offers the reward as something still to come, the pill shows the saved wallet throughout,
// and CONTINUE adds exactly what the panel offered.
TEST_F(PlayerScreensTest, VictoryPanelOffersWhatContinueAdds) {
  engine::PlayerPrefs::SetInt("NumberOfCoins", 40);
  Open("flow_level_a");
  Press("StartPanel/Start");
  HeroTo("CoinA");
  HeroTo("Exit");
  ASSERT_NE(world().FindGameObject("VictoryPanel/Buttons"), nullptr);
  const int wallet = Pref("NumberOfCoins");
  EXPECT_GT(wallet, 40);  // the pickup
  EXPECT_EQ(TextAt("Hud/Coins/Amount"), std::to_string(wallet));
  const int reward = Pref("LevelCoin");
  EXPECT_EQ(TextAt("VictoryPanel/Reward"), "+" + std::to_string(reward));
  EXPECT_EQ(TextAt("VictoryPanel/Buttons/Earned"), "Level reward");
  Press("VictoryPanel/Buttons/Continue");
  EXPECT_EQ(Pref("NumberOfCoins"), wallet + reward);
  world().RunFrames(1);
  EXPECT_EQ(TextAt("Hud/Coins/Amount"), std::to_string(wallet + reward));
}

// In a bonus level the coins picked up go to the pot, which the level's exit doubles and COLLECT
// adds: the wallet pill shows the saved wallet until then, and the pot what COLLECT will add.
TEST_F(PlayerScreensTest, BonusPillShowsTheWalletAndThePotWhatCollectAdds) {
  engine::PlayerPrefs::SetInt("NumberOfCoins", 500);
  Open("flow_bonus");
  Press("StartPanel/Start");
  for (const char* coin : {"BonusCoinA", "BonusCoinB"}) {
    HeroTo(coin);
    EXPECT_EQ(TextAt("Hud/Wallet/Amount"), "500") << coin;
  }
  EXPECT_EQ(Pref("NumberOfCoins"), 500);
  HeroTo("Exit");
  const std::string pot = TextAt("BonusPanel/Pot/Amount");
  EXPECT_EQ(pot, "20");  // two pickups of 5, doubled at the exit
  EXPECT_EQ(TextAt("Hud/Wallet/Amount"), "500");
  Press("BonusPanel/Buttons/Collect");
  EXPECT_EQ(Pref("NumberOfCoins"), 500 + std::stoi(pot));
}

// The muted grey-blue the game draws a button in when it cannot be pressed: neither dark nor
// light, with little colour.
bool LooksDisabled(engine::Color c) {
  const float hi = std::max({c.x, c.y, c.z}), lo = std::min({c.x, c.y, c.z});
  return hi >= 0.35f && hi <= 0.8f && (hi - lo) / hi < 0.25f;
}

// A button a player can press is drawn so: a grey pill reads as "not now", and a player would not
// try it.
TEST_F(PlayerScreensTest, EveryButtonThatWorksLooksLikeIt) {
  auto expectLive = [&] {
    for (engine::GameObject* object : world().objects()) {
      auto* button = object->GetComponent<engine::Button>();
      auto* image = object->GetComponent<engine::Image>();
      if (!button || !button->interactable || !image || image->sprite != "pill") continue;
      EXPECT_FALSE(LooksDisabled(image->color))
          << engine::SceneManager::GetActiveScene().name << ": " << object->name() << " works but looks disabled";
    }
  };
  for (int index = 1; index < engine::SceneManager::sceneCountInBuildSettings(); ++index) {
    world().OpenScene(index);
    world().RunFrames(2);
    expectLive();
  }
  // The start-up scene's rate-us overlay, over the last scene.
  engine::Instantiate(engine::Content::Prefab("prefabs/ui/rate_us.json"));
  expectLive();
}

}  // namespace
}  // namespace hushwing::flow
