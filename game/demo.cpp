// A small demo of the engine: a spinning marker, a blinking routine and a scene switch.
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"

namespace hushwing::demo {

class DemoSpinner : public engine::Behaviour {
 public:
  float degreesPerSecond = 90.0f;
  void Update() override { transform().Rotate(glm::vec3(0, 1, 0), degreesPerSecond * engine::Time::deltaTime()); }
};

// Blinks its target a few times, then opens the next scene in the build list.
class DemoDirector : public engine::Behaviour {
 public:
  engine::Ref<engine::GameObject> blinker;
  float blinkSeconds = 0.5f;
  int blinks = 4;
  int nextScene = -1;

  void Start() override { StartCoroutine(Run()); }

 private:
  engine::Routine Run() {
    engine::Debug::Log(engine::Format("demo: scene '{0}' started", engine::SceneManager::GetActiveScene().name));
    for (int i = 0; i < blinks; ++i) {
      co_await engine::WaitForSeconds(blinkSeconds);
      if (blinker) blinker->SetActive(!blinker->activeSelf());
      engine::Debug::Log(engine::Format("demo: blink {0} at {1} s", i + 1, engine::Time::time()));
    }
    if (nextScene >= 0) {
      engine::Debug::Log(engine::Format("demo: loading scene {0}", nextScene));
      engine::SceneManager::LoadScene(nextScene);
    }
  }
};

}  // namespace hushwing::demo

using hushwing::demo::DemoDirector;
using hushwing::demo::DemoSpinner;

HUSHWING_COMPONENT(DemoSpinner) { type.Field("degreesPerSecond", &DemoSpinner::degreesPerSecond); }
HUSHWING_COMPONENT(DemoDirector) {
  type.Field("blinker", &DemoDirector::blinker)
      .Field("blinkSeconds", &DemoDirector::blinkSeconds)
      .Field("blinks", &DemoDirector::blinks)
      .Field("nextScene", &DemoDirector::nextScene);
}
