#pragma once

// The desktop's backup commands that open a native dialog: export, restore, and choosing the
// folder of the automatic backups. They run as tasks; a dialog is never open while the
// database lock is held.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/clock.h"
#include "common/result.h"
#include "lib/bridge/command_call.h"
#include "lib/bridge/command_reply.h"
#include "lib/host/dialogs.h"

namespace keyfold {

class DatabaseState;

inline constexpr std::string_view backup_proposed_file_name = "Keyfold-backup.zip";
inline constexpr std::string_view restore_confirmation_title = "Keyfold";
inline constexpr std::string_view restore_confirmation_text =
    "Replace ALL current data with this backup? A safety ZIP will be saved first. / Zamijeniti SVE podatke ovom "
    "kopijom? Najprije će se spremiti sigurnosni ZIP.";
inline constexpr std::string_view missing_data_folder_message = "Missing data folder";
inline constexpr std::string_view restore_interrupted_message =
    "Another program changed the data during the restore. Nothing was replaced. Try the restore again.";

// The bytes of a complete archive of the live data, built under the lock.
Result<std::string> export_backup_bytes(DatabaseState& state);

// Validates a backup folder under the lock and discards the result.
Status check_backup_folder(DatabaseState& state, const std::filesystem::path& folder);

// Under one holding of the lock: validates the folder again, writes the safety archive
// "before-restore-{nanoseconds}.zip" beside the database file (a new file, flushed to disk
// before anything is replaced), and replaces the live data with the validated data under one
// write lock (replace_live_data). Answers the safety archive's path as display text. A safety
// archive once complete is never deleted. When another process has committed since the safety
// archive's data was read, nothing is replaced (restore_interrupted_message).
Result<std::string> restore_backup_folder(DatabaseState& state, const std::filesystem::path& folder,
                                          const Clock& clock);

// The whole commands, with their dialogs: the saved path, the safety archive's path, the chosen
// folder (each as display text), or none when the user cancelled.
Result<std::optional<std::string>> backup_export(DatabaseState& state, Dialogs& dialogs);
Result<std::optional<std::string>> backup_restore(DatabaseState& state, Dialogs& dialogs, const Clock& clock);
std::optional<std::string> backup_select_auto_folder(Dialogs& dialogs);

// The bodies of the command table's rows.
Result<ReplyValue> backup_export_command(const CommandCall& call);
Result<ReplyValue> backup_restore_command(const CommandCall& call);
Result<ReplyValue> backup_select_auto_folder_command(const CommandCall& call);

}  // namespace keyfold
