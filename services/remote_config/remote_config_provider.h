// The remote configuration providers: tuning values by text key, from the backend's remote
// configuration once a fetch has succeeded, from the built-in defaults otherwise.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "services/event.h"
#include "services/remote_config/remote_config_settings.h"

namespace Vantor {

// Defaults only: Init completes at once.
class BaseRemoteConfigProvider : public engine::Behaviour {
 public:
  // The current value for the key; empty when there is none.
  virtual std::string GetParameter(std::string_view key);
  virtual void Init();

  bool FetchCompleted() const { return _fetchCompleted; }
  void AddDefaultParameter(std::string key, std::string value) {
    _settings->AddParameter(std::move(key), std::move(value));
  }
  void AddDefaultParameters(const ParameterMap& parameters) { _settings->AddParameters(parameters); }

  // Raised once the fetch has been handled, whatever its outcome.
  Event<BaseRemoteConfigProvider> FetchComplete;

 protected:
  void InvokeFetchComplete();

  // Replaced by a fresh one at every Init; one exists from the start so that early readers get
  // the defaults.
  std::unique_ptr<RemoteConfigSettings> _settings = std::make_unique<RemoteConfigSettings>();
  bool _fetchCompleted = false;
};

// Bound to the backend: fetches once per start and reports how it went.
class RemoteConfigProvider final : public BaseRemoteConfigProvider {
 public:
  std::string GetParameter(std::string_view key) override;
  void Init() override;

 private:
  void CompleteFetch();

  float _fetchRequestedTime = 0.0f;
};

}  // namespace Vantor
