#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>

#include "common/result.h"

namespace keyfold {

// Runs task commands on threads of their own, so that the main thread stays free while a task
// waits for a dialog. Threads are detached: nobody awaits or cancels a task, and a closing
// window never waits for one. Tests and the headless bridge wait for the running tasks with
// wait_until_idle.
class TaskRunner {
 public:
  TaskRunner() = default;
  TaskRunner(const TaskRunner&) = delete;
  TaskRunner& operator=(const TaskRunner&) = delete;
  ~TaskRunner();

  // `work` must not throw. A thread that cannot be started runs nothing: the failure is the
  // operating system's text, or the exception of memory that ran out.
  Status start(std::function<void()> work);
  void wait_until_idle();
  std::size_t running() const;

 private:
  void finished();

  mutable std::mutex mutex_;
  std::condition_variable idle_;
  std::size_t running_ = 0;
};

}  // namespace keyfold
