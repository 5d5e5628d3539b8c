/*
 * Turns script text into timed steps and replays them against the running world. ParseScript
 * builds a list sorted by time; Install turns the stick steps into a gamepad source and registers
 * a before-frame hook that hands each due step to RunStep. The replay, its hook, the stick source
 * and the first failure are shared state at namespace level, so one script runs at a time. A
 * relaunch step halts the hook until TakeRelaunch carries the list over to InstallRelaunched.
 * FinishScript belongs at the very end, as it turns checks not reached into failures.
 */
#include "app/headless/script.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <memory>
#include <sstream>

#include "engine/core/atomic_file.h"
#include "engine/core/json_error.h"
#include "engine/core/number_text.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui.h"
#include "game/flow/debug_cheats.h"
#include "platform/device.h"
#include "services/service_provider.h"
#include "services/storage_module.h"

namespace hushwing::app {

namespace {

// The number must fill the whole text, so "1.5s" is refused, and so are infinities and NaN, which
// would upset the range checks and the sort by time.
bool ParseDouble(const std::string& text, double& out) {
  const char* end = text.data() + text.size();
  auto r = engine::FromChars(text.data(), end, out);
  return r.ec == std::errc() && r.ptr == end && std::isfinite(out);
}

// std::from_chars takes a leading minus but no plus, so "-3" parses and "+3" does not. A number
// too large for int is refused rather than wrapped.
bool ParseInt(const std::string& text, int& out) {
  const char* end = text.data() + text.size();
  auto r = std::from_chars(text.data(), end, out);
  return r.ec == std::errc() && r.ptr == end;
}

// A build index, or a scene name (which cannot start with a digit or a sign).
bool ParseScene(const std::string& word, ScriptStep& step) {
  if (word.empty()) return false;
  // A word that begins like a number must be one, so "3rd" fails instead of passing as a name. The
  // cast is needed because isdigit is undefined for negative char values.
  if (std::isdigit(static_cast<unsigned char>(word[0])) || word[0] == '-' || word[0] == '+')
    return ParseInt(word, step.value) && step.value >= 0;
  // Only stored here: SceneOf looks the name up when the step runs, so a misspelt scene name
  // parses and fails later, during the run.
  step.scene = word;
  return true;
}

// "... at T s" at the end of a line: the time, with the words before it left in `words`.
bool TakeTime(std::vector<std::string>& words, double& time) {
  // The size test comes first because size() - 3 would wrap around on a shorter line. "press A at
  // 12.5 s" has five words: "at" is words[2], the time words[3], and "press A" is left.
  if (words.size() < 3 || words[words.size() - 3] != "at" || words.back() != "s") return false;
  if (!ParseDouble(words[words.size() - 2], time) || time < 0 || time > 1e7) return false;
  words.resize(words.size() - 3);
  return true;
}

// InstallScript clears this and InstallRelaunched does not, so a failure before a relaunch still
// stands after it.
std::string failure;  // the installed script's first failure

// Each failure is logged but only the first is kept. Failing does not stop the replay: the hook
// goes on to the next step.
void Fail(const ScriptStep& step, const std::string& what) {
  const std::string message = engine::Format("script line {0}: {1} at {2} s", step.line, what, engine::Time::time());
  engine::Debug::LogError(message);
  if (failure.empty()) failure = message;
}

// The object at a path from a root, active or not (a check may look at a hidden panel).
engine::GameObject* FindAnyObject(std::string_view path) {
  // "Hud/PlantButton" splits into "Hud" and "PlantButton". Without a slash, find returns npos,
  // `first` takes the whole path and `rest` stays empty.
  const std::string_view first = path.substr(0, path.find('/'));
  const std::string_view rest = first.size() < path.size() ? path.substr(first.size() + 1) : std::string_view();
  for (engine::GameObject* go : engine::World::Get().objects()) {
    if (go->transform().parent() || go->name() != first) continue;
    if (rest.empty()) return go;
    // A root that lacks the rest of the path does not end the search, since another root may have
    // the same name.
    if (engine::Transform* t = go->transform().Find(rest)) return &t->gameObject();
  }
  return nullptr;
}

// `what` describes the wanted state: "expect pref NumberOfLevel 1" against a stored 0 reads
// "expected NumberOfLevel = 1, found 0".
void Check(const ScriptStep& step, bool holds, const std::string& what, int actual) {
  if (holds) return;
  Fail(step, engine::Format("expected {0}, found {1}", what, actual));
}

// The build index a scene step names, or -1 (with the failure noted) when the list has no such scene.
int SceneOf(const ScriptStep& step) {
  // ParseScene has refused negative indices, so a negative result here means an unknown name. An
  // index is not compared with the length of the list; SceneToOpen does that.
  if (step.scene.empty()) return step.value;
  const int index = engine::World::Get().BuildIndexOf(step.scene);
  if (index < 0) Fail(step, "no scene '" + step.scene + "' in the build list");
  return index;
}

// A scene a step opens, or -1 (with the failure noted): a build index past the list would only
// log an error and leave the run going on as though it had opened.
int SceneToOpen(const ScriptStep& step) {
  const int index = SceneOf(step);
  const size_t scenes = engine::World::Get().buildList().size();
  // A negative index goes straight back, its failure already noted by SceneOf; testing it first
  // also keeps -1 from becoming a huge size_t. With five scenes, 4 passes and 5 fails.
  if (index < 0 || size_t(index) < scenes) return index;
  Fail(step, engine::Format("no scene {0} in the build list, which has {1}", index, scenes));
  return -1;
}

bool ParseFill(const std::string& text, double& out) { return ParseDouble(text, out) && out >= 0 && out <= 1; }

// The device steps: "network none", "pings unanswered", "fetch Failure Throttled", "fill rewarded 0.5".
bool ParseDeviceChange(const std::vector<std::string>& words, platform::DeviceChange& c) {
  // The comma expressions store the value and then give the verdict; for a network name, an empty
  // result means the word was not known.
  const std::string& verb = words[0];
  if (verb == "network" && words.size() == 2)
    return (c.reachability = platform::ReachabilityNamed(words[1])), bool(c.reachability);
  if (verb == "pings" && words.size() == 2 && (words[1] == "answered" || words[1] == "unanswered"))
    return (c.pingAnswered = words[1] == "answered"), true;
  if (verb == "fetch" && (words.size() == 2 || words.size() == 3)) {
    c.fetchOutcome = platform::FetchOutcomeNamed(words[1]);
    if (words.size() == 3) c.failureReason = platform::FetchFailureReasonNamed(words[2]);
    // A reason is accepted only with Failure: "fetch Success Throttled" is refused, while "fetch
    // Failure" alone passes with no reason set.
    return c.fetchOutcome &&
           (words.size() == 2 || (c.failureReason && *c.fetchOutcome == platform::FetchOutcome::Failure));
  }
  if (verb == "fill" && words.size() == 3) {
    double fill = 0;
    if (!ParseFill(words[2], fill)) return false;
    if (words[1] == "interstitial") return (c.interstitialFill = fill), true;
    if (words[1] == "rewarded") return (c.rewardedFill = fill), true;
    if (words[1] == "banner") return (c.bannerFill = fill), true;
  }
  return false;
}

// A cheat runs on a component made for the step, as a tester's button would run it.
void RunCheat(const ScriptStep& step) {
  engine::Debug::Log(engine::Format("script: cheat {0} at {1} s", step.path, engine::Time::time()));
  // This cheat goes through the service locator, so it is handled before any holder object is
  // made.
  if (step.path == "progress") {
    if (Vantor::ServiceProvider::HasInstance())
      Vantor::ServiceProvider::Instance()->LevelCheat();
    else
      Fail(step, "no service locator for the progress cheat");
    return;
  }
  engine::GameObject& holder = engine::GameObject::Create("ScriptCheat");
  if (step.path == "coins") holder.AddComponent<flow::CheatCoin>().cheatingCoin();
  if (step.path == "level") {
    // A level past the end of the list has its failure noted by SceneToOpen before the cheat
    // component exists, and the holder is destroyed on this way out too.
    if (SceneToOpen(step) < 0) return engine::Destroy(holder);
    auto& cheat = holder.AddComponent<flow::LevelCheat>();
    cheat.iLeveltoLoad = step.value;
    cheat.CheatScene();
  }
  engine::Destroy(holder);
}

void RunStep(const ScriptStep& step) {
  using engine::Debug;
  using Kind = ScriptStep::Kind;
  switch (step.kind) {
    case Kind::Press: {
      // A try press that a player could not make is skipped, with a line in the log.
      const auto fail = [&step](const std::string& what) {
        if (!step.ifPossible) return Fail(step, what);
        Debug::Log(
            engine::Format("script: try press {0} at {1} s: {2}, skipped", step.path, engine::Time::time(), what));
      };
      engine::GameObject* object = engine::World::Get().FindGameObject(step.path);
      engine::Button* button = object ? object->GetComponent<engine::Button>() : nullptr;
      if (!button || !button->clickable()) return fail("no clickable button at '" + step.path + "'");
      // A tap at the button's centre on a portrait phone screen must reach it: a prompt or panel in
      // front of it takes the tap, as it would a player's.
      {
        // Built again for every press, because an earlier step, even one in the same frame, may
        // have opened or closed a panel.
        static engine::UiLayout layout;
        layout.Build({720.0f, 1280.0f});
        // An object that has no element in the layout skips the cover test and is clicked
        // directly.
        if (const engine::UiElement* at = layout.Find(object->id())) {
          const engine::Button* reached = layout.ButtonAt(at->rect.centre());
          if (reached != button) {
            // ButtonAt has already decided the matter; HitTest only supplies the name of the front
            // element for the message.
            const engine::UiElement* front = layout.HitTest(at->rect.centre());
            return fail("the button at '" + step.path + "' is covered by '" +
                        (front ? front->object->name() : std::string("nothing")) + "'");
          }
        }
      }
      Debug::Log(engine::Format("script: press {0} at {1} s", step.path, engine::Time::time()));
      button->Click();
      return;
    }
    case Kind::Scene: {
      const int index = SceneToOpen(step);
      if (index < 0) return;
      Debug::Log(engine::Format("script: scene {0} at {1} s", index, engine::Time::time()));
      engine::SceneManager::LoadScene(index);
      return;
    }
    case Kind::Quit:
      Debug::Log(engine::Format("script: quit at {0} s", engine::Time::time()));
      // The replay loop does not look for a quit, so further steps due in this same frame still
      // run after it.
      engine::Application::Quit();
      return;
    case Kind::Kill:
      // Straight to stderr, which holds nothing back: the process ends before any buffer is flushed.
      std::fprintf(stderr, "hushwing: killed by script line %d at %g s, after frame %d of this launch\n", step.line,
                   engine::Time::timeAsDouble(), engine::Time::frameCount() - 1);
      ::raise(SIGKILL);
      return;
    // Only the log line is written here; the hook in Install sees the step's kind and marks the
    // relaunch as pending.
    case Kind::Relaunch: Debug::Log(engine::Format("script: relaunch at {0} s", engine::Time::time())); return;
    case Kind::ExpectActive:
    case Kind::ExpectInactive: {
      const engine::GameObject* object = FindAnyObject(step.path);
      // A missing object fails both kinds of check, so "expect inactive" cannot pass on a misspelt
      // path.
      if (!object) return Fail(step, "no object at '" + step.path + "'");
      const bool wanted = step.kind == Kind::ExpectActive;
      if (object->activeInHierarchy() != wanted)
        Fail(step, "'" + step.path + "' is " + (wanted ? "not active" : "active"));
      return;
    }
    case Kind::ExpectScene: {
      // SceneOf is enough here, as nothing is opened: an index past the list simply fails to match
      // the active scene.
      const int index = SceneOf(step);
      if (index < 0) return;
      const engine::Scene scene = engine::World::Get().activeScene();
      return Check(step, scene.buildIndex == index, engine::Format("scene {0}", index), scene.buildIndex);
    }
    case Kind::ExpectPref: {
      // The default is 0, so expecting 0 also holds for a key that was never written.
      const int v = engine::PlayerPrefs::GetInt(step.path, 0);
      return Check(step, v == step.value, engine::Format("{0} = {1}", step.path, step.value), v);
    }
    case Kind::ExpectSaved: {
      const int v = Vantor::StorageModule::GetValue<int>(step.path, 0);
      return Check(step, v == step.value, engine::Format("saved {0} = {1}", step.path, step.value), v);
    }
    case Kind::Device: platform::Device::Current().Apply(step.change); return;
    case Kind::Cheat: RunCheat(step); return;
    case Kind::Stick: return;  // fed through the gamepad's scripted stick
  }
}

// Steps before `next` have run and the others are still to come. All times stay in script time,
// even across a relaunch; `origin` converts between that and the launch's clock.
struct Replay {
  std::vector<ScriptStep> steps;
  size_t next = 0;
  double origin = 0.0;           // script time at which this launch's clock started
  bool relaunchPending = false;  // a relaunch step ran; the rest waits for the next launch
};
// Null before the first install and again between TakeRelaunch and the next install; the functions
// below test for that.
std::shared_ptr<Replay> installed;

}  // namespace

// Stops at the first bad line. Steps are appended to whatever `script` already holds, and after a
// failure those from earlier lines remain in it, unsorted, so a caller should drop it.
bool ParseScript(const std::string& text, const std::string& fileName, Script& script, std::string& error) {
  using Kind = ScriptStep::Kind;
  std::istringstream in(text);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    std::istringstream words_in(line);
    std::vector<std::string> words;
    for (std::string w; words_in >> w;) words.push_back(w);
    // "#" marks a comment only at the start of a line: "quit at 5 s # end" is refused because its
    // last word is not "s". Words split on whitespace, so a path or key cannot contain a space.
    if (words.empty() || words[0].starts_with("#")) continue;
    auto fail = [&](const std::string& what) {
      error = fileName + ":" + std::to_string(number) + ": " + what;
      return false;
    };
    // Handled before TakeTime because a start line carries no time.
    if (words[0] == "start") {
      ScriptStep start;
      // The file form is recognised first, so "3.json" is a path and not a malformed index.
      const bool path = words.size() == 3 && words[2].ends_with(".json");
      if (words.size() != 3 || words[1] != "scene" || (!path && !ParseScene(words[2], start)))
        return fail("the start line is 'start scene N', N a build index, a scene name or a scene file");
      // startScene is an optional, so a scene index of 0 also counts as already set.
      if (script.startScene || !script.startSceneName.empty() || !script.startScenePath.empty())
        return fail("a script has one start line");
      if (path)
        script.startScenePath = words[2];
      else if (start.scene.empty())
        script.startScene = start.value;
      else
        script.startSceneName = start.scene;
      continue;
    }
    ScriptStep step;
    step.line = number;
    // The time is cut off here, so the word counts tested below leave it out: "press A at 5 s" has
    // size 2.
    if (!TakeTime(words, step.time))
      return fail("a step ends with 'at SECONDS s', e.g. 'press Panel/Continue at 12.5 s'");
    const std::string& verb = words[0];
    const std::string what = words.size() > 1 ? words[1] : std::string();
    if ((verb == "press" && words.size() == 2) || (verb == "try" && what == "press" && words.size() == 3)) {
      step.kind = Kind::Press;
      step.ifPossible = verb == "try";
      step.path = words.back();
    } else if (verb == "stick" && words.size() == 3) {
      double x = 0, y = 0;
      // Each axis is limited on its own, so (1, 1), with a length of about 1.41, is accepted.
      if (!ParseDouble(words[1], x) || !ParseDouble(words[2], y) || std::abs(x) > 1 || std::abs(y) > 1)
        return fail("a stick value is two numbers from -1 to 1");
      step.kind = Kind::Stick;
      step.stick = {float(x), float(y)};
    } else if (verb == "scene" && words.size() == 2) {
      if (!ParseScene(words[1], step)) return fail("a scene is a build index or a scene name");
      step.kind = Kind::Scene;
    } else if (verb == "quit" && words.size() == 1) {
      step.kind = Kind::Quit;
    } else if (verb == "kill" && words.size() == 1) {
      step.kind = Kind::Kill;
    } else if (verb == "relaunch" && words.size() == 1) {
      step.kind = Kind::Relaunch;
    } else if (verb == "expect" && (what == "active" || what == "inactive") && words.size() == 3) {
      step.kind = what == "active" ? Kind::ExpectActive : Kind::ExpectInactive;
      step.path = words[2];
    } else if (verb == "expect" && what == "scene" && words.size() == 3) {
      if (!ParseScene(words[2], step)) return fail("a scene is a build index or a scene name");
      step.kind = Kind::ExpectScene;
    } else if (verb == "expect" && (what == "pref" || what == "saved") && words.size() == 4) {
      if (!ParseInt(words[3], step.value)) return fail("'expect " + what + " KEY N' wants a whole number N");
      step.kind = what == "pref" ? Kind::ExpectPref : Kind::ExpectSaved;
      step.path = words[2];
    } else if (verb == "expect") {
      // Catches any expect line that matched no form above, including one with a wrong number of
      // words, so it has to stay after them.
      return fail(
          "checks are: expect active PATH, expect inactive PATH, expect scene N, expect pref KEY N, "
          "expect saved KEY N");
    } else if (verb == "network" || verb == "pings" || verb == "fetch" || verb == "fill") {
      if (!ParseDeviceChange(words, step.change))
        return fail(
            "device steps are: network none|carrier|local, pings answered|unanswered, fetch "
            "Success|Failure [Invalid|Throttled|Error]|Pending|Never, fill interstitial|rewarded|banner "
            "0..1");
      step.kind = Kind::Device;
    } else if (verb == "cheat" && words.size() >= 2) {
      step.kind = Kind::Cheat;
      step.path = words[1];
      // Only an index is accepted here, not a scene name, because RunCheat passes step.value to
      // the cheat.
      const bool level = step.path == "level" && words.size() == 3 && ParseInt(words[2], step.value) && step.value >= 0;
      if (!level && !((step.path == "coins" || step.path == "progress") && words.size() == 2))
        return fail("cheats are: cheat coins, cheat level N, cheat progress");
    } else {
      return fail(
          "unknown step '" + engine::EscapeBytes(line) +
          "'; steps are: stick X Y, press PATH, try press PATH, scene N, expect ..., network, pings, fetch, fill, "
          "cheat, quit, kill");
    }
    script.steps.push_back(std::move(step));
  }
  // The replay stops at the first step not yet due, so order matters. A stable sort keeps "press A
  // at 5 s" ahead of an "expect active B at 5 s" written below it.
  std::stable_sort(script.steps.begin(), script.steps.end(), [](auto& a, auto& b) { return a.time < b.time; });
  return true;
}

