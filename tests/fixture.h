// Shared set-up for the layers above the engine: the engine's fresh world plus the simulated
// device, whose SDK stand-ins run on the world's virtual real time.
#pragma once

#include <string>

#include "engine/ui/ui.h"
#include "platform/device.h"
#include "world_fixture.h"

namespace hushwing::testing {

class WorldTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Latencies of the simulated SDKs cost no wall time.
    platform::Device::Install(platform::DeviceProfile{}, [] { return engine::Time::realtimeSinceStartupAsDouble(); });
  }

  void TearDown() override {
    platform::Device::Reset();
    EngineTest::TearDown();
  }

  // Clicks the button on the active object at `path`, as a player's tap would, and runs the two
  // frames in which a requested scene opens.
  void Press(const std::string& path) {
    engine::GameObject* object = world().FindGameObject(path);
    ASSERT_NE(object, nullptr) << path;
    auto* button = object->GetComponent<engine::Button>();
    ASSERT_TRUE(button && button->clickable()) << path;
    button->Click();
    world().RunFrames(2);
  }
};

}  // namespace hushwing::testing
