#pragma once

#include <cstdint>
#include <string_view>

#include "common/result.h"
#include "common/sqlite.h"

namespace keyfold {

// Notices a commit that another connection makes to the live database while a restore prepares
// its safety archive: such a change would be overwritten by the restore and be missing from the
// safety archive. Started before the safety archive is built, checked under the write lock that
// the replacement holds (replace_live_data).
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

}  // namespace keyfold
