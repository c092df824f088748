#include "backup/load_backup_folder.h"

#include <sqlite3.h>

#include <new>
#include <optional>
#include <string_view>
#include <variant>

#include "backup/backup_format.h"
#include "backup/copy_database.h"
#include "backup/csv.h"
#include "backup/manifest_file.h"
#include "backup/table_columns.h"
#include "common/calendar_date.h"
#include "common/file_io.h"
#include "common/json.h"
#include "common/sha256.h"
#include "db/migrate_schema.h"
#include "db/schema.h"
#include "pricing/snapshot_checks.h"

namespace keyfold {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kUnsupportedFormat = "Unsupported backup format/version.";
constexpr std::string_view kBrokenRelationships = "Backup contains broken relationships.";
constexpr std::string_view kDefaultsOverCapacity = "Guest defaults exceed apartment capacity.";
constexpr std::string_view kInvalidDocuments = "Backup contains invalid documents.";
constexpr std::string_view kInvalidPricingSettings = "Backup contains invalid pricing settings.";
constexpr std::string_view kInvalidReservations = "Backup contains invalid reservations.";

// Files are read in pieces of this size.
constexpr std::size_t kPieceSize = std::size_t{1} << 20;
// The most text a header may hold; the columns' names are a few hundred bytes.
constexpr std::size_t kHeaderSizeLimit = std::size_t{1} << 20;

std::string damaged_file_message(std::string_view file) {
  return "Backup file is missing, changed or damaged: " + std::string(file);
}

std::string invalid_columns_message(std::string_view file) { return "Invalid columns in " + std::string(file); }

// Where a table's rows come from, by the backup's format version: the tables that later
// schema versions added are left empty, or seeded as the migration that added them seeds them.
struct TableSource {
  bool from_file = true;
  std::optional<std::string_view> seed;
};

TableSource table_source(std::string_view table, std::int64_t version) {
  if (table == "apartment_defaults" && version < 4) return {false, schema::seed_apartment_defaults};
  if (table == "pricing_settings" && version < 3) return {false, schema::seed_pricing_settings};
  if ((table == "pricing_periods" || table == "apartment_rates") && version < 2) return {false, std::nullopt};
  if (table == "assistant_requests" && version < 3) return {false, std::nullopt};
  if (table == "assistant_operations" && version < 5) return {false, std::nullopt};
  return {};
}

// The manifest's format version, when it is one this program reads.
std::optional<std::int64_t> supported_version(const Json& manifest) {
  if (!manifest.is_object()) return std::nullopt;
  const auto format = manifest.find("format");
  if (format == manifest.end() || !format->is_string() || format->get_ref<const std::string&>() != backup_format_name) {
    return std::nullopt;
  }
  const auto version = manifest.find("version");
  const auto schema_version = manifest.find("schemaVersion");
  if (version == manifest.end() || schema_version == manifest.end()) return std::nullopt;
  const std::optional<std::int64_t> v = json_as_i64(*version);
  const std::optional<std::int64_t> s = json_as_i64(*schema_version);
  if (!v || !s || *v != *s || *v < 1 || *v > backup_format_version) return std::nullopt;
  return v;
}

bool digest_matches(const Json& manifest, const std::string& file, const std::string& digest) {
  const auto digests = manifest.find("sha256");
  if (digests == manifest.end() || !digests->is_object()) return false;
  const auto listed = digests->find(file);
  if (listed == digests->end() || !listed->is_string()) return false;
  return listed->get_ref<const std::string&>() == digest;
}

Status bind_value(Statement& insert, int index, const SqlValue& value) {
  if (std::holds_alternative<SqlNull>(value)) return insert.bind_null(index);
  if (const auto* integer = std::get_if<std::int64_t>(&value)) return insert.bind_i64(index, *integer);
  if (const auto* text = std::get_if<SqlText>(&value)) return insert.bind_text(index, text->text);
  return insert.bind_blob(index, std::string_view(std::get<SqlBlob>(value).bytes));
}

// The most a record may hold for SQLite to store it: the engine's longest string or blob (a row
// counts as one), as Base64 text, with room for the other fields, the commas and the NULL marks.
std::size_t storable_record_size(Connection& db) {
  const auto longest = static_cast<std::size_t>(sqlite3_limit(db.handle(), SQLITE_LIMIT_LENGTH, -1));
  return longest / 3 * 4 + 4096;
}

// Takes the records of one table's file: the header, checked against the table's columns, then
// every record as one row.
class TableFileRecords {
 public:
  TableFileRecords(Connection& db, std::string_view table, std::string file, std::vector<TableColumn> columns,
                   bool without_snapshot)
      : db_(db), table_(table), file_(std::move(file)), columns_(std::move(columns)),
        without_snapshot_(without_snapshot) {}

