#pragma once

// Fixtures for the backup tests: live databases built in code, archives extracted by an
// independent reader (Python's zipfile), and backup folders written or altered by hand.

#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "backup/backup_format.h"
#include "backup/build_backup_zip.h"
#include "common/file_io.h"
#include "common/sha256.h"
#include "common/sqlite.h"
#include "db/open_database.h"
#include "support/database_dump.h"
#include "support/files.h"
#include "support/store_fixture.h"
#include "support/zip_reader.h"

namespace keyfold::testing {

// Compares two byte strings (archives, database files) without printing them: a failure names
// the sizes and digests.
inline ::testing::AssertionResult same_bytes(const std::string& a, const std::string& b) {
  if (a == b) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << a.size() << " bytes (" << sha256_hex(a) << ") differ from " << b.size()
                                       << " bytes (" << sha256_hex(b) << ")";
}

// Runs SQL; a failure throws, which fails the test.
inline void run_sql(Connection& db, const std::string& sql) {
  const Status done = db.execute_batch(sql);
  if (!done.ok()) throw std::runtime_error(done.error() + " in " + sql);
}

// A representative data set in every exported table: two apartments, pricing, reservations
// with and without saved quotes, assistant ledgers, document settings, issued documents with
// and without PDFs, a voucher revision, a sequence counter above the largest id.
inline void seed_sample_data(Connection& db) {
  run_sql(db, R"sql(
INSERT INTO apartments(id,name,adults,children,color,archived) VALUES(1,'Sea View',4,2,'blue',0);
INSERT INTO apartments(id,name,adults,children,color,archived) VALUES(2,'Garden, "Old" House',2,0,'sage',1);
INSERT INTO apartment_defaults VALUES(1,2,1);
INSERT INTO apartment_defaults VALUES(2,2,0);
UPDATE pricing_settings SET advance_percent_bps=3000 WHERE id=1;
INSERT INTO pricing_periods VALUES(1,'Summer','06-01','09-30');
INSERT INTO pricing_periods VALUES(2,'Winter','12-01','02-28');
INSERT INTO apartment_rates VALUES(1,1,5000);
INSERT INTO apartment_rates VALUES(2,1,4000);
INSERT INTO bookings(id,apartment_id,guest,email,phone,country,source,arrival,departure,adults,children,
  total_cents,deposit_cents,deposit_paid,balance_paid,currency,notes,cancelled,created_at,updated_at,pricing_snapshot)
  VALUES(1,1,'Ana Horvat','ana@example.com','+385 1','HR','Direct','2025-07-01','2025-07-03',2,1,10000,3000,1,0,'EUR',
  'Late arrival, "around" 22h
second line',0,'2025-01-01 10:00:00','2025-01-02 11:00:00',
  '{"advancePercentBps":3000,"depositCents":3000,"apartmentId":1,"arrival":"2025-07-01","departure":"2025-07-03","totalCents":10000,"nights":[{"date":"2025-07-01","period":"Summer","cents":5000},{"date":"2025-07-02","period":"Summer","cents":5000}]}');
INSERT INTO bookings(id,apartment_id,guest,arrival,departure,adults,children,total_cents,deposit_cents,notes,
  cancelled,created_at,updated_at) VALUES(2,1,' Ivo ','2025-07-03','2025-07-05',1,0,0,0,'\N',0,'2025-01-03 09:00:00',
  '2025-01-03 09:00:00');
INSERT INTO bookings(id,apartment_id,guest,arrival,departure,adults,children,total_cents,deposit_cents,notes,
  cancelled,created_at,updated_at) VALUES(3,2,'Cancelled Guest','2025-07-01','2025-07-10',2,0,50000,0,'\\already',1,
  '2025-01-04 09:00:00','2025-01-04 09:00:00');
INSERT INTO assistant_requests VALUES('request-0001','{"requestId":"request-0001"}',2);
INSERT INTO assistant_operations VALUES('request-0002','abc123','{"ok":true}');
)sql");
  run_sql(db, "CREATE TABLE IF NOT EXISTS document_settings(id INTEGER PRIMARY KEY CHECK(id=1), value TEXT NOT NULL);");
  run_sql(db,
          "CREATE TABLE IF NOT EXISTS issued_documents(id INTEGER PRIMARY KEY AUTOINCREMENT, booking_id INTEGER NOT "
          "NULL REFERENCES bookings(id), kind TEXT NOT NULL, snapshot TEXT NOT NULL, bytes BLOB, "
          "UNIQUE(booking_id,kind));");
  run_sql(db,
          "CREATE TABLE IF NOT EXISTS voucher_revisions(id INTEGER PRIMARY KEY, document_id INTEGER NOT NULL "
          "REFERENCES issued_documents(id), snapshot TEXT NOT NULL, bytes BLOB NOT NULL, archived_at TEXT NOT NULL "
          "DEFAULT CURRENT_TIMESTAMP);");
  run_sql(db, R"sql(
INSERT INTO document_settings VALUES(1,'{"Owner name":"Ana","Property address":"Obala 1"}');
INSERT INTO issued_documents(booking_id,kind,snapshot,bytes) VALUES(1,'voucher','{"issueDate":"2025-01-05"}',
  X'255044462D312E370A0001FF');
INSERT INTO issued_documents(booking_id,kind,snapshot,bytes) VALUES(1,'invoice','{"issueDate":"2025-01-06"}',NULL);
INSERT INTO issued_documents(booking_id,kind,snapshot,bytes) VALUES(2,'voucher','{}',X'25504446');
DELETE FROM issued_documents WHERE id=3;
INSERT INTO voucher_revisions VALUES(1,1,'{"issueDate":"2025-01-04"}',X'255044462D6F6C64','2025-01-05 08:00:00');
)sql");
}

// Extracts an archive into `folder` with Python's zipfile.
inline void extract_with_python(const std::string& archive, const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  const std::filesystem::path zip = folder.parent_path() / (folder.filename().string() + ".zip");
  put_file(zip, archive);
  std::string output;
  const int code = run_shell_command("python3 -c " +
                                   shell_quote("import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])") +
                                   " " + shell_quote(zip.string()) + " " + shell_quote(folder.string()),
                               output);
  std::filesystem::remove(zip);
  if (code != 0) throw std::runtime_error("extraction failed: " + output);
}

// The manifest of a backup folder as JSON, and writing it back (any layout serves the restore).
// The sample data's archive extracted into `folder`, and a live database at `live_path` that
// holds data of its own (one apartment, "Current"): what a restore starts from. Answers the
// archive's bytes.
inline std::string prepare_restore(const std::filesystem::path& scratch, const std::filesystem::path& folder,
                                   std::optional<Connection>& live) {
  Connection source = open_live_database(scratch / "source.sqlite");
  seed_sample_data(source);
  std::string archive = *build_backup_zip(source);
  extract_with_python(archive, folder);
  live.emplace(open_live_database(scratch / "keyfold.sqlite"));
  run_sql(*live, "INSERT INTO apartments VALUES(7,'Current',2,0,'blue',0);"
                 "INSERT INTO apartment_defaults VALUES(7,2,0);");
  return archive;
}

inline nlohmann::json read_manifest(const std::filesystem::path& folder) { return nlohmann::json::parse(file_bytes(folder / "manifest.json")); }

inline void write_manifest(const std::filesystem::path& folder, const nlohmann::json& manifest) {
  put_file(folder / "manifest.json", manifest.dump(2));
}

// Writes a backup folder by hand: each file, and a manifest of format `version` (and the same
// schemaVersion) listing the digest of every file given.
inline void write_backup_folder(const std::filesystem::path& folder, int version, const std::map<std::string, std::string>& files) {
  std::filesystem::create_directories(folder);
  nlohmann::json manifest = {{"format", "Keyfold CSV backup"},
                             {"version", version},
                             {"schemaVersion", version},
                             {"sha256", nlohmann::json::object()}};
  for (const auto& [name, bytes] : files) {
    put_file(folder / name, bytes);
    manifest["sha256"][name] = sha256_hex(bytes);
  }
  write_manifest(folder, manifest);
}

// Replaces a file of a backup folder and lists its new digest in the manifest.
inline void replace_backup_file(const std::filesystem::path& folder, const std::string& name, const std::string& bytes) {
  put_file(folder / name, bytes);
  nlohmann::json manifest = read_manifest(folder);
  manifest["sha256"][name] = sha256_hex(bytes);
  write_manifest(folder, manifest);
}

// Every row of every exported table, each value shown with its storage class, in row-id order.
inline std::string dump_backup_tables(Connection& db) {
  std::string out;
  for (const std::string_view table : backup_tables) {
    out += "-- " + std::string(table) + "\n";
    const std::string order = table == "sqlite_sequence" ? "name" : "rowid";
    for (const std::string& row : dump_query(db, "SELECT * FROM " + std::string(table) + " ORDER BY " + order)) {
      out += row + "\n";
    }
  }
  return out;
}

}  // namespace keyfold::testing
