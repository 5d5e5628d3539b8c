// Network reachability and ping. Nothing here touches a real network: a ping's reply time is
// simulated from the device profile, and a ping while unreachable (or unanswered) never completes.
#pragma once

#include <atomic>
#include <cstdint>
#include <limits>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/device_profile.h"
#include "platform/recording.h"

namespace platform {

// One ping, polled for completion. Its outcome is fixed when it starts.
class Ping {
 public:
  bool isDone() const { return now_() >= due_; }
  // Reply time in whole milliseconds; -1 until done.
  int time() const { return isDone() ? replyMs_ : -1; }
  const std::string& ip() const { return ip_; }

 private:
  friend class Network;
  Ping(std::string ip, Clock now, double due, int replyMs)
      : ip_(std::move(ip)), now_(std::move(now)), due_(due), replyMs_(replyMs) {}
  std::string ip_;
  Clock now_;
  double due_ = std::numeric_limits<double>::infinity();
  int replyMs_ = -1;
};

class Network {
 public:
  Network(const NetworkProfile& profile, const Clock& now, uint32_t seed);

  // Safe from any thread.
  Reachability reachability() const { return reachability_.load(); }
  bool reachable() const { return reachability() != Reachability::NotReachable; }
  // Switch the connection off and on while running.
  void SetReachability(Reachability reachability);
  void SetPingAnswered(bool answered);

  // `ipv4` in dotted form; anything else never completes.
  Ping StartPing(std::string_view ipv4);

  // "SetReachability(none|carrier|local)", "SetPingAnswered(True)", "Ping(1.2.3.4)".
  const CallLog& calls() const { return calls_; }

 private:
  const Clock& now_;
  std::atomic<Reachability> reachability_;
  std::atomic<bool> pingAnswered_;
  double replySeconds_;
  double jitterSeconds_;
  std::mutex rngMutex_;
  uint32_t rngState_;
  CallLog calls_;
};

std::string_view ReachabilityName(Reachability reachability);

}  // namespace platform
