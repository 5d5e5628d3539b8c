// Type names as the services layer writes them in its messages.
#pragma once

#include <string>
#include <typeinfo>

namespace Vantor {

// "Vantor.StorageModule" for Vantor::StorageModule: the type's full name with '.' between scopes.
std::string FullTypeName(const std::type_info& type);
// "StorageModule".
std::string ShortTypeName(const std::type_info& type);

}  // namespace Vantor
