// The attribution SDK: one client per API key, with consent, connect and event reporting.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/deployment_settings.h"
#include "platform/recording.h"

namespace platform {

class AttributionClient {
 public:
  void OptIn();
  void OptOut();
  void Connect();
  // Sends the name as given, blanks included, without parameters.
  void SendEvent(std::string_view name);

  std::optional<bool> optedIn() const { return optedIn_; }  // none until OptIn or OptOut
  int connectCount() const { return connectCount_; }
  int id() const { return id_; }

 private:
  friend class Attribution;
  AttributionClient(int id, CallLog& calls, EventsWriter& events) : id_(id), calls_(calls), events_(events) {}
  void Record(const std::string& call);

  int id_;
  CallLog& calls_;
  EventsWriter& events_;
  std::optional<bool> optedIn_;
  int connectCount_ = 0;
};

class Attribution {
 public:
  explicit Attribution(EventsWriter& events) : events_(events) {}

  // The client for this key, created on first use; the same key always gives the same client.
  AttributionClient& GetInstance(const Secret& apiKey);
  size_t clientCount() const { return clients_.size(); }

  // Every client's calls in one order, keys never shown: "GetInstance(client 1)",
  // "client 1: OptIn()", "client 1: OptOut()", "client 1: Connect()", "client 1: SendEvent(name)".
  const CallLog& calls() const { return calls_; }

 private:
  EventsWriter& events_;
  std::map<std::string, std::unique_ptr<AttributionClient>> clients_;
  CallLog calls_;
};

}  // namespace platform
