#pragma once

#include <asio/post.hpp>
#include <asio/thread_pool.hpp>
#include <utility>

namespace platform::async {

// The process-wide pool that runs tasks; started on first use.
asio::thread_pool& runtime();

// Runs the task on a worker of the runtime.
template <class Task>
void spawn(Task&& task) {
  asio::post(runtime(), std::forward<Task>(task));
}

}  // namespace platform::async