  bool header_seen() const { return header_seen_; }

  Status take(std::vector<std::string>& fields, CsvReader& reader) {
    if (!header_seen_) {
      header_seen_ = true;
      return take_header(fields, reader);
    }
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      KF_ASSIGN(const SqlValue value, decode_csv_cell(table_, columns_[i], fields[i]));
      KF_TRY(bind_value(*insert_, static_cast<int>(i) + 1, value));
    }
    if (without_snapshot_) KF_TRY(insert_->bind_null(static_cast<int>(columns_.size()) + 1));
    return insert_->execute();
  }

 private:
  Status take_header(const std::vector<std::string>& fields, CsvReader& reader) {
    bool header_matches = fields.size() == columns_.size();
    for (std::size_t i = 0; header_matches && i < fields.size(); ++i) header_matches = fields[i] == columns_[i].name;
    if (!header_matches) return fail(invalid_columns_message(file_));

    // The inserts into issued_documents have just made SQLite count their ids: the table must
    // end with exactly the backup's rows.
    if (table_ == "sqlite_sequence") KF_TRY(db_.execute_batch("DELETE FROM sqlite_sequence"));

    const std::size_t value_count = columns_.size() + (without_snapshot_ ? 1 : 0);
    std::string sql = "INSERT INTO " + std::string(table_) + " VALUES(";
    const std::vector<std::string> placeholders = repeat_placeholders(value_count);
    for (std::size_t i = 0; i < placeholders.size(); ++i) sql += (i == 0 ? "" : ",") + placeholders[i];
    sql += ")";
    // One statement serves every record of the table: the text would be the same for each.
    KF_ASSIGN(Statement insert, db_.prepare(sql));
    insert_.emplace(std::move(insert));
    reader.limit_record_size(storable_record_size(db_), sqlite3_errstr(SQLITE_TOOBIG));
    return success();
  }

  Connection& db_;
  std::string_view table_;
  std::string file_;
  std::vector<TableColumn> columns_;
  bool without_snapshot_;
  bool header_seen_ = false;
  std::optional<Statement> insert_;
};

// The lower-case hexadecimal SHA-256 of a file, read in pieces.
Result<std::string> file_digest(const fs::path& path) {
  Sha256Hasher hasher;
  KF_TRY(read_regular_file_in_pieces(path, kPieceSize, [&](std::string_view piece) {
    hasher.update(piece);
    return success();
  }));
  return to_lower_hex(hasher.finish());
}

// Reads one table's file in pieces, never whole: first for its digest, then again for its
// header and records. The second reading hashes the bytes it parses too, and reads on to the
// end when the content fails, so that a file changed between the two answers the digest's
// message, as a damaged one does; the rows it inserted go with the caller's transaction.
// `widest` is the most columns any backed-up table has: no header may have more fields.
Status read_table_file(Connection& db, const fs::path& folder, const Json& manifest, std::string_view table,
                       std::int64_t version, std::size_t widest) {
  const std::string file = csv_file_name(table);
  KF_ASSIGN(const std::string digest, file_digest(folder / file));
  if (!digest_matches(manifest, file, digest)) return fail(damaged_file_message(file));

  KF_ASSIGN(std::vector<TableColumn> columns, read_table_columns(db, table));
  const bool without_snapshot = version == 1 && table == "bookings";
  if (without_snapshot && !columns.empty()) columns.pop_back();

  TableFileRecords records(db, table, file, std::move(columns), without_snapshot);
  CsvReader reader;
  // A header longer or wider than these cannot be the columns' names.
  reader.limit_record_size(kHeaderSizeLimit, invalid_columns_message(file));
  reader.limit_header_fields(widest, invalid_columns_message(file));
  const CsvReader::RecordHandler take = [&](std::vector<std::string>& fields) { return records.take(fields, reader); };
  Sha256Hasher hasher;
  Status content = success();
  KF_TRY(read_regular_file_in_pieces(folder / file, kPieceSize, [&](std::string_view piece) {
    hasher.update(piece);
    if (content.ok()) content = reader.feed(piece, take);
    return success();
  }));
  if (content.ok()) content = reader.finish(take);
  if (to_lower_hex(hasher.finish()) != digest) return fail(damaged_file_message(file));
  KF_TRY(content);
  // An empty file has no header at all.
  if (!records.header_seen()) return fail(invalid_columns_message(file));
  return success();
}

