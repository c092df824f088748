#include "common/database_files.h"

#include <sys/stat.h>

#include <array>
#include <string>
#include <vector>

namespace keyfold {
namespace {

namespace fs = std::filesystem;

constexpr std::array<std::string_view, 4> companion_suffixes = {"", "-journal", "-wal", "-shm"};

void add_identity(std::vector<EntryIdentity>& entries, const DirectoryEntry& entry) {
  if (Result<EntryIdentity> identity = identify_entry(entry)) entries.push_back(std::move(identity).value());
}

// The entries the database's files take, existing or not. SQLite names the companions after the
// path it opened, so both the database as given and the file its links lead to count; a companion
// that is itself a symbolic link counts with the entry it leads to.
std::vector<EntryIdentity> database_entries(const fs::path& database) {
  std::vector<EntryIdentity> entries;
  const auto add_companions = [&entries](const Result<DirectoryEntry>& base) {
    if (!base) return;
    for (const std::string_view suffix : companion_suffixes) {
      Result<DirectoryEntry> companion = base.value().sibling(base.value().name() + std::string(suffix));
      if (!companion) continue;
      add_identity(entries, companion.value());
      Result<DirectoryEntry> followed = follow_final_link(std::move(companion).value());
      if (followed) add_identity(entries, followed.value());
    }
  };
  add_companions(locate_directory_entry(database));
  add_companions(resolve_directory_entry(database));
  return entries;
}

// Whether the existing file at `target` (links followed) is one of the database's existing files
// under another name: a hard link.
bool is_hard_link_to_database(const DirectoryEntry& target, const fs::path& database) {
  struct stat target_info {};
  if (::fstatat(target.folder(), target.name().c_str(), &target_info, 0) != 0) return false;
  for (const std::string_view suffix : companion_suffixes) {
    struct stat info {};
    const std::string file = database.native() + std::string(suffix);
    if (::stat(file.c_str(), &info) == 0 && info.st_dev == target_info.st_dev && info.st_ino == target_info.st_ino) {
      return true;
    }
  }
  return false;
}

}  // namespace

Status refuse_database_file_target(const fs::path& target, const fs::path& database) {
  if (database.empty()) return success();
  Result<DirectoryEntry> entry = resolve_directory_entry(target);
  // The kernel reaches no folder for it (or the path holds a NUL, which every writer refuses):
  // nothing can be written there.
  if (!entry) return success();
  return refuse_database_file_entry(entry.value(), database);
}

Status refuse_database_file_entry(const DirectoryEntry& target, const fs::path& database) {
  if (database.empty()) return success();
  const Result<EntryIdentity> identity = identify_entry(target);
  if (!identity) return success();
  for (const EntryIdentity& guarded : database_entries(database)) {
    if (identity.value() == guarded) return fail(std::string(database_file_target_message));
  }
  if (is_hard_link_to_database(target, database)) return fail(std::string(database_file_target_message));
  return success();
}

EntryCheck database_file_check(fs::path database) {
  return [database = std::move(database)](const DirectoryEntry& target) {
    return refuse_database_file_entry(target, database);
  };
}

}  // namespace keyfold
