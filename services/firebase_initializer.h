// The backend initialiser: checks once at start-up that the backend's client library has what it
// needs on the device, records the outcome and announces it.
#pragma once

#include <exception>
#include <stdexcept>
#include <string>

#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "platform/device_profile.h"
#include "services/event.h"

namespace Vantor {

// Needs no backend: Init reports success at once.
class BaseFirebaseInitializer : public engine::Behaviour {
 public:
  enum class FirebaseInitializationStatus { NotInitialized = 0, Initialized = 1, Error = 2 };

  virtual void Init();
  bool FirebaseIsReady() const { return _firebaseStatus == FirebaseInitializationStatus::Initialized; }
  FirebaseInitializationStatus Status() const { return _firebaseStatus; }
  // Ready without a check and without an announcement.
  void ForceSetInitialized() { _firebaseStatus = FirebaseInitializationStatus::Initialized; }

  // The outcome, true for success; announced once.
  Event<BaseFirebaseInitializer, bool> FirebaseInitializationFinished;

 protected:
  void InvokeFirebaseInitializationFinished(bool success) { FirebaseInitializationFinished.Invoke(success); }

  FirebaseInitializationStatus _firebaseStatus = FirebaseInitializationStatus::NotInitialized;
};

class FirebaseInitializationException : public std::runtime_error {
 public:
  FirebaseInitializationException();
  explicit FirebaseInitializationException(const std::string& message);
  FirebaseInitializationException(const std::string& message, std::exception_ptr inner);
  std::exception_ptr inner() const { return _inner; }

 private:
  std::exception_ptr _inner;
};

}  // namespace Vantor

namespace DefaultNamespace {

// Runs the backend library's dependency check; the outcome arrives on the main thread.
class FirebaseInitializer final : public Vantor::BaseFirebaseInitializer {
 public:
  void Init() override;

 private:
  void OnDependenciesChecked(platform::DependencyStatus status);
};

}  // namespace DefaultNamespace
