// The game frame's cones on the vision benchmark's worlds, held to the brute force: every fan
// point is where an exact double-precision ray over every obstacle ends.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "bench/vision_game_level.h"

using namespace hushwing::bench::vision;

namespace {

struct Case {
  int guards;
  uint64_t seed;
  int frames;  // checked every tenth frame after the first second
};

TEST(VisionAgreementTest, ConesMatchTheBruteForceOverManyWorlds) {
  const Case worlds[] = {{10, 12345, 120}, {10, 7, 120},   {10, 99991, 120}, {50, 12345, 90},
                         {50, 31337, 90},  {50, 4242, 90}, {200, 12345, 40}, {200, 2718, 40}};
  for (const Case& w : worlds) {
    SCOPED_TRACE(std::to_string(w.guards) + " guards, seed " + std::to_string(w.seed));
    const Layout layout = MakeLayout(w.guards, 200, w.seed);
    const ExactWorld exact(layout);
    GameLevel level(layout, 91);
    engine::World::Get().RunFrames(60);
    long hits = 0;
    for (int frame = 0; frame < w.frames; ++frame) {
      engine::World::Get().Frame();
      if (frame % 10) continue;
      const ConeCheck check = CheckCones(level, exact);
      ASSERT_EQ(check.mismatches, 0) << "frame " << frame;
      // Every cone holds at least its 91 rays and its origin.
      EXPECT_GE(check.vertices, long(level.cones.size()) * 92);
      EXPECT_NEAR(check.checksum, check.exactChecksum, 1e-3 * double(check.vertices));
      hits += check.hits;
    }
    EXPECT_GT(hits, 0);  // the obstacles are in view: the check is not vacuous
  }
}

// A wrong answer shows: the same check fails once an obstacle the physics world does not have
// stands in the brute force's world.
TEST(VisionAgreementTest, TheCheckCatchesAConeThatMissesAnObstacle) {
  const Layout layout = MakeLayout(10, 200);
  Layout more = layout;
  for (const glm::vec3& g : layout.guards)
    more.obstacles.push_back({g + glm::vec3(0.0f, 0.0f, 1.2f), {0.2f, 1.0f, 0.2f}, 0.0});
  GameLevel level(layout, 91);
  engine::World::Get().RunFrames(60);
  const ConeCheck check = CheckCones(level, ExactWorld(more));
  EXPECT_GT(check.mismatches, 0);
  EXPECT_NE(check.checksum, check.exactChecksum);
}

}  // namespace
