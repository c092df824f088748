#include "lib/commands/template_commands.h"

#include <string>

#include "common/json.h"
#include "common/sqlite.h"
#include "db/schema.h"
#include "lib/host/database_state.h"

namespace keyfold {
namespace {

constexpr std::string_view read_template_sql = "SELECT value FROM document_settings WHERE id=1";
constexpr std::string_view save_template_sql =
    "INSERT INTO document_settings(id,value) VALUES(1,?1) ON CONFLICT(id) DO UPDATE SET value=excluded.value";
constexpr std::string_view empty_template = "{}";

// The stored text; none when there is no row or it cannot be read (not text, not UTF-8).
std::optional<std::string> read_stored_template(Connection& connection) {
  Result<Statement> statement = connection.prepare(read_template_sql);
  if (!statement) return std::nullopt;
  Result<bool> row = statement->step();
  if (!row || !row.value()) return std::nullopt;
  Result<std::string> value = statement->column_text(0);
  statement->reset();
  if (!value) return std::nullopt;
  return std::move(value).value();
}

}  // namespace

Result<ReplyValue> template_load_command(const CommandCall& call) {
  KF_ASSIGN(std::string stored, with_database(call.database(), [](Connection& connection) -> Result<std::string> {
              KF_TRY(connection.execute_batch(schema::create_document_settings_table));
              return read_stored_template(connection).value_or(std::string(empty_template));
            }));
  return reply_text(stored);
}

Result<ReplyValue> template_save_command(const CommandCall& call) {
  const std::string& value = call.arguments().text("value");
  // Only checked: the text is stored exactly as received.
  KF_TRY(parse_json(value));
  KF_TRY(with_database(call.database(), [&](Connection& connection) -> Status {
    KF_ASSIGN(Statement statement, connection.prepare(save_template_sql));
    KF_TRY(statement.bind_text(1, value));
    return statement.execute();
  }));
  return reply_null();
}

}  // namespace keyfold
