/*
 * Keeps one attribution client per API key and records each call in a log shared by all clients.
 * Consent changes and named events are also written to the events writer, whereas connecting only
 * raises a counter.
 */
#include "platform/attribution.h"

#include <cstdint>

#include "engine/core/log.h"

namespace platform {

void AttributionClient::Record(const std::string& call) { calls_.Add("client " + std::to_string(id_) + ": " + call); }

void AttributionClient::OptIn() {
  Record("OptIn()");
  optedIn_ = true;
  events_.Write("attribution", "opted_in", {{"value", true}}, RecordKind::Consent);
}

void AttributionClient::OptOut() {
  Record("OptOut()");
  optedIn_ = false;
  events_.Write("attribution", "opted_in", {{"value", false}}, RecordKind::Consent);
}

void AttributionClient::Connect() {
  Record("Connect()");
  // Stops at INT32_MAX, because incrementing a signed int past it is undefined.
  if (connectCount_ < INT32_MAX) ++connectCount_;
}

void AttributionClient::SendEvent(std::string_view name) {
  Record("SendEvent(" + std::string(name) + ")");
  events_.Write("attribution", name, nlohmann::ordered_json::object());
}

AttributionClient& Attribution::GetInstance(const Secret& apiKey) {
  auto& slot = clients_[apiKey.reveal()];
  if (!slot) {
    // The lookup above has already inserted the empty slot, so size() includes it: the first key
    // gets id 1, the second id 2.
    slot.reset(new AttributionClient(int(clients_.size()), calls_, events_));
    if (apiKey.empty())
      engine::Debug::LogWarning(
          "Attribution: client created without an API key; set HUSHWING_TENJIN_API_KEY or attributionApiKey in "
          "content/settings/deployment.json");
  }
  calls_.Add("GetInstance(client " + std::to_string(slot->id()) + ")");
  return *slot;
}

}  // namespace platform
