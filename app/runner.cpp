/*
 * Turns command-line words into Options, starts the engine from them and plays the game without a
 * window. A player calls Boot to prepare the data directory, logs, content, services and first
 * scene, and Shutdown once play is over. RunHeadless is such a player: it puts the world on a
 * virtual clock before Boot, then steps frames until the game quits or a limit is reached. Parsing
 * and start-up failures come back as an empty or false result with a message in `error`.
 */
#include "app/runner.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/script.h"
#include "app/setup.h"
#include "engine/core/content.h"
#include "engine/core/log.h"
#include "engine/core/mathf.h"
#include "engine/core/prefs.h"
#include "engine/core/world.h"

namespace hushwing::app {

namespace {

// Accepts the text only when all of it is the number: "12x" stops at the x and fails, as do an
// empty text and a value too large for T. `out` may already hold the 12 by then, so callers must
// drop it on false.
template <typename T>
bool ParseNumber(const std::string& text, T& out) {
  const char* end = text.data() + text.size();
  auto r = std::from_chars(text.data(), end, out);
  return r.ec == std::errc() && r.ptr == end;
}

// A variable that is set but empty counts as unset; with neither usable, the data goes under the
// working directory.
std::string DefaultDataDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/hushwing";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/hushwing";
  return ".hushwing";
}

}  // namespace

std::string Usage() {
  return "usage: hushwing [options]\n"
         "  (no options)          play in a window\n"
         "  --headless            run without a window on the virtual clock until the game quits\n"
         "  --frames N            stop after N frames\n"
         "  --seconds S           stop after S seconds of game time\n"
         "  --scene N             start at build index N instead of 0\n"
         "  --data-dir DIR        saves and preferences (default $XDG_DATA_HOME/hushwing)\n"
         "  --content DIR         content folder (default: the one the game was built with)\n"
         "  --log-file FILE       also write the log to FILE\n"
         "  --seed N              random seed (default 1)\n"
         "  --fps N               virtual frames per second in headless runs (default 60)\n"
         "  --profile FILE        device profile for the simulated SDKs\n"
         "  --events-out FILE     write every analytics event as a JSON line\n"
         "  --script FILE         replay a timeline of stick values and button presses\n"
         "  --screenshot FILE     in a window: save the last frame as a PNG when --frames or --seconds\n"
         "                        ends the run, and whenever F12 is pressed\n"
         "  --check [DIR]         validate every scene and prefab and exit\n"
         "  --help                this text\n";
}

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error, bool& help) {
  Options o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument and moves `i` past it, so the loop does not read it as an option. A
    // word starting with "--" counts as a missing value, while "-5" is taken and left to the range
    // check.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size() || args[i + 1].starts_with("--")) {
        error = a + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--help" || a == "-h") {
      help = true;
      return o;
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--check") {
      o.check = true;
      if (i + 1 < args.size() && !args[i + 1].starts_with("--")) o.checkDir = args[++i];
    } else if (a == "--frames") {
      long n = 0;
      if (!value(v)) return std::nullopt;
      if (!ParseNumber(v, n) || n < 0) {
        error = "--frames wants a whole number of frames, not '" + v + "'";
        return std::nullopt;
      }
      o.frames = n;
    } else if (a == "--seconds") {
      if (!value(v)) return std::nullopt;
      char* end = nullptr;
      // strtod sets errno on a range error but does not clear it, so it is zeroed first. Writing
      // the test as `!(s >= 0)` also turns away NaN, and the upper bound turns away infinity.
      errno = 0;
      double s = std::strtod(v.c_str(), &end);
      if (errno || end != v.c_str() + v.size() || !(s >= 0) || s > 1e7) {
        error = "--seconds wants a number of seconds, not '" + v + "'";
        return std::nullopt;
      }
      o.seconds = s;
    } else if (a == "--fps") {
      if (!value(v)) return std::nullopt;
      int fps = 0;
      if (!ParseNumber(v, fps) || fps < 1 || fps > 1000) {
        error = "--fps wants a whole number from 1 to 1000, not '" + v + "'";
        return std::nullopt;
      }
      o.fps = fps;
    } else if (a == "--scene") {
      if (!value(v)) return std::nullopt;
      // Only the lower bound can be tested here; Boot compares the index with the build list.
      if (!ParseNumber(v, o.scene) || o.scene < 0) {
        error = "--scene wants a build index, not '" + v + "'";
        return std::nullopt;
      }
    } else if (a == "--seed") {
      if (!value(v)) return std::nullopt;
      if (!ParseNumber(v, o.seed)) {
        error = "--seed wants a non-negative whole number, not '" + v + "'";
        return std::nullopt;
      }
    } else if (a == "--data-dir") {
      if (!value(o.dataDir)) return std::nullopt;
    } else if (a == "--content") {
      if (!value(o.contentDir)) return std::nullopt;
    } else if (a == "--log-file") {
      if (!value(o.logFile)) return std::nullopt;
    } else if (a == "--profile") {
      if (!value(o.profile)) return std::nullopt;
    } else if (a == "--events-out") {
      if (!value(o.eventsOut)) return std::nullopt;
    } else if (a == "--script") {
      if (!value(o.script)) return std::nullopt;
    } else if (a == "--screenshot") {
      if (!value(o.screenshot)) return std::nullopt;
    } else {
      error = "unknown argument '" + a + "'";
      return std::nullopt;
    }
  }
  return o;
}

