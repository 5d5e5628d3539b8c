// The shipped start-up scene and what it leaves alive for the whole run: the reminder, the rate-us
// overlay and the milestone controller, one of each however often a level reloads; and the cheat
// panel that a tester reaches from the debug console of any level.
#include "engine/core/content.h"
#include "engine/ui/ui.h"
#include "fixture.h"
#include "game/flow/debug_console.h"
#include "game/flow/milestones.h"
#include "game/flow/rate_us.h"
#include "game/flow/reminder.h"
#include "platform/local_notifications.h"
#include "services/service_provider.h"
#include "services/services_setup.h"
#include "services/storage_module.h"

namespace hushwing::flow {
namespace {

class ShippedStartupTest : public hushwing::testing::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    // The tester's switch for the console arrives as a fetched remote value.
    platform::DeviceProfile profile;
    profile.remoteConfig.values["activate_console"] = "1";
    platform::Device::Reset();
    platform::Device::Install(profile, [] { return engine::Time::realtimeSinceStartupAsDouble(); });
    engine::Content::set_root(HUSHWING_CONTENT_DIR);
    engine::Content::ClearCache();
    engine::Content::InstallSceneLoader();
    Vantor::OnApplicationLoad();
    world().OpenScene(0);
    for (int i = 0; i < 2000 && engine::SceneManager::GetActiveScene().buildIndex < 1; ++i) world().Frame();
    ASSERT_EQ(engine::SceneManager::GetActiveScene().buildIndex, 1);
    world().RunFrames(2);
  }

  template <typename T>
  size_t CountOf() {
    size_t n = 0;
    for (engine::GameObject* go : world().objects())
      if (go->GetComponent<T>()) ++n;
    return n;
  }
};

TEST_F(ShippedStartupTest, PersistentControllersExistOnceAcrossReloads) {
  for (int reload = 0; reload < 3; ++reload) {
    SCOPED_TRACE(reload);
    EXPECT_EQ(CountOf<NotificationController>(), 1u);
    EXPECT_EQ(CountOf<RateUsInvoker>(), 1u);
    EXPECT_EQ(CountOf<RateMe>(), 1u);
    EXPECT_EQ(CountOf<LevelNameController>(), 1u);
    world().OpenScene(1);
    world().RunFrames(2);
  }
  EXPECT_EQ(platform::LocalNotifications::Get().channels().size(), 1u);
  world().RunSeconds(61.0);
  EXPECT_EQ(platform::LocalNotifications::Get().delivered().size(), 1u);
}

// The prompt that the level exit raises is a real panel: stars to choose and a submit that, with
// four stars, stores the rating for good.
TEST_F(ShippedStartupTest, TheRateUsOverlayOffersStarsAndRemembersARating) {
  ASSERT_NE(world().FindGameObject("RateUs"), nullptr);
  auto* invoker = world().FindGameObject("RateUs")->GetComponent<RateUsInvoker>();
  invoker->TryToShow(3);
  EXPECT_TRUE(world().FindGameObject("RateUs")->GetComponent<engine::Canvas>()->enabled());
  Press("RateUs/Panel/Stars/Star3");
  EXPECT_NE(world().FindGameObject("RateUs/Panel/Stars/Star3/Full"), nullptr);
  EXPECT_NE(world().FindGameObject("RateUs/Panel/ThankYou"), nullptr);
  Press("RateUs/Panel/Submit");
  EXPECT_EQ(Vantor::StorageModule::GetValue<int>("was_rated", 0), 1);
  EXPECT_FALSE(world().FindGameObject("RateUs")->GetComponent<engine::Canvas>()->enabled());
}

// With the console switched on remotely, its CHEATS button opens the panel of coin, level and
// progress cheats.
TEST_F(ShippedStartupTest, TheDebugConsoleLeadsToTheCheats) {
  world().OpenScene(1);
  world().RunSeconds(16.0);
  Press("Debug/Console/CheatsButton");
  const int coins = engine::PlayerPrefs::GetInt("NumberOfCoins", 0);
  Press("Debug/Cheats/Coins");
  EXPECT_EQ(engine::PlayerPrefs::GetInt("NumberOfCoins", 0), coins + 100000);
  Press("Debug/Cheats/ProgressJump");
  EXPECT_EQ(Vantor::StorageModule::GetValue<int>("NewLevelId", 1), 335);
  Press("Debug/Cheats/LevelJump");  // to the last level
  EXPECT_EQ(engine::SceneManager::GetActiveScene().buildIndex, world().BuildIndexOf("level_08_portal_booths"));
  EXPECT_EQ(engine::PlayerPrefs::GetInt("SavedScene", 0), 1);
}

}  // namespace
}  // namespace hushwing::flow
