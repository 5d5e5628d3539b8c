#include "engine/core/atomic_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>

#include "engine/core/log.h"

namespace engine {

namespace {

constexpr std::string_view kTempMark = ".tmp";

// A name no other write uses: this process's id and a count of its writes.
std::string UniqueTempOf(const std::string& path) {
  static std::atomic<unsigned long> writes{0};
  return path + std::string(kTempMark) + "-" + std::to_string(::getpid()) + "-" + std::to_string(++writes);
}

std::mutex stateMutex;
// The file names of the temporaries this process is writing now (its id and count make each
// name its own, whatever the folder).
std::set<std::string, std::less<>> inFlight;
std::function<void(const std::string&)> fileReplaced;

// Whether the temporary file `name`, whose `suffix` follows "NAME.tmp", was left by a write that can
// no longer finish: the old unnumbered name, one of a process that is not running, or one with this
// process's id that it is not writing (an earlier process had the id, as a browser's always does).
bool IsStaleTemp(const std::string& name, std::string_view suffix) {
  if (suffix.empty()) return true;
  if (suffix.front() != '-') return false;
  suffix.remove_prefix(1);
  long pid = 0;
  auto [end, ec] = std::from_chars(suffix.data(), suffix.data() + suffix.size(), pid);
  if (ec != std::errc() || end == suffix.data() || *end != '-' || pid <= 0) return false;
  if (pid == long(::getpid())) {
    std::lock_guard lock(stateMutex);
    return inFlight.find(name) == inFlight.end();
  }
  return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

void ReportReplaced(const std::string& path) {
  std::function<void(const std::string&)> listener;
  {
    std::lock_guard lock(stateMutex);
    listener = fileReplaced;
  }
  if (listener) listener(path);
}

// Creates a temporary of this write's own beside `path`; -1 with errno set when it cannot. A
// name taken already (left by an earlier process with this id) is passed over for the next.
int CreateTemp(const std::string& path, std::string& temp) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    temp = UniqueTempOf(path);
    {
      std::lock_guard lock(stateMutex);
      inFlight.insert(std::filesystem::path(temp).filename().string());
    }
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) return fd;
    const int why = errno;
    {
      std::lock_guard lock(stateMutex);
      inFlight.erase(std::filesystem::path(temp).filename().string());
    }
    errno = why;
    if (why != EEXIST) break;
  }
  return -1;
}

// The write is over, whichever way it went.
void Landed(const std::string& temp) {
  std::lock_guard lock(stateMutex);
  inFlight.erase(std::filesystem::path(temp).filename().string());
}

// Flushes the folder holding `path`, which makes a rename inside it durable.
bool SyncFolderOf(const std::string& path) {
  std::filesystem::path parent = std::filesystem::path(path).parent_path();
  int fd = ::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0 || errno == EINVAL;  // some file systems cannot sync folders
  ::close(fd);
  return ok;
}

}  // namespace

bool WriteFileAtomically(const std::string& path, std::string_view contents, std::string* error) {
  std::string temp;
  auto fail = [&](const std::string& what) {
    if (error) *error = what + ": " + std::strerror(errno);
    Landed(temp);
    return false;
  };
  std::error_code ec;
  std::filesystem::path target(path);
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
  int fd = CreateTemp(path, temp);
  if (fd < 0) return fail("cannot create " + temp);
  const char* data = contents.data();
  size_t left = contents.size();
  while (left > 0) {
    ssize_t n = ::write(fd, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int why = errno;
      ::close(fd);
      ::unlink(temp.c_str());
      errno = why;
      return fail("cannot write " + temp);
    }
    data += n;
    left -= size_t(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    const int why = errno;
    ::unlink(temp.c_str());
    errno = why;
    return fail("cannot flush " + temp);
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const int why = errno;
    ::unlink(temp.c_str());
    errno = why;
    return fail("cannot replace " + path);
  }
  Landed(temp);
  // The new contents are in place; a folder that cannot be flushed only loses durability.
  if (!SyncFolderOf(path))
    Debug::LogWarning("Replaced " + path + " but could not flush its folder: " + std::strerror(errno));
  ReportReplaced(path);
  return true;
}

void SetFileReplacedListener(std::function<void(const std::string& path)> listener) {
  std::lock_guard lock(stateMutex);
  fileReplaced = std::move(listener);
}

void RemoveStaleTemp(const std::string& path) {
  const std::filesystem::path target(path);
  const std::string prefix = target.filename().string() + std::string(kTempMark);
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.starts_with(prefix) && IsStaleTemp(name, std::string_view(name).substr(prefix.size())))
      ::unlink(it->path().c_str());  // a link is removed, never followed
  }
}

ReadStatus ProbeReadable(const std::string& path, std::string& problem) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return ReadStatus::Missing;
    problem = std::string("cannot be opened: ") + std::strerror(errno);
    return ReadStatus::Unreadable;
  }
  ::close(fd);
  return ReadStatus::Ok;
}

ReadStatus ReadWholeFile(const std::string& path, std::string& out, std::string& problem, size_t maxBytes) {
  out.clear();
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer for ever.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return ReadStatus::Missing;
    problem = std::string("cannot be opened: ") + std::strerror(errno);
    return ReadStatus::Unreadable;
  }
  struct stat info {};
  bool ok = ::fstat(fd, &info) == 0;
  bool unreadable = !ok;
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
      problem = std::string("cannot be read: ") + std::strerror(errno), ok = false, unreadable = true;
    else if (out.size() + size_t(n) > maxBytes)
      problem = "is larger than " + std::to_string(maxBytes) + " bytes", ok = false;
    else
      out.append(buffer, size_t(n));
  }
  ::close(fd);
  if (!ok) out.clear();
  return ok ? ReadStatus::Ok : unreadable ? ReadStatus::Unreadable : ReadStatus::Failed;
}

std::string SetAside(const std::string& path) {
  for (int n = 1;; ++n) {
    std::string aside = path + ".corrupt-" + std::to_string(n);
    std::error_code ec;
    if (std::filesystem::exists(aside, ec)) continue;
    std::filesystem::rename(path, aside, ec);
    return ec ? std::string("(could not move: ") + ec.message() + ")" : aside;
  }
}

}  // namespace engine