// Fills one table from its file; when there is no memory for what a record holds, a short
// sentence says so instead of an exception.
Status fill_table_from_file(Connection& db, const fs::path& folder, const Json& manifest, std::string_view table,
                            std::int64_t version, std::size_t widest) {
  try {
    return read_table_file(db, folder, manifest, table, version, widest);
  } catch (const std::bad_alloc&) {
    return fail("There is not enough memory to read " + csv_file_name(table) + ".");
  }
}

Status check_json_column(Connection& db, std::string_view column, std::string_view table) {
  KF_ASSIGN(Statement select, db.prepare("SELECT " + std::string(column) + " FROM " + std::string(table)));
  for (;;) {
    KF_ASSIGN(const bool row, select.step());
    if (!row) return success();
    KF_ASSIGN(const std::string text, select.column_text(0));
    if (Result<Json> parsed = parse_json(text); !parsed.ok()) {
      select.reset();
      return std::move(parsed).take_error();
    }
  }
}

Status check_saved_quotes(Connection& db) {
  {
    KF_ASSIGN(Statement stays, db.prepare("SELECT pricing_snapshot,apartment_id,arrival,departure,total_cents FROM "
                                          "bookings WHERE pricing_snapshot IS NOT NULL"));
    for (;;) {
      KF_ASSIGN(const bool row, stays.step());
      if (!row) break;
      KF_ASSIGN(const std::string snapshot, stays.column_text(0));
      KF_ASSIGN(const std::int64_t apartment_id, stays.column_i64(1));
      KF_ASSIGN(const std::string arrival, stays.column_text(2));
      KF_ASSIGN(const std::string departure, stays.column_text(3));
      KF_ASSIGN(const std::int64_t total_cents, stays.column_i64(4));
      if (Status checked = check_pricing_snapshot(snapshot, apartment_id, arrival, departure, total_cents);
          !checked.ok()) {
        stays.reset();
        return checked;
      }
    }
  }
  // Every reservation passes the first test before any meets the second.
  KF_ASSIGN(Statement deposits,
            db.prepare("SELECT pricing_snapshot,deposit_cents FROM bookings WHERE pricing_snapshot IS NOT NULL"));
  for (;;) {
    KF_ASSIGN(const bool row, deposits.step());
    if (!row) return success();
    KF_ASSIGN(const std::string snapshot, deposits.column_text(0));
    KF_ASSIGN(const std::int64_t deposit_cents, deposits.column_i64(1));
    if (Status checked = check_advance_policy(snapshot, deposit_cents); !checked.ok()) {
      deposits.reset();
      return checked;
    }
  }
}

// The overlap rule compares date texts, which only holds for canonical dates: a text that is
// not one would let a later save double-book the stay it stands for.
bool is_canonical_date(const Statement& row, int column) {
  if (row.column_type(column) != SQLITE_TEXT) return false;
  const auto text = row.column_text(column);
  if (!text.ok() || text->size() != 10) return false;
  const auto date = parse_calendar_date(*text);
  return date.ok() && format_ymd(*date) == *text;
}

Status check_reservation_dates(Connection& db) {
  KF_ASSIGN(Statement stays, db.prepare("SELECT arrival,departure FROM bookings"));
  for (;;) {
    KF_ASSIGN(const bool row, stays.step());
    if (!row) return success();
    // Canonical dates order as texts, so the departure's text must come after the arrival's.
    if (!is_canonical_date(stays, 0) || !is_canonical_date(stays, 1) ||
        *stays.column_text(1) <= *stays.column_text(0)) {
      stays.reset();
      return fail(std::string(kInvalidReservations));
    }
  }
}

