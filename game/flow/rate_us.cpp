/*
 * Shows a rating overlay at one remotely chosen level and turns the player's star choice into
 * either a closed overlay or an opened store listing. RateUsInvoker switches the overlay on and
 * off, RateMeStars holds the chosen count, and RateMe reads that count when the player submits.
 * The stored "was_rated" flag ends the cycle: once it is 1, ShowOffer does nothing.
 */
#include "game/flow/rate_us.h"

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "game/flow/remote_values.h"
#include "game/flow/services_access.h"
#include "services/device_services.h"

namespace hushwing::flow {

namespace {
void SetActive(const engine::Ref<engine::GameObject>& object, bool on) {
  if (object) object->SetActive(on);
}
}  // namespace

// ---- RateUsInvoker

void RateUsInvoker::Awake() { engine::DontDestroyOnLoad(gameObject()); }

std::optional<int> RateUsInvoker::Get_Rate_Us_First_Shown() const { return ParseInt(GetParameter("rate_us_shown")); }

void RateUsInvoker::TryToShow(int level) {
  engine::Debug::Log(engine::Format("COMPLETED LEVEL + {0}", level));
  std::optional<int> at = Get_Rate_Us_First_Shown();
  // An exact match, not a minimum: with a remote value of 5, level 6 shows nothing. A value that
  // does not parse also shows nothing.
  if (!at || *at != level) return;
  if (raycaster) raycaster->set_enabled(true);
  if (canvas) canvas->set_enabled(true);
}

void RateUsInvoker::Close() {
  if (raycaster) raycaster->set_enabled(false);
  if (canvas) canvas->set_enabled(false);
}

// ---- RateMeStars

void RateMeStars::Start() {
  for (size_t i = 0; i < stars.size(); ++i) {
    if (!stars[i].starButton) continue;
    // The listener captures its own copy of the index and a reference to this component, which it
    // checks before the call.
    stars[i].starButton->onClick.AddListener([self = engine::Ref<RateMeStars>(this), i] {
      if (self) self->SetActiveStars(int(i));
    });
  }
}

void RateMeStars::SetActiveStars(int index) {
  // The index is zero-based: tapping index 3 gives a count of 4 and lights stars 0 to 3, the
  // lowest choice that RateGame sends to the store.
  _starsCount = index + 1;
  for (auto& mark : _starNumbers) SetActive(mark, false);
  for (size_t i = 0; i < stars.size(); ++i) SetActive(stars[i].activeStar, int(i) <= index);
  SetActive(_blockerSubmit, false);
  SetActive(_enjoy, false);
  SetActive(_rateUs, false);
  SetActive(_thankYou, true);
}

void RateMeStars::Reset() {
  for (auto& mark : _starNumbers) SetActive(mark, true);
}

// ---- RateMe

std::string RateMe::StoreAddress() { return "market://details?id=" + Vantor::PackageId(); }

void RateMe::Awake() {
  // Cached here so that ShowOffer can set the blocker's opacity without looking the image up
  // again.
  if (_blocker) _blockerImg = _blocker->GetComponent<engine::Image>();
  if (_ratePanel) _startYpos = _ratePanel->anchoredPosition.y;
}

void RateMe::ShowOffer(bool show) {
  // This blocks hiding as well as showing, so the flag may only be set after the overlay has been
  // closed.
  if (GetStoredInt("was_rated", 0) == 1) return;
  if (!show) {
    if (invoker)
      invoker->Close();
    else
      engine::Debug::LogWarning("RateMe: no invoker is set, so there is no overlay to close", this);
    return;
  }
  // Brings back the number marks that SetActiveStars hid, before the panel returns to its question
  // state.
  if (_rateMeStars) _rateMeStars->Reset();
  SetActive(_blockerSubmit, true);
  SetActive(_enjoy, true);
  SetActive(_rateUs, true);
  SetActive(_thankYou, false);
  SetActive(_blocker, true);
  if (_ratePanel) _ratePanel->anchoredPosition.y = 0.0f;
  if (_blockerImg) _blockerImg->color.w = 0.8f;
}

void RateMe::RateGame(bool rate) {
  // With no star component the count is 0, so submitting only closes the overlay.
  const int stars = _rateMeStars ? _rateMeStars->StarsCount() : 0;
  if (!rate || stars < 4) {
    ShowOffer(false);
    return;
  }
  SendPair("Rate_Box_tap");
  const std::string address = StoreAddress();
  if (openUrl)
    openUrl(address);
  else
    engine::Debug::Log("Opening " + address);
  // Must come before the flag is stored. With "was_rated" already 1, ShowOffer would return early
  // and leave the overlay open.
  ShowOffer(false);
  SetStoredInt("was_rated", 1);
}

}  // namespace hushwing::flow

using namespace hushwing::flow;

HUSHWING_COMPONENT(RateUsInvoker) {
  type.Field("raycaster", &RateUsInvoker::raycaster)
      .Field("canvas", &RateUsInvoker::canvas)
      .Method("Close", &RateUsInvoker::Close)
      .Method("DebugCall", &RateUsInvoker::DebugCall)
      .Method("TryToShow", &RateUsInvoker::TryToShow);
}
HUSHWING_COMPONENT(RateMeStars) {
  type.Field("stars", &RateMeStars::stars)
      .Field("_starNumbers", &RateMeStars::_starNumbers)
      .Field("_blockerSubmit", &RateMeStars::_blockerSubmit)
      .Field("_thankYou", &RateMeStars::_thankYou)
      .Field("_enjoy", &RateMeStars::_enjoy)
      .Field("_rateUs", &RateMeStars::_rateUs)
      .Method("SetActiveStars", &RateMeStars::SetActiveStars)
      .Method("Reset", &RateMeStars::Reset);
}
// ShowOffer and RateGame are bound to their int forms, so 0 means false and any other number true.
HUSHWING_COMPONENT(RateMe) {
  type.Field("invoker", &RateMe::invoker)
      .Field("_showDelay", &RateMe::_showDelay)
      .Field("_blocker", &RateMe::_blocker)
      .Field("_ratePanel", &RateMe::_ratePanel)
      .Field("_blockerSubmit", &RateMe::_blockerSubmit)
      .Field("_thankYou", &RateMe::_thankYou)
      .Field("_enjoy", &RateMe::_enjoy)
      .Field("_rateUs", &RateMe::_rateUs)
      .Field("_rateMeStars", &RateMe::_rateMeStars)
      .Method("ShowOffer", &RateMe::ShowOfferInt)
      .Method("RateGame", &RateMe::RateGameInt);
}
