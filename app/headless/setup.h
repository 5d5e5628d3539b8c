// The services and SDK stand-ins the runner brings up around the engine.
#pragma once

#include <string>

#include "app/headless/runner.h"
#include "platform/recording.h"

namespace hushwing::app {

// `launch` counts the starts of this run from 1: the events output begins afresh at the first and
// goes on at each relaunch, a "launch" line marking where each begins.
bool SetUpServices(const Options& options, int launch, std::string& error);
void TearDownServices();
// Every device set up from now on hands the lines it writes to `tap` as well (none: no tap).
void SetEventsTap(platform::EventsWriter::Tap tap);

}  // namespace hushwing::app
