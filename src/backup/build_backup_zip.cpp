#include "backup/build_backup_zip.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <vector>

#include "backup/backup_format.h"
#include "backup/copy_database.h"
#include "backup/csv.h"
#include "backup/table_columns.h"
#include "backup/zip_writer.h"
#include "common/sha256.h"
#include "db/migrate_schema.h"

namespace keyfold {
namespace {

// CSV text is handed on in pieces of about this size, so a table is never held whole.
constexpr std::size_t kPieceSize = std::size_t{1} << 20;

// Where a table's CSV text goes as it is written: to the archive's compressor and the digest.
class CsvSink {
 public:
  virtual ~CsvSink() = default;
  virtual Status take(std::string_view piece) = 0;
};

Status write_table_csv(Connection& copy, std::string_view table, CsvSink& sink) {
  KF_ASSIGN(const std::vector<TableColumn> columns, read_table_columns(copy, table));
  CsvWriter writer;
  writer.reserve(kPieceSize + kPieceSize / 2);
  for (const TableColumn& column : columns) writer.add_field(column.name);
  writer.end_record();

  KF_ASSIGN(Statement select, copy.prepare("SELECT * FROM " + std::string(table)));
  const int count = static_cast<int>(columns.size());
  std::string cell;
  std::string piece;
  for (;;) {
    KF_ASSIGN(const bool row, select.step());
    if (!row) break;
    for (int i = 0; i < count; ++i) {
      if (Status encoded = encode_csv_cell(select.handle(), i, cell); !encoded.ok()) {
        select.reset();
        return encoded;
      }
      writer.add_field(cell);
    }
    writer.end_record();
    if (writer.size() >= kPieceSize) {
      piece = writer.take();
      if (Status taken = sink.take(piece); !taken.ok()) {
        select.reset();
        return taken;
      }
      writer.reserve(kPieceSize + kPieceSize / 2);
    }
  }
  piece = writer.take();
  return sink.take(piece);
}

// Writes every table's CSV into memory whole.
class CollectingSink : public CsvSink {
 public:
  Status take(std::string_view piece) override {
    text.append(piece);
    return success();
  }
  std::string text;
};

// Compresses and hashes a table's CSV as it is written.
class ArchivingSink : public CsvSink {
 public:
  explicit ArchivingSink(std::string name) : entry(std::move(name)) {}
  Status take(std::string_view piece) override {
    hasher.update(piece);
    return entry.write(piece);
  }
  DeflatedEntry entry;
  Sha256Hasher hasher;
};

// Hands memory that was freed back to the system. The working copy's pages are many small
// blocks that glibc keeps for reuse, and the archive that follows is one large block that
// cannot reuse them: without this, both would count towards the peak.
void release_freed_memory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

// The working copy: a private in-memory copy of the live database at the current schema.
Result<Connection> open_working_copy(Connection& live) {
  KF_ASSIGN(Connection copy, Connection::open_in_memory());
  KF_TRY(copy_database(live, copy));
  KF_TRY(upgrade_schema(copy));
  return copy;
}

}  // namespace

Result<BackupFiles> write_backup_csv_files(Connection& live) {
  KF_ASSIGN(Connection copy, open_working_copy(live));
  BackupFiles files;
  for (const std::string_view table : backup_tables) {
    CollectingSink sink;
    KF_TRY(write_table_csv(copy, table, sink));
    files.emplace(csv_file_name(table), std::move(sink.text));
  }
  return files;
}

std::map<std::string, std::string> hash_backup_files(const BackupFiles& files) {
  std::map<std::string, std::string> digests;
  for (const auto& [name, bytes] : files) digests.emplace(name, sha256_hex(bytes));
  return digests;
}

Result<std::string> build_backup_zip(Connection& live) {
  // Each table's CSV is compressed and hashed while it is written, so neither the CSV files nor
  // their copies are ever held whole; the compressed entries wait, in name order, until the
  // manifest that lists their digests can join them.
  std::map<std::string, DeflatedEntry> entries;
  std::map<std::string, std::string> digests;
  {
    KF_ASSIGN(Connection copy, open_working_copy(live));
    for (const std::string_view table : backup_tables) {
      const std::string name = csv_file_name(table);
      ArchivingSink sink(name);
      KF_TRY(write_table_csv(copy, table, sink));
      KF_TRY(sink.entry.finish());
      digests.emplace(name, to_lower_hex(sink.hasher.finish()));
      entries.emplace(name, std::move(sink.entry));
    }
  }  // the working copy is closed before the archive is put together
  release_freed_memory();

  for (const auto& [name, text] : {std::pair<std::string, std::string>(std::string(manifest_file_name),
                                                                       write_manifest_json(digests)),
                                   std::pair<std::string, std::string>(std::string(readme_file_name),
                                                                       std::string(backup_readme_text))}) {
    DeflatedEntry entry(name);
    KF_TRY(entry.write(text));
    KF_TRY(entry.finish());
    entries.emplace(name, std::move(entry));
  }

  ZipWriter zip;
  std::size_t compressed = 0;
  for (const auto& [name, entry] : entries) compressed += entry.compressed_size();
  zip.reserve(compressed, entries.size());
  for (auto& [name, entry] : entries) KF_TRY(zip.add_entry(std::move(entry)));
  return zip.finish();
}

}  // namespace keyfold
