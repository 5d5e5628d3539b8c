// The local-notification stand-in: channels, scheduling and delivery when the time comes.
#include <gtest/gtest.h>

#include "fixture.h"
#include "platform/local_notifications.h"

namespace platform {
namespace {

// Ticks run at 10,000,000 a second, so a minute is 600,000,000 of them.
constexpr int64_t kMinute = 60LL * 10'000'000;

NotificationChannel Channel(std::string id) {
  NotificationChannel c;
  c.id = std::move(id);
  return c;
}

// The time is marked Local to match LocalNow(), which supplies the start time these notes are
// measured from.
Notification Note(std::string title, int64_t fireTicks) {
  Notification n;
  n.title = std::move(title);
  n.fireTime = {fireTicks, DateTimeKind::Local};
  return n;
}

class LocalNotificationsTest : public hushwing::testing::WorldTest {
 protected:
  LocalNotifications& service = LocalNotifications::Get();
};

TEST_F(LocalNotificationsTest, DeliversOnceTheLocalTimeHasCome) {
  service.RegisterChannel(Channel("main_channel"));
  const DateTime start = service.LocalNow();
  EXPECT_EQ(start.kind, DateTimeKind::Local);
  const int id = service.Schedule(Note("Hey!", start.ticks + kMinute), "main_channel");
  EXPECT_NE(id, 0);
  // Stops one second short of the minute; the next 1.5 seconds bring the total to 60.5 and pass
  // it.
  world().RunSeconds(59.0);
  EXPECT_TRUE(service.delivered().empty());
  world().RunSeconds(1.5);
  ASSERT_EQ(service.delivered().size(), 1u);
  EXPECT_EQ(service.delivered()[0].notification.title, "Hey!");
  world().RunSeconds(120.0);
  EXPECT_EQ(service.delivered().size(), 1u);  // fires once
  EXPECT_EQ(service.calls().entries(), (std::vector<std::string>{"RegisterChannel(main_channel)",
                                                                 "Schedule(1, main_channel, Hey!)", "Deliver(1)"}));
}

TEST_F(LocalNotificationsTest, UnknownChannelIsRefusedAndEarliestIsDeliveredFirst) {
  // An id of 0 means nothing was scheduled, so real ids must differ from it.
  EXPECT_EQ(service.Schedule(Note("x", 0), "nope"), 0);
  EXPECT_TRUE(log->Contains("no channel \"nope\""));
  int64_t now = 1000;
  // With a clock set by hand, delivery depends on the explicit Poll() and not on the world
  // running.
  service.SetLocalClock([&] { return now; });
  service.RegisterChannel(Channel("c"));
  service.Schedule(Note("late", now + 20), "c");
  service.Schedule(Note("early", now + 10), "c");
  // The clock reaches 1030, so the notes due at 1020 and 1010 are both ready in a single Poll().
  // The later one was scheduled first, so the order seen must come from the fire times.
  now += 30;
  service.Poll();
  ASSERT_EQ(service.delivered().size(), 2u);
  EXPECT_EQ(service.delivered()[0].notification.title, "early");
}

// The service is reached through a static Get(), so channels and logged calls would leak between
// tests if the reset left them.
TEST_F(LocalNotificationsTest, WorldResetClearsEverything) {
  service.RegisterChannel(Channel("c"));
  engine::World::Reset();
  EXPECT_TRUE(service.channels().empty());
  EXPECT_TRUE(service.calls().entries().empty());
}

}  // namespace
}  // namespace platform
