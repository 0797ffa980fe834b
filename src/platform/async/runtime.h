#pragma once

#include <asio/post.hpp>
#include <asio/thread_pool.hpp>
#include <cstddef>
#include <exception>
#include <utility>

namespace platform::async {

// Tasks block on network requests of up to 90 s, so the pool is sized for
// blocking work, not for the cores: this many workers per core, and at
// least MIN_WORKERS, so that a task does not wait behind others' waits.
inline constexpr std::size_t WORKERS_PER_CORE = 8;
inline constexpr std::size_t MIN_WORKERS = 32;

// The number of workers of a pool on a machine with this many cores.
std::size_t worker_count(unsigned cores);

// The process-wide pool that runs tasks; started on first use.
asio::thread_pool& runtime();

// Runs the task on a worker of the runtime. A throw that escapes the task
// is dropped there and never ends the process.
template <class Task>
void spawn(Task&& task) {
  asio::post(runtime(), [task = std::forward<Task>(task)]() mutable {
    try {
      task();
    } catch (...) {
    }
  });
}

}  // namespace platform::async
