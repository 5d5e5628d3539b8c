// Sign-in, score reports and the cloud synchronisation requests of the game-services provider.
#include "services/game_services_provider.h"
#include "services/storage_module.h"
#include "services_fixture.h"

using namespace services_test;
using Vantor::ServiceProvider;

namespace {

// Counts the synchronisation requests, which do nothing in this game.
class CountingGameServices final : public Vantor::GameServicesProvider {
 public:
  // Keeps the force flag of each request in order, so a test can check both how many came and
  // whether they were forced.
  void SyncToCloud(bool force) override { syncs.push_back(force); }
  std::vector<bool> syncs;
};

}  // namespace

// Makes the class known to the component system together with its base, so that the scene in Open
// can ask for it by name.
HUSHWING_COMPONENT(CountingGameServices) { type.Inherit<Vantor::GameServicesProvider>(); }

namespace {

// Fixture that launches the start-up scene with the counting provider in place of the real one, so
// requests come from the same events as in the game. Tests compare them with the calls recorded by
// the device's local user.
class GameServicesTest : public ServicesTest {
 protected:
  CountingGameServices& Open(json settings, platform::DeviceProfile profile = {}) {
    Install(std::move(profile));
    json scene = StartupScene();
    // The type is replaced first, because the next line looks the component up under its new name
    // to give it the settings.
    ReplaceType(scene, "GameServicesProvider", "CountingGameServices");
    ServiceComponent(scene, "CountingGameServices")["_settings"] = std::move(settings);
    Launch(scene);
    // The cast relies on the replacement above: with another provider in the scene it would give a
    // null pointer.
    return *dynamic_cast<CountingGameServices*>(ServiceProvider::GameServices());
  }
  std::vector<std::string> SocialCalls() { return device().localUser().calls().entries(); }
  static json Boards(bool authenticateOnStart) {
    return {{"_authenticateOnStart", authenticateOnStart},
            {"_leaderboardIDAndroid", "board-android"},
            {"_leaderboardIDIOS", "board-ios"}};
  }
};

TEST_F(GameServicesTest, TwoReportsWhileSignedOutSignInOnceAndReportTheFirst) {
  auto& services = Open(Boards(false));
  services.ReportScore(10, std::string("b"));
  // Arrives while the sign-in started by the first report is still running. It neither starts a
  // second sign-in nor waits in a queue, so 20 is not reported at all.
  services.ReportScore(20, std::string("b"));
  world().RunSeconds(0.5);
  EXPECT_EQ(SocialCalls(), (std::vector<std::string>{"Authenticate()", "ReportScore(10, b)"}));
  services.ReportScore(30, std::string("b"));  // signed in now: straight through
  EXPECT_EQ(SocialCalls().back(), "ReportScore(30, b)");
}

TEST_F(GameServicesTest, TheDefaultBoardDependsOnThePlatformAndAnEmptyBoardIsKept) {
  auto& services = Open(Boards(true));
  world().RunSeconds(0.5);
  const std::pair<Vantor::RuntimePlatform, const char*> cases[] = {{Vantor::RuntimePlatform::Android, "board-android"},
                                                                   {Vantor::RuntimePlatform::IPhonePlayer, "board-ios"},
                                                                   {Vantor::RuntimePlatform::Desktop, "Editor"}};
  for (auto [platform, board] : cases) {
    Vantor::SetRuntimePlatform(platform);
    // Without a board the platform decides: Android and iOS take their identifiers from the
    // settings, and the desktop reports to "Editor".
    services.ReportScore(5, std::nullopt);
    EXPECT_EQ(SocialCalls().back(), std::string("ReportScore(5, ") + board + ")");
  }
  // An empty text counts as a given board, unlike nullopt, so the default does not replace it.
  services.ReportScore(6, std::string());
  EXPECT_EQ(SocialCalls().back(), "ReportScore(6, )");
}

TEST_F(GameServicesTest, SignInOnStartSyncsOnSuccessAndLogsAFailure) {
  auto& services = Open(Boards(true));
  world().RunSeconds(0.5);
  EXPECT_EQ(services.syncs, (std::vector<bool>{false, false}));  // the launch's resume, then the sign-in

  platform::DeviceProfile failing;
  failing.socialGaming.signInSucceeds = false;
  // The second launch gets a world of its own, and from here on the test uses again and not
  // services.
  engine::World::Reset(std::make_unique<engine::VirtualClock>(1.0 / 60.0));
  auto& again = Open(Boards(true), failing);
  world().RunSeconds(0.5);
  EXPECT_EQ(again.syncs, std::vector<bool>{false});  // the launch's resume only
  EXPECT_TRUE(log->Contains("Authentication fail"));
  again.ReportScore(1, std::nullopt);  // the polite attempt is still unused: one more sign-in, which fails
  world().RunSeconds(0.5);
  const auto calls = SocialCalls();
  // One attempt at the start and one for the report. Both fail, so the score is not sent.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "Authenticate()"), 2);
  EXPECT_EQ(FindCall(device().localUser().calls(), "ReportScore"), "");
}

TEST_F(GameServicesTest, OfflineNothingIsAttemptedOrQueued) {
  platform::DeviceProfile offline;
  offline.network.reachability = platform::Reachability::NotReachable;
  auto& services = Open(Boards(true), offline);
  world().Frame();
  services.ReportScore(1, std::nullopt);
  // Time in which a queued sign-in or report would show up in the calls.
  world().RunSeconds(1);
  EXPECT_TRUE(SocialCalls().empty());
}

TEST_F(GameServicesTest, SyncIsRequestedOnReconnectionResumeAndAnUnsyncedStore) {
  auto& services = Open(Boards(false));
  ASSERT_GT(RunUntilLevel(), 0);
  world().Frame();
  // Losing the network asks for nothing; the request comes with the return, which makes two
  // together with the launch's resume.
  device().network().SetReachability(platform::Reachability::NotReachable);
  world().RunSeconds(3);
  device().network().SetReachability(platform::Reachability::ViaLocalNetwork);
  world().RunSeconds(3);
  EXPECT_EQ(services.syncs.size(), 2u);  // the launch's resume, then once per change to available
  world().RaisePause(false);
  EXPECT_EQ(services.syncs.size(), 3u);
  // Marking a key as changed asks for a synchronisation at once, the fourth request. None of the
  // four is forced.
  Vantor::StorageModule::SetSynchronizableKey("NewLevelId");
  EXPECT_EQ(services.syncs, (std::vector<bool>{false, false, false, false}));
  EXPECT_FALSE(Vantor::StorageModule::SyncedToCloud());  // synchronisation does nothing here
  EXPECT_FALSE(services.CloudSaveEnabled());
}

TEST_F(GameServicesTest, TheBaseLogsTheScore) {
  // The base provider works without a scene, settings or a board, and its report ends up in the
  // log.
  auto& base = engine::GameObject::Create("Base").AddComponent<Vantor::BaseGameServicesProvider>();
  base.ReportScore(42, std::nullopt);
  EXPECT_TRUE(log->Contains("<color=yellow>Leaderboards: Reported Score = 42</color>"));
  EXPECT_FALSE(base.CloudSaveEnabled());
}

}  // namespace
