// Tweens: move, turn or scale an object towards a target over a time with an ease.
//
//   Tween::RotateAxis(t, Axis::Z, 45, 0.1f).SetEase(Ease::OutQuart).SetLoops(-1, LoopType::Yoyo);
//   Tween::MoveY(t, 10, 1).OnComplete([this] { Destroy(gameObject()); });
//
// Tweens run on game time (a time scale of 0 holds them still), all from one tick per frame after
// Update. The start value is read when the tween begins (after its delay). A tween dies with its
// object, without calling OnComplete. The first tick after a tween is made shows its start value;
// each later one advances it by that frame's delta time. The tick allocates nothing.
#pragma once

#include <cstdint>
#include <functional>

#include <glm/glm.hpp>

namespace engine {

class Transform;
class GameObject;

enum class Ease {
  Linear,
  InSine,
  OutSine,
  InOutSine,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InQuart,
  OutQuart,
  InOutQuart,
  OutBack,
  OutElastic,
  // Rises to the target by 12% of the time, then swings back in a damped wobble and ends at the
  // start: a punch that leaves the object as it was.
  Punch,
};

// The eased fraction for t in [0, 1]; t outside is clamped. Every ease maps 0 to 0, and 1 to 1
// except Punch, which ends at 0.
float Evaluate(Ease ease, float t);

enum class LoopType { Restart, Yoyo };
enum class Axis { X = 0, Y = 1, Z = 2 };

// A handle to a running tween; it goes inactive when the tween completes or is killed, and
// setters on an inactive handle do nothing.
class Tween {
 public:
  Tween() = default;

  // World position, or one world axis of it.
  static Tween Move(Transform& target, glm::vec3 position, float duration);
  static Tween MoveX(Transform& target, float x, float duration);
  static Tween MoveY(Transform& target, float y, float duration);
  static Tween MoveZ(Transform& target, float z, float duration);
  static Tween LocalMove(Transform& target, glm::vec3 localPosition, float duration);
  // Local Euler angles in degrees, each by the shorter way round.
  static Tween LocalRotate(Transform& target, glm::vec3 eulerDegrees, float duration);
  // One local Euler angle; the other two keep their values from the start.
  static Tween RotateAxis(Transform& target, Axis axis, float degrees, float duration);
  static Tween Scale(Transform& target, glm::vec3 scale, float duration);
  // Swings the scale out by `punch` and back to where it was.
  static Tween PunchScale(Transform& target, glm::vec3 punch, float duration);

  Tween& SetEase(Ease ease);
  Tween& SetDelay(float seconds);  // before the first loop only
  // loops < 0: forever; 0 or 1: once. Yoyo runs every second loop backwards.
  Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
  Tween& OnComplete(std::function<void()> callback);  // after the last loop; never for endless loops
  Tween& SetIgnoreTimeScale(bool ignore = true);      // run on unscaled time (menus during an ad)

  bool active() const;
  void Kill();  // stops where it is, without OnComplete

  // Kills every tween on the object; returns how many.
  static int Kill(const GameObject& target);
  static void KillAll();
  static int activeCount();

 private:
  Tween(uint32_t index, uint32_t generation) : index_(index), generation_(generation) {}
  friend struct TweenSystem;
  uint32_t index_ = 0;  // 0 means none
  uint32_t generation_ = 0;
};

}  // namespace engine
