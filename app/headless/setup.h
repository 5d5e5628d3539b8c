// The services and SDK stand-ins the runner brings up around the engine.
#pragma once

#include <string>

#include "app/headless/runner.h"

namespace hushwing::app {

bool SetUpServices(const Options& options, std::string& error);
void TearDownServices();

}  // namespace hushwing::app
