#pragma once

#include <string_view>
#include <vector>

#include "backup/backup_format.h"
#include "common/result.h"
#include "common/sqlite.h"

namespace keyfold {

// The columns of `table` (a name from backup_tables, never outside text) in declaration order,
// with their declared types as "PRAGMA table_info" lists them. A missing table has none.
Result<std::vector<TableColumn>> read_table_columns(Connection& db, std::string_view table);

// The most columns that any table of backup_tables has in `db`: no table's header is wider.
Result<std::size_t> count_widest_backup_table(Connection& db);

// One row of "PRAGMA table_info": column 1 is the name, column 2 the declared type.
Result<TableColumn> map_table_info_row(const Statement& row);

}  // namespace keyfold
