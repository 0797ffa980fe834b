/*
 * Starts detached, named worker threads for the pet's background loops.
 */
#include "pet/pet_thread.h"

#include <pthread.h>

#include <string>
#include <system_error>
#include <thread>

namespace veltrix {

void start_named_thread(std::string_view name, std::function<void()> body) {
  try {
    // The name is copied into the thread, so the caller's view need not outlive the call. The
    // 15-byte cut fits the 16-byte limit, terminator included, that pthread_setname_np has on
    // Linux.
    std::thread([name = std::string(name.substr(0, 15)), body = std::move(body)] {
      pthread_setname_np(pthread_self(), name.c_str());
      body();
    }).detach();
  } catch (const std::system_error&) {
  }
}

}  // namespace veltrix
