// The headless runner and the start-up both players share.
#pragma once

#include <string>

#include "app/options.h"

namespace hushwing::app {

// Runs the game headless with the virtual clock; returns the exit status.
int RunHeadless(const Options& options);
// Opens the desktop window; returns the exit status (or 2 when the build has no desktop player).
int RunDesktop(const Options& options);
// Prepares the data directory, logs, content and the first scene, and installs the script of
// --script. False with a message on failure.
bool Boot(const Options& options, std::string& error);
void Shutdown();

}  // namespace hushwing::app
