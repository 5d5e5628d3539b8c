// Shared set-up for the stand-in tests: a hand-driven clock, a fresh directory, captured logs and an
// empty main-thread queue.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "platform/clock.h"

namespace platform_test {

class PlatformTest : public testing::Test {
 protected:
  void SetUp() override {
    engine::MainThreadQueue::Clear();
    engine::Debug::AddSink(log);
    std::random_device random;
    dir = std::filesystem::temp_directory_path() /
          ("hushwing-platform-" + std::to_string(::getpid()) + "-" + std::to_string(random()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    engine::Debug::RemoveSink(log);
    engine::MainThreadQueue::Clear();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  // Moves the clock on and drains the main-thread queue, as one frame would.
  void Frame(double seconds = 0) {
    now += seconds;
    engine::MainThreadQueue::Drain();
  }

  static std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static void WriteText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }

  double now = 0;
  platform::Clock clock = [this] { return now; };
  std::shared_ptr<engine::CaptureSink> log = std::make_shared<engine::CaptureSink>();
  std::filesystem::path dir;
};

}  // namespace platform_test
