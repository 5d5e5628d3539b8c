// The ads provider's settings record. Ad units, application ids and the mediation key belong to the
// deployment (platform::DeploymentSettings, or the environment); content sets only whether banners
// are shown. At run time only BannerDisabled is read: the units in use are the ones start-up hands
// to SetAdUnitsId.
#pragma once

#include <string>

#include "platform/deployment_settings.h"

namespace Vantor {

class AdsSettings {
 public:
  const std::string& InterAdUnitID() const { return _interstitialAndroid; }
  const std::string& RVAdUnitID() const { return _rVAndroid; }
  const std::string& BannerAdUnitID() const { return _bannerAndroid; }
  bool BannerDisabled() const { return _bannerDisabled; }
  // A secret of the deployment: hand it to the mediation network only, never to a log.
  const platform::Secret& AppLovinSdkKey() const { return _AppLovinSdkKey; }
  const std::string& AndroidAdMobID() const { return _AndroidAdMobID; }
  const std::string& IOSAdMobID() const { return _iOSAdMobID; }

  // Fills in everything the deployment owns; keeps the content's fields.
  void ApplyDeployment(const platform::DeploymentSettings& deployment) {
    _interstitialAndroid = deployment.android.interstitial;
    _rVAndroid = deployment.android.rewarded;
    _bannerAndroid = deployment.android.banner;
    _interstitialIOS = deployment.ios.interstitial;
    _rVIOS = deployment.ios.rewarded;
    _bannerIOS = deployment.ios.banner;
    _AndroidAdMobID = deployment.adNetworkAppIdAndroid;
    _iOSAdMobID = deployment.adNetworkAppIdIOS;
    _AppLovinSdkKey = deployment.mediationSdkKey;
  }

  // The fields content may set: "_settings": {"_bannerDisabled": true}.
  template <typename Self, typename Visit>
  static void VisitFields(Self& self, Visit&& visit) {
    visit("_bannerDisabled", self._bannerDisabled);
  }

 private:
  std::string _interstitialAndroid;
  std::string _rVAndroid;
  std::string _bannerAndroid;
  std::string _interstitialIOS;
  std::string _rVIOS;
  std::string _bannerIOS;
  bool _bannerDisabled = false;
  std::string _AndroidAdMobID;
  std::string _iOSAdMobID;
  platform::Secret _AppLovinSdkKey;
};

}  // namespace Vantor
