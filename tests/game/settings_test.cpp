// The settings panel that every level carries: the switches stick across scenes, and a reset of
// the progress happens only once it is confirmed.
#include <stdexcept>

#include "engine/core/prefs.h"
#include "engine/media/audio.h"
#include "engine/media/haptics.h"
#include "engine/ui/ui.h"
#include "flow_fixture.h"
#include "game/flow/coins.h"
#include "game/flow/settings.h"
#include "services/service_provider.h"
#include "services/storage_module.h"

namespace hushwing::flow {
namespace {

using engine::PlayerPrefs;

class SettingsTest : public flow_test::FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    UseShippedContent();
  }
  void Open(const char* scene) {
    const int index = IndexOf(scene);
    ASSERT_GT(index, 0) << scene;
    world().OpenScene(index);
    world().Frame();
  }
  static engine::GameObject& At(const std::string& path) {
    const size_t slash = path.find('/');
    engine::GameObject* root = engine::World::Get().FindGameObject(path.substr(0, slash));
    engine::Transform* t = root && slash != std::string::npos ? root->transform().Find(path.substr(slash + 1))
                                                              : (root ? &root->transform() : nullptr);
    if (!t) throw std::runtime_error("no object at " + path);
    return t->gameObject();
  }
  void Press(const std::string& path) {
    At(path).GetComponent<engine::Button>()->Click();
    world().Frame();
  }
  static std::string Label(const std::string& path) { return At(path).GetComponent<engine::Text>()->text; }
};

TEST_F(SettingsTest, EveryLevelHasTheGear) {
  for (const char* scene : {"flow_level_a", "flow_level_b", "level_03_live_wires", "level_04_night_patrol",
                            "level_05_rush_hour", "level_06_conveyor_works", "level_07_green_disguise",
                            "level_08_portal_booths", "flow_bonus", "flow_bonus_2"}) {
    SCOPED_TRACE(scene);
    Open(scene);
    EXPECT_FALSE(At("Settings/Panel").activeSelf());
    Press("Settings/Open");
    EXPECT_TRUE(At("Settings/Panel").activeInHierarchy());
    Press("Settings/Panel/Close");
    EXPECT_FALSE(At("Settings/Panel").activeSelf());
  }
}

TEST_F(SettingsTest, SwitchesSilenceAndStickAcrossScenes) {
  Open("level_03_live_wires");
  Press("Settings/Open");
  EXPECT_EQ(Label("Settings/Panel/Music/Label"), "MUSIC ON");
  Press("Settings/Panel/Music");
  Press("Settings/Panel/Sound");
  Press("Settings/Panel/Vibration");
  EXPECT_EQ(Label("Settings/Panel/Music/Label"), "MUSIC OFF");
  EXPECT_EQ(Label("Settings/Panel/Sound/Label"), "SOUND OFF");
  EXPECT_EQ(Label("Settings/Panel/Vibration/Label"), "VIBRATION OFF");
  EXPECT_FALSE(engine::Audio::musicOn());
  EXPECT_FALSE(engine::Audio::soundOn());
  const int pulses = engine::Haptics::pulseCount();
  engine::Haptics::SoftImpact();
  EXPECT_EQ(engine::Haptics::pulseCount(), pulses);

  // A later scene, or the next launch, plays as the player chose.
  engine::Audio::SetMusicOn(true);
  engine::Audio::SetSoundOn(true);
  engine::Haptics::SetEnabled(true);
  Open("level_04_night_patrol");
  EXPECT_FALSE(engine::Audio::musicOn());
  EXPECT_FALSE(engine::Audio::soundOn());
  EXPECT_FALSE(engine::Haptics::enabled());
  EXPECT_EQ(Label("Settings/Panel/Sound/Label"), "SOUND OFF");
  Press("Settings/Open");
  Press("Settings/Panel/Sound");
  EXPECT_TRUE(engine::Audio::soundOn());
  EXPECT_EQ(PlayerPrefs::GetInt(kSoundOnKey, -1), 1);
}

TEST_F(SettingsTest, ResetForgetsProgressOnlyWhenConfirmed) {
  CoinManager::numberOfCoins = 120;
  PlayerPrefs::SetInt("NumberOfCoins", 120);
  PlayerPrefs::SetInt("NumberOfLevel", 5);
  PlayerPrefs::SetInt(kMusicOnKey, 0);
  Vantor::StorageModule::SetValue<int32_t>("NewLevelId", 6);
  Open("level_05_rush_hour");
  Press("Settings/Open");
  Press("Settings/Panel/Reset");
  ASSERT_TRUE(At("Settings/Panel/Confirm").activeInHierarchy());
  Press("Settings/Panel/Confirm/No");
  EXPECT_FALSE(At("Settings/Panel/Confirm").activeSelf());
  EXPECT_EQ(PlayerPrefs::GetInt("NumberOfCoins", 0), 120);
  EXPECT_EQ(Vantor::StorageModule::GetValue<int32_t>("NewLevelId", 1), 6);

  Press("Settings/Panel/Reset");
  Press("Settings/Panel/Confirm/Yes");
  world().Frame();
  EXPECT_EQ(engine::SceneManager::GetActiveScene().buildIndex, 1);
  EXPECT_FALSE(PlayerPrefs::HasKey("NumberOfCoins"));
  EXPECT_FALSE(PlayerPrefs::HasKey("NumberOfLevel"));
  EXPECT_EQ(CoinManager::numberOfCoins, 0);
  EXPECT_EQ(Vantor::StorageModule::GetValue<int32_t>("NewLevelId", 0), 1);
  EXPECT_EQ(PlayerPrefs::GetInt(kMusicOnKey, 1), 0);  // the switches are not progress
  EXPECT_FALSE(engine::Time::held());                 // the panel's hold ends with its scene
}

// While the panel is up the level stands still: a hero in a guard's sight is not caught until the
// panel closes, and then play goes on from where it was. An ad opened and closed meanwhile leaves
// the level standing.
TEST_F(SettingsTest, ThePanelHoldsTheLevelStillUntilItCloses) {
  Open("flow_level_b");
  Press("StartPanel/Start");
  Press("Settings/Open");
  engine::GameObject& bird = At("Hero/Bird");
  bird.transform().set_position(At("CoinWatched").transform().position());
  world().RunSeconds(3.0);
  EXPECT_TRUE(bird.CompareTag("Player"));
  EXPECT_FALSE(At("DefeatPanel/Buttons").activeInHierarchy());

  auto* ads = dynamic_cast<flow_test::ScriptedAds*>(Vantor::ServiceProvider::Ads());
  ASSERT_NE(ads, nullptr);
  ads->OnAdsOpened("unit");
  world().RunFrames(2);
  ads->OnAdsClosed("unit");
  world().RunFrames(2);
  EXPECT_EQ(engine::Time::timeScale(), 1.0f);  // the ad's freeze is over, the panel's is not
  world().RunSeconds(1.0);
  EXPECT_TRUE(bird.CompareTag("Player"));

  Press("Settings/Panel/Close");
  world().RunSeconds(2.0);
  EXPECT_FALSE(bird.CompareTag("Player"));  // caught where it stood
  EXPECT_TRUE(At("DefeatPanel/Buttons").activeInHierarchy());
}

}  // namespace
}  // namespace hushwing::flow
