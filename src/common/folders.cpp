/*
 * Resolves the program's data, local and Desktop folders from an environment lookup that the
 * caller passes in. A variable counts only when its value is absolute. resolve_app_folder prefers
 * the XDG variable and otherwise falls back to HOME plus a fixed subpath, then appends the app
 * identifier. The Desktop comes from the last XDG_DESKTOP_DIR line that parses in user-dirs.dirs,
 * else HOME/Desktop. Every case that cannot be resolved answers nullopt.
 */
#include "common/folders.h"

#include <cstdlib>

#include "build_info.h"
#include "common/file_io.h"

namespace keyfold {
namespace {

// The variable's value when it is an absolute path; relative values are ignored, as the XDG
// base directory rules ask.
std::optional<std::filesystem::path> absolute_variable(const EnvironmentLookup& environment,
                                                       std::string_view name) {
  const std::optional<std::string> value = environment(name);
  // An empty value counts as unset, like a missing one, so "" and "rel/x" both fall through to the
  // next source.
  if (!value || value->empty() || value->front() != '/') return std::nullopt;
  return std::filesystem::path(*value);
}

std::optional<std::filesystem::path> resolve_app_folder(const EnvironmentLookup& environment,
                                                        std::string_view variable,
                                                        const std::filesystem::path& under_home) {
  // XDG_DATA_HOME=/d gives /d/<identifier>; HOME=/h is consulted only when that variable is
  // missing or relative, giving /h/.local/share/<identifier>.
  if (auto base = absolute_variable(environment, variable)) return *base / build_info::app_identifier;
  if (auto home = absolute_variable(environment, "HOME")) return *home / under_home / build_info::app_identifier;
  return std::nullopt;
}

std::string_view skip_blanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

// One line of user-dirs.dirs: XDG_DESKTOP_DIR="$HOME/Desktop" or XDG_DESKTOP_DIR="/abs/path";
// a backslash takes the next character literally. Anything else yields nothing.
std::optional<std::filesystem::path> desktop_from_line(std::string_view line,
                                                       const std::optional<std::filesystem::path>& home) {
  static constexpr std::string_view key = "XDG_DESKTOP_DIR";
  line = skip_blanks(line);
  if (line.substr(0, key.size()) != key) return std::nullopt;
  line = skip_blanks(line.substr(key.size()));
  // A longer name such as XDG_DESKTOP_DIRX fails here, because its next character is not '='.
  if (line.empty() || line.front() != '=') return std::nullopt;
  line = skip_blanks(line.substr(1));
  if (line.empty() || line.front() != '"') return std::nullopt;
  line.remove_prefix(1);

  std::string value;
  bool closed = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    // An escaped quote joins the value instead of closing it; a backslash as the very last
    // character is kept, but the line then has no closing quote.
    if (line[i] == '\\' && i + 1 < line.size()) {
      value.push_back(line[++i]);
    } else if (line[i] == '"') {
      closed = true;
      break;
    } else {
      value.push_back(line[i]);
    }
  }
  // Text after the closing quote is ignored.
  if (!closed) return std::nullopt;

  static constexpr std::string_view home_prefix = "$HOME";
  // $HOME expands only as a whole component: "$HOMEX/a" is not expanded and, not starting with
  // '/', is rejected below.
  if (value.substr(0, home_prefix.size()) == home_prefix &&
      (value.size() == home_prefix.size() || value[home_prefix.size()] == '/')) {
    if (!home) return std::nullopt;
    std::string_view below = std::string_view(value).substr(home_prefix.size());
    while (!below.empty() && below.front() == '/') below.remove_prefix(1);
    return below.empty() ? *home : *home / below;
  }
  if (value.empty() || value.front() != '/') return std::nullopt;
  return std::filesystem::path(value);
}

}  // namespace

EnvironmentLookup process_environment() {
  return [](std::string_view name) -> std::optional<std::string> {
    // getenv needs a NUL-terminated name, hence the copy into a std::string.
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

std::optional<std::filesystem::path> resolve_data_folder(const EnvironmentLookup& environment) {
  return resolve_app_folder(environment, "XDG_DATA_HOME", ".local/share");
}

std::optional<std::filesystem::path> resolve_local_folder(const EnvironmentLookup& environment) {
  return resolve_app_folder(environment, "XDG_STATE_HOME", ".local/state");
}

std::optional<std::filesystem::path> resolve_desktop_folder(const EnvironmentLookup& environment) {
  const auto home = absolute_variable(environment, "HOME");
  std::optional<std::filesystem::path> config = absolute_variable(environment, "XDG_CONFIG_HOME");
  // A missing or relative XDG_CONFIG_HOME falls back to HOME/.config; with neither set, no file is
  // read.
  if (!config && home) config = *home / ".config";

  std::optional<std::filesystem::path> desktop;
  if (config) {
    // A missing or unreadable file (or one that is no regular file) leaves the default.
    if (const auto content = read_regular_file(*config / "user-dirs.dirs"); content.ok()) {
      std::string_view rest = *content;
      while (!rest.empty()) {
        const auto end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        // A final line without a newline is still read.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (auto found = desktop_from_line(line, home)) desktop = std::move(found);  // the last one counts
      }
    }
  }
  if (desktop) return desktop;
  if (home) return *home / "Desktop";
  return std::nullopt;
}

}  // namespace keyfold
