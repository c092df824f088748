/*
 * Writes and reads the text form of a backup: one CSV file per table, cells converted to and from
 * SQLite values, and a manifest of each file's digest. encode_csv_cell marks NULL as \N, writes
 * numbers as plain digits and base64-encodes blobs. It also doubles a leading backslash in text,
 * so a text cell is never read back as the null marker. decode_csv_cell picks the kind of value
 * from the column's declared type.
 */
#include "backup/backup_format.h"

#include <sqlite3.h>

#include <charconv>

#include "common/base64.h"
#include "common/integer_text.h"
#include "common/text.h"

namespace keyfold {

const std::string_view backup_readme_text =
    "Keyfold complete backup. Extract this ZIP and select the folder in Backup & Restore. Keep ALL CSV files "
    "and manifest.json together, unchanged. UTF-8 CSV: amounts are cents; PDFs are base64; NULL is \\N; leading "
    "text backslashes are doubled. Restore replaces all app records, settings, PDFs and voucher history. Desktop "
    "KeyfoldData files and app language preference are not included. Contains personal data: store securely.\n";

namespace {

constexpr std::string_view kNullCell = "\\N";
constexpr std::string_view kSequenceTable = "sqlite_sequence";

void append_number(std::string& out, auto value, auto... format) {
  char digits[512];
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value, format...);
  if (error == std::errc()) {
    out.append(digits, end);
  } else {
    // Only a real beyond 1e508 could overflow the buffer, and no real reaches that.
    out.append("0");
  }
}

}  // namespace

std::string csv_file_name(std::string_view table) {
  std::string name(table);
  name += csv_file_suffix;
  return name;
}

std::string write_manifest_json(const std::map<std::string, std::string>& digests) {
  // The keys and digests are our own file names and hexadecimal digits: nothing to escape.
  std::string out = "{\n  \"format\": \"";
  out += backup_format_name;
  out += "\",\n  \"schemaVersion\": ";
  out += std::to_string(backup_schema_version);
  out += ",\n  \"sha256\": {";
  bool first = true;
  // std::map iterates names in sorted order, so the same files always give the same manifest text;
  // an empty map writes "sha256": {}.
  for (const auto& [name, digest] : digests) {
    out += first ? "\n" : ",\n";
    first = false;
    out += "    \"" + name + "\": \"" + digest + "\"";
  }
  out += first ? "}" : "\n  }";
  out += ",\n  \"version\": ";
  out += std::to_string(backup_format_version);
  out += "\n}";
  return out;
}

Status encode_csv_cell(sqlite3_stmt* row, int index, std::string& cell) {
  cell.clear();
  switch (sqlite3_column_type(row, index)) {
    case SQLITE_NULL:
      cell.append(kNullCell);
      return success();
    case SQLITE_INTEGER:
      append_number(cell, static_cast<std::int64_t>(sqlite3_column_int64(row, index)));
      return success();
    case SQLITE_FLOAT:
      // Fixed notation with no precision given is the shortest text that reads back the same.
      append_number(cell, sqlite3_column_double(row, index), std::chars_format::fixed);
      return success();
    case SQLITE_TEXT: {
      // sqlite3_column_text is called before sqlite3_column_bytes, the order SQLite needs for the
      // byte count to match the text returned. Text that is not UTF-8 fails the whole cell.
      const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(row, index));
      const std::string_view text(data == nullptr ? "" : data, static_cast<std::size_t>(sqlite3_column_bytes(row, index)));
      KF_TRY(check_utf8(text));
      // Example: the text "\N" becomes "\\N", three characters, which no longer equals the
      // two-character null marker.
      if (!text.empty() && text.front() == '\\') cell += '\\';
      cell.append(text);
      return success();
    }
    // Blobs, and any column type not handled above, end up here. A null pointer is read only with
    // a length of zero.
    default: {
      const auto* data = static_cast<const char*>(sqlite3_column_blob(row, index));
      append_base64(cell, std::string_view(data, data == nullptr ? 0 : static_cast<std::size_t>(sqlite3_column_bytes(row, index))));
      return success();
    }
  }
}

Result<SqlValue> decode_csv_cell(std::string_view table, const TableColumn& column, std::string_view cell) {
  if (cell == kNullCell) return SqlValue(SqlNull{});
  const bool sequence_table = table == kSequenceTable;
  // In sqlite_sequence the seq column is read as an integer, whatever its declared type.
  if (column.declared_type == "INTEGER" || (sequence_table && column.name == "seq")) {
    KF_ASSIGN(const std::int64_t value, parse_i64_text(cell));
    return SqlValue(value);
  }
  if (column.declared_type == "BLOB") {
    KF_ASSIGN(std::string bytes, decode_base64(cell));
    return SqlValue(SqlBlob{std::move(bytes)});
  }
  if (sequence_table) return SqlValue(SqlText{std::string(cell)});
  // Only a doubled backslash is undone: "\\x" reads back as "\x", and any other text is kept as it
  // is.
  if (cell.starts_with("\\\\")) cell.remove_prefix(1);
  return SqlValue(SqlText{std::string(cell)});
}

}  // namespace keyfold
