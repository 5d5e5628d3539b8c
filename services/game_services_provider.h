// The game-services providers: sign-in to the platform's social-gaming service and leaderboard
// scores. Cloud synchronisation of the save file is an interface without behaviour here.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/core/registry.h"
#include "engine/core/world.h"

namespace Vantor {

// The platform the game was built for; decides the default leaderboard.
enum class RuntimePlatform { Desktop, Android, IPhonePlayer };
RuntimePlatform CurrentRuntimePlatform();
void SetRuntimePlatform(RuntimePlatform platform);  // reset to Desktop with the world

class BaseGameServicesProvider : public engine::Behaviour {
 public:
  virtual void Init() {}
  // No board (nullopt) means the default board; an empty text is used as given.
  virtual void ReportScore(int64_t score, std::optional<std::string> leaderboardID);
  virtual bool CloudSaveEnabled() const { return false; }
  virtual void SyncFromCloud() {}
  virtual void SyncToCloud(bool forceSynchronization) { (void)forceSynchronization; }
};

// Settings record of the game-services provider.
class GameServicesSettings {
 public:
  bool AuthenticateOnStart() const { return _authenticateOnStart; }
  bool ShowLeaderboardUI() const { return _showLeaderboardUI; }
  bool CloudSaveEnabled() const { return _enableCloudSave; }
  // The board of the platform built for; "Editor" on any other.
  std::string DefaultLeaderboardsId() const;

  template <typename Self, typename Visit>
  static void VisitFields(Self& self, Visit&& visit) {
    visit("_authenticateOnStart", self._authenticateOnStart);
    visit("_leaderboardIDAndroid", self._leaderboardIDAndroid);
    visit("_leaderboardIDIOS", self._leaderboardIDIOS);
    visit("_showLeaderboardUI", self._showLeaderboardUI);
    visit("_enableCloudSave", self._enableCloudSave);
  }

 private:
  bool _authenticateOnStart = false;
  std::string _leaderboardIDAndroid;
  std::string _leaderboardIDIOS;
  bool _showLeaderboardUI = false;
  bool _enableCloudSave = false;
};

class GameServicesProvider : public BaseGameServicesProvider {
 public:
  void Init() override;
  void ReportScore(int64_t score, std::optional<std::string> leaderboardID) override;
  bool CloudSaveEnabled() const override { return _settings.CloudSaveEnabled(); }

  static void Register(engine::TypeBuilder<GameServicesProvider>& type);

 protected:
  void OnApplicationPause(bool paused) override;
  void OnDestroy() override;

 private:
  void Authenticate(std::function<void(bool)> callback);
  void PoliteAuthenticate(std::function<void(bool)> callback);
  void OnAuthenticateFinished(bool success);

  GameServicesSettings _settings;
  int _authenticateAttempts = 0;
  std::optional<engine::ListenerId> _internetListener;
};

}  // namespace Vantor
