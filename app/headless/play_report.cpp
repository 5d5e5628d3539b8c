#include "app/headless/play_report.h"

#include <algorithm>
#include <cmath>

#include "engine/core/format.h"
#include "engine/core/prefs.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "game/flow/chest_room.h"
#include "game/flow/keys.h"
#include "game/flow/level_flow.h"
#include "game/flow/shop.h"
#include "game/gameplay/player_movement.h"
#include "game/shared_keys.h"

namespace hushwing::app {

namespace {

SceneKind KindOfActiveScene() {
  using engine::FindObjectOfType;
  if (engine::World::Get().activeScene().buildIndex == 0) return SceneKind::StartUp;
  if (FindObjectOfType<flow::Sw_Next>(true)) return SceneKind::Level;
  if (FindObjectOfType<flow::BonusLvl_Exit>(true) || FindObjectOfType<flow::Sw_nextBonus>(true))
    return SceneKind::Bonus;
  if (FindObjectOfType<flow::ShopManager>(true)) return SceneKind::Shop;
  if (FindObjectOfType<flow::RewardController>(true)) return SceneKind::ChestRoom;
  if (FindObjectOfType<flow::BoxRoomScene>(true)) return SceneKind::BoxRoom;
  return SceneKind::Other;
}

// The hero is steering while one of its movement components takes the stick and the stick is held.
bool HeroSteering(const std::vector<engine::Ref<gameplay::HeroMovement>>& movers) {
  if (glm::length(engine::Gamepad::current().leftStick()) < 0.1f) return false;
  for (const engine::Ref<gameplay::HeroMovement>& m : movers)
    if (const gameplay::HeroMovement* movement = m.get(); movement && movement->isActiveAndEnabled()) return true;
  return false;
}

bool Has(const std::vector<std::string>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// A wallet gain, by the scene it was made in, the events of its frame and whether it left the scene
// (runs that start outside start-up have no services and send no events). Bonus pickups only fill
// the pot, and the collect button sends its victory to the analytics provider alone (held back
// offline), so any other gain in a bonus level is its pot.
CoinSource SourceOf(SceneKind kind, const std::vector<std::string>& events, bool leftTheScene) {
  if (Has(events, "Desc_RV")) return CoinSource::Multipliers;
  if (Has(events, "GetMoreCoins_shopRV")) return kind == SceneKind::Shop ? CoinSource::ShopVideo : CoinSource::Videos;
  switch (kind) {
    case SceneKind::ChestRoom: return CoinSource::Chests;
    case SceneKind::Bonus: return CoinSource::BonusPots;
    case SceneKind::Level:
      return leftTheScene || Has(events, "level_victory") ? CoinSource::LevelRewards : CoinSource::Pickups;
    default: return CoinSource::Other;
  }
}

double Rounded(double seconds) { return std::round(seconds * 100) / 100; }

long StartedMinutes(double seconds) { return std::max(1L, long(std::ceil(seconds / 60.0 - 1e-9))); }

}  // namespace

const char* CoinSourceName(CoinSource source) {
  static constexpr const char* kNames[kCoinSources] = {"pickups", "level_rewards", "multipliers", "bonus_pots",
                                                       "chests",  "videos",        "shop_video",  "other"};
  return kNames[size_t(source)];
}

double PlayRecord::PlaySeconds() const {
  double total = 0.0;
  for (const SceneVisit& v : visits)
    if (v.kind != SceneKind::StartUp) total += v.seconds;
  return total;
}

long PlayRecord::Earned() const {
  long total = 0;
  for (long c : coins) total += c;
  return total;
}

PlayRecorder::PlayRecorder() : mainThread_(std::this_thread::get_id()) {}

platform::EventsWriter::Tap PlayRecorder::Tap() {
  return [this](std::string_view service, platform::RecordKind kind, std::string_view name,
                const nlohmann::ordered_json& params) {
    if (kind != platform::RecordKind::Event) return;
    Line line{std::string(service), std::string(name), {}};
    if (service == "ad_network" && params.is_object() && params.contains("format") && params["format"].is_string())
      line.format = params["format"].get<std::string>();
    if (std::this_thread::get_id() == mainThread_) return Take(line);
    std::lock_guard lock(mutex_);
    fromOtherThreads_.push_back(std::move(line));
  };
}

SceneVisit& PlayRecorder::Current() {
  const engine::Scene scene = engine::World::Get().activeScene();
  if (record_.visits.empty() || scene.handle != sceneHandle_ || record_.visits.back().scene != scene.name) {
    sceneHandle_ = scene.handle;
    record_.visits.push_back(SceneVisit{scene.name});
  }
  return record_.visits.back();
}

// The stored wallet, not the one in memory: a relaunch empties that until a scene loads it. A gain
// belongs to the visit of the last look at the wallet: when the scene changed since, the step that
// left it (a press of COLLECT, CONTINUE...) made the gain, not the scene just opened.
void PlayRecorder::NoteWallet() {
  const long wallet = engine::PlayerPrefs::GetInt(std::string(kNumberOfCoinsKey), 0);
  if (walletKnown_ && wallet != wallet_) frameGains_.push_back({walletVisit_, wallet - wallet_});
  wallet_ = wallet;
  walletKnown_ = true;
  Current();
  walletVisit_ = record_.visits.size() - 1;
}

void PlayRecorder::Take(const Line& line) {
  NoteWallet();  // a gain made just before its event belongs to the same step
  SceneVisit& visit = Current();
  if (line.service == "engine_analytics" || line.service == "attribution") {
    ++visit.analyticsEvents;
    frameEvents_.push_back(line.name);
  } else if (line.service == "ad_network" && line.name == "opened" && line.format == "interstitial") {
    ++visit.interstitials;
    if (steering_) ++visit.interstitialsWhileSteering;
  }
}

void PlayRecorder::AfterFrame() {
  {
    std::deque<Line> lines;
    {
      std::lock_guard lock(mutex_);
      lines.swap(fromOtherThreads_);
    }
    for (const Line& line : lines) Take(line);
  }
  NoteWallet();
  SceneVisit& visit = Current();
  visit.seconds += engine::Time::unscaledDeltaTime();
  if (!visit.classified) {
    visit.kind = KindOfActiveScene();
    visit.classified = true;
    // Found once a visit, so the frames after it look at the stick without a search.
    movers_.clear();
    for (gameplay::HeroMovement* m : engine::FindObjectsOfType<gameplay::HeroMovement>(true)) movers_.push_back(m);
  }
  for (const Gain& gain : frameGains_) {
    if (gain.amount < 0) {
      record_.spent -= gain.amount;
      continue;
    }
    const bool left = gain.visit + 1 != record_.visits.size();
    record_.coins[size_t(SourceOf(record_.visits[gain.visit].kind, frameEvents_, left))] += gain.amount;
  }
  frameGains_.clear();
  frameEvents_.clear();
  steering_ = HeroSteering(movers_);
}

std::vector<std::string> BudgetProblems(const PlayRecord& record, const Budgets& budgets) {
  using engine::Format;
  std::vector<std::string> problems;
  int interstitials = 0;
  for (const SceneVisit& v : record.visits) {
    interstitials += v.interstitials;
    const long allowed = budgets.analyticsEventsPerMinute * StartedMinutes(v.seconds);
    if (v.analyticsEvents > allowed)
      problems.push_back(Format("{0}: {1} analytics events in {2} s, over the {3} a started minute allows", v.scene,
                                v.analyticsEvents, Rounded(v.seconds), budgets.analyticsEventsPerMinute));
    if (v.interstitialsWhileSteering > 0)
      problems.push_back(
          Format("{0}: {1} interstitials shown while the hero was steering", v.scene, v.interstitialsWhileSteering));
  }
  const long allowed = budgets.interstitialsPerMinute * StartedMinutes(record.PlaySeconds());
  if (interstitials > allowed)
    problems.push_back(Format("{0} interstitials in {1} s of play, over the {2} a started minute allows", interstitials,
                              Rounded(record.PlaySeconds()), budgets.interstitialsPerMinute));
  return problems;
}

std::string BudgetsReport(const PlayRecord& record, const Budgets& budgets) {
  std::string text;
  for (const SceneVisit& v : record.visits)
    text +=
        engine::Format("budgets: {0}: {1} s, {2} analytics events, {3} interstitials ({4} while steering)\n", v.scene,
                       Rounded(v.seconds), v.analyticsEvents, v.interstitials, v.interstitialsWhileSteering);
  for (const std::string& problem : BudgetProblems(record, budgets)) text += "budgets: over: " + problem + "\n";
  return text;
}

std::string EconomyReport(const PlayRecord& record, const std::string& runName) {
  const double minutes = record.PlaySeconds() / 60.0;
  auto perMinute = [minutes](long coins) { return minutes > 0 ? std::round(coins / minutes) : 0.0; };
  std::string header = "economy: run play_s";
  std::string row = engine::Format("economy: {0} {1}", runName, std::round(record.PlaySeconds() * 10) / 10);
  for (size_t i = 0; i < kCoinSources; ++i) {
    header += std::string(" ") + CoinSourceName(CoinSource(i)) + "/min";
    row += engine::Format(" {0}", perMinute(record.coins[i]));
  }
  header += " earned earned/min spent\n";
  row += engine::Format(" {0} {1} {2}\n", record.Earned(), perMinute(record.Earned()), record.spent);
  return header + row;
}

}  // namespace hushwing::app
