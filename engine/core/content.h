// Content: scenes and prefabs as JSON under the content root.
//
//   content/build.json      {"scenes": ["scenes/startup.json", "scenes/level1.json"],
//                            "layers": {"8": "Obstacle"}}   (names of layers beyond the built-in ones)
//   a scene                 {"objects": [ <object>, ... ]}
//   a prefab                { <object> }
//   <object>                {"name": "Hero", "tag": "Player", "layer": 0, "active": true,
//                            "position": [x,y,z], "rotation": [x,y,z] (Euler degrees), "scale": [x,y,z],
//                            "components": [{"type": "Guard", "enabled": true, "speed": 3, ...}],
//                            "children": [ <object>, ... ]}
//   a prefab instance       {"prefab": "prefabs/guard.json", "name": ..., "position": ..., (any object key),
//                            "overrides": {"Model#Animator": {"field": value}}}
//
// References are paths: in a scene the first name is a root object ("Hero/Model#Animator"); inside
// a prefab they start below its root ("Model#Animator", "#Guard" for the root itself);
// "prefab:prefabs/coin.json" names a prefab template. Bad content fails with one message naming
// the file, the object path, the component and the field.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {

class GameObject;

class ContentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Content {
 public:
  // The folder content paths are relative to: --content, $HUSHWING_CONTENT, or
  // the content folder found beside the executable (installed share folder or source tree).
  static const std::string& root();
  static void set_root(std::string root);
  static std::string PathOf(const std::string& relative);

  // Reads content/build.json into the world's build list and installs the scene loader.
  static void InstallSceneLoader();
  static std::vector<std::string> ReadBuildList();
  // The scenes build.json lists under "development", outside the shipping list.
  static std::vector<std::string> ReadDevelopmentList();
  // Names the layers from build.json's "layers" table (built-in names only when it has none).
  static void ReadLayerNames();

  // Builds the objects of a scene file into the world (used as the world's scene loader).
  static void LoadScene(const std::string& relativePath, int sceneHandle);
  // The template object of a prefab, built once per world. Throws ContentError.
  static GameObject& Prefab(const std::string& relativePath);
  // Builds a scene or prefab off-world and throws it away: what `hushwing --check` runs.
  static void Validate(const std::string& relativePath);
  // The files below `folder` of the root with `extension`, as root-relative paths, sorted.
  static std::vector<std::string> FilesIn(const std::string& folder, const std::string& extension);
  // Validates the build list and every scene and prefab below the root; returns the first problem.
  static std::string CheckAll();
  // Drops cached templates (the world's reset does this).
  static void ClearCache();
};

}  // namespace engine