bool LoadScript(const std::string& path, Script& script, std::string& error) {
  std::string text, problem;
  switch (engine::ReadWholeFile(path, text, problem, kMaxScriptBytes)) {
    case engine::ReadStatus::Ok: return ParseScript(text, path, script, error);
    case engine::ReadStatus::Missing: problem = "does not exist"; break;
    case engine::ReadStatus::Unreadable:
    case engine::ReadStatus::Failed: break;
  }
  // For a missing file `problem` was set above; otherwise it is the text from ReadWholeFile, which
  // has to read well after "it".
  error = "cannot read script '" + path + "': it " + problem;
  return false;
}

namespace {

std::shared_ptr<engine::ScriptedStick> stickSource;
engine::ScopedConnection replayHook;

// Installs steps on the current world; `origin` is the script time at which its clock began.
void Install(std::vector<ScriptStep> steps, size_t next, double origin) {
  std::vector<engine::ScriptedStick::Key> keys;
  // Keys count from the start of this launch: with an origin of 30, a stick step at 32.5 s becomes
  // a key at 2.5 s. They are gathered before `steps` is moved away below.
  for (size_t i = next; i < steps.size(); ++i)
    if (steps[i].kind == ScriptStep::Kind::Stick) keys.push_back({steps[i].time - origin, steps[i].stick});
  // The old source leaves the gamepad even when the new steps hold no stick values; otherwise it
  // would go on steering. Removal needs the pointer, so it comes before the reset.
  if (stickSource) engine::Gamepad::current().RemoveSource(stickSource);
  stickSource.reset();
  if (!keys.empty()) {
    stickSource = std::make_shared<engine::ScriptedStick>(std::move(keys));
    engine::Gamepad::current().AddSource(stickSource);
  }
  installed = std::make_shared<Replay>(Replay{std::move(steps), next, origin});
  // The hook holds its own reference to the replay, so the steps stay alive while it runs,
  // whatever happens to `installed`.
  replayHook = engine::World::OnBeforeFrame([run = installed] {
    const double now = run->origin + engine::Time::timelineTime();
    // One frame runs all the steps that are due. The small tolerance absorbs rounding: ten frames
    // of 0.1 s add up to 0.9999999999999999, and a step at 1 s should still run then.
    while (!run->relaunchPending && run->next < run->steps.size() && run->steps[run->next].time <= now + 1e-9) {
      const ScriptStep& step = run->steps[run->next++];
      RunStep(step);
      if (step.kind == ScriptStep::Kind::Relaunch) {
        run->relaunchPending = true;
        // The step's own time is used, not `now`: if "relaunch at 30 s" runs in a frame at 30.01
        // s, a step at 32 s still comes 2 s into the next launch.
        run->origin = step.time;
      }
    }
  });
}

}  // namespace

