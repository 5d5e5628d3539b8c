/*
 * Simulates an advertising network: loads, shows, rewards and closings follow a profile and a
 * seeded random sequence. Ad objects hold their state and a weak link to the shared core, and
 * their calls are forwarded to it. The core decides an outcome at once under its mutex, then
 * queues it for the main thread at the time it falls due; there an event is written and a
 * notification is posted to the ad's lane, where the handlers run. Since time passes in between,
 * each step checks again that the ad still exists and is still meant. The mutex is not held while
 * events are written or handlers run.
 */
#include "platform/ad_network.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/core/world.h"

namespace platform {

bool IsTestAdUnit(std::string_view adUnitId) { return adUnitId.starts_with(kTestAdUnitPrefix); }

// A code outside the four known ones falls through to the generic text, so a profile may carry any
// failure code.
std::string_view AdErrorMessage(int code) {
  switch (code) {
    case kErrorInternal: return "Internal error.";
    case kErrorInvalidRequest: return "Invalid request.";
    case kErrorNetwork: return "Network error.";
    case kErrorNoFill: return "No fill.";
  }
  return "Unknown error.";
}

std::string AdError::ToString() const {
  return engine::Format("Code: {0}, Message: {1}, Domain: {2}", code, message, domain);
}

std::string ResponseInfo::ToString() const {
  return engine::Format("Response ID: {0}, Mediation adapter: {1}, Latency: {2} ms", responseId,
                        mediationAdapter.empty() ? "none" : mediationAdapter, latencyMillis);
}

std::string LoadAdError::ToString() const {
  return AdError::ToString() + ", Response info: {" + responseInfo.ToString() + "}";
}

AdSize AdSize::PortraitAnchoredAdaptive(int width) {
  // kFullWidth stands for the current screen width. Both paths are raised to at least 1, so a zero
  // or negative width cannot reach the height formula.
  const int w = width == kFullWidth ? std::max(engine::Screen::width, 1) : std::max(width, 1);
  // The height is 15 percent of the width, kept within 50 to 90: width 320 gives 48 and becomes
  // 50, 400 gives 60, and 800 gives 120 and becomes 90.
  return {w, std::clamp(int(std::lround(w * 0.15)), 50, 90)};
}

std::string_view AdFormatName(AdFormat format) {
  switch (format) {
    case AdFormat::Banner: return "banner";
    case AdFormat::Interstitial: return "interstitial";
    case AdFormat::Rewarded: return "rewarded";
  }
  // Reached only by a value outside the enumerators, which is treated as a banner, as in KindName
  // and FormatProfile.
  return "banner";
}

namespace {

// The class name that starts call log entries and the sender text handed to handlers, unlike
// AdFormatName, which is used in events.
std::string_view KindName(AdFormat format) {
  switch (format) {
    case AdFormat::Banner: return "BannerView";
    case AdFormat::Interstitial: return "InterstitialAd";
    case AdFormat::Rewarded: return "RewardedAd";
  }
  return "BannerView";
}

// Also the modulus with which Create hands out lanes and the size of the queue arrays.
constexpr int kLanes = 2;  // the network's delivery threads

}  // namespace

namespace detail {

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
// The browser build has no threads (they would need the page served cross-origin isolated): the
// lanes' queues are delivered on the main loop instead, at the next drain of the main-thread queue,
// or at once when a drain awaits them. Each lane keeps its order, as on the threads.
class DeliveryThreads {
 public:
  // The flag makes later posts return unqueued. A RunAll in progress finishes its current task and
  // then finds the queues empty.
  void Stop() {
    shared_->stopping = true;
    for (auto& q : shared_->queues) q.clear();
  }

  void Post(int lane, std::function<void()> task) {
    if (shared_->stopping) return;
    shared_->queues[lane].push_back(std::move(task));
    // Each post queues its own drain call; the first to run empties both lanes and the rest find
    // nothing. The weak pointer lets a call that outlives this object do nothing.
    engine::MainThreadQueue::Post([weak = std::weak_ptr<Shared>(shared_)] {
      if (auto s = weak.lock()) RunAll(*s);
    });
  }

  // Runs the queued tasks on the caller's stack, so the handlers have finished when it returns.
  void WaitUntilIdle() { RunAll(*shared_); }

 private:
  struct Shared {
    std::deque<std::function<void()>> queues[kLanes];
    bool stopping = false;
  };

