#include "backup/commit_watch.h"

#include <string>

namespace keyfold {
namespace {

Result<std::int64_t> read_data_version(Connection& live) { return live.query_single_i64("PRAGMA data_version"); }

}  // namespace

Result<CommitWatch> CommitWatch::start(Connection& live) {
  KF_ASSIGN(const std::int64_t version, read_data_version(live));
  return CommitWatch(version);
}

Status CommitWatch::require_no_commit(Connection& live, std::string_view stale_message) const {
  KF_ASSIGN(const std::int64_t version, read_data_version(live));
  // Only equality is tested, so any number of commits in between gives the same failure.
  if (version != version_) return fail(std::string(stale_message));
  return success();
}

}  // namespace keyfold
