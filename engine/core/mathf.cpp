#include "engine/core/mathf.h"

namespace engine {

std::mt19937& Random::engine() {
  static std::mt19937 rng(1u);
  return rng;
}

void Random::InitState(uint32_t seed) { engine().seed(seed); }

int Random::Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  // int64 so that the span of the full int range does not overflow
  std::uniform_int_distribution<int64_t> dist(minInclusive, int64_t(maxExclusive) - 1);
  return int(dist(engine()));
}

float Random::Range(float minInclusive, float maxInclusive) {
  if (maxInclusive <= minInclusive) return minInclusive;
  float t = value();
  return minInclusive + (maxInclusive - minInclusive) * t;
}

float Random::value() {
  // 24 bits over [0, 2^24] inclusive: both ends reachable
  std::uniform_int_distribution<uint32_t> dist(0, 1u << 24);
  return float(dist(engine())) / float(1u << 24);
}

glm::vec3 Random::insideUnitSphere() {
  while (true) {
    glm::vec3 p(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
    if (glm::dot(p, p) <= 1.0f) return p;
  }
}

}  // namespace engine
