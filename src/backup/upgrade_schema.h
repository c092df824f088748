#pragma once

#include "common/result.h"
#include "common/sqlite.h"

namespace keyfold {

// Brings a connection that the caller opened (a live file, or an in-memory copy) from schema
// version 1-4 up to the current one and creates the document tables when missing. It opens no
// transaction and sets no pragma: inside a caller's transaction its statements are part of it.
// It never creates the base schema and never refuses a version; those are open_database's.
Status upgrade_schema(Connection& db);

}  // namespace keyfold
