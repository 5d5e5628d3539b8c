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
// Checks the content folder and claims the data folder: makes it, locks it for the rest of the
// process (a second game on it is refused, naming the folder and the running one) and refuses one
// whose preferences or save file cannot be read. Boot does this itself; the window calls it first,
// so that a refused start opens no window. False with a message on failure.
bool ClaimFolders(const Options& options, std::string& error);
// Claims the folders, prepares logs, content and the first scene, and installs the script of
// --script. False with a message on failure.
bool Boot(const Options& options, std::string& error);
void Shutdown();

// The whole run so far, every launch of it: a relaunch starts the clocks again at 0.
struct RunTotals {
  int launches = 1;
  double gameTime = 0.0;  // scaled seconds
  double realTime = 0.0;  // unscaled seconds
};
RunTotals RunSoFar();

// After a frame in which a script's relaunch step ran: ends the run as a closed application would
// and starts it again at build index 0 on the same data directory, in a new world on `clock`, with
// the script's remaining steps. Does nothing (and returns true) when no relaunch is pending; false
// with a message when the new start fails. The world is a new one afterwards.
bool Relaunch(const Options& options, std::unique_ptr<engine::Clock> clock, std::string& error);

}  // namespace hushwing::app
