/*
 * Loads and saves the document settings as one JSON text, with the lock held only for the read or
 * write.
 */
#include "lib/commands/template_commands.h"

#include <string>

#include "common/json.h"
#include "db/document_settings_store.h"
#include "lib/host/database_state.h"

namespace keyfold {

Result<ReplyValue> template_load_command(const CommandCall& call) {
  // The stored text goes back as a text reply, not parsed again.
  KF_ASSIGN(std::string stored, with_database(call.database(), [](Connection& connection) {
              return read_document_settings(connection);
            }));
  return reply_text(stored);
}

Result<ReplyValue> template_save_command(const CommandCall& call) {
  const std::string& value = call.arguments().text("value");
  // Only checked: the text is stored exactly as received.
  KF_TRY(parse_json(value));
  KF_TRY(with_database(call.database(), [&](Connection& connection) { return save_document_settings(connection, value); }));
  return reply_null();
}

}  // namespace keyfold
