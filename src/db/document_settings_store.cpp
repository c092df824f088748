/*
 * Keeps one JSON settings text in the single row with id 1. Reading creates the table first and
 * falls back to "{}"; saving upserts that row.
 */
#include "db/document_settings_store.h"

#include <optional>
#include <utility>

#include "db/schema.h"

namespace keyfold {
namespace {

constexpr std::string_view read_settings_sql = "SELECT value FROM document_settings WHERE id=1";
// The upsert on id 1 keeps at most one row, so each save overwrites the previous text.
constexpr std::string_view save_settings_sql =
    "INSERT INTO document_settings(id,value) VALUES(1,?1) ON CONFLICT(id) DO UPDATE SET value=excluded.value";
constexpr std::string_view empty_settings = "{}";

// A failure at any step (prepare, step or reading the text) becomes none, which
// read_document_settings turns into "{}".
std::optional<std::string> read_stored_settings(Connection& db) {
  Result<Statement> statement = db.prepare(read_settings_sql);
  if (!statement) return std::nullopt;
  Result<bool> row = statement->step();
  if (!row || !row.value()) return std::nullopt;
  Result<std::string> value = statement->column_text(0);
  statement->reset();
  if (!value) return std::nullopt;
  return std::move(value).value();
}

}  // namespace

Result<std::string> read_document_settings(Connection& db) {
  KF_TRY(db.execute_batch(schema::create_document_settings_table));
  return read_stored_settings(db).value_or(std::string(empty_settings));
}

Status save_document_settings(Connection& db, std::string_view value) {
  KF_ASSIGN(Statement statement, db.prepare(save_settings_sql));
  KF_TRY(statement.bind_all(value));
  return statement.execute();
}

}  // namespace keyfold
