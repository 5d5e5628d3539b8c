// The services and SDK stand-ins the runner brings up around the engine.
#pragma once

#include <string>

#include "app/headless/runner.h"
#include "platform/recording.h"

namespace hushwing::app {

bool SetUpServices(const Options& options, std::string& error);
void TearDownServices();
// Every device set up from now on hands the lines it writes to `tap` as well (none: no tap).
void SetEventsTap(platform::EventsWriter::Tap tap);

}  // namespace hushwing::app