bool Boot(const Options& o, std::string& error) {
  using namespace engine;
  std::string dataDir = o.dataDir.empty() ? DefaultDataDir() : o.dataDir;
  std::error_code ec;
  // A directory that already exists is no error. This comes before the preferences, whose file
  // lives inside it.
  std::filesystem::create_directories(dataDir, ec);
  if (ec || !std::filesystem::is_directory(dataDir)) {
    error = "cannot use data directory '" + dataDir + "': " + (ec ? ec.message() : "not a directory");
    return false;
  }
  Application::set_persistentDataPath(dataDir);
  PlayerPrefs::Open(dataDir + "/prefs.json");
  if (!o.logFile.empty()) {
    auto sink = std::make_shared<FileSink>(o.logFile);
    if (!sink->ok()) {
      error = "cannot open log file '" + o.logFile + "'";
      return false;
    }
    Debug::AddSink(sink);
  }
  if (!o.contentDir.empty()) Content::set_root(o.contentDir);
  Random::InitState(o.seed);
  try {
    Content::InstallSceneLoader();
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
  if (o.scene >= int(World::Get().buildList().size())) {
    error = "--scene " + std::to_string(o.scene) + " is not in the build list";
    return false;
  }
  if (!SetUpServices(o, error)) return false;
  World::Get().OpenScene(o.scene);
  return true;
}

void Shutdown() {
  // Quit is raised first, so preferences changed by its handlers are still saved and the services
  // are still up for them.
  engine::World::Get().RaiseQuit();
  engine::PlayerPrefs::Save();
  TearDownServices();
}

int RunHeadless(const Options& o) {
  using namespace engine;
  // Boot works on World::Get(), so the world is replaced before it. The clock's step is 1/fps
  // seconds, about 0.0167 at 60.
  World::Reset(std::make_unique<VirtualClock>(1.0 / o.fps));
  std::string error;
  // Boot leaves the script to its caller; it is installed only once Boot has succeeded.
  if (!Boot(o, error) || (!o.script.empty() && !InstallScript(o.script, error))) {
    std::fprintf(stderr, "hushwing: %s\n", error.c_str());
    return 1;
  }
  World& world = World::Get();
  long frame = 0;
  while (!world.quitRequested()) {
    // Tested before the frame runs, so `--frames 0` runs none. With both limits set, the first one
    // reached ends the run.
    if (o.frames && frame >= *o.frames) break;
    // The small margin counts a time that rounding left a hair under the limit as reached, which
    // saves an extra frame.
    if (o.seconds && Time::unscaledTime() + 1e-9 >= *o.seconds) break;
    world.Frame();
    ++frame;
  }
  Debug::Log(Format("headless run ended after {0} frames, {1} s of game time, in scene '{2}'", frame, Time::time(),
                    SceneManager::GetActiveScene().name));
  Shutdown();
  return 0;
}

#ifndef HUSHWING_HAVE_DESKTOP
// Status 2 sets this apart from the 1 that a failed headless start returns.
int RunDesktop(const Options&) {
  std::fprintf(stderr, "hushwing: this build has no desktop player; use --headless\n");
  return 2;
}
#endif

}  // namespace hushwing::app
