// How the level flow reaches the services: through the service locator's accessors and the
// storage module, and safely when no locator exists (a level opened without the start-up scene):
// events are dropped, no ad is shown and a rewarded video reports "not watched" at once.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "services/analytics/analytics_provider.h"

namespace engine {
class Object;
}

namespace hushwing::flow {

using Payload = Vantor::EventPayload;

// The attribution service only.
void SendToAttribution(std::string_view name);
// The analytics provider, without payload or with one.
void SendEvent(std::string_view name);
void SendEvent(std::string_view name, const Payload& payload);
// What most game events are: the attribution service first, then the provider without payload.
void SendPair(std::string_view name);
// The provider, with {"Level_id": level as decimal text}.
void SendLevelEvent(std::string_view name, int levelId);

// Requests an interstitial; true when one is shown.
bool ShowInter();
// Offers a rewarded video; `onClosed` runs exactly once with the watched flag.
void ShowRV(std::string_view placement, std::function<void(bool watched)> onClosed);

// A remote parameter as text (the built-in default when nothing was fetched).
std::string GetParameter(std::string_view key);
// The same parsed as a decimal integer; none (with an error logged) when it does not parse.
std::optional<int> GetIntParameter(std::string_view key, const engine::Object* context = nullptr);

// Integers in the save file (not the preferences store).
int GetStoredInt(std::string_view key, int defaultValue);
void SetStoredInt(std::string_view key, int value);

// The build index start-up would open now, from "NewLevelId" (reduced as the loading screen does).
int ResumeBuildIndex();

// The device reports a network connection of any kind.
bool NetworkReachable();

}  // namespace hushwing::flow
