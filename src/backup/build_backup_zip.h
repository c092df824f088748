#pragma once

#include <map>
#include <string>

#include "common/result.h"
#include "common/sqlite.h"

namespace keyfold {

// The bytes of a complete backup archive of the database behind `live`, built in memory: a
// private in-memory copy is brought to the current schema, every table of backup_tables becomes
// one CSV file, and the files, the manifest and the read-me are zipped in byte order of their
// names. Equal data gives equal bytes. `live` is only read (by the online copy) and takes no
// lock here; the caller keeps others off the connection meanwhile.
Result<std::string> build_backup_zip(Connection& live);

// The archive's files by name; the map's order (byte order of the names) is the entry order.
using BackupFiles = std::map<std::string, std::string>;

// The twelve table CSV files of the archive, exactly as build_backup_zip writes them.
Result<BackupFiles> write_backup_csv_files(Connection& live);

// File name to the lower-case hexadecimal SHA-256 of its bytes, in name order.
std::map<std::string, std::string> hash_backup_files(const BackupFiles& files);

}  // namespace keyfold