Status check_whole_database(Connection& db) {
  {
    KF_ASSIGN(Statement check, db.prepare("PRAGMA foreign_key_check"));
    KF_ASSIGN(const bool broken, check.step());
    check.reset();
    if (broken) return fail(std::string(kBrokenRelationships));
  }
  KF_ASSIGN(const std::int64_t over_capacity, count_defaults_over_capacity(db));
  if (over_capacity > 0) return fail(std::string(kDefaultsOverCapacity));
  KF_TRY(check_json_column(db, "value", "document_settings"));
  KF_TRY(check_json_column(db, "snapshot", "issued_documents"));
  KF_TRY(check_json_column(db, "snapshot", "voucher_revisions"));
  KF_ASSIGN(const std::int64_t invalid_documents, count_invalid_documents(db));
  if (invalid_documents > 0) return fail(std::string(kInvalidDocuments));
  KF_TRY(check_saved_quotes(db));
  // Every price quote and advance payment reads the one settings row.
  KF_ASSIGN(const std::int64_t settings_rows, db.query_single_i64("SELECT count(*) FROM pricing_settings WHERE id=1"));
  if (settings_rows != 1) return fail(std::string(kInvalidPricingSettings));
  return check_reservation_dates(db);
}

Status replace_rows(Connection& db, const fs::path& folder, const Json& manifest, std::int64_t version) {
  KF_ASSIGN(Transaction transaction, Transaction::begin_deferred(db));
  for (auto table = backup_tables.rbegin(); table != backup_tables.rend(); ++table) {
    KF_TRY(db.execute_batch("DELETE FROM " + std::string(*table)));
  }
  KF_ASSIGN(const std::size_t widest, count_widest_backup_table(db));
  for (const std::string_view table : backup_tables) {
    const TableSource source = table_source(table, version);
    if (source.seed) KF_TRY(db.execute_batch(*source.seed));
    if (!source.from_file) continue;
    KF_TRY(fill_table_from_file(db, folder, manifest, table, version, widest));
  }
  KF_TRY(check_whole_database(db));
  return transaction.commit();
}

}  // namespace

std::vector<std::string> repeat_placeholders(std::size_t count) { return std::vector<std::string>(count, "?"); }

Result<std::int64_t> count_defaults_over_capacity(Connection& db) {
  return db.query_single_i64(
      "SELECT count(*) FROM apartment_defaults d JOIN apartments a ON a.id=d.apartment_id WHERE d.adults>a.adults OR "
      "d.children>a.children");
}

Result<std::int64_t> count_invalid_documents(Connection& db) {
  // substr() of an empty blob is NULL, which no comparison refuses: coalesce makes it an empty
  // blob, which is no PDF either.
  return db.query_single_i64(
      "SELECT (SELECT count(*) FROM issued_documents WHERE kind NOT IN ('invoice','voucher') OR (bytes IS NOT NULL "
      "AND coalesce(substr(bytes,1,4),X'')!=X'25504446'))+(SELECT count(*) FROM voucher_revisions WHERE "
      "coalesce(substr(bytes,1,4),X'')!=X'25504446')");
}

Result<Connection> load_backup_folder(Connection& live, const fs::path& folder) {
  KF_ASSIGN(const std::string manifest, read_manifest_file(folder));
  return load_backup_folder(live, folder, manifest);
}

Result<Connection> load_backup_folder(Connection& live, const fs::path& folder, std::string_view manifest_text) {
  KF_ASSIGN(const Json manifest, parse_json(manifest_text));
  const std::optional<std::int64_t> version = supported_version(manifest);
  if (!version) return fail(std::string(kUnsupportedFormat));

  // Attachable, so that a restore can replace the live rows from it under one write lock.
  KF_ASSIGN(Connection db, Connection::open_attachable_in_memory());
  KF_TRY(copy_database(live, db));
  KF_TRY(upgrade_schema(db));
  KF_TRY(db.execute_batch("PRAGMA foreign_keys=ON;"));
  KF_TRY(replace_rows(db, folder, manifest, *version));
  return db;
}

}  // namespace keyfold
