#include "backup/upgrade_schema.h"

#include "db/schema.h"

namespace keyfold {

Status upgrade_schema(Connection& db) {
  for (std::int64_t from = 1; from < schema::current_version; ++from) {
    KF_ASSIGN(const std::int64_t version, db.query_single_i64("PRAGMA user_version"));
    if (version == from) KF_TRY(db.execute_batch(schema::steps[static_cast<std::size_t>(from)]));
  }
  return db.execute_batch(schema::document_tables_batch());
}

}  // namespace keyfold
