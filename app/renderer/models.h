// The world's models, built in code: which objects look like what, how each is drawn, and the
// short effects (pick-up bursts, sparkles, the caught flash) that tell the player what happened.
#pragma once

#include <span>

#include <glm/glm.hpp>

namespace engine {
class GameObject;
}

namespace hushwing::renderer {

struct Look;

// The model an object shows, found by its components and then by its tag; null for none.
const Look* LookFor(const engine::GameObject& object);
// True for models that stand on the ground and get a shadow.
bool CastsShadow(const Look& look);
// Draws `object` as `look` at game time `time` (seconds, drives spinning and flicker).
void DrawLook(const Look& look, const engine::GameObject& object, float time);
// The world's objects as the frame being drawn walks them, collected once a frame.
using Objects = std::span<engine::GameObject* const>;

// The bird the shop has on show, on a stand, in the colours and trimmings of its index.
void DrawShopModels(Objects objects, float time);
// The feathers of the shop's bird `index`, for models without a material of their own (linear RGBA).
glm::vec4 FeathersOf(int index);
// The radius of a look's shadow blob.
float ShadowRadius(const Look& look, const engine::GameObject& object);

// What the world did since the last frame that the player should hear or see marked.
struct Happenings {
  int coins = 0, keys = 0;  // taken (gone from the level)
  int gates = 0;            // opened (bars gone)
  bool seen = false;        // a guard has just begun to see the hero
  bool caught = false;      // the hero has just been caught (by anything)
};

// True while the victory panel (or the bonus level's) shows: panels come up by activating their children.
bool VictoryShown();
// True once the hero has been caught: it has left the "Player" tag without reaching the exit.
bool HeroCaught(const engine::GameObject& hero);

// Follows pick-ups, gates and sightings from frame to frame and draws what they set off. Holds no heap
// memory once its pools have grown to the scene's size.
class Effects {
 public:
  // Before drawing: notes coins, keys and gates that went away and guards that started seeing the
  // hero, sets off their effects and says what happened.
  Happenings Update(Objects objects, float time);
  // Translucent effects in the world pass (bursts, sparkles, exclamation marks).
  void DrawWorld(Objects objects, float time) const;
  // A red wash over the whole frame just after the hero is seen; 0 when none.
  float FlashAlpha(float time) const;
  void Clear();

 private:
  struct Burst {
    glm::vec3 at{0.0f};
    glm::vec4 color{1.0f};
    float start = -100.0f;
  };
  enum class Kind { Coin, Key, Gate };
  struct Watched {
    unsigned long long id = 0;
    Kind kind = Kind::Coin;
    glm::vec3 at{0.0f};
    glm::vec4 color{1.0f};
  };
  static constexpr int kBursts = 24;
  Burst bursts_[kBursts];
  int nextBurst_ = 0;
  Watched watched_[64];
  int watchedCount_ = 0;
  bool seen_ = false;
  bool caught_ = false;
  float flashStart_ = -100.0f;
};

}  // namespace hushwing::renderer
