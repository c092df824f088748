#pragma once

// The numbered migration steps and the document tables, run on a connection: opening a file
// and upgrading a copy both go through here.

#include <string_view>

#include "common/result.h"
#include "common/sqlite.h"

namespace keyfold {

// Where each migration step's statements run.
enum class StepTransactions {
  // Each step in a transaction of its own: a file being opened keeps every step it completed.
  one_per_step,
  // Inside whatever the caller holds: an in-memory copy, or a caller's own transaction.
  callers,
};

// Runs one step script.
Status run_migration_step(Connection& db, std::string_view script, StepTransactions transactions);

// Brings a connection at schema version 1 to 4 up to the current one, one numbered step after
// another. The version is read afresh, outside the step's transaction, before each step, so a
// step that another process has just run fails on its CREATE TABLE instead of running twice.
// Any other version is left as it is. The first failure ends it with the engine's text.
Status run_migration_steps(Connection& db, StepTransactions transactions);

// Creates whichever of the three document tables are missing, in one batch.
Status create_document_tables(Connection& db);

// Brings a connection that the caller opened (a live file, or an in-memory copy) from schema
// version 1-4 up to the current one and creates the document tables when missing. It opens no
// transaction and sets no pragma: inside a caller's transaction its statements are part of it.
// It never creates the base schema and never refuses a version; those are open_database's.
Status upgrade_schema(Connection& db);

}  // namespace keyfold
