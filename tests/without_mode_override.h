// Root reads and writes a file whatever its mode, so a test of an unreadable file or a read-only
// folder first drops, for the calling thread and the life of this object, the two capabilities
// that let it (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH). Run as any other user, the mode alone does
// it and this changes nothing. `ok()` is false when the capabilities could not be dropped; the test then
// skips, saying so.
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace hushwing::testing {

class WithoutModeOverride {
 public:
  WithoutModeOverride() {
    if (::geteuid() != 0) return;
    if (Get(saved_) != 0) {
      ok_ = false;
      return;
    }
    __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
    constexpr unsigned kDropped = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
    lowered[0].effective &= ~kDropped;
    ok_ = Set(lowered) == 0;
    dropped_ = ok_;
  }
  ~WithoutModeOverride() {
    if (dropped_) Set(saved_);
  }
  WithoutModeOverride(const WithoutModeOverride&) = delete;
  WithoutModeOverride& operator=(const WithoutModeOverride&) = delete;

  bool ok() const { return ok_; }

 private:
  static long Get(__user_cap_data_struct (&data)[2]) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capget, &header, data);
  }
  static long Set(__user_cap_data_struct (&data)[2]) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capset, &header, data);
  }

  __user_cap_data_struct saved_[2] = {};
  bool ok_ = true;
  bool dropped_ = false;
};

}  // namespace hushwing::testing
