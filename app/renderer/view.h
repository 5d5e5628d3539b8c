// The view maths: the follow camera and world-to-screen. Header only and free
// of SDL and OpenGL, so tests can include it.
#pragma once

#include <algorithm>
#include <cmath>
#include <optional>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

namespace hushwing::renderer {

// Looks down at `target` from behind (from -z), tilted `pitchDegrees` above the horizon. The view is
// left-handed like the game's world: +x runs right on screen and +z runs up the screen.
struct Camera {
  glm::vec3 target{0.0f};
  float distance = 16.0f;
  float pitchDegrees = 58.0f;
  float fovDegrees = 50.0f;

  glm::vec3 eye() const {
    const float p = glm::radians(pitchDegrees);
    return target + distance * glm::vec3(0.0f, std::sin(p), -std::cos(p));
  }
  glm::mat4 view() const { return glm::lookAtLH(eye(), target, glm::vec3(0.0f, 1.0f, 0.0f)); }
  glm::mat4 projection(float aspect) const {
    const float farPlane = std::max(200.0f, distance * 8.0f);
    return glm::perspectiveLH_NO(glm::radians(fovDegrees), std::max(aspect, 0.01f), 0.1f, farPlane);
  }
};

// Moves `current` towards `goal` by the same fraction per second whatever the frame rate.
inline glm::vec3 Follow(glm::vec3 current, glm::vec3 goal, float deltaSeconds, float stiffness = 6.0f) {
  const float keep = std::exp(-stiffness * std::max(deltaSeconds, 0.0f));
  return goal + (current - goal) * keep;
}

// The default window: a portrait phone (9:16) that fills most of the display's height, at most 800
// pixels tall so it stays a window on a large screen.
inline glm::ivec2 PhoneWindowSize(int usableDisplayHeight) {
  const int height = usableDisplayHeight > 0 ? std::clamp(usableDisplayHeight * 9 / 10, 320, 800) : 800;
  return {height * 9 / 16, height};
}

// The follow camera's distance that shows `width` metres across at the hero, whatever the window's
// shape: a portrait phone sees the level's width, not a sliver of it. A landscape window would
// come so close that the hero, aimed ahead of, fell off the bottom: it stays far enough back to see
// about 18 metres of ground up the screen.
inline float FollowDistance(float aspect, float fovDegrees, float width = 14.0f) {
  const float halfWide = std::atan(std::tan(glm::radians(fovDegrees) * 0.5f) * std::max(aspect, 0.01f));
  return std::clamp(0.5f * width / std::tan(halfWide), 16.0f, 40.0f);
}

// Metres ahead of the hero that a follow camera at `distance` looks at: 4.5 at a portrait phone's
// distance and in proportion elsewhere, so the hero sits at the same height on every window shape
// (a landscape window's nearer camera would otherwise put it under the HUD's bottom row).
inline float LookAhead(float distance, float fovDegrees) {
  return 4.5f * distance / FollowDistance(9.0f / 16.0f, fovDegrees);
}

// A distance that keeps a sphere of `radius` in view, with a floor so a lone object is not huge.
inline float DistanceToFit(float radius, float fovDegrees, float minimum = 8.0f) {
  const float half = glm::radians(fovDegrees) * 0.5f;
  return std::max(minimum, radius / std::sin(half) * 1.1f);
}

// Pixel coordinates (origin top left, y down) of a world point; none when it is behind the camera.
inline std::optional<glm::vec2> WorldToScreen(glm::vec3 world, const glm::mat4& viewProjection, glm::vec2 viewport) {
  const glm::vec4 clip = viewProjection * glm::vec4(world, 1.0f);
  if (clip.w <= 1e-5f) return std::nullopt;
  const glm::vec2 ndc = glm::vec2(clip) / clip.w;
  return glm::vec2((ndc.x * 0.5f + 0.5f) * viewport.x, (0.5f - ndc.y * 0.5f) * viewport.y);
}

// A level's floor plan seen from above: the x and z its outer walls reach.
struct LevelBounds {
  glm::vec2 min{0.0f}, max{0.0f};  // (x, z)
};

// Where the ray through the screen point `ndc` (x and y in [-1, 1], y up) meets the ground plane
// y = 0, as (x, z); none when the ray runs above the horizon.
inline std::optional<glm::vec2> GroundAt(const Camera& camera, float aspect, glm::vec2 ndc) {
  const glm::mat4 inverse = glm::inverse(camera.projection(aspect) * camera.view());
  glm::vec4 nearPoint = inverse * glm::vec4(ndc, -1.0f, 1.0f), farPoint = inverse * glm::vec4(ndc, 1.0f, 1.0f);
  const glm::vec3 a = glm::vec3(nearPoint) / nearPoint.w, b = glm::vec3(farPoint) / farPoint.w;
  if (!(a.y > 0.0f && b.y < a.y)) return std::nullopt;
  const glm::vec3 hit = a + (b - a) * (a.y / (a.y - b.y));
  return glm::vec2(hit.x, hit.z);
}

// The camera's target moved so the view stops at the level's walls: the far wall no higher than
// `topNdc` (just under the HUD's top row) rather than sky above it, the near wall no higher than
// `bottomNdc` (the bottom edge by default; the player passes the top of the HUD's bottom row, so
// a hero standing by the near wall is seen above the row, not under it), the side walls at the
// edges of the row through the target; a level narrower or shorter than the view sits in its
// middle. The ground seen moves with the target, so each axis is one shift.
inline glm::vec3 ClampToLevel(Camera camera, float aspect, const LevelBounds& level, float topNdc = 0.82f,
                              float bottomNdc = -1.0f) {
  auto shift = [](float low, float high, float levelLow, float levelHigh) {
    if (high - low >= levelHigh - levelLow) return 0.5f * (levelLow + levelHigh) - 0.5f * (low + high);
    if (high > levelHigh) return levelHigh - high;
    if (low < levelLow) return levelLow - low;
    return 0.0f;
  };
  const auto top = GroundAt(camera, aspect, {0.0f, topNdc}), bottom = GroundAt(camera, aspect, {0.0f, bottomNdc});
  if (top && bottom) camera.target.z += shift(bottom->y, top->y, level.min.y, level.max.y);
  const auto left = GroundAt(camera, aspect, {-1.0f, 0.0f}), right = GroundAt(camera, aspect, {1.0f, 0.0f});
  if (left && right) camera.target.x += shift(left->x, right->x, level.min.x, level.max.x);
  return camera.target;
}

}  // namespace hushwing::renderer
