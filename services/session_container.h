// SessionContainer: one play session as the save file keeps it.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "services/date_time.h"

namespace Vantor {

struct SessionContainer {
  static constexpr std::string_view kSaveTypeName = "SessionContainer";

  DateTime StartTimeUTC;
  DateTime LastActivityTimeUTC;
  std::string TimeZoneID;

  // Zero times and no zone: what a read of the wrong type gives.
  SessionContainer() = default;
  // A session starting (and last active) at `time`, in the device's current zone.
  explicit SessionContainer(DateTime time);

  nlohmann::json ToSaveJson() const;
  // Throws platform::SaveFormatError for a value of the wrong shape or times outside the calendar.
  static SessionContainer FromSaveJson(const nlohmann::json& json);

  friend bool operator==(const SessionContainer&, const SessionContainer&) = default;
};

}  // namespace Vantor
