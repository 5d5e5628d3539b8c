#include "app/setup.h"

namespace hushwing::app {

bool SetUpServices(const Options&, std::string&) { return true; }
void TearDownServices() {}

}  // namespace hushwing::app
