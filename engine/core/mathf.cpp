/*
 * Draws repeatable random numbers from one shared generator: UniformBelow reduces its output
 * without bias, and the Random ranges are built on top.
 */
#include "engine/core/mathf.h"

namespace engine {

uint32_t UniformBelow(std::mt19937& generator, uint32_t range) {
  uint64_t product = uint64_t(uint32_t(generator())) * range;
  auto low = uint32_t(product);
  if (low < range) {
    // This is 2^32 mod range; redrawing while the low half is below it removes the bias. For range
    // 6 it is 4, so a low half under 4 is drawn again.
    const uint32_t threshold = uint32_t(0u - range) % range;
    while (low < threshold) {
      product = uint64_t(uint32_t(generator())) * range;
      low = uint32_t(product);
    }
  }
  return uint32_t(product >> 32);
}

std::mt19937& Random::engine() {
  static std::mt19937 rng(1u);
  return rng;
}

void Random::InitState(uint32_t seed) { engine().seed(seed); }

int Random::Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  // int64 so that the span of the full int range does not overflow
  const auto span = uint32_t(int64_t(maxExclusive) - minInclusive);
  return int(minInclusive + int64_t(UniformBelow(engine(), span)));
}

float Random::Range(float minInclusive, float maxInclusive) {
  if (maxInclusive <= minInclusive) return minInclusive;
  float t = value();
  return minInclusive + (maxInclusive - minInclusive) * t;
}

float Random::value() {
  // 24 bits over [0, 2^24] inclusive: both ends reachable
  return float(UniformBelow(engine(), (1u << 24) + 1)) / float(1u << 24);
}

glm::vec3 Random::insideUnitSphere() {
  while (true) {
    glm::vec3 p(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
    // Redraws points from the cube until one lands inside the sphere, so the number of draws
    // varies.
    if (glm::dot(p, p) <= 1.0f) return p;
  }
}

}  // namespace engine
