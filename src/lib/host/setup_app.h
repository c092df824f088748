#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include <functional>
#include <optional>

#include "common/result.h"
#include "lib/host/database_state.h"

namespace keyfold {

inline constexpr std::string_view database_file_name = "keyfold.sqlite";

// The failure of the setup step when the data folder cannot be resolved at all.
inline constexpr std::string_view data_folder_unresolved_message =
    "User data directory unavailable: neither XDG_DATA_HOME nor HOME is an absolute path";

// "Could not open local data: " + reason + " Your existing files have been preserved."
std::string open_error_message(std::string_view reason);

// Builds the shared state in `data_folder`: creates the folder (0700), opens or creates the
// database file there. Never fails: a folder or file that cannot be opened leaves the state
// without a connection and with the open error, and nothing is retried, moved or deleted.
std::shared_ptr<DatabaseState> open_database_state(const std::filesystem::path& data_folder);

// Resolves the per-user data folder (already joined with the application identifier), or none.
using DataFolderResolver = std::function<std::optional<std::filesystem::path>()>;

// The desktop's setup step: resolves the data folder and builds the shared state. Its only
// failure is a data folder that cannot be resolved.
Result<std::shared_ptr<DatabaseState>> setup_app(const DataFolderResolver& resolve_data_folder);

}  // namespace keyfold
