/*
 * Simulates reachability and ping replies from a device profile. StartPing settles a ping's
 * outcome at once, from the state at that moment and a seeded random draw, and gives the Ping its
 * reply time and the clock to measure it by.
 */
#include "platform/network.h"

#include <arpa/inet.h>

#include <cmath>

#include "engine/core/format.h"

namespace platform {

std::string_view ReachabilityName(Reachability reachability) {
  switch (reachability) {
    case Reachability::NotReachable: return "none";
    case Reachability::ViaCarrierData: return "carrier";
    case Reachability::ViaLocalNetwork: return "local";
  }
  return "none";
}

// A xorshift state of 0 stays 0 for good, so seed 0 runs as 1.
Network::Network(const NetworkProfile& profile, const Clock& now, uint32_t seed)
    : now_(now),
      reachability_(profile.reachability),
      pingAnswered_(profile.pingAnswered),
      replySeconds_(profile.pingReplySeconds),
      jitterSeconds_(profile.pingJitterSeconds),
      rngState_(seed ? seed : 1) {}

void Network::SetReachability(Reachability reachability) {
  calls_.Add("SetReachability(" + std::string(ReachabilityName(reachability)) + ")");
  reachability_ = reachability;
}

void Network::SetPingAnswered(bool answered) {
  calls_.Add("SetPingAnswered(" + engine::ToString(answered) + ")");
  pingAnswered_ = answered;
}

Ping Network::StartPing(std::string_view ipv4) {
  std::string ip(ipv4);
  calls_.Add("Ping(" + ip + ")");
  in_addr parsed{};
  const double never = std::numeric_limits<double>::infinity();
  // Text that isn't a dotted IPv4 address, no network or unanswered pings all give a reply time of
  // infinity and -1 ms. No random number is drawn, so later replies keep their sequence.
  if (inet_pton(AF_INET, ip.c_str(), &parsed) != 1 || !reachable() || !pingAnswered_)
    return Ping(std::move(ip), now_, never, -1);
  double jitter;
  {
    // xorshift32: the same seed gives the same replies on every platform.
    std::lock_guard lock(rngMutex_);
    rngState_ ^= rngState_ << 13;
    rngState_ ^= rngState_ >> 17;
    rngState_ ^= rngState_ << 5;
    // Dividing by 2^32 gives a fraction below 1. Seed 1 first draws 270369, about 0.00006, so with
    // the default 0.02 s base and 0.01 s jitter the reply rounds to 20 ms.
    jitter = jitterSeconds_ * (double(rngState_) / 4294967296.0);
  }
  double reply = replySeconds_ + jitter;
  return Ping(std::move(ip), now_, now_() + reply, int(std::lround(reply * 1000.0)));
}

}  // namespace platform
