// What the runner calls once the simulated device is installed, before the first scene opens.
#pragma once

namespace Vantor {

// Work the services do when the application loads, before any scene: the engine's analytics
// stays off until start-up opts in by consent.
void OnApplicationLoad();

}  // namespace Vantor
