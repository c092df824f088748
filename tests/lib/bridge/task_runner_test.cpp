/*
 * Checks that TaskRunner runs started tasks on threads other than the caller's, all at the same
 * time, and that wait_until_idle returns only after every task has finished.
 */
#include "lib/bridge/task_runner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace keyfold {
namespace {

TEST(TaskRunner, RunsTasksConcurrentlyOnOtherThreadsAndWaitsForThemWhenAsked) {
  TaskRunner runner;
  std::promise<void> gate;
  std::shared_future<void> open = gate.get_future().share();
  std::atomic<int> done{0};
  std::atomic<bool> on_caller_thread{false};
  const auto caller = std::this_thread::get_id();
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(runner.start([&, open] {
                        if (std::this_thread::get_id() == caller) on_caller_thread = true;
                        // Every task blocks here until the gate opens, so all three are still
                        // running when the count is checked just below.
                        open.wait();
                        ++done;
                      }).ok());
  }
  EXPECT_EQ(runner.running(), 3u);  // all three are waiting at once
  gate.set_value();
  runner.wait_until_idle();
  EXPECT_EQ(done.load(), 3);
  EXPECT_EQ(runner.running(), 0u);
  EXPECT_FALSE(on_caller_thread.load());
}

}  // namespace
}  // namespace keyfold
