// The browser front-end: the SDL player on the page's canvas, one frame per animation frame. The
// page (index.html, hushwing_page.js) turns its parameters into this command line, mounts the save
// folder from IndexedDB before main() and copies it back whenever a file there changes.
#include <emscripten.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app/desktop/player.h"
#include "app/headless/options.h"
#include "app/headless/script.h"
#include "engine/core/atomic_file.h"
#include "engine/core/format.h"
#include "engine/core/world.h"

namespace {

// The page's side, in app/web/hushwing_page.js.
EM_JS(void, SaveFilesToBrowser, (), { if (window.hushwingSaveFiles) window.hushwingSaveFiles(); });
EM_JS(int, FittedWidth, (), { return window.hushwingFit ? window.hushwingFit()[0] : 405; });
EM_JS(int, FittedHeight, (), { return window.hushwingFit ? window.hushwingFit()[1] : 720; });
EM_JS(void, ReportFinished, (int status, const char* text), {
  if (window.hushwingFinished) window.hushwingFinished(status, UTF8ToString(text));
});

std::unique_ptr<hushwing::app::PlayerRun> run;
std::string scriptPath;

void CopyToBrowser(const std::string&) { SaveFilesToBrowser(); }

void Frame() {
  run->SetWindowSize({FittedWidth(), FittedHeight()});
  if (run->Frame()) return;
  emscripten_cancel_main_loop();
  const int status = run->Finish();
  const std::string& failure = hushwing::app::ScriptFailure();
  ReportFinished(status, failure.empty() ? "" : (scriptPath + ": " + failure).c_str());
  SaveFilesToBrowser();
  // The player stays open, so the page keeps the run's last picture.
}

}  // namespace

// What the browser tests read of the game: {"scene", "frame", "hero": [x, y, z] or null}.
extern "C" EMSCRIPTEN_KEEPALIVE const char* hushwing_state() {
  static std::string text;
  const engine::World& world = engine::World::Get();
  std::string hero = "null";
  if (const engine::GameObject* player = world.FindWithTag("Player")) {
    const glm::vec3 p = player->transform().position();
    hero = engine::Format("[{0}, {1}, {2}]", p.x, p.y, p.z);
  }
  text = engine::Format(R"({{"scene": "{0}", "frame": {1}, "hero": {2}}})", world.activeScene().name,
                        engine::Time::frameCount(), hero);
  return text.c_str();
}

int main(int argc, char** argv) {
  using namespace hushwing::app;
  const CommandLine line = ParseCommandLine({argv + 1, argv + argc});
  if (!line.options) {
    std::fprintf(stderr, "hushwing: %s\n", line.error.c_str());
    ReportFinished(2, line.error.c_str());
    return 2;
  }
  engine::SetFileReplacedListener(CopyToBrowser);
  scriptPath = line.options->script;
  std::string error;
  int status = 0;
  run = PlayerRun::Start(*line.options, error, status);
  if (!run) {
    std::fprintf(stderr, "hushwing: %s\n", error.c_str());
    ReportFinished(status, error.c_str());
    return status;
  }
  emscripten_set_main_loop(Frame, 0, false);  // 0: the browser's animation frames
  return 0;
}
