// The rate-us prompt: a persistent overlay shown at the exit of the level whose number the
// remote parameter "rate_us_shown" names; four or five stars open the store listing for good.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/ui/ui.h"
#include "game/flow/hud_effects.h"
#include "engine/core/world.h"

namespace hushwing::flow {

class RateUsInvoker : public engine::Behaviour {
 public:
  engine::Ref<engine::InputReceiver> raycaster;
  engine::Ref<engine::Canvas> canvas;

  void Awake() override;
  void TryToShow(int level);
  void Close();
  void DebugCall() { TryToShow(3); }
  // "rate_us_shown" as an integer; none when it does not parse.
  std::optional<int> Get_Rate_Us_First_Shown() const;
};

class RateMeStars : public engine::Behaviour {
 public:
  std::vector<ButtonClass> stars;
  std::vector<engine::Ref<engine::GameObject>> _starNumbers;
  engine::Ref<engine::GameObject> _blockerSubmit, _thankYou, _enjoy, _rateUs;

  int StarsCount() const { return _starsCount; }
  void Start() override;
  void SetActiveStars(int index);
  void Reset();

 private:
  int _starsCount = 0;
};

class RateMe : public engine::Behaviour {
 public:
  engine::Ref<RateUsInvoker> invoker;
  float _showDelay = 1.0f;  // not read
  engine::Ref<engine::GameObject> _blocker;
  engine::Ref<engine::RectTransform> _ratePanel;
  engine::Ref<engine::GameObject> _blockerSubmit, _thankYou, _enjoy, _rateUs;
  engine::Ref<RateMeStars> _rateMeStars;

  // The store listing; the package id is a deployment setting.
  static std::string StoreAddress();
  // Where opened addresses go (the platform's URL opening); the default logs them.
  static inline std::function<void(const std::string&)> openUrl;
  static inline const bool kForgetAtReset = engine::ResetWithWorld([] { openUrl = nullptr; });

  void Awake() override;
  void ShowOffer(bool show);
  void RateGame(bool rate);
  // Bindable forms for buttons (content binds one int: 0 or 1).
  void ShowOfferInt(int show) { ShowOffer(show != 0); }
  void RateGameInt(int rate) { RateGame(rate != 0); }

 private:
  engine::Ref<engine::Image> _blockerImg;
  float _startYpos = 0.0f;
};

}  // namespace hushwing::flow
