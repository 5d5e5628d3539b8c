// The connectivity watcher and the backend initialiser.
#include "services/firebase_initializer.h"
#include "services/internet_checker.h"
#include "services_fixture.h"

using namespace services_test;
using Vantor::InternetChecker;

namespace {

// Fixture that runs the watcher on a game object of its own, without the start-up scene, so that
// the pings and announcements come from this one component. Tests change the network, let the
// virtual clock run and compare the announcements collected in changes.
class ConnectivityTest : public ServicesTest {
 protected:
  // The base set-up has to come first, since the game object is created in what it prepares. The
  // subscription is static and holds this fixture's address, so it must not be raised after the
  // fixture is gone.
  void SetUp() override {
    ServicesTest::SetUp();
    checker = &engine::GameObject::Create("Services").AddComponent<InternetChecker>();
    InternetChecker::AddInternetAvailabilityChanged([this](bool available) { changes.push_back(available); });
  }
  // rfind with position 0 is a prefix test, so other network calls in the same list are not
  // counted.
  size_t Pings() {
    auto calls = device().network().calls().entries();
    return size_t(
        std::count_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("Ping(", 0) == 0; }));
  }
  InternetChecker* checker = nullptr;
  std::vector<bool> changes;
};

TEST_F(ConnectivityTest, AvailableUntilTheFirstCheckAndAnnouncedOncePerChange) {
  EXPECT_TRUE(InternetChecker::InternetAvailable());
  world().RunSeconds(5);  // two online cycles: no change, nothing announced
  EXPECT_TRUE(changes.empty());

  device().network().SetReachability(platform::Reachability::NotReachable);
  // Longer than the 2-second pause between cycles, so at least one new cycle sees the lost
  // network.
  world().RunSeconds(2.5);
  EXPECT_FALSE(InternetChecker::InternetAvailable());
  // Several more offline cycles pass here, and the announcement must not be repeated.
  world().RunSeconds(6);
  EXPECT_EQ(changes, std::vector<bool>{false});

  device().network().SetReachability(platform::Reachability::ViaCarrierData);
  world().RunSeconds(6);
  EXPECT_TRUE(InternetChecker::InternetAvailable());
  EXPECT_EQ(changes, (std::vector<bool>{false, true}));
}

TEST_F(ConnectivityTest, UnansweredPingsCountAsOfflineAfterTheResponseTime) {
  device().network().SetPingAnswered(false);
  world().Frame();
  // The frame above starts the cycle. 2.9 seconds stay just inside the 3-second response time, and
  // 0.2 more go past it.
  world().RunSeconds(2.9);
  EXPECT_TRUE(InternetChecker::InternetAvailable());  // still waiting for a reply
  world().RunSeconds(0.2);
  EXPECT_FALSE(InternetChecker::InternetAvailable());
  EXPECT_EQ(changes, std::vector<bool>{false});
}

TEST_F(ConnectivityTest, OneCycleRunsAtATime) {
  world().Frame();
  // One cycle sends three pings, so the count shows how many cycles have begun.
  EXPECT_EQ(Pings(), 3u);
  // A second Init during a running cycle must not start another beside it, which would show as six
  // pings.
  checker->Init();
  world().RunSeconds(1);
  EXPECT_EQ(Pings(), 3u);
  world().RunSeconds(1.5);  // the first cycle's 2-second pause is over: the next one pings again
  EXPECT_EQ(Pings(), 6u);
}

TEST_F(ConnectivityTest, ACycleStoppedByDeactivationResumesWhenActiveAgain) {
  world().Frame();
  checker->gameObject().SetActive(false);
  checker->gameObject().SetActive(true);
  // The stopped cycle does not use up its pause: one frame after reactivation a new cycle has sent
  // three more pings.
  world().Frame();
  EXPECT_EQ(Pings(), 6u);
}

// The backend initialiser.

class BackendInitializerTest : public ServicesTest {};

TEST_F(BackendInitializerTest, TheBaseReportsSuccessBeforeInitReturns) {
  auto& base = engine::GameObject::Create("Backend").AddComponent<Vantor::BaseFirebaseInitializer>();
  std::vector<bool> reports;
  // The listener is added before Init because the base reports inside that call, and a later
  // listener would miss it.
  base.FirebaseInitializationFinished.Add([&](bool ok) { reports.push_back(ok); });
  base.Init();
  EXPECT_EQ(reports, std::vector<bool>{true});
  EXPECT_TRUE(base.FirebaseIsReady());
}

TEST_F(BackendInitializerTest, ForcedReadinessAnnouncesNothing) {
  auto& backend = engine::GameObject::Create("Backend").AddComponent<DefaultNamespace::FirebaseInitializer>();
  backend.ForceSetInitialized();
  int reports = 0;
  backend.FirebaseInitializationFinished.Add([&](bool) { ++reports; });
  // Time enough for a late report to arrive, had the forced state started a check.
  world().RunSeconds(1);
  EXPECT_EQ(reports, 0);
  EXPECT_TRUE(backend.FirebaseIsReady());
}

TEST_F(BackendInitializerTest, TheCheckReportsOnTheMainThreadWithItsOutcome) {
  const std::pair<platform::DependencyStatus, bool> cases[] = {
      {platform::DependencyStatus::Available, true}, {platform::DependencyStatus::UnavailableUpdateRequired, false}};
  for (auto [status, ready] : cases) {
    platform::DeviceProfile profile;
    profile.backend.dependencyStatus = status;
    // The check takes 0.5 seconds: after 0.4 nothing may be reported, and after 0.6 the outcome
    // must be there.
    profile.backend.checkSeconds = 0.5;
    Install(profile);
    log->Clear();
    auto& backend = engine::GameObject::Create("Backend").AddComponent<DefaultNamespace::FirebaseInitializer>();
    std::vector<bool> reports;
    backend.FirebaseInitializationFinished.Add([&](bool ok) { reports.push_back(ok); });
    backend.Init();
    world().RunSeconds(0.4);
    EXPECT_TRUE(reports.empty());
    world().RunSeconds(0.2);
    EXPECT_EQ(reports, std::vector<bool>{ready});
    EXPECT_EQ(backend.FirebaseIsReady(), ready);
    // A failed check is logged once as an exception. The log is cleared in each pass, so the count
    // belongs to the current case.
    EXPECT_EQ(log->Count(engine::LogType::Exception), ready ? 0u : 1u);
    if (!ready) {
      EXPECT_EQ(log->entries().back().message,
                "Could not resolve all Firebase dependencies: UnavailableUpdateRequired");
      EXPECT_EQ(backend.Status(), Vantor::BaseFirebaseInitializer::FirebaseInitializationStatus::Error);
    }
    // Removed at the end of the pass, so that the next case runs with one initialiser.
    engine::DestroyImmediate(backend.gameObject());
  }
}

TEST_F(BackendInitializerTest, ACheckThatOutlivesItsComponentIsDropped) {
  auto& backend = engine::GameObject::Create("Backend").AddComponent<DefaultNamespace::FirebaseInitializer>();
  backend.Init();
  // The component goes while its check is still pending. The second that follows lets the check
  // end, and the empty log shows that its result was dropped quietly.
  engine::DestroyImmediate(backend.gameObject());
  world().RunSeconds(1);
  EXPECT_TRUE(log->entries().empty());
}

}  // namespace
