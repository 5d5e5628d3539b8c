// A frame of the busiest level in play, as the desktop player runs it, in a hidden 720x1280 window:
// the level's solution script presses the start button and steers the hero, so the HUD is up and
// the cones, booths and lasers move. Needs a display: run under
// `xvfb-run -a -s '-screen 0 720x1280x24'` with LIBGL_ALWAYS_SOFTWARE=1 for the software
// renderer's figure. The web build's frame rate on the same play is bench/web/fps.mjs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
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
#include "app/renderer/hud.h"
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

// The level with the most to draw (guards and their cones, booths, teleports, switches and
// pick-ups), played by its solution: the start button at 0.5 s, the stick from then on.
constexpr const char* kPlayScript = "scripts/level_08_solution.txt";
constexpr glm::ivec2 kSize(720, 1280);
// Timed from 1 s, past the start panel and the settings the script opens and shuts, for 10 s of
// play; the hero reaches the exit at 13.5 s.
constexpr int kFramesBeforeTiming = 60, kTimedFrames = 600;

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
    options.script = std::string(HUSHWING_CONTENT_DIR) + "/" + kPlayScript;
    if (!app::Boot(options, error)) return false;
    booted_ = true;
    engine::World::Get().RunFrames(kFramesBeforeTiming);
    return true;
  }

  // Whether the level is being played: the start panel gone, the HUD up.
  bool InPlay(std::string& error) const {
    engine::World& world = engine::World::Get();
    // Only objects active in the scene are found.
    if (world.FindGameObject("StartPanel/Start")) return (error = "the start panel is still up"), false;
    if (!world.FindGameObject("Hud")) return (error = "the HUD is not up"), false;
    return true;
  }

  glm::vec3 HeroPosition() const {
    const auto* hero = engine::World::Get().FindWithTag(kPlayerTag);
    return hero ? hero->transform().position() : glm::vec3(0.0f);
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

  // The player's drawing of a frame: the world, the texts in the scene, the canvases and the ads
  // in one overlay frame, then the swap. Finished on the GPU once, at the end, so that a frame's
  // time holds its drawing and no frame runs ahead of the software renderer.
  void Draw() {
    const long allocations = bench::Allocations();
    Aim();
    renderer::DrawWorld(camera_, kSize);
    OverlayFrame([&] {
      ImDrawList& screen = *ImGui::GetBackgroundDrawList();
      const glm::vec2 size(kSize);
      renderer::DrawWorldLabels(camera_, ui_.font(true));
      ui_.Draw(screen, size);
      renderer::DrawAds(screen, size, ui_.font(false), ui_.font(true));
    });
    SDL_GL_SwapWindow(window_);
    glFinish();
    ui_.pending.clear();  // nothing is clicked here
    drawAllocations += bench::Allocations() - allocations;
  }
  long drawAllocations = 0;   // heap allocations made while Draw runs, by any thread
  long worldAllocations = 0;  // the same while DrawTimed records and draws the world

  // The same drawing with each part finished and timed apart, on purpose (ms): the world, the
  // canvases (the texts in the scene with them), the ads.
  void DrawTimed(double& world, double& ui, double& ads) {
    Aim();
    const auto t0 = Clock::now();
    const long allocations = bench::Allocations();
    renderer::DrawWorld(camera_, kSize);
    worldAllocations += bench::Allocations() - allocations;
    glFinish();
    const auto t1 = Clock::now();
    const glm::vec2 size(kSize);
    OverlayFrame([&] {
      renderer::DrawWorldLabels(camera_, ui_.font(true));
      ui_.Draw(*ImGui::GetBackgroundDrawList(), size);
    });
    glFinish();
    const auto t2 = Clock::now();
    OverlayFrame([&] { renderer::DrawAds(*ImGui::GetBackgroundDrawList(), size, ui_.font(false), ui_.font(true)); });
    glFinish();
    const auto t3 = Clock::now();
    SDL_GL_SwapWindow(window_);
    world = Ms(t1 - t0);
    ui = Ms(t2 - t1);
    ads = Ms(t3 - t2);
    ui_.pending.clear();
  }

 private:
  void Aim() {
    engine::Screen::width = kSize.x;
    engine::Screen::height = kSize.y;
    camera_.target = HeroPosition();
    camera_.distance = renderer::FollowDistance(float(kSize.x) / float(kSize.y), camera_.fovDegrees);
  }

  template <typename F>
  void OverlayFrame(F draw) {
    renderer::NewOverlayFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    draw();
    renderer::RenderOverlay();
  }

  SDL_Window* window_ = nullptr;
  SDL_GLContext gl_ = nullptr;
  bool imgui_ = false;
  std::filesystem::path dataDir_;
  bool booted_ = false;
  renderer::Camera camera_;
  renderer::GameUi ui_;
};

// Opens the stage and checks the level is in play; false (the benchmark skipped) otherwise.
bool Ready(benchmark::State& state, Stage& stage) {
  std::string error;
  if (stage.Open(error) && stage.InPlay(error)) return true;
  state.SkipWithError(error.c_str());
  return false;
}

// A whole frame as the player runs it: the game's update and physics, then the drawing.
void BM_PlayFrame(benchmark::State& state) {
  Stage stage;
  if (!Ready(state, stage)) return;
  engine::World::Get().SetRenderer([&] { stage.Draw(); });
  const glm::vec3 from = stage.HeroPosition();
  stage.Draw();  // the first drawing builds the shape meshes
  stage.drawAllocations = 0;
  const double cpuBefore = ProcessCpuMs();
  for (auto _ : state) engine::World::Get().Frame();
  engine::World::Get().SetRenderer(nullptr);
  state.counters["all_threads_cpu_ms"] = (ProcessCpuMs() - cpuBefore) / double(state.iterations());
  state.counters["draw_allocations_per_frame"] = double(stage.drawAllocations) / double(state.iterations());
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["hero_moved"] = glm::distance(from, stage.HeroPosition());  // it is played
}
BENCHMARK(BM_PlayFrame)->Iterations(kTimedFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

// The drawing of the same frames alone, its parts timed apart: what the renderer costs. The
// benchmark's time is the drawing's; the game's update runs between, untimed.
void BM_RenderFrame(benchmark::State& state) {
  Stage stage;
  if (!Ready(state, stage)) return;
  double world = 0, ui = 0, ads = 0, sumWorld = 0, sumUi = 0, sumAds = 0;
  engine::World::Get().SetRenderer([&] { stage.DrawTimed(world, ui, ads); });
  engine::World::Get().Frame();  // the first drawn frame builds the shape meshes
  stage.worldAllocations = 0;
  for (auto _ : state) {
    engine::World::Get().Frame();
    sumWorld += world, sumUi += ui, sumAds += ads;
    state.SetIterationTime((world + ui + ads) / 1e3);
  }
  engine::World::Get().SetRenderer(nullptr);
  const double n = double(state.iterations()), total = sumWorld + sumUi + sumAds;
  state.counters["world_allocations_per_frame"] = double(stage.worldAllocations) / n;
  state.counters["world_ms"] = sumWorld / n;
  state.counters["ui_ms"] = sumUi / n;
  state.counters["ads_ms"] = sumAds / n;
  state.counters["draw_fps"] = total > 0 ? 1e3 * n / total : 0;
  state.counters["world_share"] = total > 0 ? sumWorld / total : 0;
  state.counters["ui_share"] = total > 0 ? sumUi / total : 0;
  state.counters["ads_share"] = total > 0 ? sumAds / total : 0;
}
BENCHMARK(BM_RenderFrame)->Iterations(kTimedFrames)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
