#include "backup/table_columns.h"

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

}  // namespace keyfold
