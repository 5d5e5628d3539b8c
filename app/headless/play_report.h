// What a headless run did, measured while it plays (`--report budgets|economy`): time, analytics
// events and interstitials in each scene visit, and the coins earned by source. Everything is read
// from the lines the device's stand-ins write (the stream of --events-out), the active scene, the
// stick and the stored wallet; nothing in the game is instrumented for it.
#pragma once

#include <array>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/object.h"
#include "platform/recording.h"

namespace hushwing::gameplay {
class HeroMovement;
}

namespace hushwing::app {

enum class SceneKind { StartUp, Level, Bonus, Shop, ChestRoom, BoxRoom, Other };

// Where a wallet gain came from, told by the scene it happened in and the events of its frame.
enum class CoinSource { Pickups, LevelRewards, Multipliers, BonusPots, Chests, Videos, ShopVideo, Other };
inline constexpr size_t kCoinSources = 8;
const char* CoinSourceName(CoinSource source);

struct SceneVisit {
  std::string scene;
  SceneKind kind = SceneKind::Other;
  bool classified = false;  // the kind is read at the end of the visit's first frame
  double seconds = 0.0;     // real time spent in it
  int analyticsEvents = 0;  // every event delivered to the engine's analytics or the attribution service
  int interstitials = 0;
  int interstitialsWhileSteering = 0;
};

struct PlayRecord {
  std::vector<SceneVisit> visits;
  std::array<long, kCoinSources> coins{};  // earned, by CoinSource
  long spent = 0;                          // taken from the wallet (the shop)
  // Real time in every scene but the start-up scene.
  double PlaySeconds() const;
  long Earned() const;
};

// Measures the headless run it lives through, relaunches included: the runner creates it before
// the run starts and calls AfterFrame after every frame. The device set up for the run hands it
// its lines through Tap(); lines from other threads wait for the next frame.
class PlayRecorder {
 public:
  PlayRecorder();
  PlayRecorder(const PlayRecorder&) = delete;
  PlayRecorder& operator=(const PlayRecorder&) = delete;

  // The tap to set on each device's events writer.
  platform::EventsWriter::Tap Tap();
  void AfterFrame();
  const PlayRecord& record() const { return record_; }

 private:
  struct Line {
    std::string service, name, format;
  };
  struct Gain {
    size_t visit;
    long amount;
  };
  void Take(const Line& line);
  SceneVisit& Current();
  void NoteWallet();

  std::thread::id mainThread_;
  std::mutex mutex_;
  std::deque<Line> fromOtherThreads_;
  PlayRecord record_;
  int sceneHandle_ = -1;
  long wallet_ = 0;
  bool walletKnown_ = false;
  size_t walletVisit_ = 0;                                   // the visit at the last look at the wallet
  bool steering_ = false;                                    // at the end of the last frame
  std::vector<engine::Ref<gameplay::HeroMovement>> movers_;  // the visit's movement components
  std::vector<Gain> frameGains_;                             // this frame's wallet changes, by visit
  std::vector<std::string> frameEvents_;                     // and the names of its analytics events
};

// The limits every shipped script is held to, as docs/architecture.md gives them.
struct Budgets {
  int analyticsEventsPerMinute = 60;  // per started minute of each scene visit
  int interstitialsPerMinute = 1;     // per started minute of play
};
// One line per budget the record goes over; empty when it keeps them all.
std::vector<std::string> BudgetProblems(const PlayRecord& record, const Budgets& budgets = {});
// The budgets report: one line per scene visit, then the problems.
std::string BudgetsReport(const PlayRecord& record, const Budgets& budgets = {});
// The economy report: play time, coins by source, and coins per minute of play, as one table row
// with its header ("economy: ..." lines that scripts/economy.sh gathers).
std::string EconomyReport(const PlayRecord& record, const std::string& runName);

}  // namespace hushwing::app
