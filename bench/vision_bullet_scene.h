// The vision workload's world built straight on Bullet's collision world, no engine on top: the
// reference the engine's own figures are compared with.
#pragma once

#include <btBulletCollisionCommon.h>

#include <memory>
#include <vector>

#include "bench/vision_workload.h"

namespace hushwing::bench::vision {

// Counts the touching contacts of a query object, as the reference's overlap does.
struct CountContacts : btCollisionWorld::ContactResultCallback {
  int count = 0;
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                           const btCollisionObjectWrapper*, int, int) override {
    if (cp.getDistance() <= 0) ++count;
    return 0;
  }
};

struct BulletScene {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btCollisionWorld world{&dispatcher, &broadphase, &config};
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btCollisionObject>> objects;
  const btCollisionObject* hero = nullptr;
  btVector3 heroPos;
  btSphereShape querySphere{btScalar(kSphereR)};
  btCollisionObject query;

  static btVector3 Bt(glm::vec3 v) { return {v.x, v.y, v.z}; }

  // Floor in filter group 1, hero in 4, obstacles in 2, as the reference program has them.
  explicit BulletScene(const Layout& l) {
    world.setForceUpdateAllAabbs(false);  // everything is static
    Add({0, -0.5f, 0}, 0.0, new btBoxShape(btVector3(btScalar(l.half), 0.5, btScalar(l.half))), 1);
    heroPos = Bt(l.hero);
    hero = Add(l.hero, 0.0, new btSphereShape(btScalar(kHeroR)), 4);
    for (const Obstacle& o : l.obstacles) Add(o.center, o.yaw, new btBoxShape(Bt(o.half)), 2);
    query.setCollisionShape(&querySphere);
  }
  ~BulletScene() {
    for (auto& o : objects) world.removeCollisionObject(o.get());
  }
  BulletScene(const BulletScene&) = delete;
  BulletScene& operator=(const BulletScene&) = delete;

  const btCollisionObject* Add(glm::vec3 pos, double yaw, btCollisionShape* shape, int group) {
    shapes.emplace_back(shape);
    auto obj = std::make_unique<btCollisionObject>();
    obj->setCollisionShape(shape);
    obj->setCollisionFlags(obj->getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT);
    obj->setActivationState(ISLAND_SLEEPING);  // as a dynamics world does for statics
    obj->setWorldTransform(btTransform(btQuaternion(btVector3(0, 1, 0), btScalar(yaw)), Bt(pos)));
    world.addCollisionObject(obj.get(), group, btBroadphaseProxy::AllFilter);
    objects.push_back(std::move(obj));
    return objects.back().get();
  }
};

}  // namespace hushwing::bench::vision
