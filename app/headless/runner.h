// The headless runner and the start-up both players share.
#pragma once

#include <memory>
#include <string>

#include "app/headless/options.h"
#include "engine/core/time.h"

namespace hushwing::app {

// Runs the game headless with the virtual clock; returns the exit status.
int RunHeadless(const Options& options);
// Opens the desktop window; returns the exit status (or 2 when the build has no desktop player).
int RunDesktop(const Options& options);
// Prepares the data directory, logs, content and the first scene, and installs the script of
// --script. False with a message on failure.
bool Boot(const Options& options, std::string& error);
void Shutdown();
// After a frame in which a script's relaunch step ran: ends the run as a closed application would
// and starts it again at build index 0 on the same data directory, in a new world on `clock`, with
// the script's remaining steps. Does nothing (and returns true) when no relaunch is pending; false
// with a message when the new start fails. The world is a new one afterwards.
bool Relaunch(const Options& options, std::unique_ptr<engine::Clock> clock, std::string& error);

}  // namespace hushwing::app
