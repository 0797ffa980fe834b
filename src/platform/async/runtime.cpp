#include "platform/async/runtime.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace platform::async {

std::size_t worker_count(unsigned cores) {
  return std::max<std::size_t>(MIN_WORKERS, WORKERS_PER_CORE * std::max(1u, cores));
}

namespace {

// Stops the pool at exit: idle workers leave and queued tasks are dropped.
// Running tasks are not waited for, so exit never hangs on a slow request.
void stop_at_exit() { runtime().stop(); }

}  // namespace

asio::thread_pool& runtime() {
  // Never deleted: its destructor would join the workers, and a task still
  // running at exit could then hang the exit or outlive the statics it uses.
  static asio::thread_pool* const pool = [] {
    auto* created = new asio::thread_pool(worker_count(std::thread::hardware_concurrency()));
    std::atexit(stop_at_exit);
    return created;
  }();
  return *pool;
}

}  // namespace platform::async
