// AdsProvider: the advertising facade reached through ServiceProvider::Ads(). This base has no ad
// network: it initialises at once, shows nothing and answers every query neutrally. The
// network-bound provider derives from it and overrides the hooks.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/registry.h"
#include "engine/world.h"

namespace Vantor {

class AdsProvider : public engine::MonoBehaviour {
 public:
  virtual void OptInPersonalizedAds() { _personalizedAds = true; }
  virtual void OptOutPersonalizedAds() { _personalizedAds = false; }
  virtual bool IsRewardAdsLoaded() { return false; }
  virtual void Init();
  virtual void SetAdUnitsId(std::string inter, std::string rv, std::string banner);
  // True when an interstitial is being shown.
  virtual bool ShowInter() { return false; }
  // Calls `onClosed` with whether the player earned the reward; at once, with false, here.
  virtual void ShowRV(std::string placement, std::function<void(bool)> onClosed,
                      std::optional<std::string> rewardType = std::nullopt, std::optional<int> rewardAmount = std::nullopt);
  virtual void ShowBanner() {}
  virtual void HideBanner() {}

  bool IsInitialized() const { return _isInitialized; }
  bool PersonalizedAds() const { return _personalizedAds; }
  const std::string& InterstitialUnitId() const { return _interUnitId; }
  const std::string& RewardedUnitId() const { return _rvUnitId; }
  const std::string& BannerUnitId() const { return _bannerUnitId; }

  static void Register(engine::TypeBuilder<AdsProvider>& type);

 protected:
  // Starts the ad network; the base has none and counts as initialised at once.
  virtual void InitAds() { _isInitialized = true; }

  bool _isInitialized = false;
  bool _personalizedAds = false;
  std::string _interUnitId;
  std::string _rvUnitId;
  std::string _bannerUnitId;
};

}  // namespace Vantor
