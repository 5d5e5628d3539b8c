// Small scene components around the ads facade: a rewarded-video button that is clickable only
// while a video is loaded and the device is online, a banner shown when its scene starts, three
// button operations for trying the facade, and two stand-alone ad components that talk to the ad
// network directly with its published test units and take no part in the services layer.
#pragma once

#include <memory>
#include <string>

#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/ui/ui.h"
#include "platform/ad_network.h"

namespace Vantor {

// Two polls, every 0.2 s of game time (so frozen while an ad is open): connectivity and whether a
// rewarded video is loaded. Both first ticks run when the component is enabled.
class ButtonActiveBehaviour final : public engine::Behaviour {
 public:
  static void Register(engine::TypeBuilder<ButtonActiveBehaviour>& type);

 protected:
  void Awake() override;
  void OnEnable() override;

 private:
  engine::Routine CheckInternetConnection();
  engine::Routine CheckIfRewardIsLoaded();
  void CanShowAds();

  engine::Ref<engine::Button> button;
  engine::Coroutine _internetRoutine;
  engine::Coroutine _rewardRoutine;
  bool hasInternet = false;
  bool wasLoaded = false;
};

// Shows the banner when created.
class _banad final : public engine::Behaviour {
 protected:
  void Awake() override;
};

class AdsSample final : public engine::Behaviour {
 public:
  void ShowRV();
  void Inter();
  void ShowBanner();
  static void Register(engine::TypeBuilder<AdsSample>& type);
};

// The first one created stays registered; later ones destroy their own object.
class AdManager final : public engine::Behaviour {
 public:
  static AdManager* instance();

  void RequestBanner();
  platform::AdRequest CreateAdRequest() const;
  void RequestInterstitial();
  void ShowInterstitial();

  const std::shared_ptr<platform::BannerView>& bannerAd() const { return _bannerAd; }

  static void Register(engine::TypeBuilder<AdManager>& type);

 protected:
  void Awake() override;
  void Start() override;

 private:
  static engine::Ref<AdManager>& Instance();

  std::shared_ptr<platform::BannerView> _bannerAd;
  std::shared_ptr<platform::InterstitialAd> _interstitial;
};

// Sets its ids before its first frame and does nothing else.
class Admob final : public engine::Behaviour {
 public:
  const std::string& idApp() const { return _idApp; }
  const std::string& idBanner() const { return _idBanner; }
  const std::string& idInterstitial() const { return _idInterstitial; }
  const std::string& idReward() const { return _idReward; }

  static void Register(engine::TypeBuilder<Admob>& type);

 protected:
  void Start() override;

 private:
  std::shared_ptr<platform::BannerView> adBanner;  // never created
  std::shared_ptr<platform::InterstitialAd> adInterstitial;
  std::shared_ptr<platform::RewardedAd> adReward;
  std::string _idApp;
  std::string _idBanner;
  std::string _idInterstitial;
  std::string _idReward;
  engine::Ref<engine::Button> BtnReward;  // set in content, not used
};

}  // namespace Vantor
