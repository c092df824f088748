#include "lib/commands/backup_commands.h"

#include "backup/build_backup_zip.h"
#include "backup/load_backup_folder.h"
#include "backup/restore_with_safety_file.h"
#include "common/database_files.h"
#include "common/file_io.h"
#include "common/text.h"
#include "lib/host/database_state.h"

namespace keyfold {
namespace {

namespace fs = std::filesystem;

std::string display_text(const fs::path& path) { return to_display_text(path.native()); }

}  // namespace

Result<std::string> export_backup_bytes(DatabaseState& state) {
  KF_ASSIGN(DatabaseLock lock, lock_database(state));
  return build_backup_zip(lock.connection());
}

Status check_backup_folder(DatabaseState& state, const fs::path& folder) {
  KF_ASSIGN(DatabaseLock lock, lock_database(state));
  KF_ASSIGN(const Connection validated, load_backup_folder(lock.connection(), folder));
  return success();
}

Result<std::string> restore_backup_folder(DatabaseState& state, const fs::path& folder, const Clock& clock) {
  KF_ASSIGN(DatabaseLock lock, lock_database(state));
  // The folder and the live data may have changed while the question was open: validate anew.
  KF_ASSIGN(Connection validated, load_backup_folder(lock.connection(), folder));
  const fs::path data_folder = state.raw_database_path().parent_path();
  if (data_folder.empty()) return fail(std::string(missing_data_folder_message));
  KF_ASSIGN(const std::uint64_t nanoseconds, clock.unix_nanoseconds());
  const fs::path safety_path = data_folder / ("before-restore-" + std::to_string(nanoseconds) + ".zip");
  RestoreSteps steps;
  // Validated above, before the safety file's name is made.
  steps.validated_backup = [&](const std::string&) -> Result<Connection> { return std::move(validated); };
  // A new file, on disk before the replacement starts: after a failure or a power loss during it
  // the data that was replaced is still there. A partial file is removed; a complete one stays.
  steps.write_safety_file = [&](const std::string& current) { return create_new_file(safety_path, current); };
  // The lock keeps the window's own commands out, not another process: a commit of one after
  // the safety archive was built would be overwritten and be missing from it.
  steps.stale_message = restore_interrupted_message;
  KF_TRY(restore_with_safety_file(lock.connection(), steps));
  return display_text(safety_path);
}

Result<std::optional<std::string>> backup_export(DatabaseState& state, Dialogs& dialogs) {
  SaveDialogRequest request;
  request.proposed_name = std::string(backup_proposed_file_name);
  request.filter = FileFilter{"ZIP", "zip"};
  const std::optional<fs::path> chosen = dialogs.choose_save_path(request);
  if (!chosen) return std::optional<std::string>();
  KF_TRY(refuse_database_file_target(*chosen, state.raw_database_path()));
  KF_ASSIGN(const std::string archive, export_backup_bytes(state));
  // The file the user chose is replaced whole, as a save dialog promises, or kept as it was.
  KF_TRY(replace_file_whole(*chosen, archive, database_file_check(state.raw_database_path())));
  return std::optional<std::string>(display_text(*chosen));
}

Result<std::optional<std::string>> backup_restore(DatabaseState& state, Dialogs& dialogs, const Clock& clock) {
  const std::optional<fs::path> folder = dialogs.choose_folder(FolderDialogRequest{});
  if (!folder) return std::optional<std::string>();
  KF_TRY(check_backup_folder(state, *folder));
  MessageBoxRequest question;
  question.title = std::string(restore_confirmation_title);
  question.message = std::string(restore_confirmation_text);
  if (!dialogs.confirm(question)) return std::optional<std::string>();
  KF_ASSIGN(std::string safety_path, restore_backup_folder(state, *folder, clock));
  return std::optional<std::string>(std::move(safety_path));
}

std::optional<std::string> backup_select_auto_folder(Dialogs& dialogs) {
  const std::optional<fs::path> folder = dialogs.choose_folder(FolderDialogRequest{});
  if (!folder) return std::nullopt;
  return display_text(*folder);
}

Result<ReplyValue> backup_export_command(const CommandCall& call) {
  KF_ASSIGN(const std::optional<std::string> path, backup_export(call.database(), call.dialogs()));
  return reply_optional_text(path);
}

Result<ReplyValue> backup_restore_command(const CommandCall& call) {
  KF_ASSIGN(const std::optional<std::string> path, backup_restore(call.database(), call.dialogs(), system_clock()));
  return reply_optional_text(path);
}

Result<ReplyValue> backup_select_auto_folder_command(const CommandCall& call) {
  return reply_optional_text(backup_select_auto_folder(call.dialogs()));
}

}  // namespace keyfold
