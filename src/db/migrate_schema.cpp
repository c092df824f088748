/*
 * Runs schema step scripts either directly or each in its own deferred transaction, and chains the
 * numbered steps up to the current version.
 */
#include "db/migrate_schema.h"

#include "db/schema.h"

namespace keyfold {

Status run_migration_step(Connection& db, std::string_view script, StepTransactions transactions) {
  if (transactions == StepTransactions::callers) return db.execute_batch(script);
  KF_ASSIGN(Transaction transaction, Transaction::begin_deferred(db));
  KF_TRY(db.execute_batch(script));
  return transaction.commit();
}

Status run_migration_steps(Connection& db, StepTransactions transactions) {
  for (std::int64_t from = 1; from < schema::current_version; ++from) {
    KF_ASSIGN(const std::int64_t version, db.query_single_i64("PRAGMA user_version"));
    // steps[from] takes version from to from + 1; a version that matches no value of this loop
    // runs nothing.
    if (version == from) KF_TRY(run_migration_step(db, schema::steps[static_cast<std::size_t>(from)], transactions));
  }
  return success();
}

Status create_document_tables(Connection& db) { return db.execute_batch(schema::document_tables_batch()); }

Status upgrade_schema(Connection& db) {
  KF_TRY(run_migration_steps(db, StepTransactions::callers));
  return create_document_tables(db);
}

}  // namespace keyfold
