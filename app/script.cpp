/*
 * Reads a timeline of timed steps from text and replays it into the running game. InstallScript
 * loads the file and has ParseScript turn it into a list sorted by time. The list then feeds two
 * paths: stick steps become the keys of a scripted gamepad source, and the others are carried out
 * by RunStep from a hook that runs before each frame. The hook and its position in the list
 * outlive InstallScript, so both are held by shared pointers.
 */
#include "app/script.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/ui/ui.h"

namespace hushwing::app {

namespace {

// from_chars also reads "inf" and "nan", so the finite test is needed on top of the check that the
// whole text was used.
bool ParseDouble(const std::string& text, double& out) {
  const char* end = text.data() + text.size();
  auto r = std::from_chars(text.data(), end, out);
  return r.ec == std::errc() && r.ptr == end && std::isfinite(out);
}

// "... at T s" at the end of a line: the time, with the words before it left in `words`.
bool TakeTime(std::vector<std::string>& words, double& time) {
  // Indexes from the end, hence the length test first. "press Panel/Continue at 12.5 s" has five
  // words: the last three give 12.5 and the first two stay.
  if (words.size() < 3 || words[words.size() - 3] != "at" || words.back() != "s") return false;
  if (!ParseDouble(words[words.size() - 2], time) || time < 0 || time > 1e7) return false;
  words.resize(words.size() - 3);
  return true;
}

void RunStep(const ScriptStep& step) {
  using engine::Debug;
  switch (step.kind) {
    case ScriptStep::Kind::Press: {
      engine::GameObject* object = engine::World::Get().FindGameObject(step.path);
      engine::Button* button = object ? object->GetComponent<engine::Button>() : nullptr;
      // The path is looked up when the step is due, so it must match the scene open then. A miss
      // is only logged, and the script goes on.
      if (!button || !button->clickable()) {
        Debug::LogWarning(engine::Format("script line {0}: no clickable button at '{1}' at {2} s", step.line, step.path,
                                         engine::Time::time()));
        return;
      }
      Debug::Log(engine::Format("script: press {0} at {1} s", step.path, engine::Time::time()));
      button->Click();
      return;
    }
    case ScriptStep::Kind::Scene:
      Debug::Log(engine::Format("script: scene {0} at {1} s", step.scene, engine::Time::time()));
      engine::SceneManager::LoadScene(step.scene);
      return;
    case ScriptStep::Kind::Quit:
      Debug::Log(engine::Format("script: quit at {0} s", engine::Time::time()));
      engine::Application::Quit();
      return;
    case ScriptStep::Kind::Stick: return;  // fed through the gamepad's scripted stick
  }
}

}  // namespace

bool ParseScript(const std::string& text, const std::string& fileName, std::vector<ScriptStep>& steps,
                 std::string& error) {
  std::istringstream in(text);
  std::string line;
  // The count goes up in the loop header, so blank and comment lines skipped by `continue` still
  // count and messages give the file's real line number.
  for (int number = 1; std::getline(in, line); ++number) {
    std::istringstream words_in(line);
    std::vector<std::string> words;
    for (std::string w; words_in >> w;) words.push_back(w);
    if (words.empty() || words[0].starts_with("#")) continue;
    auto fail = [&](const std::string& what) {
      error = fileName + ":" + std::to_string(number) + ": " + what;
      return false;
    };
    ScriptStep step;
    step.line = number;
    if (!TakeTime(words, step.time))
      return fail("a step ends with 'at SECONDS s', e.g. 'press Panel/Continue at 12.5 s'");
    const std::string& verb = words[0];
    // The word count is taken after the time is removed. Words split at whitespace, so a path
    // containing a space gives three words and is refused.
    if (verb == "press" && words.size() == 2) {
      step.kind = ScriptStep::Kind::Press;
      step.path = words[1];
    } else if (verb == "stick" && words.size() == 3) {
      double x = 0, y = 0;
      if (!ParseDouble(words[1], x) || !ParseDouble(words[2], y) || std::abs(x) > 1 || std::abs(y) > 1)
        return fail("a stick value is two numbers from -1 to 1");
      step.kind = ScriptStep::Kind::Stick;
      step.stick = {float(x), float(y)};
    } else if (verb == "scene" && words.size() == 2) {
      auto [end, ec] = std::from_chars(words[1].data(), words[1].data() + words[1].size(), step.scene);
      if (ec != std::errc() || end != words[1].data() + words[1].size() || step.scene < 0)
        return fail("a scene is a build index");
      step.kind = ScriptStep::Kind::Scene;
    } else if (verb == "quit" && words.size() == 1) {
      step.kind = ScriptStep::Kind::Quit;
    } else {
      return fail("unknown step '" + line + "'; steps are: stick X Y, press PATH, scene N, quit");
    }
    steps.push_back(std::move(step));
  }
  // Steps may be written in any order; the stable sort keeps those with equal times in file order.
  std::stable_sort(steps.begin(), steps.end(), [](auto& a, auto& b) { return a.time < b.time; });
  return true;
}

bool InstallScript(const std::string& path, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read script '" + path + "'";
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  auto steps = std::make_shared<std::vector<ScriptStep>>();
  if (!ParseScript(text.str(), path, *steps, error)) return false;

  std::vector<engine::ScriptedStick::Key> keys;
  for (const ScriptStep& step : *steps)
    if (step.kind == ScriptStep::Kind::Stick) keys.push_back({step.time, step.stick});
  if (!keys.empty()) engine::Gamepad::current().AddSource(std::make_shared<engine::ScriptedStick>(std::move(keys)));

  // One script runs at a time: a new one replaces the last one's hook.
  static engine::ScopedConnection replay;
  // The hook's captures are const, so the position lives behind a pointer, where the hook can
  // advance it.
  auto next = std::make_shared<size_t>(0);
  replay = engine::World::OnBeforeFrame([steps, next] {
    // Runs every step that has come due, so two steps falling between frames both run before the
    // next one. The position moves on before RunStep is entered, so a step is not repeated. The
    // margin keeps rounding from delaying a step by a frame.
    while (*next < steps->size() && (*steps)[*next].time <= engine::Time::timeAsDouble() + 1e-9)
      RunStep((*steps)[(*next)++]);
  });
  return true;
}

}  // namespace hushwing::app
