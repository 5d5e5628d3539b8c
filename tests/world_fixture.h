// Engine test set-up: a fresh world on a virtual clock, a fresh data directory, captured logs and
// a fixed random seed. Layers above the engine add their stand-ins in fixture.h.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/content.h"
#include "engine/core/log.h"
#include "engine/core/mathf.h"
#include "engine/core/prefs.h"
#include "engine/core/world.h"

namespace hushwing::testing {

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::World::Reset(std::make_unique<engine::VirtualClock>(1.0 / 60.0));
    engine::Debug::ClearSinks();
    log = std::make_shared<engine::CaptureSink>();
    engine::Debug::AddSink(log);
    char pattern[] = "/tmp/hushwing-test-XXXXXX";
    dataDir = mkdtemp(pattern);
    engine::Application::set_persistentDataPath(dataDir);
    engine::PlayerPrefs::Open(dataDir + "/prefs.json");
    engine::Random::InitState(1);
  }

  void TearDown() override {
    engine::World::Reset();
    engine::PlayerPrefs::Unload();
    engine::Debug::ClearSinks();
    engine::Debug::AddSink(std::make_shared<engine::ConsoleSink>());
    std::error_code ec;
    std::filesystem::remove_all(dataDir, ec);
  }

  engine::World& world() { return engine::World::Get(); }
  engine::VirtualClock& clock() { return *world().virtualClock(); }

  std::shared_ptr<engine::CaptureSink> log;
  std::string dataDir;
};

}  // namespace hushwing::testing
