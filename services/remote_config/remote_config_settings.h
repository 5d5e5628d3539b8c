// RemoteConfigSettings: the built-in default of every remote parameter, so that the game plays
// fully without the network. Defaults are texts, kept in the order they were entered.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Vantor {

// Texts by key in insertion order; a handful of entries, so a list serves.
using ParameterMap = std::vector<std::pair<std::string, std::string>>;

class RemoteConfigSettings {
 public:
  // Builds the defaults on first use, then returns the same map.
  const ParameterMap& Parameters();
  // Null when the key has no default.
  const std::string* Find(std::string_view key);
  // A key that already exists is refused with an error; its value stays.
  void AddParameter(std::string key, std::string value);
  void AddParameters(const ParameterMap& parameters);

 private:
  void InitParametersDictionary();
  // The game's defaults, built anew at each read.
  static ParameterMap UserParametersDictionary();

  std::optional<ParameterMap> _parametersDictionary;
};

}  // namespace Vantor
