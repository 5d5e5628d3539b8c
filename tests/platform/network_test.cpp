/*
 * Checks the simulated network and the sign-in service that depends on it. A ping's outcome and
 * delay are settled when it starts, and the Ping object then compares the clock with that result,
 * so tests only move the time and ask again. LocalUser reads the same Network but delivers its
 * results through callbacks, which need Frame to drain the queue. Both keep a log of calls,
 * checked for content and order.
 */
#include "platform/network.h"

#include "platform/social.h"
#include "platform_fixture.h"

namespace platform_test {
namespace {

using platform::Reachability;

class NetworkTest : public PlatformTest {
 protected:
  // Reachable locally, pings answered, 20 ms base reply time and up to 10 ms of jitter. The
  // network below is built from this member, so the profile must stay declared before it.
  platform::NetworkProfile profile{Reachability::ViaLocalNetwork, true, 0.02, 0.01};
  platform::Network network{profile, clock, 1};
};

TEST_F(NetworkTest, PingRepliesAfterItsSimulatedTime) {
  platform::Ping ping = network.StartPing("192.0.2.1");
  // Just under the shortest possible reply; 0.0301 further down is just over the longest, so the
  // test holds whatever jitter is drawn.
  now = 0.0199;  // reply time is 20 ms plus up to 10 ms of jitter
  EXPECT_FALSE(ping.isDone());
  EXPECT_EQ(ping.time(), -1);
  now = 0.0301;
  EXPECT_TRUE(ping.isDone());
  EXPECT_GE(ping.time(), 20);
  EXPECT_LE(ping.time(), 30);
}

TEST_F(NetworkTest, SameSeedGivesTheSameReplies) {
  platform::Network other(profile, clock, 1);
  for (int i = 0; i < 5; ++i) {
    auto a = network.StartPing("192.0.2.1");
    auto b = other.StartPing("192.0.2.1");
    // One second is far beyond the longest reply, so real times are compared and not two values of
    // -1.
    now += 1;
    EXPECT_EQ(a.time(), b.time());
  }
}

TEST_F(NetworkTest, ConnectionCanBeSwitchedOffAndOnWhileRunning) {
  EXPECT_TRUE(network.reachable());
  auto before = network.StartPing("192.0.2.1");

  network.SetReachability(Reachability::NotReachable);
  EXPECT_FALSE(network.reachable());
  auto offline = network.StartPing("192.0.2.1");

  network.SetReachability(Reachability::ViaCarrierData);
  EXPECT_EQ(network.reachability(), Reachability::ViaCarrierData);
  auto back = network.StartPing("192.0.2.1");

  now += 1000;
  EXPECT_TRUE(before.isDone());  // its outcome was fixed when it started
  EXPECT_FALSE(offline.isDone());
  EXPECT_EQ(offline.time(), -1);
  EXPECT_TRUE(back.isDone());
  EXPECT_EQ(network.calls().entries(),
            (std::vector<std::string>{"Ping(192.0.2.1)", "SetReachability(none)", "Ping(192.0.2.1)",
                                      "SetReachability(carrier)", "Ping(192.0.2.1)"}));
}

TEST_F(NetworkTest, UnansweredOrMalformedPingsNeverComplete) {
  // Started while pings are still answered, so only the malformed address can keep it from
  // completing.
  auto bad = network.StartPing("not-an-address");
  network.SetPingAnswered(false);
  auto unanswered = network.StartPing("192.0.2.1");
  now += 1000;
  EXPECT_FALSE(bad.isDone());
  EXPECT_FALSE(unanswered.isDone());
}

TEST_F(NetworkTest, SignInAndScoreReportsFollowProfileAndNetwork) {
  platform::LocalUser user({true, 0.1}, clock, network);
  std::vector<bool> results;
  auto record = [&](bool ok) { results.push_back(ok); };
  user.ReportScore(5, "board", record);  // not signed in yet
  user.Authenticate(record);
  Frame(0.1);
  EXPECT_TRUE(user.authenticated());
  user.ReportScore(7, "board", record);
  network.SetReachability(Reachability::NotReachable);
  user.ReportScore(8, "board", record);
  Frame(0.1);
  // In order: the score sent before sign-in fails, the sign-in succeeds, score 7 succeeds because
  // it was sent while online, and score 8 fails because the network was already off.
  EXPECT_EQ(results, (std::vector<bool>{false, true, true, false}));

  // This user's profile refuses sign-in, and the network is switched back on so that being offline
  // cannot be the cause.
  platform::LocalUser refused({false, 0}, clock, network);
  network.SetReachability(Reachability::ViaLocalNetwork);
  refused.Authenticate(record);
  Frame();
  EXPECT_FALSE(refused.authenticated());
  EXPECT_FALSE(results.back());
  // Refused reports are logged too, and the second user's sign-in is missing because each user
  // keeps a separate log.
  EXPECT_EQ(user.calls().entries(), (std::vector<std::string>{"ReportScore(5, board)", "Authenticate()",
                                                              "ReportScore(7, board)", "ReportScore(8, board)"}));
}

}  // namespace
}  // namespace platform_test
