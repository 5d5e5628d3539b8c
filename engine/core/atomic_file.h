// Whole-file reads and writes that never block on odd files and never leave a half-written one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

// Writes to a temporary file beside `path`, flushes it to disk, renames it over `path` and flushes
// the folder so the rename itself survives a power cut. On failure the old file is untouched and
// `error` says why.
bool WriteFileAtomically(const std::string& path, std::string_view contents, std::string* error = nullptr);

// Removes the temporary file a write cut short may have left beside `path`.
void RemoveStaleTemp(const std::string& path);

enum class ReadStatus { Ok, Missing, Failed };

// Reads a whole regular file of at most `maxBytes`. A FIFO, device or folder at `path` is refused
// without being opened for reading, so it cannot block. On Failed, `problem` says why ("is not a
// regular file", "cannot be read: ...").
ReadStatus ReadWholeFile(const std::string& path, std::string& out, std::string& problem, size_t maxBytes);

// Moves a damaged file out of the way ("name.corrupt-1", "-2", ...) and returns the new name.
std::string SetAside(const std::string& path);

// Called on the writing thread after each completed write and each file set aside, with its path:
// the browser build copies its data folder to the browser's storage there. One hook for the
// process; nullptr (the default) for none.
using FileChangedHook = void (*)(const std::string& path);
void SetFileChangedHook(FileChangedHook hook);

}  // namespace engine
