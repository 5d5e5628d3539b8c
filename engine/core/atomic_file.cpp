#include "engine/core/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "engine/core/log.h"

namespace engine {

namespace {

std::string TempOf(const std::string& path) { return path + ".tmp"; }

// Flushes the folder holding `path`, which makes a rename inside it durable.
bool SyncFolderOf(const std::string& path) {
  std::filesystem::path parent = std::filesystem::path(path).parent_path();
  int fd = ::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0 || errno == EINVAL;  // some file systems cannot sync folders
  ::close(fd);
  return ok;
}

std::atomic<FileChangedHook> fileChangedHook = nullptr;

void FileChanged(const std::string& path) {
  if (FileChangedHook hook = fileChangedHook.load()) hook(path);
}

}  // namespace

void SetFileChangedHook(FileChangedHook hook) { fileChangedHook = hook; }

bool WriteFileAtomically(const std::string& path, std::string_view contents, std::string* error) {
  auto fail = [&](const std::string& what) {
    if (error) *error = what + ": " + std::strerror(errno);
    return false;
  };
  std::error_code ec;
  std::filesystem::path target(path);
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
  const std::string temp = TempOf(path);
  // Whatever sits at the temporary name (a stale file, a FIFO, a link) goes first: the new file
  // is always created afresh.
  ::unlink(temp.c_str());
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return fail("cannot create " + temp);
  const char* data = contents.data();
  size_t left = contents.size();
  while (left > 0) {
    ssize_t n = ::write(fd, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      ::unlink(temp.c_str());
      return fail("cannot write " + temp);
    }
    data += n;
    left -= size_t(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    ::unlink(temp.c_str());
    return fail("cannot flush " + temp);
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    ::unlink(temp.c_str());
    return fail("cannot replace " + path);
  }
  // The new contents are in place; a folder that cannot be flushed only loses durability.
  if (!SyncFolderOf(path))
    Debug::LogWarning("Replaced " + path + " but could not flush its folder: " + std::strerror(errno));
  FileChanged(path);
  return true;
}

void RemoveStaleTemp(const std::string& path) { ::unlink(TempOf(path).c_str()); }

ReadStatus ReadWholeFile(const std::string& path, std::string& out, std::string& problem, size_t maxBytes) {
  out.clear();
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer for ever.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return ReadStatus::Missing;
    problem = std::string("cannot be opened: ") + std::strerror(errno);
    return ReadStatus::Failed;
  }
  struct stat info {};
  bool ok = ::fstat(fd, &info) == 0;
  if (!ok)
    problem = std::string("cannot be examined: ") + std::strerror(errno);
  else if (!S_ISREG(info.st_mode))
    problem = "is not a regular file", ok = false;
  else if (size_t(info.st_size) > maxBytes)
    problem = "is larger than " + std::to_string(maxBytes) + " bytes", ok = false;
  char buffer[65536];
  while (ok) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0)
      problem = std::string("cannot be read: ") + std::strerror(errno), ok = false;
    else if (out.size() + size_t(n) > maxBytes)
      problem = "is larger than " + std::to_string(maxBytes) + " bytes", ok = false;
    else
      out.append(buffer, size_t(n));
  }
  ::close(fd);
  return ok ? ReadStatus::Ok : ReadStatus::Failed;
}

std::string SetAside(const std::string& path) {
  for (int n = 1;; ++n) {
    std::string aside = path + ".corrupt-" + std::to_string(n);
    std::error_code ec;
    if (std::filesystem::exists(aside, ec)) continue;
    std::filesystem::rename(path, aside, ec);
    if (ec) return std::string("(could not move: ") + ec.message() + ")";
    FileChanged(aside);
    return aside;
  }
}

}  // namespace engine
