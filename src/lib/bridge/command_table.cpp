/*
 * Declares, as one static table, every command the bridge can dispatch: its name, whether it needs
 * the registered database state, the arguments it reads in order, whether it runs on the main
 * thread or as a task, and its body. The dispatcher looks a row up by name and keeps the pointer,
 * including in task lambdas, so the rows must live as long as the program, which the
 * function-local static provides.
 */
#include "lib/bridge/command_table.h"

#include <string>

#include "lib/commands/backup_auto_save.h"
#include "lib/commands/backup_commands.h"
#include "lib/commands/data_commands.h"
#include "lib/commands/email_draft.h"
#include "lib/commands/issued_documents.h"
#include "lib/commands/pdf_export.h"
#include "lib/commands/pricing_commands.h"
#include "lib/commands/template_commands.h"

namespace keyfold {
namespace {

using enum ArgumentKind;
// Short names so each row's thread placement reads plainly.
constexpr CommandRuns main_thread = CommandRuns::main_thread;
constexpr CommandRuns task = CommandRuns::task;

// The bridge's commands. Arguments are read in the listed order; the first that fails decides.
const std::vector<CommandDefinition>& rows() {
  // Built once on first call, with thread-safe static initialisation, and never modified
  // afterwards, so pointers into it stay valid.
  static const std::vector<CommandDefinition> table = {
      // data, pricing and document settings
      {"load_data", true, {}, main_thread, load_data_command},
      {"save_apartment", true, {{"apartment", apartment}}, main_thread, save_apartment_command},
      {"save_booking", true, {{"booking", booking}}, main_thread, save_booking_command},
      {"pricing_load", true, {}, main_thread, pricing_load_command},
      {"pricing_save", true, {{"period", period}, {"rates", rates}}, main_thread, pricing_save_command},
      {"pricing_delete", true, {{"id", integer}}, main_thread, pricing_delete_command},
      {"pricing_quote", true, {{"apartmentId", integer}, {"arrival", text}, {"departure", text}}, main_thread,
       pricing_quote_command},
      {"advance_save", true, {{"percentBps", integer}}, main_thread, advance_save_command},
      {"template_load", true, {}, main_thread, template_load_command},
      {"template_save", true, {{"value", text}}, main_thread, template_save_command},
      // issued documents
      {"document_prepare", true, {{"bookingId", integer}, {"kind", text}, {"snapshot", text}}, main_thread,
       document_prepare_command},
      {"voucher_complete", true, {{"id", integer}, {"snapshot", text}, {"bytes", byte_array}}, main_thread,
       voucher_complete_command},
      {"document_complete", true, {{"id", integer}, {"bytes", byte_array}}, main_thread, document_complete_command},
      // e-mail draft and PDF export (email_pdf also takes the launcher from its context)
      {"email_pdf", false, {{"bytes", byte_array}, {"filename", text}, {"email", text}}, main_thread,
       email_pdf_command},
      {"export_pdf", false, {{"bytes", byte_array}, {"filename", text}}, task, export_pdf_command},
      // backups
      {"backup_export", true, {}, task, backup_export_command},
      {"backup_restore", true, {}, task, backup_restore_command},
      {"backup_auto_save", true, {{"folder", text}}, main_thread, backup_auto_save_command},
      {"backup_select_auto_folder", false, {}, task, backup_select_auto_folder_command},
  };
  return table;
}

}  // namespace

// The span views the vector's own storage, which never reallocates because the table is const.
std::span<const CommandDefinition> command_table() { return rows(); }

const CommandDefinition* find_command(std::string_view name) {
  // A linear scan with exact string_view comparison; the first row with a matching name is
  // returned.
  for (const CommandDefinition& row : rows()) {
    if (row.name == name) return &row;
  }
  // Null makes invoke_handler return false and run_command answer command_not_found.
  return nullptr;
}

}  // namespace keyfold
