/*
 * One process-wide eventfd, created on first use, serves as the hit-test thread's wake signal.
 * wake_pet_hit_test adds 1 to its counter and take_pet_hit_test_wake reads the counter back and
 * clears it. Both do nothing when the descriptor could not be created.
 */
#include "pet/hit_test_wake.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace veltrix {

int pet_hit_test_wake_fd() {
  static const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  return fd;
}

void wake_pet_hit_test() {
  const int fd = pet_hit_test_wake_fd();
  const std::uint64_t one = 1;
  // The descriptor is non-blocking, so this call never stalls the caller, and its result is
  // discarded.
  if (fd >= 0) (void)!write(fd, &one, sizeof one);
}

void take_pet_hit_test_wake() {
  const int fd = pet_hit_test_wake_fd();
  std::uint64_t count = 0;
  // Reading an eventfd returns the whole count and resets it to zero, so several wakes are taken
  // as one.
  if (fd >= 0) (void)!read(fd, &count, sizeof count);
}

}  // namespace veltrix
