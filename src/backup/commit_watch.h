#pragma once

#include <cstdint>
#include <string_view>

#include "common/result.h"
#include "common/sqlite.h"

namespace keyfold {

// Notices a commit that another connection makes to the live database while a restore prepares
// its safety archive: such a change would be overwritten by the copy and be missing from the
// safety archive. Started before the safety archive is built, checked just before the copy.
class CommitWatch {
 public:
  // Reads the live database's data version on `live` (SQLite's "PRAGMA data_version", which
  // changes whenever another connection commits).
  static Result<CommitWatch> start(Connection& live);

  // Fails with `stale_message` when another connection has committed since start().
  Status require_no_commit(Connection& live, std::string_view stale_message) const;

 private:
  explicit CommitWatch(std::int64_t version) : version_(version) {}

  std::int64_t version_;
};

// A pause that tests install to let another process commit after the safety archive and
// before the check; the program never sets one. Null removes it.
using CommitWatchPause = void (*)();
void set_commit_watch_pause_for_tests(CommitWatchPause pause);

}  // namespace keyfold