  // Takes one task from each lane per pass until a whole pass finds nothing. With A and B on lane
  // 0 and C on lane 1 the order is A, C, B. Tasks posted by a handler meanwhile are run as well.
  static void RunAll(Shared& s) {
    for (bool ran = true; ran;) {
      ran = false;
      for (auto& queue : s.queues) {
        if (queue.empty()) continue;
        // Moved out and popped before it runs, because the task may post to this queue, or clear
        // it through Stop, while it is still executing.
        std::function<void()> task = std::move(queue.front());
        queue.pop_front();
        ran = true;
        try {
          task();
        } catch (const std::exception& e) {
          engine::Debug::LogException(e);  // a throwing handler must not take the network down
        }
      }
    }
  }

  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};
#else
// Threads that deliver notifications: one queue per lane, each run in order on its own thread.
class DeliveryThreads {
 public:
  DeliveryThreads() {
    // Each thread holds its own copy of the shared pointer, so the mutex and queues outlive this
    // object if Stop has to detach a thread.
    for (int i = 0; i < kLanes; ++i) threads_[i] = std::thread([shared = shared_, i] { Run(*shared, i); });
  }
  ~DeliveryThreads() { Stop(); }

  // Drops what is queued and ends the threads; a notification being delivered finishes first.
  void Stop() {
    {
      std::lock_guard lock(shared_->mutex);
      // Makes a second call harmless: the destructor calls Stop again after an explicit one, when
      // the threads can no longer be joined.
      if (shared_->stopping) return;
      shared_->stopping = true;
      for (auto& q : shared_->queues) q.clear();  // pending notifications are dropped uncalled
    }
    // Sent after the lock is released, as are the joins below: a thread must retake the mutex to
    // see the flag, so joining with it held would never end.
    shared_->work.notify_all();
    for (auto& t : threads_) {
      // A handler that held the last reference to the network cannot wait for its own thread; the
      // thread keeps the queues alive and ends after that handler.
      if (t.get_id() == std::this_thread::get_id())
        t.detach();
      else
        t.join();
    }
  }

  void Post(int lane, std::function<void()> task) {
    {
      std::lock_guard lock(shared_->mutex);
      if (shared_->stopping) return;
      shared_->queues[lane].push_back(std::move(task));
    }
    // Both lanes wait on this one condition with different predicates; waking just one thread
    // could wake the wrong lane and leave the task lying.
    shared_->work.notify_all();
  }

  // Blocks until both queues are empty and neither lane is inside a handler. It must not be called
  // from a handler on a lane, whose own busy flag would keep the wait from ending.
  void WaitUntilIdle() {
    Shared& s = *shared_;
    std::unique_lock lock(s.mutex);
    s.idle.wait(lock, [&] {
      for (int i = 0; i < kLanes; ++i)
        if (!s.queues[i].empty() || s.busy[i]) return false;
      return true;
    });
  }

 private:
  struct Shared {
    std::mutex mutex;
    std::condition_variable work;
    std::condition_variable idle;
    std::deque<std::function<void()>> queues[kLanes];
    // Covers the time between taking a task off its queue and finishing it, when the queue alone
    // would look idle.
    bool busy[kLanes] = {};
    bool stopping = false;
  };