// Clears the last failure, so read ScriptFailure before installing another script. The start scene
// fields are not used here and are left to the caller.
void InstallScript(Script script) {
  failure.clear();
  Install(std::move(script.steps), 0, 0.0);
}

bool RelaunchPending() { return installed && installed->relaunchPending; }

bool TakeRelaunch(Script& rest) {
  if (!installed || !installed->relaunchPending) return false;
  // Moving out leaves `installed` null, so RelaunchPending turns false and a second call returns
  // false.
  const std::shared_ptr<Replay> run = std::move(installed);
  replayHook = engine::ScopedConnection();
  if (stickSource) engine::Gamepad::current().RemoveSource(stickSource);
  stickSource.reset();
  rest = Script{};
  // The whole list is handed over, finished steps included, with times unchanged; relaunchFrom and
  // relaunchOrigin say where to go on.
  rest.steps = run->steps;
  rest.relaunchFrom = run->next;
  rest.relaunchOrigin = run->origin;
  return true;
}

void InstallRelaunched(Script rest) { Install(std::move(rest.steps), rest.relaunchFrom, rest.relaunchOrigin); }

const std::string& ScriptFailure() { return failure; }

void FinishScript() {
  if (!installed) return;
  for (size_t i = installed->next; i < installed->steps.size(); ++i) {
    const ScriptStep& step = installed->steps[i];
    // Relies on the checks standing last in Kind. If a run ends at 60 s, a check at 70 s fails
    // while a press at 70 s is passed over.
    if (step.kind >= ScriptStep::Kind::ExpectActive) Fail(step, "the run ended before this check");
  }
  // Marks everything as dealt with, so a second call reports nothing twice.
  installed->next = installed->steps.size();
}

}  // namespace hushwing::app
