// MonoSingleton<T>: a component of which at most one instance exists. The instance registers itself
// when created, is found in the open scenes or created on demand, and later duplicates destroy
// their own object.
//
//   class StorageModule final : public MonoSingleton<StorageModule> { protected: void Init() override; };
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "services/type_names.h"

namespace Vantor {

template <typename T>
class MonoSingleton : public engine::Behaviour {
 public:
  // The registered instance, or the first active one in the open scenes (logged when there is none,
  // or more than one). May be null.
  static T* Instance();
  // Whether an instance is registered and alive. Never searches, never logs.
  static bool HasInstance() { return bool(Registered()); }
  // The registered instance, an existing unregistered one (with an error logged), or a new one on a
  // new object named after the type.
  static T* CreateInstance(bool dontDestroyOnLoad);

 protected:
  // Runs once, on the component that becomes the registered instance when it is created.
  virtual void Init() {}
  void Awake() final;
  void OnDestroy() override;
  void OnApplicationQuit() override;

  bool _dontDestroyOnLoad = false;  // editor setting

 private:
  static engine::Ref<T>& Registered();
  static std::recursive_mutex& LockObject() {
    static std::recursive_mutex lock;
    return lock;
  }
};

template <typename T>
engine::Ref<T>& MonoSingleton<T>::Registered() {
  static engine::Ref<T> instance;
  [[maybe_unused]] static const bool hooked = engine::ResetWithWorld([] { instance = nullptr; });
  return instance;
}

template <typename T>
T* MonoSingleton<T>::Instance() {
  if (T* t = Registered().get()) return t;
  std::lock_guard lock(LockObject());
  std::vector<T*> found = engine::FindObjectsOfType<T>();
  if (!found.empty()) {
    Registered() = found.front();
    if (found.size() > 1)
      engine::Debug::LogError(
          engine::Format("[MonoSingleton] Something went really wrong - there should never be more than 1 {0}!",
                         FullTypeName(typeid(T))));
  } else {
    engine::Debug::LogError(
        engine::Format("[MonoSingleton] You are trying to get not created instance of {0}", FullTypeName(typeid(T))));
  }
  return Registered().get();
}

template <typename T>
T* MonoSingleton<T>::CreateInstance(bool dontDestroyOnLoad) {
  if (T* t = Registered().get()) return t;
  std::lock_guard lock(LockObject());
  std::vector<T*> found = engine::FindObjectsOfType<T>(/*includeInactive=*/true);
  if (!found.empty()) {
    Registered() = found.front();
    engine::Debug::LogError(
        engine::Format("[MonoSingleton]: You trying to create instance of {0}, but it is already existing!",
                       FullTypeName(typeid(T))),
        &found.front()->gameObject());
    if (found.size() > 1)
      engine::Debug::LogError(
          engine::Format("[MonoSingleton]: Something went really wrong - there should never be more than 1 {0}!",
                         FullTypeName(typeid(T))));
    return Registered().get();
  }
  engine::GameObject& object = engine::GameObject::Create(ShortTypeName(typeid(T)));
  // Adding the component runs Awake, which registers it and runs Init.
  T& created = object.AddComponent<T>();
  Registered() = &created;
  if (dontDestroyOnLoad) engine::DontDestroyOnLoad(object);
  return Registered().get();
}

template <typename T>
void MonoSingleton<T>::Awake() {
  if (!Registered()) {
    T* self = dynamic_cast<T*>(this);
    if (!self) return;
    Registered() = self;
  }
  T* instance = Registered().get();
  if (instance != this) {
    engine::Destroy(gameObject());
    return;
  }
  if (static_cast<MonoSingleton*>(instance)->_dontDestroyOnLoad) engine::DontDestroyOnLoad(instance->gameObject());
  static_cast<MonoSingleton*>(instance)->Init();
}

template <typename T>
void MonoSingleton<T>::OnDestroy() {
  if (Registered().get() == this) Registered() = nullptr;
}

template <typename T>
void MonoSingleton<T>::OnApplicationQuit() {
  Registered() = nullptr;
}

}  // namespace Vantor
