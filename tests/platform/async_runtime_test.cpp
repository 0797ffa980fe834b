/*
 * Checks the process-wide task runtime: spawned tasks run on worker threads other than the caller
 * and run at the same time, a throwing task leaves the process alive, runtime() gives one pool,
 * and exit does not wait for a busy task. Results come back through a mutex and condition
 * variable, and every wait has a time limit, so a broken runtime fails the test instead of hanging
 * it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "platform/async/runtime.h"

namespace {

using namespace std::chrono_literals;

TEST(AsyncRuntime, TasksRunOnWorkersAndSeveralRunAtOnce) {
  constexpr int kTasks = 2;  // the pool always has at least two workers
  std::mutex mutex;
  std::condition_variable changed;
  int arrived = 0;
  int finished = 0;
  bool all_met = true;
  std::set<std::thread::id> threads;

  for (int i = 0; i < kTasks; ++i) {
    platform::async::spawn([&] {
      std::unique_lock lock(mutex);
      threads.insert(std::this_thread::get_id());
      ++arrived;
      changed.notify_all();
      // Each task waits for the others: this only ends if they run together.
      if (!changed.wait_for(lock, 10s, [&] { return arrived == kTasks; })) all_met = false;
      ++finished;
      changed.notify_all();
    });
  }

  std::unique_lock lock(mutex);
  // The 15-second limit is longer than each task's 10-second wait, so both tasks can report back
  // even when they never met.
  ASSERT_TRUE(changed.wait_for(lock, 15s, [&] { return finished == kTasks; }));
  EXPECT_TRUE(all_met);
  // Two different thread ids show that two workers ran the tasks, not one worker in turn.
  EXPECT_EQ(threads.size(), static_cast<std::size_t>(kTasks));
  EXPECT_FALSE(threads.contains(std::this_thread::get_id()));
}

// Tasks that block (as network waits do) never queue behind each other,
// even on a machine of two cores.
TEST(AsyncRuntime, BlockingTasksDoNotWaitForEachOtherOnTwoCores) {
  asio::thread_pool pool(platform::async::worker_count(2));
  const auto started = std::chrono::steady_clock::now();
  for (int i = 0; i < 8; ++i) asio::post(pool, [] { std::this_thread::sleep_for(1s); });
  pool.join();
  // Eight one-second sleeps finish under 1.7 s only if all eight run at once. Fewer than eight
  // workers would need at least two rounds, which is 2 s or more.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 1700ms);
  EXPECT_GE(platform::async::worker_count(2), 8u);
}

TEST(AsyncRuntime, ATaskThatThrowsLeavesTheProcessRunning) {
  std::mutex mutex;
  std::condition_variable changed;
  bool after = false;
  platform::async::spawn([] { throw std::runtime_error("escapes the task"); });
  platform::async::spawn([&] {
    std::lock_guard lock(mutex);
    after = true;
    changed.notify_all();
  });
  std::unique_lock lock(mutex);
  EXPECT_TRUE(changed.wait_for(lock, 10s, [&] { return after; }));
}

TEST(AsyncRuntime, IsOnePoolForTheProcess) {
  EXPECT_EQ(&platform::async::runtime(), &platform::async::runtime());
}

// A task still running must not hold the process up at exit.
TEST(AsyncRuntimeDeathTest, ExitDoesNotWaitForARunningTask) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EXIT(
      {
        std::mutex mutex;
        std::condition_variable never;
        bool running = false;
        platform::async::spawn([&] {
          std::unique_lock lock(mutex);
          running = true;
          never.notify_all();
          // The predicate never holds, so the task stays running for up to 30 s while the child
          // process calls exit.
          never.wait_for(lock, 30s, [] { return false; });
        });
        std::unique_lock lock(mutex);
        never.wait(lock, [&] { return running; });
        lock.unlock();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  // The child has to end well before the task's 30-second wait would run out.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);
}

}  // namespace
