/*
 * Checks that a transform's world pose stays right while the hierarchy above it changes. WorldOf
 * rebuilds the world matrix from local poses and parent links alone, and ExpectPoseFollows
 * compares the transform's own world getters with that result. The test applies a list of changes
 * to a chain of three objects and one separate root, comparing after each, so every change starts
 * from the pose the earlier ones left behind.
 */
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/mathf.h"
#include "world_fixture.h"

using namespace engine;

namespace {

class TransformTest : public hushwing::testing::EngineTest {};

// The world matrix from the local poses, walked up by hand.
glm::mat4 WorldOf(const Transform& t) {
  const glm::mat4 local = glm::translate(glm::mat4(1.0f), t.localPosition()) * glm::mat4_cast(t.localRotation()) *
                          glm::scale(glm::mat4(1.0f), t.localScale());
  // The parent's matrix goes on the left because a point passes through the local pose first. The
  // recursion ends at a transform without a parent.
  return t.parent() ? WorldOf(*t.parent()) * local : local;
}

void ExpectPoseFollows(const Transform& t, const char* after) {
  const glm::mat4 want = WorldOf(t);
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) EXPECT_NEAR(t.localToWorldMatrix()[c][r], want[c][r], 1e-5f) << after;
  EXPECT_NEAR(glm::distance(t.position(), glm::vec3(want[3])), 0.0f, 1e-5f) << after;
  // Column 2 is where the local z axis ends up. It still carries the scale, so it is normalised
  // before it is compared with a direction.
  EXPECT_NEAR(glm::distance(t.forward(), glm::normalize(glm::vec3(want[2]))), 0.0f, 1e-5f) << after;
  // The length of each column is the scale along that axis. The two scale vectors are compared by
  // their overall length, not axis by axis.
  EXPECT_NEAR(glm::length(t.lossyScale()), glm::length(glm::vec3(glm::length(want[0]), glm::length(want[1]),
                                                                   glm::length(want[2]))),
              1e-4f)
      << after;
}

}  // namespace

// A transform keeps its world pose between changes: every change above it, of any kind, is seen
// by the transforms below, also when they were read in between.
TEST_F(TransformTest, AChangeAboveReachesEveryTransformBelow) {
  GameObject& top = GameObject::Create("top");
  GameObject& mid = GameObject::Create("mid");
  GameObject& leaf = GameObject::Create("leaf");
  GameObject& other = GameObject::Create("other");
  mid.transform().SetParent(&top.transform());
  leaf.transform().SetParent(&mid.transform());
  // Set after parenting, so (1, 2, 3) is an offset from mid.
  leaf.transform().set_localPosition({1, 2, 3});
  other.transform().set_position({-4, 0, 1});
  Transform& t = leaf.transform();
  ExpectPoseFollows(t, "start");
  const std::pair<const char*, std::function<void()>> changes[] = {
      {"top moved", [&] { top.transform().set_position({5, 0, -2}); }},
      {"top turned", [&] { top.transform().set_rotation(Quaternion::Euler(0, 40, 10)); }},
      {"mid scaled", [&] { mid.transform().set_localScale({2, 1, 0.5f}); }},
      {"mid turned in place", [&] { mid.transform().Rotate({0, 30, 0}); }},
      {"mid's angles set", [&] { mid.transform().set_localEulerAngles({0, -15, 0}); }},
      {"leaf placed in the world", [&] { t.set_position({0, 1, 0}); }},
      {"mid moved under other", [&] { mid.transform().SetParent(&other.transform()); }},
      {"other moved", [&] { other.transform().Translate({1, 0, 0}, Transform::Space::World); }},
      {"mid back at the top, local pose kept", [&] { mid.transform().SetParent(nullptr, false); }},
  };
  for (const auto& [what, change] : changes) {
    change();
    ExpectPoseFollows(t, what);
    // mid is checked after the leaf, so the leaf's reading has to be right without mid having been
    // read since the change.
    ExpectPoseFollows(mid.transform(), what);
  }
  // Placed in the world, a transform stays where it was put whatever its parents.
  t.set_position({7, 8, 9});
  EXPECT_NEAR(glm::distance(t.position(), glm::vec3(7, 8, 9)), 0.0f, 1e-4f);
}
