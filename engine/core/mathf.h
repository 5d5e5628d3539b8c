// Math helpers. Conventions: y up, left-handed, yaw θ faces (sin θ, 0, cos θ).
#pragma once

#include <cmath>
#include <cstdint>
#include <random>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

struct Quaternion {
  static glm::quat identity() { return {1.0f, 0.0f, 0.0f, 0.0f}; }
  // Degrees, applied z, then x, then y.
  static glm::quat Euler(glm::vec3 degrees);
  static glm::quat Euler(float x, float y, float z) { return Euler(glm::vec3(x, y, z)); }
  static glm::vec3 EulerAngles(glm::quat q);  // each in [0, 360)
  static glm::quat LookRotation(glm::vec3 forward, glm::vec3 up = {0, 1, 0});
  static glm::quat AngleAxis(float degrees, glm::vec3 axis);
  static float Angle(glm::quat a, glm::quat b);
  static glm::quat RotateTowards(glm::quat from, glm::quat to, float maxDegrees);
};

struct Vector3 {
  static constexpr glm::vec3 zero{0, 0, 0};
  static constexpr glm::vec3 one{1, 1, 1};
  static constexpr glm::vec3 up{0, 1, 0};
  static constexpr glm::vec3 down{0, -1, 0};
  static constexpr glm::vec3 forward{0, 0, 1};
  static constexpr glm::vec3 back{0, 0, -1};
  static constexpr glm::vec3 right{1, 0, 0};
  static constexpr glm::vec3 left{-1, 0, 0};

  // Equality with a tolerance: squared distance below 1e-10.
  static bool Equal(glm::vec3 a, glm::vec3 b) {
    glm::vec3 d = a - b;
    return glm::dot(d, d) < 1e-10f;
  }
  static float Distance(glm::vec3 a, glm::vec3 b) { return glm::length(a - b); }
  static glm::vec3 MoveTowards(glm::vec3 current, glm::vec3 target, float maxDelta) {
    glm::vec3 d = target - current;
    float sq = glm::dot(d, d);
    if (sq == 0.0f || (maxDelta >= 0.0f && sq <= maxDelta * maxDelta)) return target;
    return current + d / std::sqrt(sq) * maxDelta;
  }
  // Unsigned angle in degrees, 0 when either vector is too short to have a direction.
  static float Angle(glm::vec3 from, glm::vec3 to) {
    float denom = std::sqrt(glm::dot(from, from) * glm::dot(to, to));
    if (denom < 1e-15f) return 0.0f;
    float c = glm::clamp(glm::dot(from, to) / denom, -1.0f, 1.0f);
    return glm::degrees(std::acos(c));
  }
  static glm::vec3 Normalized(glm::vec3 v) {
    float len = glm::length(v);
    return len > 1e-5f ? v / len : glm::vec3(0.0f);
  }
  static glm::vec3 ClampMagnitude(glm::vec3 v, float maxLength) {
    float sq = glm::dot(v, v);
    return sq > maxLength * maxLength ? v / std::sqrt(sq) * maxLength : v;
  }
  static glm::vec3 Lerp(glm::vec3 a, glm::vec3 b, float t) { return a + (b - a) * glm::clamp(t, 0.0f, 1.0f); }
};

struct Mathf {
  static constexpr float PI = 3.14159265358979323846f;
  static constexpr float Deg2Rad = PI / 180.0f;
  static constexpr float Rad2Deg = 180.0f / PI;
  static constexpr float Epsilon = 1.401298e-45f;
  static constexpr float Infinity = INFINITY;

  static float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
  static int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
  static float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
  static float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
  static float InverseLerp(float a, float b, float v) { return a != b ? Clamp01((v - a) / (b - a)) : 0.0f; }
  static float Repeat(float t, float length) { return Clamp(t - std::floor(t / length) * length, 0.0f, length); }
  static float PingPong(float t, float length) {
    t = Repeat(t, length * 2.0f);
    return length - std::abs(t - length);
  }
  static float Sign(float v) { return v >= 0.0f ? 1.0f : -1.0f; }
  static bool Approximately(float a, float b) {
    return std::abs(b - a) < std::max(1e-6f * std::max(std::abs(a), std::abs(b)), Epsilon * 8.0f);
  }
  static float MoveTowards(float current, float target, float maxDelta) {
    if (std::abs(target - current) <= maxDelta) return target;
    return current + Sign(target - current) * maxDelta;
  }
  // Shortest signed difference between two angles in degrees, in [-180, 180].
  static float DeltaAngle(float current, float target) {
    float delta = Repeat(target - current, 360.0f);
    if (delta > 180.0f) delta -= 360.0f;
    return delta;
  }
  static float MoveTowardsAngle(float current, float target, float maxDelta) {
    float delta = DeltaAngle(current, target);
    if (-maxDelta < delta && delta < maxDelta) return target;
    target = current + delta;
    return MoveTowards(current, target, maxDelta);
  }
  // Nearest integer, halves to even (2.5 gives 2, 3.5 gives 4). Saturates at the int limits.
  static int RoundToInt(float v) {
    double r = std::nearbyint(double(v));  // default rounding mode: to nearest, ties to even
    if (!(r == r)) return 0;
    if (r >= 2147483647.0) return 2147483647;
    if (r <= -2147483648.0) return -2147483647 - 1;
    return int(r);
  }
  static float Round(float v) { return float(std::nearbyint(double(v))); }
  static int FloorToInt(float v) { return int(std::floor(v)); }
  static int CeilToInt(float v) { return int(std::ceil(v)); }
  static float Abs(float v) { return std::abs(v); }
  static float Min(float a, float b) { return a < b ? a : b; }
  static float Max(float a, float b) { return a > b ? a : b; }
  static float SmoothStep(float from, float to, float t) {
    t = Clamp01(t);
    t = -2.0f * t * t * t + 3.0f * t * t;
    return to * t + from * (1.0f - t);
  }
};

// A whole number in [0, range), range >= 1, from one or more draws of `generator`. The standard
// distributions differ between standard libraries, so a seeded run would not repeat in the browser
// build: this is the reduction libstdc++'s uniform_int_distribution makes of a 32-bit generator
// (multiply, keep the high half, draw again below the threshold), the same everywhere.
uint32_t UniformBelow(std::mt19937& generator, uint32_t range);

// Random ranges from one seedable source (the runner's --seed, the test fixture's seed).
class Random {
 public:
  static void InitState(uint32_t seed);
  // [min, max) for integers; min when max <= min.
  static int Range(int minInclusive, int maxExclusive);
  // [min, max] for floats.
  static float Range(float minInclusive, float maxInclusive);
  static float value();  // [0, 1]
  static glm::vec3 insideUnitSphere();
  static std::mt19937& engine();
};

}  // namespace engine
