#pragma once

// The automatic backup: one new archive in the chosen folder per call, never replacing or
// deleting an older one. The interface decides when.

#include <string>
#include <string_view>

#include "common/clock.h"
#include "common/result.h"
#include "lib/bridge/command_call.h"
#include "lib/bridge/command_reply.h"

namespace keyfold {

class DatabaseState;

inline constexpr std::string_view auto_backup_folder_unavailable_message = "The automatic backup folder is unavailable.";

// Tests the folder first (an existing directory, links followed), so that an unusable folder
// never waits for the database; builds the archive under the lock; then creates
// "Keyfold-auto-{nanoseconds}.zip" as a new file, writes and flushes it, deleting it when the
// write or the flush fails. Answers the new file's path as display text.
Result<std::string> backup_auto_save(DatabaseState& state, std::string_view folder, const Clock& clock);

Result<ReplyValue> backup_auto_save_command(const CommandCall& call);

}  // namespace keyfold
