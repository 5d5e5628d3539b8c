// DateTimeModule: measures play sessions (a session ends after more than 30 minutes away) and
// counts consecutive days of play, and reports both to analytics.
#pragma once

#include <string_view>

#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "services/event.h"
#include "services/session_container.h"

namespace Vantor {

class DateTimeModule final : public engine::Behaviour {
 public:
  static constexpr std::string_view LAST_SESSION = "LastSession";
  static constexpr std::string_view SESSION_FINISHED_EVENT = "session_finished";
  static constexpr double SESSION_TIMEOUT_MINUTES = 30.0;
  static constexpr std::string_view LAST_CONSECUTIVE_DAY = "LastConsecutiveDay";
  static constexpr std::string_view CONSECUTIVE_DAYS = "ConscutiveDays";
  static constexpr std::string_view CONSECUTIVE_DAYS_EVENT = "consecutive_days";

  // Called once by start-up, after the storage module is open.
  void Init();
  int ConsecutiveDays() const;

  // Raised with the new count when the counter grows.
  Event<DateTimeModule, int> ConsecutiveDayStarted;

 protected:
  void OnApplicationPause(bool paused) override;
  void OnApplicationQuit() override;

 private:
  void SaveLastInteractionTime();
  void HandlePreviousSession();
  void ReportFinishedSession(const SessionContainer& session);
  void CheckConsecutiveDays();

  SessionContainer _currentSession;
};

}  // namespace Vantor
