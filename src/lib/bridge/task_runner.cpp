/*
 * Keeps a count of detached task threads under one mutex. start raises the count before the thread
 * exists, and each way out of start or of the thread lowers it once, so waiters block until it
 * reaches zero.
 */
#include "lib/bridge/task_runner.h"

#include <exception>
#include <system_error>
#include <thread>
#include <utility>

#include "common/facility_texts.h"

namespace keyfold {

// Blocks until every started thread has called finished, since each of them still uses this
// object.
TaskRunner::~TaskRunner() { wait_until_idle(); }

Status TaskRunner::start(std::function<void()> work) {
  {
    std::lock_guard lock(mutex_);
    // Raised before the thread is created, so a waiter never sees zero while work is about to run.
    ++running_;
  }
  try {
    std::thread([this, work = std::move(work)] {
      work();
      finished();
    }).detach();
    return success();
  } catch (const std::system_error& error) {
    finished();
    return fail(facility_texts::os_error(error.code().value()));
  } catch (...) {
    // Out of memory for the thread's own state: nothing started, and nothing is left running.
    finished();
    throw;
  }
}

void TaskRunner::finished() {
  std::lock_guard lock(mutex_);
  if (--running_ == 0) idle_.notify_all();
}

void TaskRunner::wait_until_idle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [&] { return running_ == 0; });
}

std::size_t TaskRunner::running() const {
  std::lock_guard lock(mutex_);
  return running_;
}

}  // namespace keyfold
