#include "common/database_files.h"

#include <sys/stat.h>

#include <array>
#include <string>
#include <system_error>
#include <vector>

#include "common/file_io.h"

namespace keyfold {
namespace {

namespace fs = std::filesystem;

constexpr std::array<std::string_view, 4> companion_suffixes = {"", "-journal", "-wal", "-shm"};

// The kernel's limit on links followed while resolving one path.
constexpr int most_links_followed = 40;

// The absolute path that `path` ends up naming: every symbolic link followed, the last one too
// when it dangles (opening the path for writing would create the file it points to), and the
// folder in its canonical spelling. A folder that does not exist is left as written, "." and
// ".." taken lexically; nothing can be created there anyway.
fs::path resolved_target(fs::path path) {
  std::error_code error;
  path = fs::absolute(path, error).lexically_normal();
  for (int followed = 0; followed < most_links_followed; ++followed) {
    const fs::file_status status = fs::symlink_status(path, error);
    if (error || !fs::is_symlink(status)) break;
    const fs::path link = fs::read_symlink(path, error);
    if (error) break;
    path = (link.is_absolute() ? link : path.parent_path() / link).lexically_normal();
  }
  if (!path.has_filename()) return fs::weakly_canonical(path, error);
  const fs::path folder = fs::weakly_canonical(path.parent_path(), error);
  return error ? path : folder / path.filename();
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

Status refuse_database_file_target(const fs::path& target, const fs::path& database) {
  // A path with a NUL inside is refused by every writer with its own text.
  if (database.empty() || path_holds_nul(target)) return success();
  // SQLite names the companions after the path it opened; either spelling of the database
  // (as given, or with its links resolved) counts.
  std::vector<fs::path> guarded;
  for (const fs::path& base : {database, resolved_target(database)}) {
    for (const std::string_view suffix : companion_suffixes) {
      guarded.push_back(resolved_target(fs::path(base.native() + std::string(suffix))));
    }
  }
  const fs::path resolved = resolved_target(target);
  struct stat target_info {};
  const bool target_exists = ::stat(target.c_str(), &target_info) == 0;
  for (const fs::path& file : guarded) {
    if (resolved == file) return fail(std::string(database_file_target_message));
    struct stat info {};
    if (target_exists && ::stat(file.c_str(), &info) == 0 && same_file(info, target_info)) {
      return fail(std::string(database_file_target_message));
    }
  }
  return success();
}

}  // namespace keyfold
