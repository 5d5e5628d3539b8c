// The engine's built-in analytics service: custom events with typed parameters, and its switches.
#pragma once

#include <string_view>

#include "platform/recording.h"

namespace platform {

class EngineAnalytics {
 public:
  struct Switches {
    bool enabled = true;
    bool deviceStatsEnabled = true;
    bool initializeOnStartup = true;
    bool limitUserTracking = false;
    bool performanceReportingEnabled = true;
  };

  explicit EngineAnalytics(EventsWriter& events) : events_(events) {}

  // Events are taken whatever the switches say; the switches govern what the service does with them.
  void CustomEvent(std::string_view name);
  void CustomEvent(std::string_view name, const EventParams& params);

  void SetEnabled(bool on);
  void SetDeviceStatsEnabled(bool on);
  void SetInitializeOnStartup(bool on);
  void SetLimitUserTracking(bool on);
  void SetPerformanceReportingEnabled(bool on);
  void ResumeInitialization();
  const Switches& switches() const { return switches_; }

  // "CustomEvent(name)", "CustomEvent(name, {"level":3,"win":true})" with typed JSON values,
  // "SetEnabled(False)", "SetDeviceStatsEnabled(..)", "SetInitializeOnStartup(..)",
  // "SetLimitUserTracking(..)", "SetPerformanceReportingEnabled(..)", "ResumeInitialization()".
  const CallLog& calls() const { return calls_; }

 private:
  void Consent(std::string_view name, bool on);  // a switch change, written to the events output

  EventsWriter& events_;
  Switches switches_;
  CallLog calls_;
};

}  // namespace platform
