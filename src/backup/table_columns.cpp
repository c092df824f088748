#include "backup/table_columns.h"

#include <algorithm>
#include <string>

namespace keyfold {

Result<TableColumn> map_table_info_row(const Statement& row) {
  KF_ASSIGN(std::string name, row.column_text(1));
  KF_ASSIGN(std::string declared_type, row.column_text(2));
  return TableColumn{std::move(name), std::move(declared_type)};
}

Result<std::vector<TableColumn>> read_table_columns(Connection& db, std::string_view table) {
  KF_ASSIGN(Statement statement, db.prepare("PRAGMA table_info(" + std::string(table) + ")"));
  return collect_rows(statement, map_table_info_row);
}

Result<std::size_t> count_widest_backup_table(Connection& db) {
  std::size_t widest = 0;
  for (const std::string_view table : backup_tables) {
    KF_ASSIGN(const std::vector<TableColumn> columns, read_table_columns(db, table));
    // A table absent from db lists no columns and adds nothing, so with none present the result is
    // 0.
    widest = std::max(widest, columns.size());
  }
  return widest;
}

}  // namespace keyfold
