// RemoteConfigsSample: a diagnostic that logs the game's numeric remote parameters, read through
// typed accessors, each time its button is pressed.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/ui/ui.h"

namespace Vantor {

class RemoteConfigsSample final : public engine::Behaviour {
 public:
  engine::Ref<engine::Button> remoteConfigSample;

  // Logs every parameter in turn; a value that is not an integer ends the dump, with the error logged.
  void Init();
  // The integers of a ";"-separated list, in order; pieces that are not integers are skipped and
  // logged.
  std::vector<int> ParseLevelRewardRange(std::string_view text);

  static void Register(engine::TypeBuilder<RemoteConfigsSample>& type);

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  int GetInt(std::string_view key);
  int Get_Coins_RV_Reward();
  int Get_Start_Price_Duck();
  int Get_Bonus_Level_Coins();
  int Get_Price_Jump_Duck();
  int Get_Start_Price_Trail();
  int Get_Price_Jump_Trail();
  int Get_Rate_Us_First_Shown();
  int Get_Send_Notification();
  int Get_Rv_No_Thanks_Delay();
  int Get_test_level();
  int Get_Bonus_Level_every();
  std::vector<int> GetRewards();

  std::optional<engine::ListenerId> _listener;
};

// Thrown when a text is not a decimal 32-bit integer.
class FormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A decimal 32-bit integer, with surrounding white space and a leading sign allowed.
int ParseInt32(std::string_view text);

}  // namespace Vantor
