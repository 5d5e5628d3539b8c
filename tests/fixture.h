// Shared set-up for the layers above the engine: the engine's fresh world plus the simulated
// device, whose SDK stand-ins run on the world's virtual real time.
#pragma once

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
};

}  // namespace hushwing::testing
