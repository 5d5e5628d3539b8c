// Per-frame costs of the media services: tweens, animator parameters, input polling and mesh
// rebuilding, each with the allocations a steady-state frame (or rebuild) makes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/alloc_counter.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/input/input_actions.h"
#include "engine/media/animator.h"
#include "engine/media/tween.h"
#include "engine/render/mesh.h"

namespace {

using namespace engine;

// `before` must be read just ahead of the timed loop and this called just after it: the difference
// then covers the loop alone, and dividing by the iterations gives allocations per frame or
// rebuild.
void CountAllocations(benchmark::State& state, long before) {
  state.counters["allocs_per_iteration"] = double(hushwing::bench::Allocations() - before) / double(state.iterations());
}

// Each object gets two tweens that loop without end, so none finishes and the load stays level:
// Arg(1000) keeps 2000 tweens running in every frame.
void BM_TweenFrame(benchmark::State& state) {
  World::Reset();
  for (int i = 0; i < state.range(0); ++i) {
    Transform& t = GameObject::Create("wobble").transform();
    Tween::RotateAxis(t, Axis::Z, 45.0f, 0.1f).SetEase(Ease::OutQuart).SetLoops(-1, LoopType::Yoyo);
    Tween::MoveY(t, 1.0f, 3.0f).SetEase(Ease::InOutSine).SetLoops(-1, LoopType::Yoyo);
  }
  World::Get().RunFrames(3);
  const long before = hushwing::bench::Allocations();
  for (auto _ : state) World::Get().Frame();
  CountAllocations(state, before);
  // The library multiplies this value by the iterations, divides by the time and inverts the
  // result, giving seconds per tween: with 2000 tweens, a 100 microsecond frame shows as 50n.
  state.counters["ns_per_tween"] = benchmark::Counter(
      double(2 * state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  World::Reset();
}
BENCHMARK(BM_TweenFrame)->Arg(1000);

// A walk animation sets "Speed" every frame, and a hazard fires a trigger.
class Walker : public Behaviour {
 public:
  // Not owned, and Update uses it unchecked, so it must be set before the first frame runs.
  Animator* animator = nullptr;
  float t = 0.0f;
  void Update() override {
    // A fixed step rather than the frame's own time, so each run feeds the same values; fabs then
    // keeps Speed between 0 and 1.
    t += 0.01f;
    animator->SetFloat("Speed", std::fabs(std::sin(t)));
    animator->SetTrigger("Death");
  }
};

void BM_AnimatorFrame(benchmark::State& state) {
  World::Reset();
  for (int i = 0; i < state.range(0); ++i) {
    GameObject& go = GameObject::Create("hero");
    auto& animator = go.AddComponent<Animator>();
    AnimatorAction show;
    show.kind = AnimatorAction::Kind::Activate;
    animator.reactions.push_back({"Death", {show}});
    go.AddComponent<Walker>().animator = &animator;
  }
  World::Get().RunFrames(2000);  // the records reach their limit and stay there
  const long before = hushwing::bench::Allocations();
  for (auto _ : state) World::Get().Frame();
  CountAllocations(state, before);
  World::Reset();
}
BENCHMARK(BM_AnimatorFrame)->Arg(100);

void BM_InputFrame(benchmark::State& state) {
  World::Reset();
  std::vector<ScriptedStick::Key> keys;
  // Ten seconds of keys at 60 a second, the last at 599 / 60 = 9.98; sine and cosine of one angle
  // keep the stick at full tilt while its direction turns.
  for (int i = 0; i < 600; ++i) keys.push_back({i / 60.0, {std::sin(i * 0.1f), std::cos(i * 0.1f)}});
  Gamepad::current().AddSource(std::make_shared<ScriptedStick>(keys));
  std::vector<std::unique_ptr<InputActionAsset>> assets;
  for (int i = 0; i < state.range(0); ++i) {
    assets.push_back(InputActionAsset::Load("input/player_actions.json"));
    assets.back()->Enable();
  }
  World::Get().RunFrames(3);
  const long before = hushwing::bench::Allocations();
  glm::vec2 sum(0.0f);
  for (auto _ : state) {
    World::Get().Frame();
    sum += assets.front()->FindAction("Move")->ReadValue<glm::vec2>();
  }
  benchmark::DoNotOptimize(sum);
  CountAllocations(state, before);
  assets.clear();
  World::Reset();
}
BENCHMARK(BM_InputFrame)->Arg(20);

// The vision cone's rebuild: a fan of 46 rays, cleared and set again.
void BM_MeshRebuild(benchmark::State& state) {
  Mesh mesh;
  std::vector<glm::vec3> vertices(47, glm::vec3(0.0f));
  std::vector<int> triangles;
  // Vertex 0 is the apex shared by the whole fan; the last triangle, k = 44, is {0, 45, 46}, which
  // ends on the last of the 47 vertices.
  for (int k = 0; k < 45; ++k) triangles.insert(triangles.end(), {0, k + 1, k + 2});
  float a = 0.0f;
  for (int i = 1; i < 47; ++i) vertices[size_t(i)] = {std::sin(i * 0.035f), 0.0f, std::cos(i * 0.035f)};
  // One full rebuild comes before the count, so first-time buffer growth is not charged to the
  // loop.
  mesh.SetVertices(vertices);
  mesh.SetTriangles(triangles);
  mesh.RecalculateNormals();
  const long before = hushwing::bench::Allocations();
  for (auto _ : state) {
    a += 0.001f;
    vertices[1].x = a;
    mesh.Clear();
    mesh.SetVertices(vertices);
    mesh.SetTriangles(triangles);
    mesh.RecalculateNormals();
    benchmark::DoNotOptimize(mesh.normals().data());
  }
  CountAllocations(state, before);
}
BENCHMARK(BM_MeshRebuild);

}  // namespace
