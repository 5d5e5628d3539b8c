#include "engine/core/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace engine {

namespace {

// The holder's id as it wrote it ("pid 1234"), or a plain description while it has not yet.
std::string HolderOf(int fd) {
  char text[32] = {};
  ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
  std::string pid;
  for (ssize_t i = 0; i < n && text[i] >= '0' && text[i] <= '9'; ++i) pid += text[i];
  return pid.empty() ? "another process" : "process " + pid;
}

}  // namespace

std::unique_ptr<FolderLock> FolderLock::Take(const std::string& folder, std::string& error) {
  const std::string path = folder + "/" + kFileName;
  // O_NOFOLLOW: a link planted at the name must not send the lock (and the id written) elsewhere.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = "cannot lock data folder '" + folder + "': " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int why = errno;
    if (why == EWOULDBLOCK)
      error = "data folder '" + folder + "' is in use by another game (" + HolderOf(fd) +
              "); one game at a time may use a data folder";
    else
      error = "cannot lock data folder '" + folder + "': " + std::strerror(why);
    ::close(fd);
    return nullptr;
  }
  const std::string pid = std::to_string(::getpid()) + "\n";
  // The id only informs the message above (a failed write leaves "another process"); the lock
  // is what keeps a second game out.
  [[maybe_unused]] const bool named =
      ::ftruncate(fd, 0) == 0 && ::pwrite(fd, pid.data(), pid.size(), 0) == ssize_t(pid.size());
  return std::unique_ptr<FolderLock>(new FolderLock(fd));
}

// The file stays: removing it would let a game that opened it just before lock a file no one
// else can find.
FolderLock::~FolderLock() { ::close(fd_); }

}  // namespace engine
