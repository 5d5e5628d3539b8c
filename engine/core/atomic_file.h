// Whole-file reads and writes that never block on odd files and never leave a half-written one.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace engine {

// Writes to a temporary file beside `path`, flushes it to disk, renames it over `path` and flushes
// the folder so the rename itself survives a power cut. On failure the old file is untouched and
// `error` says why. The temporary's name is this write's own ("NAME.tmp-PID-N", past any name
// already taken), so two processes writing the same file never rename each other's half-written
// temporary into place.
bool WriteFileAtomically(const std::string& path, std::string_view contents, std::string* error = nullptr);

// Called with the path after each completed WriteFileAtomically, on the writing thread: the place
// for a copy that must follow the file (a browser's persistent storage). One listener; an empty
// function removes it.
void SetFileReplacedListener(std::function<void(const std::string& path)> listener);

// Removes the temporaries that writes cut short left beside `path`: those of processes that are no
// longer running, those with this process's id that it is not writing (an earlier process had the
// id), and the unnumbered "NAME.tmp" of older builds. A live writer's is left alone.
void RemoveStaleTemp(const std::string& path);

// Missing: nothing at the path. Unreadable: something is there that this process may not or
// cannot read (no permission, an I/O error): the file is not known to be damaged and must be left
// as it is. Failed: what is there is not a file of the kind asked for (a FIFO, device or folder;
// too large), i.e. damage.
enum class ReadStatus { Ok, Missing, Unreadable, Failed };

// Reads a whole regular file of at most `maxBytes`. A FIFO, device or folder at `path` is refused
// without being opened for reading, so it cannot block. On Unreadable or Failed, `problem` says why
// ("is not a regular file", "cannot be read: Permission denied").
ReadStatus ReadWholeFile(const std::string& path, std::string& out, std::string& problem, size_t maxBytes);

// Whether `path` can be opened for reading, without reading it: Ok, Missing, or Unreadable with
// `problem` saying why.
ReadStatus ProbeReadable(const std::string& path, std::string& problem);

// Moves a damaged file out of the way ("name.corrupt-1", "-2", ...) and returns the new name.
std::string SetAside(const std::string& path);

}  // namespace engine
