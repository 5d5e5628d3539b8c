// `hushwing --check`: every file of a content folder read the way the game reads it, each problem
// reported with the file (and, as the readers give them, the object and field), none stopping
// the others.
#pragma once

#include <string>
#include <vector>

namespace hushwing::app {

// Checks the content folder at engine::Content::root(): the build list, every scene and prefab,
// the input assets, device profiles, settings records and scripts. One line per problem, in file
// order; empty when the folder is sound.
std::vector<std::string> CheckContent();

}  // namespace hushwing::app
