#include "services/ads/ads_provider.h"

namespace Vantor {

void AdsProvider::Init() { InitAds(); }

void AdsProvider::SetAdUnitsId(std::string inter, std::string rv, std::string banner) {
  _interUnitId = std::move(inter);
  _rvUnitId = std::move(rv);
  _bannerUnitId = std::move(banner);
}

void AdsProvider::ShowRV(std::string, std::function<void(bool)> onClosed, std::optional<std::string>, std::optional<int>) {
  if (onClosed) onClosed(false);
}

void AdsProvider::Register(engine::TypeBuilder<AdsProvider>& type) {
  type.Method("ShowBanner", &AdsProvider::ShowBanner).Method("HideBanner", &AdsProvider::HideBanner);
}

HUSHWING_COMPONENT(AdsProvider) { AdsProvider::Register(type); }

}  // namespace Vantor
