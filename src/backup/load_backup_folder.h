#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "common/sqlite.h"

namespace keyfold {

// Validates an extracted backup (a folder holding manifest.json and the table CSV files of
// format version 1 to 5) into a private in-memory database: the live database's schema,
// brought to the current version, with the backup's rows in every table of backup_tables, all
// of it checked by the schema's constraints and triggers and by the whole-database tests.
// `live` is only read, by the online copy; nothing else is written anywhere. The caller owns
// the returned database (foreign keys on, no transaction open), which replace_live_data can
// attach to the live connection.
Result<Connection> load_backup_folder(Connection& live, const std::filesystem::path& folder);

// The same with `manifest`, the bytes of the folder's manifest.json as read_manifest_file read
// them: the folder's manifest.json is not read again, so a caller that takes the digest of these
// bytes has the digest of the very manifest that was validated.
Result<Connection> load_backup_folder(Connection& live, const std::filesystem::path& folder,
                                      std::string_view manifest);

// `count` copies of "?".
std::vector<std::string> repeat_placeholders(std::size_t count);

// Guest defaults above their apartment's capacity.
Result<std::int64_t> count_defaults_over_capacity(Connection& db);

// Issued documents of an unknown kind or with stored bytes that do not begin with "%PDF", and
// voucher revisions whose bytes do not.
Result<std::int64_t> count_invalid_documents(Connection& db);

}  // namespace keyfold
