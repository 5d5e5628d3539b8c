/*
 * Signs the player in and posts scores, both skipped while InternetChecker reports no connection.
 * A regained connection, a successful sign-in and a resume each call SyncToCloud(false). A score
 * reported before sign-in asks for one and is posted again on success; a score that cannot be sent
 * is dropped, not queued.
 */
#include "services/game_services_provider.h"

#include "engine/core/log.h"
#include "platform/device.h"
#include "services/internet_checker.h"
#include "services/settings_record.h"
#include "engine/core/world.h"

template <>
struct engine::FieldTraits<Vantor::GameServicesSettings> : Vantor::SettingsRecordTraits<Vantor::GameServicesSettings> {
};

namespace Vantor {

namespace {
RuntimePlatform& PlatformSlot() {
  static RuntimePlatform platform = RuntimePlatform::Desktop;
  [[maybe_unused]] static const bool hooked = engine::ResetWithWorld([] { platform = RuntimePlatform::Desktop; });
  return platform;
}
}  // namespace

RuntimePlatform CurrentRuntimePlatform() { return PlatformSlot(); }
void SetRuntimePlatform(RuntimePlatform platform) { PlatformSlot() = platform; }

void BaseGameServicesProvider::ReportScore(int64_t score, std::optional<std::string> leaderboardID) {
  (void)leaderboardID;
  engine::Debug::Log(engine::Format("<color=yellow>Leaderboards: Reported Score = {0}</color>", score));
}

std::string GameServicesSettings::DefaultLeaderboardsId() const {
  switch (CurrentRuntimePlatform()) {
    case RuntimePlatform::Android: return _leaderboardIDAndroid;
    case RuntimePlatform::IPhonePlayer: return _leaderboardIDIOS;
    case RuntimePlatform::Desktop: break;
  }
  return "Editor";
}

void GameServicesProvider::Init() {
  engine::Ref<GameServicesProvider> self(this);
  // A second Init must not add another listener, as OnDestroy removes just the one whose id is
  // held.
  if (!_internetListener)
    _internetListener = InternetChecker::AddInternetAvailabilityChanged([self](bool available) {
      if (self && available) self->SyncToCloud(false);
    });
  // Calls Authenticate directly, so a sign-in at start does not use up the attempt that
  // PoliteAuthenticate allows.
  if (_settings.AuthenticateOnStart())
    Authenticate([self](bool success) {
      if (self) self->OnAuthenticateFinished(success);
    });
}

void GameServicesProvider::OnDestroy() {
  if (_internetListener) InternetChecker::RemoveInternetAvailabilityChanged(*_internetListener);
}

void GameServicesProvider::Authenticate(std::function<void(bool)> callback) {
  // Offline the callback is never called, not even with false.
  if (!InternetChecker::InternetAvailable()) return;
  platform::Device::Current().localUser().Authenticate(std::move(callback));
}

void GameServicesProvider::PoliteAuthenticate(std::function<void(bool)> callback) {
  // The counter never goes down, so a component gets one such attempt, even if it fails; calls
  // made offline do not count.
  if (!InternetChecker::InternetAvailable() || _authenticateAttempts > 0) return;
  ++_authenticateAttempts;
  Authenticate(std::move(callback));
}

void GameServicesProvider::OnAuthenticateFinished(bool success) {
  if (success)
    SyncToCloud(false);
  else
    engine::Debug::LogError("Authentication fail");
}

void GameServicesProvider::OnApplicationPause(bool paused) {
  if (!paused) SyncToCloud(false);
}

void GameServicesProvider::ReportScore(int64_t score, std::optional<std::string> leaderboardID) {
  if (!InternetChecker::InternetAvailable()) return;
  platform::LocalUser& user = platform::Device::Current().localUser();
  if (user.authenticated()) {
    user.ReportScore(score, leaderboardID ? *leaderboardID : _settings.DefaultLeaderboardsId());
    return;
  }
  engine::Ref<GameServicesProvider> self(this);
  // Cannot loop: if the user is still not signed in on the second pass, PoliteAuthenticate
  // refuses. Another score arriving while this sign-in is pending is refused the same way.
  PoliteAuthenticate([self, score, leaderboardID](bool success) {
    if (self && success) self->ReportScore(score, leaderboardID);
  });
}

void GameServicesProvider::Register(engine::TypeBuilder<GameServicesProvider>& type) {
  type.Inherit<BaseGameServicesProvider>().Field("_settings", &GameServicesProvider::_settings);
}

HUSHWING_COMPONENT(BaseGameServicesProvider) {}
HUSHWING_COMPONENT(GameServicesProvider) { GameServicesProvider::Register(type); }

}  // namespace Vantor
