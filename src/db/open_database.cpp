#include "db/open_database.h"

#include "db/migrate_schema.h"
#include "db/schema.h"

namespace keyfold {
namespace {

constexpr int open_flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI |
                           SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;

// Only names that begin with "sqlite_" are SQLite's own; the underscore is escaped because a
// bare "_" in LIKE matches any character, which would let a foreign table such as "SQLiteData"
// pass for one of SQLite's and the foreign file receive our schema.
constexpr std::string_view count_own_tables =
    "SELECT count(*) FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'";

}  // namespace

Result<Connection> open_database(const std::string& path) {
  KF_ASSIGN(Connection db, Connection::open(path, open_flags));
  KF_TRY(db.set_busy_timeout(5000));
  KF_TRY(db.execute_batch("PRAGMA foreign_keys=ON; PRAGMA synchronous=FULL;"));

  KF_ASSIGN(const std::int64_t version, db.query_single_i64("PRAGMA user_version"));
  if (version < 0 || version > schema::current_version) {
    return fail(std::string(newer_database_message));
  }
  if (version == 0) {
    KF_ASSIGN(const std::int64_t own_tables, db.query_single_i64(count_own_tables));
    if (own_tables > 0) return fail(std::string(unrecognized_schema_message));
    KF_TRY(run_migration_step(db, schema::step_1, StepTransactions::one_per_step));
  }
  KF_TRY(run_migration_steps(db, StepTransactions::one_per_step));
  return db;
}

}  // namespace keyfold
