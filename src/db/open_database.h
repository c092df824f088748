#pragma once

#include <string>

#include "common/result.h"
#include "common/sqlite.h"

namespace keyfold {

inline constexpr std::string_view newer_database_message =
    "This database needs a newer version of Keyfold. No changes were made.";
inline constexpr std::string_view unrecognized_schema_message =
    "This database has an unrecognized schema. Its data has been preserved.";

// Opens (creating when missing) the database file at `path` with the connection's fixed
// settings, refuses a file of a newer schema or of another application without changing a byte
// of it, and brings the schema up to the current version, one step per transaction. The
// document tables are left to the commands that need them.
Result<Connection> open_database(const std::string& path);

}  // namespace keyfold
