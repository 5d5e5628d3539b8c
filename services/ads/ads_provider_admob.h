// AdsProviderAdmob: the ads policy bound to the ad network through AdmobManager. Start-up makes it
// the active provider. Its subscriptions to the adapter's events only queue work for the main
// thread; they are removed when the provider goes, waiting for any that is running.
#pragma once

#include <vector>

#include "platform/ad_network_event.h"
#include "services/ads/ads_provider.h"

namespace Vantor {

class AdsProviderAdmob final : public AdsProvider {
 public:
  ~AdsProviderAdmob() override;

  void OptInPersonalizedAds() override;
  void OptOutPersonalizedAds() override;
  void SetAdUnitsId(std::string inter, std::string rv, std::string banner) override;

  static void Register(engine::TypeBuilder<AdsProviderAdmob>& type);

 protected:
  void OnDestroy() override;

  void InitAds() override;
  void InitInter() override;
  void InitRewardedVideo() override;

  bool InterstitialLoaded() override;
  void ShowInterstitial() override;
  void LoadInterstitial() override;
  bool RewardedVideoLoaded() override;
  void ShowRewardedVideo() override;
  void LoadRewardedVideo() override;
  void LoadBanner() override;
  void DestroyBanner() override;

 private:
  void Unsubscribe();

  std::vector<std::function<void()>> _unsubscribe;  // one per adapter subscription
};

}  // namespace Vantor
