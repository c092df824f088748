/*
 * Runs the migration steps under StepTransactions::callers, then create_document_tables, stopping
 * at the first failure.
 */
#include "backup/upgrade_schema.h"

#include "db/migrate_schema.h"

namespace keyfold {

Status upgrade_schema(Connection& db) {
  KF_TRY(run_migration_steps(db, StepTransactions::callers));
  return create_document_tables(db);
}

}  // namespace keyfold
