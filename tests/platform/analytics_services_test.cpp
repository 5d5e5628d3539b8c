// The engine's analytics service and the attribution client.
#include "platform/attribution.h"
#include "platform/engine_analytics.h"
#include "platform_fixture.h"

namespace platform_test {
namespace {

// Opens a fresh events file for each test; a test acts through the services and then reads back
// what they wrote with EventLines.
class AnalyticsServicesTest : public PlatformTest {
 protected:
  // Closes the writer before reading, so a test that wants to write more has to open it again. A
  // broken line makes parse throw, which fails the test.
  std::vector<nlohmann::json> EventLines() {
    events.Close();
    std::vector<nlohmann::json> lines;
    std::istringstream in(ReadText(dir / "events.jsonl"));
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
  }
  void SetUp() override {
    // Runs first because the path below needs the inherited dir.
    PlatformTest::SetUp();
    ASSERT_TRUE(events.Open(dir / "events.jsonl"));
  }
  platform::EventsWriter events;
};

TEST_F(AnalyticsServicesTest, AttributionKeepsOneClientPerKey) {
  platform::Attribution attribution(events);
  const platform::Secret key("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345");
  platform::AttributionClient& first = attribution.GetInstance(key);
  // A separate Secret with the same text must find the same client: the match is on the key's
  // content, not on the object.
  platform::AttributionClient& again = attribution.GetInstance(platform::Secret(key.reveal()));
  platform::AttributionClient& other = attribution.GetInstance(platform::Secret("ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ"));
  EXPECT_EQ(&first, &again);
  EXPECT_NE(&first, &other);
  EXPECT_EQ(attribution.clientCount(), 2u);

  first.OptIn();
  first.Connect();
  // Goes through the second reference, and the check on first below sees it, since both are one
  // client.
  again.OptOut();
  first.SendEvent("Skip level RV");
  EXPECT_EQ(first.optedIn(), false);
  EXPECT_EQ(first.connectCount(), 1);
  // Consent has three states: given, refused, and not yet asked, which is an empty optional.
  EXPECT_FALSE(other.optedIn().has_value());

  const auto calls = attribution.calls().entries();
  EXPECT_EQ(calls, (std::vector<std::string>{"GetInstance(client 1)", "GetInstance(client 1)", "GetInstance(client 2)",
                                             "client 1: OptIn()", "client 1: Connect()", "client 1: OptOut()",
                                             "client 1: SendEvent(Skip level RV)"}));
  // Clients are logged by number so that the key never appears in the log; the file is checked for
  // the same at the end.
  for (const auto& call : calls) EXPECT_EQ(call.find(key.reveal()), std::string::npos);

  const auto lines = EventLines();
  // Two consent changes and one event. GetInstance and Connect appear in the call log but not in
  // the file.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0]["kind"], "consent");
  EXPECT_EQ(lines[0]["params"]["value"], true);
  EXPECT_EQ(lines[1]["params"]["value"], false);
  EXPECT_EQ(lines[2]["service"], "attribution");
  EXPECT_EQ(lines[2]["kind"], "event");
  EXPECT_EQ(lines[2]["name"], "Skip level RV");
  for (const auto& line : lines) EXPECT_EQ(line.dump().find(key.reveal()), std::string::npos);
}

// Both calls lack a key, but the warning must come just once.
TEST_F(AnalyticsServicesTest, AttributionWithoutAKeyWarnsOnce) {
  platform::Attribution attribution(events);
  attribution.GetInstance(platform::Secret());
  attribution.GetInstance(platform::Secret());
  EXPECT_EQ(log->Count(engine::LogType::Warning), 1u);
}

TEST_F(AnalyticsServicesTest, EngineAnalyticsKeepsTypedParametersAndSwitches) {
  platform::EngineAnalytics analytics(events);
  analytics.SetEnabled(false);
  analytics.SetLimitUserTracking(true);
  analytics.CustomEvent("loading_started");
  analytics.CustomEvent("level_start", {{"level", 3}, {"win", true}, {"seconds", 0.2f}, {"name", "a b"}});
  EXPECT_FALSE(analytics.switches().enabled);
  EXPECT_TRUE(analytics.switches().limitUserTracking);
  // Not touched by this test, so it shows the default and that the other two switches leave it
  // alone.
  EXPECT_TRUE(analytics.switches().deviceStatsEnabled);
  EXPECT_EQ(
      analytics.calls().entries(),
      (std::vector<std::string>{"SetEnabled(False)", "SetLimitUserTracking(True)", "CustomEvent(loading_started)",
                                R"(CustomEvent(level_start, {"level":3,"win":true,"seconds":0.2,"name":"a b"}))"}));
  const auto lines = EventLines();
  ASSERT_EQ(lines.size(), 4u);  // events arrive whatever the switches say
  EXPECT_EQ(lines[0]["kind"], "consent");
  EXPECT_EQ(lines[0]["name"], "enabled");
  EXPECT_EQ(lines[1]["name"], "limit_user_tracking");
  EXPECT_EQ(lines[1]["params"]["value"], true);
  EXPECT_EQ(lines[3]["service"], "engine_analytics");
  EXPECT_EQ(lines[3]["kind"], "event");
  // The parameter was the float 0.2f. Widened directly to double it would be about 0.200000003 and
  // differ from 0.2, so it has to be written by its short decimal form.
  EXPECT_EQ(lines[3]["params"]["seconds"], 0.2);
}

// Booleans are capitalised here, unlike the lower-case true in the JSON parameters above.
TEST_F(AnalyticsServicesTest, EventValueTextsAreTheGameTexts) {
  EXPECT_EQ(platform::EventValueText(true), "True");
  EXPECT_EQ(platform::EventValueText(int64_t{-5}), "-5");
  EXPECT_EQ(platform::EventValueText(0.2f), "0.2");
  EXPECT_EQ(platform::EventValueText(std::string("x")), "x");
}

// Four threads write 200 lines each, 800 in total. Lines mixed into one another would fail to
// parse or change the count; the order between threads is left open.
TEST_F(AnalyticsServicesTest, EventsWriterKeepsWholeLinesAcrossThreads) {
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t)
    writers.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) events.Write("ads", "shown", {{"thread", t}, {"i", i}});
    });
  for (auto& w : writers) w.join();
  EXPECT_EQ(EventLines().size(), 800u);  // every line parses on its own
}

