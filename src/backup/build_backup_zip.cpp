#include "backup/build_backup_zip.h"

#include <vector>

#include "backup/backup_format.h"
#include "backup/copy_database.h"
#include "backup/csv.h"
#include "backup/table_columns.h"
#include "backup/upgrade_schema.h"
#include "backup/zip_writer.h"
#include "common/sha256.h"

namespace keyfold {
namespace {

Result<std::string> write_table_csv(Connection& copy, std::string_view table) {
  KF_ASSIGN(const std::vector<TableColumn> columns, read_table_columns(copy, table));
  CsvWriter writer;
  for (const TableColumn& column : columns) writer.add_field(column.name);
  writer.end_record();

  KF_ASSIGN(Statement select, copy.prepare("SELECT * FROM " + std::string(table)));
  const int count = static_cast<int>(columns.size());
  std::string cell;
  for (;;) {
    KF_ASSIGN(const bool row, select.step());
    if (!row) break;
    for (int i = 0; i < count; ++i) {
      if (Status encoded = encode_csv_cell(select.handle(), i, cell); !encoded.ok()) {
        select.reset();
        return std::move(encoded).take_error();
      }
      writer.add_field(cell);
    }
    writer.end_record();
  }
  return writer.take();
}

// Every table as its CSV file, from a private copy of the live database at the current schema.
Result<BackupFiles> write_table_files(Connection& live) {
  KF_ASSIGN(Connection copy, Connection::open_in_memory());
  KF_TRY(copy_database(live, copy));
  KF_TRY(upgrade_schema(copy));
  BackupFiles files;
  for (const std::string_view table : backup_tables) {
    KF_ASSIGN(std::string csv, write_table_csv(copy, table));
    files.emplace(csv_file_name(table), std::move(csv));
  }
  return files;
}

}  // namespace

std::map<std::string, std::string> hash_backup_files(const BackupFiles& files) {
  std::map<std::string, std::string> digests;
  for (const auto& [name, bytes] : files) digests.emplace(name, sha256_hex(bytes));
  return digests;
}

Result<std::string> build_backup_zip(Connection& live) {
  // The working copy is closed before compression starts, so that it and the archive never
  // take memory at the same time.
  KF_ASSIGN(BackupFiles files, write_table_files(live));
  const std::map<std::string, std::string> digests = hash_backup_files(files);
  files.emplace(std::string(manifest_file_name), write_manifest_json(digests));
  files.emplace(std::string(readme_file_name), std::string(backup_readme_text));

  ZipWriter zip;
  for (const auto& [name, bytes] : files) zip.reserve_for_entry(name, bytes.size());
  for (auto& [name, bytes] : files) {
    KF_TRY(zip.add_entry(name, bytes));
    std::string().swap(bytes);  // each file's memory goes back once it is compressed
  }
  return zip.finish();
}

}  // namespace keyfold
