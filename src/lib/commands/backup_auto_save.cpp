/*
 * Writes a fresh backup archive into a folder the caller names. The folder is checked first, the
 * archive is built while the database lock is held, and the lock is released before the disk
 * write. The new file takes its name from the clock's nanoseconds, and its path is the answer.
 */
#include "lib/commands/backup_auto_save.h"

#include <sys/stat.h>

#include <filesystem>

#include "backup/build_backup_zip.h"
#include "common/file_io.h"
#include "common/text.h"
#include "lib/host/database_state.h"

namespace keyfold {
namespace {

namespace fs = std::filesystem;

// A path with a NUL inside names no folder: the kernel would read a shorter path.
bool is_existing_folder(const fs::path& folder) {
  if (path_holds_nul(folder)) return false;
  struct stat info {};
  return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

Result<std::string> backup_auto_save(DatabaseState& state, std::string_view folder, const Clock& clock) {
  const fs::path target(folder);
  // A missing folder, a file in its place or a path holding a NUL all give this one message,
  // before the lock is asked for.
  if (!is_existing_folder(target)) return fail(std::string(auto_backup_folder_unavailable_message));
  std::string archive;
  {
    KF_ASSIGN(DatabaseLock lock, lock_database(state));
    KF_ASSIGN(archive, build_backup_zip(lock.connection()));
  }  // the file is written without the lock
  KF_ASSIGN(const std::uint64_t nanoseconds, clock.unix_nanoseconds());
  // For example, 1700000000123456789 nanoseconds gives Keyfold-auto-1700000000123456789.zip.
  // create_new_file makes only a new file, so an older archive is never written over.
  const fs::path path = target / ("Keyfold-auto-" + std::to_string(nanoseconds) + ".zip");
  KF_TRY(create_new_file(path, archive));
  return to_display_text(path.native());
}

Result<ReplyValue> backup_auto_save_command(const CommandCall& call) {
  // The folder comes from the call's "folder" argument as text, and the clock is the system's.
  KF_ASSIGN(const std::string path, backup_auto_save(call.database(), call.arguments().text("folder"), system_clock()));
  return reply_text(path);
}

}  // namespace keyfold
