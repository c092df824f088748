#pragma once

#include <filesystem>
#include <string_view>

#include "common/result.h"

namespace keyfold {

inline constexpr std::string_view database_file_target_message =
    "This file belongs to Keyfold's database. Choose another filename.";

// Refuses, with database_file_target_message, a path that Keyfold is about to create or replace
// when it names the database file at `database` or one of the companions SQLite keeps beside it
// ("-journal", "-wal", "-shm"), however the path reaches it: through symbolic links (the last
// one dangling included), "." and "..", another spelling of a folder, or another hard link to
// an existing one. Writing there would destroy the live data, or hand the bytes to SQLite,
// which deletes a journal when a transaction ends. An empty `database` (an in-memory one)
// refuses nothing.
Status refuse_database_file_target(const std::filesystem::path& target, const std::filesystem::path& database);

}  // namespace keyfold