  static void Run(Shared& s, int lane) {
    std::unique_lock lock(s.mutex);
    while (true) {
      s.work.wait(lock, [&] { return s.stopping || !s.queues[lane].empty(); });
      // Tested before the queue is touched, since Stop has emptied it and front() would have
      // nothing to return.
      if (s.stopping) return;
      std::function<void()> task = std::move(s.queues[lane].front());
      s.queues[lane].pop_front();
      s.busy[lane] = true;
      // Handlers run unlocked, so they can post further tasks and the other lane can go on
      // working.
      lock.unlock();
      try {
        task();
      } catch (const std::exception& e) {
        engine::Debug::LogException(e);  // a throwing handler must not take the network down
      }
      task = nullptr;  // the handlers' captures go before the lane counts as idle
      lock.lock();
      s.busy[lane] = false;
      s.idle.notify_all();
    }
  }

  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
  std::thread threads_[kLanes];
};
#endif

// The state behind one ad object. Create fills in the core link, format, unit, lane, size and
// position before the ad is handed out, and they stay as set, so they can be read without the
// lock.
struct AdState {
  std::weak_ptr<AdNetworkCore> core;
  AdFormat format = AdFormat::Banner;
  std::string adUnitId;
  int lane = 0;
  AdSize size;
  AdPosition position = AdPosition::Bottom;
  std::atomic<bool> destroyed = false;  // read on the network's threads, which never touch the core
  // Guarded by the core's mutex.
  bool loaded = false;
  // True from the moment Show accepts the ad until Close or Destroy, which also covers the time
  // before the opening notification arrives.
  bool showing = false;
  // Raised by every load. A pending outcome carries the number it was started with: after loads 1
  // and 2, the outcome of load 1 finds 2 here and is dropped.
  uint64_t loadGeneration = 0;
  // Does the same for shows, so the timed closing of an earlier show cannot close a later one of
  // the same ad.
  uint64_t showGeneration = 0;
};

// Forced failures still to come, copied from the profile for each format and counted down as they
// are used.
struct FormatCounters {
  int loadFailuresLeft = 0;
  int showFailuresLeft = 0;
};

struct AdNetworkCore : std::enable_shared_from_this<AdNetworkCore> {
  AdNetworkCore(const AdsProfile& profile, const Clock& now, const Network& network, EventsWriter& events,
                uint32_t seed)
      : profile(profile),
        now(now),
        network(network),
        events(events),
        rng((seed ^ 0x9e3779b9u) ? seed ^ 0x9e3779b9u : 1) {
    // The arrays are indexed by the enum's integer value, so the formats must stay within 0 to 2.
    counters[int(AdFormat::Banner)] = {profile.banner.failFirstLoads, profile.banner.failShows};
    counters[int(AdFormat::Interstitial)] = {profile.interstitial.failFirstLoads, profile.interstitial.failShows};
    counters[int(AdFormat::Rewarded)] = {profile.rewarded.failFirstLoads, profile.rewarded.failShows};
    withholdRewardsLeft = profile.rewarded.withholdRewards;
    fill[int(AdFormat::Banner)] = profile.banner.fill;
    fill[int(AdFormat::Interstitial)] = profile.interstitial.fill;
    fill[int(AdFormat::Rewarded)] = profile.rewarded.fill;
  }

  const AdsProfile profile;
  // The clock, the network and the event writer are held by reference and must outlive the core;
  // the profile above is a copy.
  const Clock& now;
  const Network& network;
  EventsWriter& events;
  CallLog calls;

  mutable std::mutex mutex;  // guards everything below and every AdState
  // Must not be zero, since xorshift would then yield zero for ever. The constructor puts 1 in its
  // place when mixing the seed gives zero.
  uint32_t rng;
  FormatCounters counters[3];
  double fill[3] = {};  // the profile's fill, changed while running by SetFill
  int withholdRewardsLeft = 0;
  int nextLane = 0;
  uint64_t nextResponse = 0;
  // Atomic because SetDeliveryAwaited writes it and Release reads it without taking the mutex.
  std::atomic<bool> deliveryAwaited = true;
  bool pauseOnBackground = false;
  bool appLovinConsent = false;
  bool appLovinInitialized = false;
  bool adColonyGdprRequired = false;
  std::string adColonyConsent;
  bool thirdNetworkConsent = false;
  // Weak, so the screen does not keep an ad alive: once its owner lets go of it, nothing counts as
  // open and another ad may be shown.
  std::weak_ptr<AdObject> shown;  // the open full-screen ad
  double shownClosesAt = 0;
  std::weak_ptr<AdObject> visibleBanner;
  DeliveryThreads threads;  // last, so it stops before the rest goes

  const AdFormatProfile& FormatProfile(AdFormat format) const {
    switch (format) {
      case AdFormat::Banner: return profile.banner;
      case AdFormat::Interstitial: return profile.interstitial;
      case AdFormat::Rewarded: return profile.rewarded;
    }
    return profile.banner;
  }

  // xorshift32 under the lock: the same seed gives the same fills on every platform.
  double NextUnit() {
    rng ^= rng << 13;
    rng ^= rng >> 17;
    rng ^= rng << 5;
    // Dividing by two to the power of 32 gives a value from 0 up to but not including 1. A fill of
    // 1 therefore passes every draw and a fill of 0 passes none.
    return double(rng) / 4294967296.0;
  }

  void Write(std::string_view name, nlohmann::ordered_json params) { events.Write("ad_network", name, params); }
  static nlohmann::ordered_json AdParams(const AdState& s) {
    nlohmann::ordered_json p;
    p["format"] = AdFormatName(s.format);
    p["adUnit"] = s.adUnitId;
    return p;
  }

