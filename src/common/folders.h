#pragma once

// Where the program keeps its files, resolved from the environment as the XDG base
// directories say. The environment sits behind a lookup so that tests can script it; callers
// produce their own failure texts when a folder cannot be resolved.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace keyfold {

using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The process's own environment (getenv).
EnvironmentLookup process_environment();

// The roaming data folder that holds the database: $XDG_DATA_HOME/<identifier> when
// XDG_DATA_HOME is absolute, else $HOME/.local/share/<identifier> when HOME is absolute.
std::optional<std::filesystem::path> resolve_data_folder(const EnvironmentLookup& environment);

// The local folder (e-mail drafts, webview data): $XDG_STATE_HOME/<identifier> when
// XDG_STATE_HOME is absolute, else $HOME/.local/state/<identifier> when HOME is absolute.
std::optional<std::filesystem::path> resolve_local_folder(const EnvironmentLookup& environment);

// The Desktop: XDG_DESKTOP_DIR of ${XDG_CONFIG_HOME:-$HOME/.config}/user-dirs.dirs (an
// absolute value, or one that starts with $HOME), else $HOME/Desktop.
std::optional<std::filesystem::path> resolve_desktop_folder(const EnvironmentLookup& environment);

}  // namespace keyfold