TEST_F(AnalyticsServicesTest, EventsWriterAppendsWhenAskedAndStartsAfreshOtherwise) {
  using Mode = platform::EventsWriter::Mode;
  events.Write("app", "launch", {{"launch", 1}}, platform::RecordKind::Launch);
  // Opened again while still open from SetUp; the launch 1 line must survive that.
  ASSERT_TRUE(events.Open(dir / "events.jsonl", nullptr, Mode::Append));
  events.Write("app", "launch", {{"launch", 2}}, platform::RecordKind::Launch);
  std::vector<nlohmann::json> lines = EventLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["kind"], "launch");
  EXPECT_EQ(lines[1]["params"]["launch"], 2);
  // EventLines closed the writer. Opening without a mode empties the file, so one line remains
  // afterwards, not three.
  ASSERT_TRUE(events.Open(dir / "events.jsonl"));
  events.Write("app", "launch", {{"launch", 1}}, platform::RecordKind::Launch);
  EXPECT_EQ(EventLines().size(), 1u);
}

TEST_F(AnalyticsServicesTest, EventsWriterReportsAnUnwritablePath) {
  platform::EventsWriter writer;
  std::string error;
  // Open does not create missing directories; it returns false and names the path in the error
  // text.
  EXPECT_FALSE(writer.Open(dir / "missing-dir" / "ev.jsonl", &error));
  EXPECT_NE(error.find("missing-dir"), std::string::npos);
  writer.Write("x", "y", {});  // closed: does nothing
  EXPECT_EQ(log->Count(engine::LogType::Error), 0u);

  // A Linux device that refuses writes for lack of space. Elsewhere the test is skipped from here,
  // after the checks above have run.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  ASSERT_TRUE(writer.Open("/dev/full"));  // opens, but every write fails
  writer.Write("x", "y", {});
  writer.Write("x", "z", {});
  // Two writes failed, but only the first is logged, so a full disk does not flood the log.
  EXPECT_EQ(log->Count(engine::LogType::Error), 1u);
  EXPECT_TRUE(log->Contains("Events could not be written to /dev/full"));
}

}  // namespace
}  // namespace platform_test
