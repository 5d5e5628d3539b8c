// The world of the shared vision-cone reference workload: a 20 x 20 grid of 2 x 2 cells shuffled
// by a fixed generator, holding the hero, the guards and the obstacles. Every benchmark that
// compares itself with the reference builds its world from this layout. Scaling runs that do not
// fit in 400 cells get the smallest square grid that holds them; other seeds give other worlds.
#pragma once

#include <cmath>
#include <cstdint>
#include <ctime>
#include <numbers>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

namespace hushwing::bench::vision {

constexpr int kCells = 20;
constexpr double kCell = 2.0, kEyeY = 1.0;
constexpr double kPi = std::numbers::pi;
constexpr double kFan = kPi / 2.0, kRayLen = 8.0, kSphereR = 8.0, kHeroR = 0.4;
constexpr double kTurn = 0.5;  // rad/s
constexpr int kSlowEvery = 12, kWarmup = 10;

constexpr uint64_t kSeed = 12345;

struct Rng {  // the workload's fixed generator
  uint64_t s = kSeed;
  uint64_t next() { return s = (s * 1103515245ull + 12345ull) & 0x7FFFFFFFull; }
  double u() { return double(next()) / 2147483648.0; }
};

struct Obstacle {
  glm::vec3 center, half;
  double yaw;
};

struct Layout {
  int cells = kCells;  // per side
  double half = kCells * kCell / 2.0;
  glm::vec3 hero;
  std::vector<glm::vec3> guards;
  std::vector<double> yaw0, turn;
  std::vector<Obstacle> obstacles;
};

inline glm::vec3 CellCenter(const Layout& l, int idx) {
  return {float(-l.half + kCell * (idx % l.cells + 0.5)), float(kEyeY), float(-l.half + kCell * (idx / l.cells + 0.5))};
}

// `cellsASide` grows the floor beyond the smallest that holds everything: with it the obstacles
// can keep the density of the shared world as their number grows.
inline Layout MakeLayout(int guards, int obstacles, uint64_t seed = kSeed, int cellsASide = kCells) {
  Layout l;
  l.cells = cellsASide;
  while (l.cells * l.cells < 1 + guards + obstacles) ++l.cells;
  l.half = l.cells * kCell / 2.0;
  Rng rng{seed};
  const int cells = l.cells * l.cells;
  std::vector<int> order(static_cast<size_t>(cells));
  for (int i = 0; i < cells; ++i) order[size_t(i)] = i;
  for (int k = cells - 1; k > 0; --k) std::swap(order[size_t(k)], order[size_t(rng.next() % uint64_t(k + 1))]);
  l.hero = CellCenter(l, order[0]);
  for (int g = 0; g < guards; ++g) {
    l.guards.push_back(CellCenter(l, order[size_t(1 + g)]));
    l.yaw0.push_back(rng.u() * 2.0 * kPi);
    l.turn.push_back(g % 2 == 0 ? 1.0 : -1.0);
  }
  for (int n = 0; n < obstacles; ++n) {
    const glm::vec3 c = CellCenter(l, order[size_t(1 + guards + n)]);
    const double hx = 0.25 + 0.4 * rng.u(), hz = 0.25 + 0.4 * rng.u();
    const double yaw = rng.u() * kPi;
    const double m = 0.95 - std::sqrt(hx * hx + hz * hz);  // keep the box inside its cell
    const double ox = (2.0 * rng.u() - 1.0) * m, oz = (2.0 * rng.u() - 1.0) * m;
    l.obstacles.push_back({{float(c.x + ox), 1.0f, float(c.z + oz)}, {float(hx), 1.0f, float(hz)}, yaw});
  }
  return l;
}

// CPU time of the calling thread: the figures compared side by side in one run do not count the
// time other processes on a shared machine take from this one.
inline double ThreadSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

}  // namespace hushwing::bench::vision
