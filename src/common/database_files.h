#pragma once

#include <filesystem>
#include <string_view>

#include "common/directory_entry.h"
#include "common/file_io.h"
#include "common/result.h"

namespace keyfold {

inline constexpr std::string_view database_file_target_message =
    "This file belongs to Keyfold's database. Choose another filename.";

// Refuses, with database_file_target_message, a path that Keyfold is about to create or replace
// when it leads to the database file at `database` or to one of the companions SQLite keeps
// beside it ("-journal", "-wal", "-shm"). What counts is what the kernel reaches: the folder by
// device and inode (however the path spells it: links followed before "..", /proc's links, a
// second mount of the folder), then the final name, after a final symbolic link is followed (a
// dangling one too: opening it for writing would create the file it points to); and another hard
// link to an existing one. Writing there would destroy the live data, or hand the bytes to
// SQLite, which takes a journal it finds for a hot one and deletes it. A companion that does not
// exist yet is refused all the same. An empty `database` (an in-memory one) refuses nothing; a
// path whose folder the kernel cannot reach refuses nothing either, since nothing can be written
// there.
Status refuse_database_file_target(const std::filesystem::path& target, const std::filesystem::path& database);

// The same check for an entry resolved already, final link followed: the very entry a writer is
// about to replace.
Status refuse_database_file_entry(const DirectoryEntry& target, const std::filesystem::path& database);

// refuse_database_file_entry for `database`, as the last check of a save (replace_file_whole).
EntryCheck database_file_check(std::filesystem::path database);

}  // namespace keyfold
