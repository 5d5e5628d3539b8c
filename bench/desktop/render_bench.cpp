// Drawing a frame of the busiest level in a hidden 720x1280 window, as the desktop player draws it,
// with the time split into the world, the UI canvases and the simulated ads. Needs a display: run
// under `xvfb-run -a -s '-screen 0 720x1280x24'` with LIBGL_ALWAYS_SOFTWARE=1 for the software
// renderer's figure.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <sys/resource.h>

#include <SDL2/SDL.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include "app/headless/options.h"
#include "app/headless/runner.h"
#include "app/renderer/ads.h"
#include "app/renderer/draw.h"
#include "app/renderer/gl.h"
#include "app/renderer/gpu.h"
#include "app/renderer/overlay.h"
#include "app/renderer/ui.h"
#include "app/renderer/view.h"
#include "bench/alloc_counter.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/shared_keys.h"

namespace {

using namespace hushwing;
using Clock = std::chrono::steady_clock;

// The level with the most to draw: guards and their cones, booths, teleports, switches and pick-ups.
constexpr const char* kBusiestLevel = "level_08_portal_booths";
constexpr glm::ivec2 kSize(720, 1280);

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// CPU time of every thread of the process (the software renderer draws on threads of its own), in
// ms. Unlike wall time it barely moves when other programs share the cores.
double ProcessCpuMs() {
  rusage use{};
  getrusage(RUSAGE_SELF, &use);
  auto ms = [](timeval t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
  return ms(use.ru_utime) + ms(use.ru_stime);
}

// A hidden window with the player's OpenGL and Dear ImGui set-up, and the level booted on the
// virtual clock. Torn down when the benchmark ends.
class Stage {
 public:
  bool Open(std::string& error) {
    if (!std::getenv("DISPLAY")) return (error = "needs a display; run under xvfb-run"), false;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return (error = SDL_GetError()), false;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    window_ = SDL_CreateWindow("bench", 0, 0, kSize.x, kSize.y, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window_ || !(gl_ = SDL_GL_CreateContext(window_))) return (error = SDL_GetError()), false;
    SDL_GL_MakeCurrent(window_, gl_);
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
    ImGui_ImplSDL2_InitForOpenGL(window_, gl_);
    imgui_ = true;
    if (!renderer::OpenOverlay(error) || !renderer::OpenGpu(error) || !ui_.LoadFonts(error)) return false;

    engine::Debug::ClearSinks();  // the level's log lines would drown the figures
    engine::World::Reset(std::make_unique<engine::VirtualClock>(1.0 / 60.0));
    dataDir_ = std::filesystem::temp_directory_path() / "hushwing-render-bench";
    app::Options options;
    options.dataDir = dataDir_.string();
    options.contentDir = HUSHWING_CONTENT_DIR;
    std::filesystem::create_directories(dataDir_);
    options.script = (dataDir_ / "start.txt").string();
    std::ofstream(options.script) << "start scene " << kBusiestLevel << "\n";
    if (!app::Boot(options, error)) return false;
    booted_ = true;
    engine::World::Get().RunFrames(90);  // past the scene load and the banner's first fill
    return true;
  }

  ~Stage() {
    if (booted_) app::Shutdown();
    engine::World::Reset();
    if (imgui_) {
      renderer::CloseGpu();
      renderer::CloseOverlay();
      ImGui_ImplSDL2_Shutdown();
      ImGui::DestroyContext();
    }
    if (gl_) SDL_GL_DeleteContext(gl_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
    std::error_code ec;
    std::filesystem::remove_all(dataDir_, ec);
  }

  // One frame's drawing; the times of each part, each finished on the GPU (glFinish).
  long worldAllocations = 0;  // heap allocations made while recording and drawing the world

  void Draw(double& world, double& ui, double& ads) {
    engine::Screen::width = kSize.x;
    engine::Screen::height = kSize.y;
    if (const auto* hero = engine::World::Get().FindWithTag(kPlayerTag)) camera_.target = hero->transform().position();
    camera_.distance = renderer::FollowDistance(float(kSize.x) / float(kSize.y), camera_.fovDegrees);
    const auto t0 = Clock::now();
    const long allocations = bench::Allocations();
    renderer::DrawWorld(camera_, kSize);
    worldAllocations += bench::Allocations() - allocations;
    glFinish();
    const auto t1 = Clock::now();
    const glm::vec2 screen(kSize);
    OverlayFrame([&] { ui_.Draw(*ImGui::GetBackgroundDrawList(), screen); });  // the canvases
    const auto t2 = Clock::now();
    OverlayFrame([&] { renderer::DrawAds(*ImGui::GetBackgroundDrawList(), screen, ui_.font(false), ui_.font(true)); });
    const auto t3 = Clock::now();
    world = Ms(t1 - t0);
    ui = Ms(t2 - t1);
    ads = Ms(t3 - t2);
    ui_.pending.clear();  // nothing is clicked here
  }

 private:
  template <typename F>
  void OverlayFrame(F draw) {
    renderer::NewOverlayFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    draw();
    renderer::RenderOverlay();
    glFinish();
  }

  SDL_Window* window_ = nullptr;
  SDL_GLContext gl_ = nullptr;
  bool imgui_ = false;
  std::filesystem::path dataDir_;
  bool booted_ = false;
  renderer::Camera camera_;
  renderer::GameUi ui_;
};

// Drawing only, the game standing still: what the renderer costs per frame.
void BM_RenderFrame(benchmark::State& state) {
  Stage stage;
  std::string error;
  if (!stage.Open(error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  double world = 0, ui = 0, ads = 0, sumWorld = 0, sumUi = 0, sumAds = 0;
  stage.Draw(world, ui, ads);  // the first frame builds the shape meshes
  const double cpuBefore = ProcessCpuMs();
  const long allocationsBefore = bench::Allocations();
  stage.worldAllocations = 0;
  for (auto _ : state) {
    stage.Draw(world, ui, ads);
    sumWorld += world, sumUi += ui, sumAds += ads;
  }
  const double n = double(state.iterations()), total = sumWorld + sumUi + sumAds;
  state.counters["allocations_per_frame"] = double(bench::Allocations() - allocationsBefore) / n;
  state.counters["world_allocations_per_frame"] = double(stage.worldAllocations) / n;
  state.counters["all_threads_cpu_ms"] = (ProcessCpuMs() - cpuBefore) / n;
  state.counters["world_ms"] = sumWorld / n;
  state.counters["ui_ms"] = sumUi / n;
  state.counters["ads_ms"] = sumAds / n;
  state.counters["world_share"] = total > 0 ? sumWorld / total : 0;
  state.counters["ui_share"] = total > 0 ? sumUi / total : 0;
  state.counters["ads_share"] = total > 0 ? sumAds / total : 0;
}
BENCHMARK(BM_RenderFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// A whole frame as the player runs it: the game's update and physics, then the drawing.
void BM_PlayFrame(benchmark::State& state) {
  Stage stage;
  std::string error;
  if (!stage.Open(error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  double world = 0, ui = 0, ads = 0;
  engine::World::Get().SetRenderer([&] { stage.Draw(world, ui, ads); });
  const double cpuBefore = ProcessCpuMs();
  for (auto _ : state) engine::World::Get().Frame();
  engine::World::Get().SetRenderer(nullptr);
  state.counters["all_threads_cpu_ms"] = (ProcessCpuMs() - cpuBefore) / double(state.iterations());
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlayFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
