// Scenes: the build list, deferred and background loads, and the switch at the start of a frame.
#include "engine/core/world.h"
#include "engine/core/world_impl.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/core/prefs.h"
#include "engine/core/registry.h"

namespace engine {

// Turns load requests into scene switches. Plain and background loads only record what is wanted;
// SwitchScenes picks the request up early in a frame, before starts and updates, and OpenScene
// then replaces the open scene and calls the installed loader. Scenes are requested by their index
// in the build list but identified by a handle that is new at each opening, with handle 0 kept for
// objects that survive loads.
void World::SetBuildList(std::vector<std::string> scenePaths) { buildList_ = std::move(scenePaths); }

// Compares whole paths. A new path goes to the end, so indices already handed out keep their
// meaning.
int World::AddToBuildList(const std::string& scenePath) {
  for (size_t i = 0; i < buildList_.size(); ++i)
    if (buildList_[i] == scenePath) return int(i);
  buildList_.push_back(scenePath);
  return int(buildList_.size()) - 1;
}

namespace {
// Drops the folders and the last extension only: "scenes/cave.v2.json" becomes "cave.v2".
std::string SceneNameFromPath(const std::string& path) {
  size_t slash = path.find_last_of('/');
  std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = file.find_last_of('.');
  return dot == std::string::npos ? file : file.substr(0, dot);
}
}  // namespace

// Accepts either the bare scene name or the full path; when two entries share a name, the first
// one wins.
int World::BuildIndexOf(std::string_view name) const {
  for (size_t i = 0; i < buildList_.size(); ++i)
    if (SceneNameFromPath(buildList_[i]) == name || buildList_[i] == name) return int(i);
  return -1;
}

void World::LoadScene(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= int(buildList_.size())) {
    Debug::LogError("Scene with build index " + std::to_string(buildIndex) +
                    " couldn't be loaded because it is not in the build list (" + std::to_string(buildList_.size()) +
                    " scenes).");
    return;
  }
  // Nothing is unloaded yet, so the caller's objects finish the frame. A later call before the
  // switch replaces this request, while a rejected index leaves it in place.
  impl_->pendingLoad = buildIndex;
}

void World::LoadScene(std::string_view name) {
  int index = BuildIndexOf(name);
  if (index < 0) {
    Debug::LogError("Scene '" + std::string(name) + "' couldn't be loaded because it is not in the build list.");
    return;
  }
  LoadScene(index);
}

std::shared_ptr<AsyncOperation> World::LoadSceneAsync(int buildIndex, LoadSceneMode mode) {
  auto op = std::make_shared<AsyncOperation>();
  if (mode != LoadSceneMode::Single)
    Debug::LogWarning("Additive scene loading is not supported; loading in single mode.");
  if (buildIndex < 0 || buildIndex >= int(buildList_.size())) {
    Debug::LogError("Scene with build index " + std::to_string(buildIndex) +
                    " couldn't be loaded because it is not in the build list (" + std::to_string(buildList_.size()) +
                    " scenes).");
    // Reported as done, so a caller waiting on the operation doesn't wait forever for a load that
    // was never queued.
    op->done_ = true;
    op->progress_ = 1.0f;
    return op;
  }
  op->buildIndex_ = buildIndex;
  // The operation is shared with the caller, who can change allowSceneActivation while it is
  // queued.
  impl_->asyncLoads.push_back(op);
  return op;
}

Scene World::activeScene() const {
  for (auto& s : impl_->scenes)
    if (s.scene.handle == impl_->activeScene) return s.scene;
  return Scene{};
}

int World::activeSceneHandle() const { return impl_->activeScene; }

Scene World::CreateScene(std::string name) {
  Scene scene{impl_->nextSceneHandle++, -1, std::move(name), ""};
  impl_->scenes.push_back(SceneRecord{scene});
  // Becomes the active scene only when there is none.
  if (impl_->activeScene < 0) impl_->activeScene = scene.handle;
  return scene;
}

Scene World::OpenScene(int buildIndex, LoadSceneMode) {
  sceneLoadError_.clear();
  // Single mode: everything but the survivors goes.
  for (GameObject* root : [&] {
         // The roots are gathered first, because destroying objects changes the list being
         // scanned.
         std::vector<GameObject*> roots;
         for (auto& o : owned_)
           if (o && o->inWorld_ && !o->destroying_ && !o->transform_.parent() && o->scene_ != 0)
             roots.push_back(o.get());
         return roots;
       }())
    DestroyNow(*root);
  std::erase_if(impl_->scenes, [](const SceneRecord& s) { return s.scene.handle != 0; });
  const std::string& path = buildList_.at(size_t(buildIndex));
  Scene scene{impl_->nextSceneHandle++, buildIndex, SceneNameFromPath(path), path};
  impl_->scenes.push_back(SceneRecord{scene});
  // Made active before the loader runs, so code called during loading already sees the new scene
  // as the active one.
  impl_->activeScene = scene.handle;
  if (!sceneLoader_) {
    Debug::LogError("No scene loader is installed; scene '" + path + "' stays empty.");
  } else {
    try {
      sceneLoader_(path, scene.handle);
      // Reached only when the loader returns without throwing, so a failed load keeps the previous
      // good index.
      lastGoodScene_ = buildIndex;
    } catch (const std::exception& e) {
      sceneLoadError_ = "Scene '" + path + "' failed to load: " + e.what();
      Debug::LogError(sceneLoadError_);
    }
  }
  Compact();
  return scene;
}

bool World::SwitchScenes() {
  // A plain LoadScene of the previous frame wins over background loads.
  if (impl_->pendingLoad >= 0) {
    int index = impl_->pendingLoad;
    // Cleared before opening, so a LoadScene made while the new scene loads is kept for the next
    // frame.
    impl_->pendingLoad = -1;
    OpenScene(index);
    return true;
  }
  for (size_t i = 0; i < impl_->asyncLoads.size(); ++i) {
    auto op = impl_->asyncLoads[i];
    if (op->progress_ < 0.9f) {
      // Activation takes a later pass: requested in Update of frame 10, the operation reaches 0.9
      // in frame 11 and opens in frame 12 at the earliest.
      op->progress_ = 0.9f;  // the file is read; activation is what remains
      continue;
    }
    if (!op->allowSceneActivation) continue;
    // Taken out before opening, since loading may queue further operations in this vector.
    // Returning afterwards limits the switch to one scene a frame.
    impl_->asyncLoads.erase(impl_->asyncLoads.begin() + long(i));
    OpenScene(op->buildIndex_);
    if (!sceneLoadError_.empty()) return true;  // stays at 0.9: whoever waits for it must not go on
    op->progress_ = 1.0f;
    op->done_ = true;
    return true;
  }
  return false;
}

}  // namespace engine