  // Runs `onMainThread` at the first drain at which `due` has come; dropped once the core is gone.
  // Unless told otherwise, the drain then waits until the network's threads have delivered what it
  // released, so the order in which handlers see notifications never depends on thread timing.
  void Release(double due, std::function<void(AdNetworkCore&)> onMainThread) {
    // The queued work holds the core weakly, so a pending outcome does not keep the network alive.
    std::weak_ptr<AdNetworkCore> weak = weak_from_this();
    DeliverOnMainThread(now, due, weak, [weak, fn = std::move(onMainThread)] {
      auto core = weak.lock();
      if (!core) return;
      fn(*core);
      // Called with the mutex free, and fn must leave it so: a handler that asks IsLoaded needs
      // the mutex, and waiting with it held would never end.
      if (core->deliveryAwaited) core->threads.WaitUntilIdle();
    });
  }

  // Delivers a notification of `ad` on its lane, unless the ad is destroyed or gone by then.
  template <typename Fn>
  void Notify(const std::shared_ptr<AdObject>& ad, Fn&& raise) {
    // A queued notification does not keep its ad alive. Whether the ad still exists and is not
    // destroyed is checked again on the lane, just before the handler is raised.
    std::weak_ptr<AdObject> weak = ad;
    threads.Post(ad->state_->lane, [weak, raise = std::forward<Fn>(raise)] {
      std::shared_ptr<AdObject> target = weak.lock();
      if (!target || target->destroyed()) return;
      raise(*target, target->ToString());
    });
  }

  template <typename T>
  std::shared_ptr<T> Create(AdFormat format, std::string adUnitId, AdSize size = {},
                            AdPosition position = AdPosition::Bottom) {
    auto state = std::make_unique<AdState>();
    state->core = weak_from_this();
    state->format = format;
    state->adUnitId = std::move(adUnitId);
    state->size = size;
    state->position = position;
    {
      std::lock_guard lock(mutex);
      // Ads take the lanes in turn: the first created gets lane 0, the second lane 1, the third
      // lane 0 again. An ad keeps its lane, which is what keeps its own notifications in order.
      state->lane = nextLane;
      nextLane = (nextLane + 1) % kLanes;
    }
    return std::shared_ptr<T>(new T(std::move(state)));
  }

