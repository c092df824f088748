#pragma once

#include <string_view>

#include "backup/commit_watch.h"
#include "common/result.h"
#include "common/sqlite.h"

namespace keyfold {

// Replaces the rows of every table of backup_tables in the live database with those of
// `validated` (a database of load_backup_folder, still open), all under one write lock taken on
// `live`: the check that no other connection has committed since `watch` started, and the whole
// replacement, happen in one immediate transaction, so no commit of another connection can fall
// between them and be overwritten. Within it the document tables that the live database lacks
// are created, the tables are emptied last to first and filled first to last in row-id order,
// and sqlite_sequence ends with exactly the validated database's rows. A commit of another
// connection answers `stale_message`; waiting for the write lock is bounded by the connection's
// busy timeout (then SQLite's busy text). Any failure rolls back and leaves the live data
// exactly as it was. The live schema's other tables (schema_migrations) stay as they are.
Status replace_live_data(Connection& live, const Connection& validated, const CommitWatch& watch,
                         std::string_view stale_message);

}  // namespace keyfold
