/*
 * Turns a data folder into the shared database state: it creates the folder, then opens the
 * database file inside it. Either failure yields a state with no connection that carries
 * open_error_message's text. setup_app only adds resolving the folder beforehand.
 */
#include "lib/host/setup_app.h"

#include <utility>

#include "db/open_database.h"
#include "lib/host/private_folder.h"

namespace keyfold {

std::string open_error_message(std::string_view reason) {
  std::string message = "Could not open local data: ";
  message += reason;
  message += " Your existing files have been preserved.";
  return message;
}

std::shared_ptr<DatabaseState> open_database_state(const std::filesystem::path& data_folder) {
  std::filesystem::path file = data_folder / database_file_name;
  // The folder is checked before any open is tried, and its own error becomes the reason.
  if (Status created = create_private_folders(data_folder); !created) {
    return DatabaseState::failed(std::move(file), open_error_message(created.error()));
  }
  Result<Connection> opened = open_database(file.native());
  if (!opened) return DatabaseState::failed(std::move(file), open_error_message(opened.error()));
  return DatabaseState::connected(std::move(file), std::move(opened).value());
}

Result<std::shared_ptr<DatabaseState>> setup_app(const DataFolderResolver& resolve_data_folder) {
  std::optional<std::filesystem::path> folder = resolve_data_folder();
  // Returns no state here, and it is the only path that returns a failure instead of a
  // DatabaseState.
  if (!folder) return fail(std::string(data_folder_unresolved_message));
  return open_database_state(*folder);
}

}  // namespace keyfold
