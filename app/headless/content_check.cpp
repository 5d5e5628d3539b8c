#include "app/headless/content_check.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <functional>
#include <set>

#include "app/headless/script.h"
#include "engine/core/content.h"
#include "engine/core/json_error.h"
#include "engine/input/input_actions.h"
#include "platform/deployment_settings.h"
#include "platform/device_profile.h"

namespace hushwing::app {
namespace {

namespace fs = std::filesystem;
using engine::Content;

// Runs one reader; its failure becomes a problem line that names the file unless the reader did.
void Try(std::vector<std::string>& problems, const std::string& file, const std::function<void()>& read) {
  try {
    read();
  } catch (const std::exception& e) {
    // One shape for every line, "FILE: what", the file relative to the content folder.
    std::string what = e.what();
    const std::string full = Content::PathOf(file);
    if (what.starts_with(full)) what = file + what.substr(full.size());
    problems.push_back(what.starts_with(file + ":") ? what : file + ": " + what);
  }
}

struct BuildLists {
  std::vector<std::string> scenes, development;
};

BuildLists CheckBuildList(std::vector<std::string>& problems) {
  BuildLists lists;
  Try(problems, "build.json", [&] {
    Content::ReadLayerNames();  // masks in scenes may name layers
    lists.scenes = Content::ReadBuildList();
    lists.development = Content::ReadDevelopmentList();
    if (lists.scenes.empty()) throw engine::ContentError("build.json: the build list names no scene");
  });
  std::set<std::string> seen;
  for (const std::string& scene : lists.scenes) {
    if (!seen.insert(scene).second) problems.push_back("build.json: scene '" + scene + "' is listed twice");
  }
  for (const std::string& scene : lists.development)
    if (seen.count(scene)) problems.push_back("build.json: scene '" + scene + "' is both shipped and development");
  for (const auto* list : {&lists.scenes, &lists.development})
    for (const std::string& scene : *list)
      if (!fs::is_regular_file(Content::PathOf(scene)))
        problems.push_back("build.json: scene '" + scene + "' does not exist");
  return lists;
}

// Where a script starts and which scenes it opens must be scenes of this build.
void CheckScript(std::vector<std::string>& problems, const std::string& file, const BuildLists& lists) {
  Script script;
  std::string error;
  if (!LoadScript(Content::PathOf(file), script, error)) {
    // The reader names the file by the path it was given; report it relative to the root.
    const std::string full = Content::PathOf(file);
    if (error.starts_with(full)) error = file + error.substr(full.size());
    problems.push_back(error);
    return;
  }
  const int count = int(lists.scenes.size());
  if (script.startScene && *script.startScene >= count)
    problems.push_back(file + ": the start scene " + std::to_string(*script.startScene) + " is not in the build list");
  if (!script.startScenePath.empty() && !fs::is_regular_file(Content::PathOf(script.startScenePath)))
    problems.push_back(file + ": the start scene '" + script.startScenePath + "' does not exist");
  // Scenes by name, as the world looks them up: a listed scene's file name or path, or the scene
  // file the script starts in (appended to the list for its run).
  std::vector<std::string> known = lists.scenes;
  if (!script.startScenePath.empty()) known.push_back(script.startScenePath);
  const auto named = [&](const std::string& name) {
    return std::any_of(known.begin(), known.end(),
                       [&](const std::string& path) { return path == name || fs::path(path).stem() == name; });
  };
  if (!script.startSceneName.empty() && !named(script.startSceneName))
    problems.push_back(file + ": the start scene '" + script.startSceneName + "' is not in the build list");
  // A script that starts in a scene file by path may open the index that file is given.
  const int indices = count + (script.startScenePath.empty() ? 0 : 1);
  for (const ScriptStep& step : script.steps) {
    if (step.kind != ScriptStep::Kind::Scene && step.kind != ScriptStep::Kind::ExpectScene) continue;
    const std::string where = file + ":" + std::to_string(step.line) + ": ";
    if (!step.scene.empty() && !named(step.scene))
      problems.push_back(where + "no scene '" + step.scene + "' in the build list");
    else if (step.scene.empty() && step.value >= indices)
      problems.push_back(where + "build index " + std::to_string(step.value) + " is not in the build list");
  }
}

// The files of `folder` with `extension`, and `needed` among them whether it is there or not: every
// run reads it, so a missing one is a problem.
std::vector<std::string> FilesIn(const std::string& folder, const std::string& extension,
                                 const std::vector<std::string>& needed = {}) {
  std::vector<std::string> files = Content::FilesIn(folder, extension);
  files.insert(files.end(), needed.begin(), needed.end());
  std::sort(files.begin(), files.end());
  files.erase(std::unique(files.begin(), files.end()), files.end());
  return files;
}

}  // namespace

std::vector<std::string> CheckContent() {
  std::vector<std::string> problems;
  const BuildLists lists = CheckBuildList(problems);
  // The scenes of the lists too: the game opens them by path, wherever a link in the folder leads.
  std::vector<std::string> scenes = lists.scenes;
  scenes.insert(scenes.end(), lists.development.begin(), lists.development.end());
  std::erase_if(scenes, [](const std::string& scene) { return !fs::is_regular_file(Content::PathOf(scene)); });
  for (const std::string& file : FilesIn("prefabs", ".json")) Try(problems, file, [&] { Content::Validate(file); });
  for (const std::string& file : FilesIn("scenes", ".json", scenes))
    Try(problems, file, [&] { Content::Validate(file); });
  for (const std::string& file : FilesIn("input", ".json"))
    Try(problems, file, [&] { engine::InputActionAsset::Load(file); });
  for (const std::string& file : FilesIn("profiles", ".json", {"profiles/default.json"}))
    Try(problems, file, [&] { platform::LoadDeviceProfile(Content::PathOf(file)); });
  // The file as shipped: deployment values from the environment are not the folder's.
  const platform::EnvironmentLookup noEnvironment = [](const char*) { return std::optional<std::string>(); };
  for (const std::string& file : FilesIn("settings", ".json", {"settings/deployment.json"}))
    Try(problems, file, [&] { platform::LoadDeploymentSettings(Content::PathOf(file), noEnvironment); });
  for (const std::string& file : FilesIn("scripts", ".txt")) CheckScript(problems, file, lists);
  // Names and texts from the files may hold any bytes: the report quotes them escaped.
  for (std::string& problem : problems) problem = engine::EscapeBytes(problem);
  return problems;
}

}  // namespace hushwing::app
