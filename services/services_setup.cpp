/*
 * Forwards the application-load hook to the analytics provider's static switch-off.
 */
#include "services/services_setup.h"

#include "services/analytics/analytics_provider.h"

namespace Vantor {

void OnApplicationLoad() { AnalyticsProvider::DisableEngineAnalyticsOnStartup(); }

}  // namespace Vantor
