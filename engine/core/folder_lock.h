// One process per data folder: two games writing the same save and preferences would each
// publish files the other is halfway through changing.
#pragma once

#include <memory>
#include <string>

namespace engine {

class FolderLock {
 public:
  static constexpr const char* kFileName = "hushwing.lock";

  // Takes the lock on `folder`: an exclusive lock on the file kFileName inside it, which then
  // holds this process's id. Null, with `error` naming the folder and the running holder, when
  // another process holds it or the lock cannot be taken. The system lets go of the lock when
  // the process ends however it ends, so a killed run never leaves the folder locked.
  static std::unique_ptr<FolderLock> Take(const std::string& folder, std::string& error);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  explicit FolderLock(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace engine
