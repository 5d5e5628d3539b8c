// The follow camera's maths and the phone-shaped window.
#include <string>
#include <vector>

#include "app/renderer/view.h"
#include "fixture.h"

using namespace engine;
using namespace hushwing::renderer;

namespace {

constexpr glm::vec2 kViewport(1280.0f, 720.0f);

glm::mat4 ViewProjection(const Camera& c) { return c.projection(kViewport.x / kViewport.y) * c.view(); }

TEST(FollowCamera, ScreenDirectionsMatchTheWorld) {
  Camera camera;
  camera.target = {3.0f, 0.0f, -2.0f};
  const glm::mat4 vp = ViewProjection(camera);
  const auto centre = WorldToScreen(camera.target, vp, kViewport);
  const auto right = WorldToScreen(camera.target + glm::vec3(1, 0, 0), vp, kViewport);
  const auto ahead = WorldToScreen(camera.target + glm::vec3(0, 0, 1), vp, kViewport);
  const auto above = WorldToScreen(camera.target + glm::vec3(0, 1, 0), vp, kViewport);
  ASSERT_TRUE(centre && right && ahead && above);
  EXPECT_NEAR(centre->x, kViewport.x / 2, 0.5f);
  EXPECT_NEAR(centre->y, kViewport.y / 2, 0.5f);
  // The game's world is left-handed: +x is to the right, +z away from the camera (up the screen).
  EXPECT_GT(right->x, centre->x + 10.0f);
  EXPECT_NEAR(right->y, centre->y, 1.0f);
  EXPECT_LT(ahead->y, centre->y - 10.0f);
  EXPECT_NEAR(ahead->x, centre->x, 1.0f);
  EXPECT_LT(above->y, centre->y);
}

// A 12 x 30 level seen on a portrait phone: the view stops at its walls wherever the hero is,
// and a level smaller than the view sits in its middle.
TEST(FollowCamera, TheViewStopsAtTheLevelsWalls) {
  const float aspect = 9.0f / 16.0f;
  Camera camera;
  camera.distance = FollowDistance(aspect, camera.fovDegrees);
  const LevelBounds level{{-6.5f, -15.5f}, {6.5f, 15.5f}};
  struct Case {
    const char* where;
    glm::vec3 target;
    bool moves;
  } cases[] = {{"the middle", {0, 0, -2}, false},
               {"by the far wall", {0, 0, 14}, true},
               {"by the near wall", {0, 0, -15}, true},
               {"by the west wall", {-5.5f, 0, 0}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    camera.target = c.target;
    camera.target = ClampToLevel(camera, aspect, level);
    EXPECT_EQ(glm::length(camera.target - c.target) > 1e-3f, c.moves);
    const auto top = GroundAt(camera, aspect, {0.0f, 0.82f}), bottom = GroundAt(camera, aspect, {0.0f, -1.0f});
    const auto left = GroundAt(camera, aspect, {-1.0f, 0.0f}), right = GroundAt(camera, aspect, {1.0f, 0.0f});
    ASSERT_TRUE(top && bottom && left && right);
    EXPECT_LE(top->y, level.max.y + 1e-3f);  // no sky over the far wall
    EXPECT_GE(bottom->y, level.min.y - 1e-3f);
    // The level is a little narrower than the view: centred across, the same margin each side.
    EXPECT_NEAR(left->x - level.min.x, level.max.x - right->x, 1e-3f);
  }
  camera.distance = 40.0f;  // zoomed far out: the whole level in the middle of the view
  camera.target = ClampToLevel(camera, aspect, {{-1, -1}, {1, 1}});
  const auto top = GroundAt(camera, aspect, {0.0f, 0.82f}), bottom = GroundAt(camera, aspect, {0.0f, -1.0f});
  ASSERT_TRUE(top && bottom);
  EXPECT_NEAR(top->y + bottom->y, 0.0f, 1e-3f);
}

// With the HUD's bottom row over the lowest part of the screen, the near wall stops at the row's
// top instead: a hero by the near wall stands above the row, and the ground under the row is
// what lies beyond the wall.
TEST(FollowCamera, TheNearWallStopsAtTheBottomRow) {
  const float aspect = 9.0f / 16.0f;
  Camera camera;
  camera.distance = FollowDistance(aspect, camera.fovDegrees);
  const LevelBounds level{{-6.5f, -15.5f}, {6.5f, 15.5f}};
  camera.target = {0, 0, -15};
  camera.target = ClampToLevel(camera, aspect, level, 0.82f, -0.6f);
  const auto rowTop = GroundAt(camera, aspect, {0.0f, -0.6f});
  ASSERT_TRUE(rowTop);
  EXPECT_NEAR(rowTop->y, level.min.y, 1e-3f);
  const glm::vec2 viewport(1000.0f * aspect, 1000.0f);
  const auto hero = WorldToScreen({0.0f, 0.0f, -14.5f}, camera.projection(aspect) * camera.view(), viewport);
  ASSERT_TRUE(hero);
  EXPECT_LT(hero->y, 0.8f * viewport.y);  // above the row, which starts at 80% of the height
}

// A landscape window keeps the hero, aimed behind the view's centre, at the height a portrait
// phone shows it: well above the HUD's bottom row, which covers the lowest fifth.
TEST(FollowCamera, ALandscapeWindowKeepsTheHeroInView) {
  float portrait = 0.0f;
  for (float aspect : {9.0f / 16.0f, 1.0f, 16.0f / 9.0f}) {
    Camera camera;
    camera.distance = FollowDistance(aspect, camera.fovDegrees);
    const glm::vec2 viewport(1000.0f * aspect, 1000.0f);
    const float ahead = LookAhead(camera.distance, camera.fovDegrees);
    const auto hero = WorldToScreen({0.0f, 0.58f, -ahead}, camera.projection(aspect) * camera.view(), viewport);
    ASSERT_TRUE(hero);
    EXPECT_LT(hero->y, 0.7f * viewport.y) << aspect;
    if (aspect < 1.0f) {
      EXPECT_FLOAT_EQ(ahead, 4.5f);
      portrait = hero->y / viewport.y;
    }
    EXPECT_NEAR(hero->y / viewport.y, portrait, 0.02f) << aspect;
  }
}

TEST(FollowCamera, PointsBehindTheCameraHaveNoScreenPosition) {
  Camera camera;
  const glm::vec3 behind = camera.eye() + (camera.eye() - camera.target);
  EXPECT_FALSE(WorldToScreen(behind, ViewProjection(camera), kViewport));
}

TEST(FollowCamera, FitDistanceKeepsTheSceneInView) {
  for (float radius : {0.0f, 3.0f, 25.0f, 120.0f}) {
    SCOPED_TRACE(radius);
    Camera camera;
    camera.distance = DistanceToFit(radius, camera.fovDegrees);
    EXPECT_GE(camera.distance, 8.0f);
    const glm::mat4 vp = ViewProjection(camera);
    for (glm::vec3 edge :
         {glm::vec3(radius, 0, 0), glm::vec3(-radius, 0, 0), glm::vec3(0, 0, radius), glm::vec3(0, 0, -radius)}) {
      const auto at = WorldToScreen(edge, vp, kViewport);
      ASSERT_TRUE(at);
      EXPECT_TRUE(at->x >= 0 && at->x <= kViewport.x && at->y >= 0 && at->y <= kViewport.y) << at->x << ", " << at->y;
    }
  }
}

TEST(FollowCamera, FollowDoesNotDependOnTheFrameRate) {
  const glm::vec3 from(0.0f), goal(10.0f, 0.0f, 4.0f);
  const glm::vec3 once = Follow(from, goal, 0.1f);
  const glm::vec3 twice = Follow(Follow(from, goal, 0.05f), goal, 0.05f);
  EXPECT_NEAR(glm::distance(once, twice), 0.0f, 1e-4f);
  EXPECT_EQ(Follow(from, goal, 0.0f), from);
  EXPECT_EQ(Follow(from, goal, -1.0f), from);  // a clock that steps back does not overshoot
  EXPECT_NEAR(glm::distance(Follow(from, goal, 10.0f), goal), 0.0f, 1e-3f);
}

TEST(PhoneWindow, DefaultIsAPortraitPhone) {
  for (int display : {0, 300, 768, 1080, 2160}) {
    SCOPED_TRACE(display);
    const glm::ivec2 size = PhoneWindowSize(display);
    EXPECT_LT(size.x, size.y);
    EXPECT_NEAR(float(size.x) / float(size.y), 9.0f / 16.0f, 0.01f);
    if (display > 0) { EXPECT_LE(size.y, std::max(display, 320)); }
  }
}

}  // namespace
