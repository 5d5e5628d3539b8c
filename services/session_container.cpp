/*
 * Builds a session record and converts it to and from the save file's JSON. FromSaveJson checks
 * the shape before reading and the range of the times afterwards, so a caller gets a complete
 * record or an exception, not a half-filled one.
 */
#include "services/session_container.h"

namespace Vantor {

SessionContainer::SessionContainer(DateTime time)
    : StartTimeUTC(time), LastActivityTimeUTC(time), TimeZoneID(SystemClock::LocalZoneId()) {}

nlohmann::json SessionContainer::ToSaveJson() const {
  return {{"StartTimeUTC", platform::DateTimeToSaveJson(StartTimeUTC)},
          {"LastActivityTimeUTC", platform::DateTimeToSaveJson(LastActivityTimeUTC)},
          {"TimeZoneID", TimeZoneID}};
}

SessionContainer SessionContainer::FromSaveJson(const nlohmann::json& json) {
  // The keys are checked first because operator[] on a const json object must not be given a
  // missing key.
  if (!json.is_object() || !json.contains("StartTimeUTC") || !json.contains("LastActivityTimeUTC") ||
      !json.contains("TimeZoneID") || !json["TimeZoneID"].is_string())
    throw platform::SaveFormatError("a SessionContainer needs StartTimeUTC, LastActivityTimeUTC and TimeZoneID");
  SessionContainer s;
  s.StartTimeUTC = platform::DateTimeFromSaveJson(json["StartTimeUTC"]);
  s.LastActivityTimeUTC = platform::DateTimeFromSaveJson(json["LastActivityTimeUTC"]);
  s.TimeZoneID = json["TimeZoneID"].get<std::string>();
  // Zero and MaxTicks are both accepted, so a default-constructed record's zero times pass this
  // test.
  for (const DateTime& t : {s.StartTimeUTC, s.LastActivityTimeUTC})
    if (t.ticks < 0 || t.ticks > MaxTicks)
      throw platform::SaveFormatError("a SessionContainer time is outside the calendar");
  return s;
}

}  // namespace Vantor
