#pragma once

// Fixtures for the backup tests: live databases built in code, archives extracted by an
// independent reader (Python's zipfile), and backup folders written or altered by hand.

#include <filesystem>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "common/sqlite.h"

namespace keyfold::testing {

// A database file created and opened the way the program opens it.
Connection open_live_database(const std::filesystem::path& file);

// A representative data set in every exported table: two apartments, pricing, reservations
// with and without saved quotes, assistant ledgers, document settings, issued documents with
// and without PDFs, a voucher revision.
void seed_sample_data(Connection& db);

// Runs SQL and fails the test on error.
void run_sql(Connection& db, const std::string& sql);

// The bytes of a file, or a marker naming the failure.
std::string file_bytes(const std::filesystem::path& path);

void put_file(const std::filesystem::path& path, const std::string& bytes);

// Extracts an archive into `folder` with Python's zipfile.
void extract_with_python(const std::string& archive, const std::filesystem::path& folder);

// Writes a backup folder by hand: each file, and a manifest of format `version` (and the same
// schemaVersion) listing the digest of every file given.
void write_backup_folder(const std::filesystem::path& folder, int version,
                         const std::map<std::string, std::string>& files);

// The manifest of a backup folder as JSON, and writing it back (any layout serves the restore).
nlohmann::json read_manifest(const std::filesystem::path& folder);
void write_manifest(const std::filesystem::path& folder, const nlohmann::json& manifest);

// Replaces a file of a backup folder and lists its new digest in the manifest.
void replace_backup_file(const std::filesystem::path& folder, const std::string& name, const std::string& bytes);

// Every row of every exported table, with the storage class of each value, in row-id order.
std::string dump_backup_tables(Connection& db);

}  // namespace keyfold::testing
