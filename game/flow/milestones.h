// Progress milestones and the two components that log level events straight to the backend
// analytics service (neither buffered nor subject to the provider's consent handling).
#pragma once

#include <string>

#include "engine/core/world.h"

namespace hushwing::flow {

// The persistent milestone component: reports "Reach_level_N" once per installation.
class LevelNameController : public engine::Behaviour {
 public:
  void Awake() override;
  // `level` is the new "UA_level". Sends at most two events: the 10 milestone and the lowest
  // unsent higher one the level has reached.
  void TrySendEvents(int level);
  void SetLevel_Debug();
  void IncrementLevel() {}
};

class LevelLogingBehaviour : public engine::Behaviour {
 public:
  int sceneIndex = 0;
  std::string sceneName;

  // The backend service's predefined level events.
  static constexpr const char* kLevelStart = "level_start";
  static constexpr const char* kLevelEnd = "level_end";

  void Start() override;
  void OnDestroy() override;
};

class _FIreAna : public engine::Behaviour {
 public:
  int iLeveltoLoad = 0;
  void Awake() override;
};

}  // namespace hushwing::flow
