/*
 * Turns calls on the analytics service into entries of the call log and records in the events
 * output. Custom events are written as typed JSON, or as an empty object when they have no
 * parameters. A switch setter logs the call, writes a consent record and then stores the value; no
 * event method consults that value, so turning a switch off doesn't stop events from being
 * written.
 */
#include "platform/engine_analytics.h"

#include "engine/core/format.h"

namespace platform {

namespace {
std::string Call(std::string_view name, bool on) { return std::string(name) + "(" + engine::ToString(on) + ")"; }
}  // namespace

void EngineAnalytics::Consent(std::string_view name, bool on) {
  events_.Write("engine_analytics", name, {{"value", on}}, RecordKind::Consent);
}

void EngineAnalytics::CustomEvent(std::string_view name) {
  calls_.Add("CustomEvent(" + std::string(name) + ")");
  events_.Write("engine_analytics", name, nlohmann::ordered_json::object());
}

void EngineAnalytics::CustomEvent(std::string_view name, const EventParams& params) {
  auto json = EventParamsJson(params);
  // The replace handler swaps invalid UTF-8 in a parameter for U+FFFD; the library's default would
  // throw here, before the event reaches the output.
  calls_.Add("CustomEvent(" + std::string(name) + ", " +
             json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + ")");
  events_.Write("engine_analytics", name, json);
}

void EngineAnalytics::SetEnabled(bool on) {
  calls_.Add(Call("SetEnabled", on));
  Consent("enabled", on);
  switches_.enabled = on;
}

void EngineAnalytics::SetDeviceStatsEnabled(bool on) {
  calls_.Add(Call("SetDeviceStatsEnabled", on));
  Consent("device_stats", on);
  switches_.deviceStatsEnabled = on;
}

void EngineAnalytics::SetInitializeOnStartup(bool on) {
  calls_.Add(Call("SetInitializeOnStartup", on));
  Consent("initialize_on_startup", on);
  switches_.initializeOnStartup = on;
}

void EngineAnalytics::SetLimitUserTracking(bool on) {
  calls_.Add(Call("SetLimitUserTracking", on));
  Consent("limit_user_tracking", on);
  switches_.limitUserTracking = on;
}

void EngineAnalytics::SetPerformanceReportingEnabled(bool on) {
  calls_.Add(Call("SetPerformanceReportingEnabled", on));
  Consent("performance_reporting", on);
  switches_.performanceReportingEnabled = on;
}

void EngineAnalytics::ResumeInitialization() { calls_.Add("ResumeInitialization()"); }

}  // namespace platform
