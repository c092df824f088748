#pragma once

// The backup archive's format: the exported tables, the manifest, the read-me, and the two-way
// encoding of one database value as one CSV cell.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>

#include "common/result.h"

struct sqlite3_stmt;

namespace keyfold {

inline constexpr std::string_view backup_format_name = "Keyfold CSV backup";
inline constexpr std::int64_t backup_format_version = 5;
inline constexpr std::int64_t backup_schema_version = 5;
inline constexpr std::string_view manifest_file_name = "manifest.json";
inline constexpr std::string_view readme_file_name = "README.txt";
inline constexpr std::string_view csv_file_suffix = ".csv";

// Every exported table, each after the tables it references: filled in this order, emptied in
// the reverse one. schema_migrations stays with the receiving database.
inline constexpr std::array<std::string_view, 12> backup_tables = {
    "apartments",        "apartment_defaults", "pricing_settings", "pricing_periods",
    "apartment_rates",   "bookings",           "assistant_requests", "assistant_operations",
    "document_settings", "issued_documents",   "voucher_revisions",  "sqlite_sequence",
};

// The one line of README.txt, its LF included.
extern const std::string_view backup_readme_text;

// "{table}.csv"
std::string csv_file_name(std::string_view table);

// The manifest's text: the four members in byte order of their keys, two spaces of indent per
// level, LF line ends, no line end after the closing brace. `digests` maps CSV file names to
// their lower-case hexadecimal SHA-256.
std::string write_manifest_json(const std::map<std::string, std::string>& digests);

// One column as "PRAGMA table_info" lists it.
struct TableColumn {
  std::string name;
  std::string declared_type;  // empty for a column declared without a type

  bool operator==(const TableColumn&) const = default;
};

// A value to bind for one column of a restored row.
struct SqlNull {
  bool operator==(const SqlNull&) const = default;
};
struct SqlText {
  std::string text;
  bool operator==(const SqlText&) const = default;
};
struct SqlBlob {
  std::string bytes;
  bool operator==(const SqlBlob&) const = default;
};
using SqlValue = std::variant<SqlNull, std::int64_t, SqlText, SqlBlob>;

// The cell text of column `index` of the statement's current row, written into `cell` (which
// is cleared first), chosen by the stored value's storage class: NULL as "\N"; an integer in
// decimal; a real as the shortest decimal that reads back the same, never with an exponent;
// text unchanged, with one more backslash in front when it starts with a backslash; a blob in
// Base64. Text that is not valid UTF-8 fails with the UTF-8 check's text.
Status encode_csv_cell(sqlite3_stmt* row, int index, std::string& cell);

// The value of one cell of table `table`, decoded by its column's declared type: "\N" is NULL;
// an INTEGER column (and sqlite_sequence's seq) holds a strict decimal integer; a BLOB column
// strict Base64; sqlite_sequence's name is taken unchanged; any other column is text, losing the
// first of two leading backslashes. Failures answer the integer parser's or the Base64
// decoder's text.
Result<SqlValue> decode_csv_cell(std::string_view table, const TableColumn& column, std::string_view cell);

}  // namespace keyfold
