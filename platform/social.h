// The social-gaming service's local user: sign-in and score reports, each calling back on the
// main thread after the profile's latency.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "platform/clock.h"
#include "platform/device_profile.h"
#include "platform/network.h"
#include "platform/recording.h"

namespace platform {

class LocalUser {
 public:
  LocalUser(const SocialGamingProfile& profile, const Clock& now, const Network& network);

  // Succeeds when the profile says so and the network is reachable when asked.
  void Authenticate(std::function<void(bool success)> done);
  bool authenticated() const { return authenticated_; }

  // Succeeds when signed in and reachable when asked.
  void ReportScore(int64_t score, std::string_view board, std::function<void(bool success)> done = {});

  // "Authenticate()", "ReportScore(score, board)".
  const CallLog& calls() const { return calls_; }

 private:
  void Deliver(bool success, std::function<void(bool)> then);

  SocialGamingProfile profile_;
  const Clock& now_;
  const Network& network_;
  bool authenticated_ = false;
  std::shared_ptr<int> alive_ = std::make_shared<int>();
  CallLog calls_;
};

}  // namespace platform
