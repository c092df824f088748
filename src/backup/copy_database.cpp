/*
 * Drives SQLite's online backup from source to destination in steps with a short sleep after each,
 * and charges only the busy or locked steps, and the pauses after them, against a time budget.
 * Every path that obtained a backup handle finishes it before returning, on success or failure.
 */
#include "backup/copy_database.h"

#include <sqlite3.h>

#include <string>
#include <thread>

namespace keyfold {
namespace {

constexpr int kPagesPerStep = 128;
constexpr std::chrono::milliseconds kPause{5};

bool is_busy_or_locked(int rc) {
  // The low byte of an extended result code is its primary code, so extended busy and locked codes
  // count as busy or locked too.
  const int primary = rc & 0xFF;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// Ends the backup and answers the engine's message for a failed step `rc`. The destination's
// error is set only once the backup has ended.
Error finish_with_failure(sqlite3_backup* backup, sqlite3* destination, int rc) {
  sqlite3_backup_finish(backup);
  // Busy and locked answer the code's own text; other failures prefer the destination's message,
  // read after finishing, and fall back to the code's text when the destination reports no error.
  if (is_busy_or_locked(rc)) return fail(sqlite3_errstr(rc));
  const int reported = sqlite3_errcode(destination);
  return fail(reported == SQLITE_OK ? sqlite3_errstr(rc) : sqlite3_errmsg(destination));
}

}  // namespace

Status copy_database(Connection& source, Connection& destination, std::chrono::milliseconds busy_budget) {
  using Clock = std::chrono::steady_clock;
  sqlite3_backup* backup = sqlite3_backup_init(destination.handle(), "main", source.handle(), "main");
  if (backup == nullptr) return fail(sqlite3_errmsg(destination.handle()));

  Clock::duration busy_time{};
  for (;;) {
    const Clock::time_point step_start = Clock::now();
    const int rc = sqlite3_backup_step(backup, kPagesPerStep);
    if (rc == SQLITE_DONE) break;
    if (rc == SQLITE_OK) {
      // Successful steps are not charged to the budget; the pause only gives other users of the
      // source a turn between steps.
      std::this_thread::sleep_for(kPause);
      continue;
    }
    if (!is_busy_or_locked(rc)) return finish_with_failure(backup, destination.handle(), rc);
    busy_time += Clock::now() - step_start;
    if (busy_time >= busy_budget) return finish_with_failure(backup, destination.handle(), rc);
    const Clock::time_point pause_start = Clock::now();
    std::this_thread::sleep_for(kPause);
    busy_time += Clock::now() - pause_start;
  }
  sqlite3_backup_finish(backup);
  return success();
}

}  // namespace keyfold
