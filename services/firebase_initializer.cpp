/*
 * Two initialisers share one status and one finished event: the base succeeds at once, the derived
 * one waits for the platform's dependency check. Both set the status before raising the event, so
 * a listener that asks FirebaseIsReady sees the outcome. Subscribe before calling the base Init,
 * which raises the event inside the call.
 */
#include "services/firebase_initializer.h"

#include "engine/core/log.h"
#include "platform/device.h"

namespace Vantor {

void BaseFirebaseInitializer::Init() {
  _firebaseStatus = FirebaseInitializationStatus::Initialized;
  InvokeFirebaseInitializationFinished(true);
}

FirebaseInitializationException::FirebaseInitializationException()
    : std::runtime_error("The backend could not be initialised.") {}
FirebaseInitializationException::FirebaseInitializationException(const std::string& message)
    : std::runtime_error(message) {}
FirebaseInitializationException::FirebaseInitializationException(const std::string& message, std::exception_ptr inner)
    : std::runtime_error(message), _inner(std::move(inner)) {}

HUSHWING_COMPONENT(BaseFirebaseInitializer) {}

}  // namespace Vantor

namespace DefaultNamespace {

void FirebaseInitializer::Init() {
  // The answer may come after this component is gone; the reference then tests false and the
  // answer is dropped.
  engine::Ref<FirebaseInitializer> self(this);
  platform::Device::Current().backendApp().CheckAndFixDependencies([self](platform::DependencyStatus status) {
    if (self) self->OnDependenciesChecked(status);
  });
}

void FirebaseInitializer::OnDependenciesChecked(platform::DependencyStatus status) {
  bool success = status == platform::DependencyStatus::Available;
  if (success) {
    _firebaseStatus = FirebaseInitializationStatus::Initialized;
  } else {
    _firebaseStatus = FirebaseInitializationStatus::Error;
    // Thrown and caught on the spot to give LogException an exception; the event below still goes
    // out, with false.
    try {
      throw Vantor::FirebaseInitializationException("Could not resolve all Firebase dependencies: " +
                                                    std::string(platform::DependencyStatusName(status)));
    } catch (const Vantor::FirebaseInitializationException& e) { engine::Debug::LogException(e, this); }
  }
  InvokeFirebaseInitializationFinished(success);
}

HUSHWING_COMPONENT(FirebaseInitializer) { type.Inherit<Vantor::BaseFirebaseInitializer>(); }

}  // namespace DefaultNamespace