  void Load(const std::shared_ptr<AdObject>& ad);
  void Show(const std::shared_ptr<FullScreenAd>& ad);
  void Close(const std::shared_ptr<AdObject>& ad, bool watched);
};

// Decides the result now and reveals it loadSeconds later. The checks run in a fixed order: empty
// unit, unreachable network, test unit, forced failure, random draw. Reachability thus counts at
// the time of the request, not at delivery.
void AdNetworkCore::Load(const std::shared_ptr<AdObject>& ad) {
  AdState& s = *ad->state_;
  const AdFormatProfile& fp = FormatProfile(s.format);
  LoadAdError error;
  bool fills;
  uint64_t generation;
  int latencyMillis = int(std::lround(fp.loadSeconds * 1000));
  {
    std::lock_guard lock(mutex);
    generation = ++s.loadGeneration;
    // An ad loaded earlier is given up as soon as a new load starts, so it cannot be shown while
    // the new one is pending.
    s.loaded = false;
    FormatCounters& c = counters[int(s.format)];
    if (s.adUnitId.empty()) {
      error.code = kErrorInvalidRequest;
      fills = false;
    } else if (!network.reachable()) {
      error.code = kErrorNetwork;
      fills = false;
    } else if (IsTestAdUnit(s.adUnitId)) {
      // Test units fill whenever the network is reachable and use up neither a forced failure nor
      // a random number, so they leave the results of other units unchanged.
      fills = true;
    } else if (c.loadFailuresLeft > 0) {
      --c.loadFailuresLeft;
      error.code = fp.failureCode;
      fills = false;
    } else {
      // With a fill of 0.3, a draw of 0.25 fills and a draw of 0.6 does not. The failure code is
      // set either way but is read only when the load fails.
      fills = NextUnit() < fill[int(s.format)];
      error.code = fp.failureCode;
    }
    // Every load gets the next number, whether it fills or not, starting with "sim-1".
    error.responseInfo.responseId = "sim-" + std::to_string(++nextResponse);
  }
  error.message = std::string(AdErrorMessage(error.code));
  error.responseInfo.latencyMillis = latencyMillis;
  if (fills && !profile.adapters.empty()) error.responseInfo.mediationAdapter = profile.adapters.front().name;
  // The request is recorded here at once; the result gets its own event when it is released.
  Write("load", AdParams(s));

  std::weak_ptr<AdObject> weak = ad;
  Release(now() + fp.loadSeconds, [weak, generation, fills, error](AdNetworkCore& core) {
    std::shared_ptr<AdObject> target = weak.lock();
    if (!target) return;
    AdState& st = *target->state_;
    {
      std::lock_guard lock(core.mutex);
      // Checked under the lock together with the update below, so a Destroy or a newer load cannot
      // slip in between the test and the write.
      if (st.destroyed || st.loadGeneration != generation) return;  // superseded by a later load
      st.loaded = fills;
      // A banner is on screen as soon as it fills, with no call to show it, and replaces the one
      // before. A failed reload leaves the visible banner as it was.
      if (fills && st.format == AdFormat::Banner) core.visibleBanner = target;
    }
    if (fills) {
      core.Write("loaded", AdParams(st));
      core.Notify(target, [](AdObject& a, const std::string& sender) { a.OnAdLoaded.Invoke(sender); });
    } else {
      auto params = AdParams(st);
      params["code"] = error.code;
      params["message"] = error.message;
      core.Write("failed_to_load", params);
      core.Notify(target,
                  [error](AdObject& a, const std::string& sender) { a.OnAdFailedToLoad.Invoke(sender, error); });
    }
  });
}

// Settles at once whether the ad may open, then queues either the failure or the opening and the
// timed closing. Failures too arrive through the queue, so no handler is raised from inside this
// call.
void AdNetworkCore::Show(const std::shared_ptr<FullScreenAd>& ad) {
  AdState& s = *ad->state_;
  const AdFormatProfile& fp = FormatProfile(s.format);
  AdError error;
  bool shows = false;
  uint64_t generation = 0;
  double closesAt = now() + fp.showSeconds;
  {
    std::lock_guard lock(mutex);
    FormatCounters& c = counters[int(s.format)];
    if (!s.loaded) {
      error = {kErrorInternal, "The ad is not ready to be shown."};
    } else if (shown.lock()) {
      // This refusal leaves the ad loaded, so it can be shown once the other has closed, unlike
      // the forced failure below.
      error = {kErrorInternal, "Another full-screen ad is showing."};
    } else if (c.showFailuresLeft > 0) {
      --c.showFailuresLeft;
      s.loaded = false;  // a failed show uses the ad up
      error = {kErrorInternal, "The ad could not be shown."};
    } else {
      shows = true;
      s.loaded = false;
      s.showing = true;
      generation = ++s.showGeneration;
      // The screen is claimed here, before the opening is delivered, so a second ad shown in the
      // same frame is refused.
      shown = ad;
      shownClosesAt = closesAt;
    }
  }
  std::weak_ptr<AdObject> weak = ad;
  if (!shows) {
    Release(now(), [weak, error](AdNetworkCore& core) {
      std::shared_ptr<AdObject> target = weak.lock();
      if (!target) return;
      auto params = AdParams(*target->state_);
      params["code"] = error.code;
      params["message"] = error.message;
      core.Write("failed_to_show", params);
      core.Notify(target, [error](AdObject& a, const std::string& sender) {
        static_cast<FullScreenAd&>(a).OnAdFailedToShow.Invoke(sender, error);
      });
    });
    return;
  }
  Release(now(), [weak](AdNetworkCore& core) {
    std::shared_ptr<AdObject> target = weak.lock();
    if (!target || target->destroyed()) return;
    core.Write("opened", AdParams(*target->state_));
    core.Notify(target, [](AdObject& a, const std::string& sender) { a.OnAdOpening.Invoke(sender); });
  });
  // Queued together with the opening. The generation is captured so that a closing by hand
  // followed by a new show leaves this call without effect.
  Release(closesAt, [weak, generation](AdNetworkCore& core) {
    std::shared_ptr<AdObject> target = weak.lock();
    if (!target) return;
    {
      std::lock_guard lock(core.mutex);
      if (!target->state_->showing || target->state_->showGeneration != generation) return;  // closed by hand
    }
    // Called after the lock above has gone out of scope, because Close takes the same mutex, which
    // is not recursive.
    core.Close(target, /*watched=*/true);
  });
}

// Ends a show, either when its time is up (watched) or by hand. Whichever comes first clears
// showing, and the other then returns at the first test, so a show closes and rewards once at
// most.
void AdNetworkCore::Close(const std::shared_ptr<AdObject>& ad, bool watched) {
  AdState& s = *ad->state_;
  bool reward = false;
  {
    std::lock_guard lock(mutex);
    if (!s.showing || s.destroyed) return;
    s.showing = false;
    // Compared first, because CloseShownAd has already freed the screen and another ad may have
    // claimed it by now.
    if (shown.lock() == ad) shown.reset();
    if (s.format == AdFormat::Rewarded && watched) {
      // With withholdRewards at 2, the first two rewarded ads watched to the end close without a
      // reward and the third earns one.
      if (withholdRewardsLeft > 0)
        --withholdRewardsLeft;
      else
        reward = true;
    }
  }
  // Posted before the closing on the same lane, so the reward handler runs before the closed
  // handler.
  if (reward) {
    Reward r{profile.rewarded.rewardType, profile.rewarded.rewardAmount};
    auto params = AdParams(s);
    params["type"] = r.type;
    params["amount"] = r.amount;
    Write("earned_reward", params);
    Notify(ad, [r](AdObject& a, const std::string& sender) {
      // The cast holds because reward is set only for the Rewarded format, which is created as a
      // RewardedAd.
      static_cast<RewardedAd&>(a).OnUserEarnedReward.Invoke(sender, r);
    });
  }
  Write("closed", AdParams(s));
  Notify(ad, [](AdObject& a, const std::string& sender) { a.OnAdClosed.Invoke(sender); });
}

}  // namespace detail

// ---------------------------------------------------------------------------------------------
// Ad objects

AdObject::AdObject(std::unique_ptr<detail::AdState> state) : state_(std::move(state)) {}
// Defined here because AdState is a complete type in this file, which unique_ptr needs in order to
// delete it.
AdObject::~AdObject() = default;

AdFormat AdObject::format() const { return state_->format; }
const std::string& AdObject::adUnitId() const { return state_->adUnitId; }
std::string AdObject::ToString() const { return std::string(KindName(state_->format)) + "(" + state_->adUnitId + ")"; }

void AdObject::LoadAd(const AdRequest&) {
  auto core = state_->core.lock();
  if (!core) return;
  // Logged before the destroyed check, so the call log also holds requests that have no effect.
  core->calls.Add(std::string(KindName(state_->format)) + ".LoadAd(" + state_->adUnitId + ")");
  if (destroyed()) return;
  // Requires that the ad is owned by a shared_ptr, as Create arranges.
  core->Load(shared_from_this());
}

bool AdObject::IsLoaded() const {
  auto core = state_->core.lock();
  if (!core) return false;
  std::lock_guard lock(core->mutex);
  return state_->loaded && !state_->destroyed;
}

// An ad counts as destroyed once its network is gone, too. It takes no lock, so the lanes can ask
// it before raising a handler.
bool AdObject::destroyed() const { return state_->destroyed || state_->core.expired(); }

// Takes the ad off the screen and out of any pending outcome, then drops its handlers. It may be
// called again, or after the network is gone; the handlers are cleared in every case.
void AdObject::Destroy() {
  auto core = state_->core.lock();
  if (core) {
    core->calls.Add(std::string(KindName(state_->format)) + ".Destroy(" + state_->adUnitId + ")");
    bool wasLive;
    {
      std::lock_guard lock(core->mutex);
      // Remembers whether this call is the first, so that repeated calls are logged but the event
      // is written once.
      wasLive = !state_->destroyed;
      state_->destroyed = true;
      state_->loaded = false;
      state_->showing = false;
      // Frees the screen at once, so another full-screen ad can be shown without waiting for this
      // one's closing time.
      if (core->shown.lock().get() == this) core->shown.reset();
      if (core->visibleBanner.lock().get() == this) core->visibleBanner.reset();
    }
    if (wasLive) core->Write("destroyed", detail::AdNetworkCore::AdParams(*state_));
  }
  // Stays outside the lock: the handler it waits for may itself need the mutex, for instance
  // through IsLoaded.
  RemoveAllHandlers();  // waits for a handler running on a network thread
}

void AdObject::RemoveAllHandlers() {
  OnAdLoaded.Clear();
  OnAdFailedToLoad.Clear();
  OnAdOpening.Clear();
  OnAdClosed.Clear();
}

AdSize BannerView::size() const { return state_->size; }
AdPosition BannerView::position() const { return state_->position; }

void FullScreenAd::Show() {
  auto core = state_->core.lock();
  if (!core) return;
  core->calls.Add(std::string(KindName(state_->format)) + ".Show(" + state_->adUnitId + ")");
  if (destroyed()) return;
  core->Show(std::static_pointer_cast<FullScreenAd>(shared_from_this()));
}

// After CloseShownAd this stays true until the queued Close has run, although the screen is
// already free by then.
bool FullScreenAd::isShowing() const {
  auto core = state_->core.lock();
  if (!core) return false;
  std::lock_guard lock(core->mutex);
  return state_->showing;
}

void FullScreenAd::RemoveAllHandlers() {
  AdObject::RemoveAllHandlers();
  OnAdFailedToShow.Clear();
}

void RewardedAd::RemoveAllHandlers() {
  FullScreenAd::RemoveAllHandlers();
  OnUserEarnedReward.Clear();
}

// ---------------------------------------------------------------------------------------------
// Mediation networks

void AppLovinMediation::SetHasUserConsent(bool consent) {
  // The setters here share one pattern: log the call, write a consent record, and only then take
  // the lock to store the value.
  core_.calls.Add("AppLovin.SetHasUserConsent(" + engine::ToString(consent) + ")");
  core_.events.Write("ad_network", "AppLovin.has_user_consent", {{"value", consent}}, RecordKind::Consent);
  std::lock_guard lock(core_.mutex);
  core_.appLovinConsent = consent;
}
// Sets a flag and logs the call; unlike the consent setters it writes no event.
void AppLovinMediation::Initialize() {
  core_.calls.Add("AppLovin.Initialize()");
  std::lock_guard lock(core_.mutex);
  core_.appLovinInitialized = true;
}
bool AppLovinMediation::hasUserConsent() const {
  std::lock_guard lock(core_.mutex);
  return core_.appLovinConsent;
}
bool AppLovinMediation::initialized() const {
  std::lock_guard lock(core_.mutex);
  return core_.appLovinInitialized;
}

void AdColonyMediation::SetGDPRRequired(bool required) {
  core_.calls.Add("AdColony.SetGDPRRequired(" + engine::ToString(required) + ")");
  core_.events.Write("ad_network", "AdColony.gdpr_required", {{"value", required}}, RecordKind::Consent);
  std::lock_guard lock(core_.mutex);
  core_.adColonyGdprRequired = required;
}
void AdColonyMediation::SetGDPRConsentString(std::string consent) {
  core_.calls.Add("AdColony.SetGDPRConsentString(" + consent + ")");
  core_.events.Write("ad_network", "AdColony.gdpr_consent_string", {{"value", consent}}, RecordKind::Consent);
  std::lock_guard lock(core_.mutex);
  // Moved only now, after the log entry and the event have read the string.
  core_.adColonyConsent = std::move(consent);
}
bool AdColonyMediation::gdprRequired() const {
  std::lock_guard lock(core_.mutex);
  return core_.adColonyGdprRequired;
}
std::string AdColonyMediation::gdprConsentString() const {
  std::lock_guard lock(core_.mutex);
  return core_.adColonyConsent;
}

void ThirdNetworkMediation::SetGDPRConsent(bool consent) {
  core_.calls.Add("ThirdNetwork.SetGDPRConsent(" + engine::ToString(consent) + ")");
  core_.events.Write("ad_network", "ThirdNetwork.gdpr_consent", {{"value", consent}}, RecordKind::Consent);
  std::lock_guard lock(core_.mutex);
  core_.thirdNetworkConsent = consent;
}
bool ThirdNetworkMediation::gdprConsent() const {
  std::lock_guard lock(core_.mutex);
  return core_.thirdNetworkConsent;
}

// ---------------------------------------------------------------------------------------------
// The network

AdNetwork::AdNetwork(const AdsProfile& profile, const Clock& now, const Network& network, EventsWriter& events,
                     uint32_t seed)
    : core_(std::make_shared<detail::AdNetworkCore>(profile, now, network, events, seed)),
      appLovin_(*core_),
      adColony_(*core_),
      thirdNetwork_(*core_) {}

// The threads stop first, while the mediation objects that a completion may call are still here.
AdNetwork::~AdNetwork() { core_->threads.Stop(); }

// Builds the adapter statuses from the profile at once and reports them after initSeconds. The
// latency is that same time in milliseconds, so 1.5 seconds gives 1500 for each adapter.
void AdNetwork::Initialize(std::function<void(const InitializationStatus&)> done) {
  core_->calls.Add("Initialize()");
  core_->Write("initialize", nlohmann::ordered_json::object());
  InitializationStatus status;
  for (const auto& a : core_->profile.adapters)
    status.adapters.push_back({a.name,
                               {a.state, a.state == AdapterState::Ready ? "Ready." : "Timed out.",
                                int(std::lround(core_->profile.initSeconds * 1000))}});
  core_->Release(core_->now() + core_->profile.initSeconds,
                 [status, done = std::move(done)](detail::AdNetworkCore& core) {
                   auto params = nlohmann::ordered_json::object();
                   for (const auto& [name, s] : status.adapters)
                     params[name] = s.state == AdapterState::Ready ? "Ready" : "NotReady";
                   core.Write("initialized", params);
                   // No ad is involved, so this goes straight to lane 0 instead of through Notify.
                   // An empty callback is allowed and skipped; the event is written regardless.
                   core.threads.Post(0, [status, done] {
                     if (done) done(status);
                   });
                 });
}

// Affects loads requested from now on, since a pending load has already made its draw. Values are
// limited to 0 through 1, so 1.5 is stored as 1.
void AdNetwork::SetFill(AdFormat format, double fill) {
  core_->calls.Add("SetFill(" + std::string(AdFormatName(format)) + ", " + engine::ToString(fill) + ")");
  std::lock_guard lock(core_->mutex);
  core_->fill[int(format)] = std::clamp(fill, 0.0, 1.0);
}

void AdNetwork::SetiOSAppPauseOnBackground(bool pause) {
  core_->calls.Add("SetiOSAppPauseOnBackground(" + engine::ToString(pause) + ")");
  std::lock_guard lock(core_->mutex);
  core_->pauseOnBackground = pause;
}

bool AdNetwork::iOSAppPauseOnBackground() const {
  std::lock_guard lock(core_->mutex);
  return core_->pauseOnBackground;
}

std::shared_ptr<BannerView> AdNetwork::CreateBanner(std::string adUnitId, AdSize size, AdPosition position) {
  // Resolves the full-width marker to real pixels before logging and storing, so size() reports an
  // actual width. The height is kept as passed.
  if (size.width == AdSize::kFullWidth) size.width = std::max(engine::Screen::width, 1);
  core_->calls.Add(engine::Format("CreateBanner({0}, {1}x{2}, {3})", adUnitId, size.width, size.height,
                                  position == AdPosition::Bottom ? "Bottom" : "Top"));
  return core_->Create<BannerView>(AdFormat::Banner, std::move(adUnitId), size, position);
}

std::shared_ptr<InterstitialAd> AdNetwork::CreateInterstitial(std::string adUnitId) {
  core_->calls.Add("CreateInterstitial(" + adUnitId + ")");
  return core_->Create<InterstitialAd>(AdFormat::Interstitial, std::move(adUnitId));
}

std::shared_ptr<RewardedAd> AdNetwork::CreateRewarded(std::string adUnitId) {
  core_->calls.Add("CreateRewarded(" + adUnitId + ")");
  return core_->Create<RewardedAd>(AdFormat::Rewarded, std::move(adUnitId));
}

AdScreen AdNetwork::screen() const {
  AdScreen out;
  std::shared_ptr<AdObject> banner = core_->visibleBanner.lock();
  std::shared_ptr<AdObject> shown = core_->shown.lock();
  std::lock_guard lock(core_->mutex);
  // Leaves the defaults in place when there is no live banner, and the same goes for the
  // full-screen part below.
  if (banner && !banner->state_->destroyed) {
    out.bannerVisible = true;
    out.bannerSize = banner->state_->size;
  }
  if (shown) {
    out.fullScreenOpen = true;
    out.fullScreenFormat = shown->state_->format;
    out.fullScreenAdUnit = shown->state_->adUnitId;
    // On the same clock that the core was given, as Show computes it from now() plus showSeconds.
    out.closesAt = core_->shownClosesAt;
  }
  return out;
}

// Closes the open ad as not watched, so a rewarded ad earns nothing and does not use up a withheld
// reward. Returns false when no ad is open.
bool AdNetwork::CloseShownAd() {
  core_->calls.Add("CloseShownAd()");
  std::shared_ptr<AdObject> shown = core_->shown.lock();
  if (!shown) return false;
  // Released through the main-thread queue, so it cannot overtake the ad's opening notification.
  std::weak_ptr<AdObject> weak = shown;
  core_->Release(core_->now(), [weak](detail::AdNetworkCore& core) {
    if (auto target = weak.lock()) core.Close(target, /*watched=*/false);
  });
  std::lock_guard lock(core_->mutex);
  core_->shown.reset();  // off the screen at once; a second call finds nothing open
  return true;
}

void AdNetwork::WaitUntilDelivered() { core_->threads.WaitUntilIdle(); }

// When switched off, a drain no longer waits for the lanes, and the order between handlers on
// different lanes may then depend on thread timing.
void AdNetwork::SetDeliveryAwaited(bool awaited) { core_->deliveryAwaited = awaited; }

const CallLog& AdNetwork::calls() const { return core_->calls; }

}  // namespace platform
