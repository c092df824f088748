#pragma once

// Another connection to a database file that holds the write lock, the way the assistant's
// change does (an open BEGIN IMMEDIATE), on a thread of its own. The constructor returns once
// the lock is held; the holder commits (nothing) after `hold` or when release() is called, whichever
// comes first, and the destructor waits for it.

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "common/sqlite.h"
#include "db/open_database.h"

namespace keyfold::testing {

class WriteLockHolder {
 public:
  WriteLockHolder(const std::string& path, std::chrono::milliseconds hold) {
    std::promise<std::string> holding;
    std::future<std::string> held = holding.get_future();
    thread_ = std::thread([this, path, hold, holding = std::move(holding)]() mutable {
      auto db = open_database(path);
      if (!db.ok()) return holding.set_value(db.error());
      auto transaction = Transaction::begin_immediate(*db);
      if (!transaction.ok()) return holding.set_value(transaction.error());
      holding.set_value("");
      std::unique_lock lock(mutex_);
      released_.wait_for(lock, hold, [this] { return release_; });
      (void)transaction->commit();
    });
    if (const std::string error = held.get(); !error.empty()) {
      thread_.join();
      throw std::runtime_error("WriteLockHolder: " + error);
    }
  }
  WriteLockHolder(const WriteLockHolder&) = delete;
  WriteLockHolder& operator=(const WriteLockHolder&) = delete;
  ~WriteLockHolder() {
    release();
    thread_.join();
  }

  void release() {
    {
      std::lock_guard lock(mutex_);
      release_ = true;
    }
    released_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  bool release_ = false;
  std::thread thread_;
};

}  // namespace keyfold::testing
