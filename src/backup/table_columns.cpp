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
  std::vector<TableColumn> columns;
  for (;;) {
    KF_ASSIGN(const bool row, statement.step());
    if (!row) break;
    KF_ASSIGN(TableColumn column, map_table_info_row(statement));
    columns.push_back(std::move(column));
  }
  return columns;
}

}  // namespace keyfold
