/*
 * Saves PDF bytes from the page to a path the user picks in a native save dialog. The header is
 * checked before the dialog opens, and a cancel answers false. A chosen path that names the
 * database or one of its companions is refused, and the file is otherwise replaced whole.
 */
#include "lib/commands/pdf_export.h"

#include <string>

#include "common/database_files.h"
#include "common/file_io.h"
#include "lib/host/database_state.h"
#include "lib/commands/pdf_header.h"

namespace keyfold {

Result<bool> export_pdf(Dialogs& dialogs, std::span<const std::uint8_t> bytes, std::string_view filename,
                        const std::filesystem::path& database) {
  // A bad PDF fails before the dialog opens, so the user is never asked where to save it.
  if (!has_pdf_header(bytes)) return fail(std::string(invalid_pdf_message));

  SaveDialogRequest request;
  request.proposed_name = std::string(filename);
  request.filter = FileFilter{"PDF", "pdf"};
  const std::optional<std::filesystem::path> chosen = dialogs.choose_save_path(request);
  if (!chosen) return false;

  KF_TRY(refuse_database_file_target(*chosen, database));
  // Views the bytes as chars without copying them, for the file writer.
  const std::string_view content(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  KF_TRY(replace_file_whole(*chosen, content, database_file_check(database)));
  return true;
}

Result<ReplyValue> export_pdf_command(const CommandCall& call) {
  const CommandArguments& arguments = call.arguments();
  // Saving a PDF needs no database; the path of one that is registered is never written over.
  const DatabaseState* database = call.registered_database();
  KF_ASSIGN(const bool saved, export_pdf(call.dialogs(), arguments.bytes("bytes"), arguments.text("filename"),
                                         database != nullptr ? database->raw_database_path() : std::filesystem::path()));
  return reply_bool(saved);
}

}  // namespace keyfold
