// The loading screen: its progress figures, the level it opens and the activation gate.
#include "services/preloader.h"
#include "services/service_provider.h"
#include "services/storage_module.h"
#include "services_fixture.h"

using namespace services_test;
using Vantor::Preloader;

namespace {

// Drives a loading screen without the service locator, so a test can feed progress and open the
// activation gate itself.
class PreloaderTest : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    PrepareContent(StartupScene());  // for the build list; the screen below stands alone
    MakePreloader();
  }
  // Also called after a world reset, so it holds what each new world needs: storage, the screen
  // and the subscription.
  void MakePreloader() {
    Vantor::StorageModule::Initialize();
    engine::GameObject& screen = engine::GameObject::Create("LoadingScreen");
    // Opening the level replaces the scene. Without this the screen would go with it, and the
    // tests could not read its state afterwards.
    engine::DontDestroyOnLoad(screen);
    preloader = &screen.AddComponent<Preloader>();
    preloader->ProgressChanged.Add([this](float p) { notified.push_back(p); });
  }
  Preloader* preloader = nullptr;
  std::vector<float> notified;
};

TEST_F(PreloaderTest, ServicesShareThenHeldLoadThenUnlockGiveTheDocumentedFigures) {
  // Nine steps of 0.1 make 0.9, and the services' weight of 0.45 turns that into 0.405. The held
  // load adds its full 0.5 for 0.905, and unlocking adds the last 0.05 for 0.955.
  for (int i = 0; i < 9; ++i) preloader->AddServicesLoadingProgress(0.1f);
  EXPECT_NEAR(preloader->Progress(), 0.405f, 1e-6);
  preloader->LoadMainScene();
  world().RunFrames(3);
  EXPECT_NEAR(preloader->Progress(), 0.905f, 1e-6);  // held back at 0.9 while locked
  EXPECT_FALSE(InLevel());
  preloader->UnblockSceneActivation();
  EXPECT_NEAR(preloader->Progress(), 0.955f, 1e-5);
  EXPECT_EQ(notified.back(), preloader->Progress());
  ASSERT_EQ(RunUntilLevel(3), 2);  // allowed in the next frame's routine, active the frame after
  world().Frame();
  EXPECT_FALSE(preloader->gameObject().activeSelf());  // hidden once the level is in
}

TEST_F(PreloaderTest, ServicesShareIsClampedToItsWeight) {
  // The sum is clamped at both ends: 1.7 counts as 1 and gives 0.45, then subtracting 3 ends at
  // exactly 0.
  preloader->AddServicesLoadingProgress(1.7f);
  EXPECT_NEAR(preloader->Progress(), 0.45f, 1e-6);
  preloader->AddServicesLoadingProgress(-3.0f);
  EXPECT_EQ(preloader->Progress(), 0.0f);
}

TEST_F(PreloaderTest, AnEarlyUnlockActivatesInTheFirstFrameTheLoadIsReady) {
  preloader->UnblockSceneActivation();
  preloader->LoadMainScene();
  EXPECT_EQ(RunUntilLevel(5), 2);
}

TEST_F(PreloaderTest, ADisabledScreenStaysSilentButTheLevelStillOpens) {
  preloader->set_enabled(false);
  // Cleared after disabling, so the emptiness check below covers only the steps that follow.
  notified.clear();
  preloader->AddServicesLoadingProgress(0.5f);
  preloader->UnblockSceneActivation();
  preloader->LoadMainScene();
  EXPECT_GT(RunUntilLevel(5), 0);
  EXPECT_TRUE(notified.empty());
  EXPECT_EQ(preloader->Progress(), 0.0f);
}

TEST_F(PreloaderTest, StoredLevelIdsAbove100CountAgainFromOne) {
  // Ids wrap in blocks of 100, but a multiple of 100 stays 100 where a plain remainder would give
  // 0: 335 becomes 35, 200 becomes 100.
  const std::pair<int, int> cases[] = {{1, 1},    {99, 99},  {100, 100}, {101, 1},
                                       {150, 50}, {335, 35}, {200, 100}, {300, 100}};
  for (auto [stored, index] : cases) EXPECT_EQ(Preloader::ReduceLevelId(stored), index) << stored;
  EXPECT_TRUE(log->Contains("<color=red> 35 </color>"));
}

TEST_F(PreloaderTest, ALevelThatIsNotInTheBuildOpensTheFirstLevel) {
  // 335 reduces to 35, which a build with a single level lacks; 0 and -4 lie below the first
  // level.
  for (int stored : {335, 0, -4}) {
    engine::World::Reset(std::make_unique<engine::VirtualClock>(1.0 / 60.0));
    MakePreloader();
    Vantor::StorageModule::SetValue<int>("NewLevelId", stored);
    log->Clear();
    preloader->UnblockSceneActivation();
    preloader->LoadMainScene();
    EXPECT_GT(RunUntilLevel(5), 0) << stored;
    EXPECT_TRUE(log->Contains("is not a level of this build; opening build index 1 instead.")) << stored;
  }
}

class PreloaderSceneTest : public ServicesTest {};

TEST_F(PreloaderSceneTest, TheSliderFollowsTheProgressInTheStartupScene) {
  LaunchStartup();
  ASSERT_GT(RunUntilLevel(), 0);
  engine::GameObject* bar = nullptr;
  // Walks the object list because the screen may already be hidden by now, and FindGameObject does
  // not return a hidden one.
  for (engine::GameObject* o : world().objects())
    if (o->name() == "Bar") bar = o;
  ASSERT_NE(bar, nullptr);
  EXPECT_NEAR(bar->GetComponent<engine::Slider>()->value(), 0.955f, 1e-5);
}

TEST_F(PreloaderSceneTest, TheBarShowsTheFirstStepsAsSoonAsTheScreenIsUp) {
  // The services' first steps run in the locator's creation, before its loading screen exists.
  LaunchStartup();
  const Preloader* preloader = Vantor::ServiceProvider::Preloader();
  ASSERT_NE(preloader, nullptr);
  engine::GameObject* bar = world().FindGameObject("Services/LoadingScreen/Bar");
  ASSERT_NE(bar, nullptr);
  EXPECT_GE(preloader->Progress(), 0.5f * 0.45f - 1e-5f);  // five steps of a tenth, weighed
  EXPECT_FLOAT_EQ(bar->GetComponent<engine::Slider>()->value(), preloader->Progress());
}

}  // namespace
