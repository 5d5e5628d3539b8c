// Whole-file writes that never leave a half-written file behind.
#pragma once

#include <string>
#include <string_view>

namespace engine {

// Writes to a temporary file beside `path`, flushes it to disk and renames it over `path`.
// On failure the old file is untouched and `error` says why.
bool WriteFileAtomically(const std::string& path, std::string_view contents, std::string* error = nullptr);

// Moves a damaged file out of the way ("name.corrupt-1", "-2", ...) and returns the new name.
std::string SetAside(const std::string& path);

}  // namespace engine
