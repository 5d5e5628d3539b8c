// Process-wide state of the services layer (registered single instances, the connectivity answer,
// clock overrides) is cleared whenever the engine's world is reset, the way an engine reloads its
// scripting domain between play sessions and tests.
#pragma once

#include <functional>
#include <string>
#include <typeinfo>

namespace Vantor {

// Runs `clear` at every later World::Reset. Call it once per piece of state, at its first use.
void ClearOnWorldReset(std::function<void()> clear);

// "Vantor.StorageModule" for Vantor::StorageModule: the type's full name with '.' between scopes.
std::string FullTypeName(const std::type_info& type);
// "StorageModule".
std::string ShortTypeName(const std::type_info& type);

}  // namespace Vantor
