/*
 * Exercises the helpers that define the backup's file format. The manifest writer is checked for
 * an exact JSON layout, and the README constant for its size and its single line end.
 * encode_csv_cell turns the current column of a stepped SQLite statement into cell text according
 * to its storage class. decode_csv_cell turns cell text back into an SqlValue, choosing the
 * conversion from the table name and the column's declared type. Each case table pairs an input
 * with the exact result or error text the functions must produce.
 */
#include "backup/backup_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

#include "common/sqlite.h"
#include "common/text.h"

namespace keyfold {
namespace {

// The map is given out of order, yet apartments.csv comes first in the output. Keys come out
// sorted, with two-space indents, and the closing brace has no newline after it.
TEST(BackupManifest, HasTheExactPrettyFormWithoutAFinalLineEnd) {
  std::map<std::string, std::string> digests;
  digests["bookings.csv"] = std::string(64, 'b');
  digests["apartments.csv"] = std::string(64, 'a');
  const std::string expected = "{\n"
                               "  \"format\": \"Keyfold CSV backup\",\n"
                               "  \"schemaVersion\": 5,\n"
                               "  \"sha256\": {\n"
                               "    \"apartments.csv\": \"" + std::string(64, 'a') + "\",\n"
                               "    \"bookings.csv\": \"" + std::string(64, 'b') + "\"\n"
                               "  },\n"
                               "  \"version\": 5\n"
                               "}";
  // The digests are written verbatim as 64-character strings, and the format and version fields
  // appear around the sha256 object in key order.
  EXPECT_EQ(write_manifest_json(digests), expected);
}

TEST(BackupReadme, IsOneLineWithItsLineEnd) {
  // The whole text is 422 bytes and holds exactly one '\n', at index 421, so the README is a
  // single line ended by its line end.
  EXPECT_EQ(backup_readme_text.size(), 422u);
  EXPECT_EQ(backup_readme_text.find('\n'), backup_readme_text.size() - 1);
  EXPECT_NE(backup_readme_text.find("NULL is \\N; leading text backslashes are doubled."), std::string_view::npos);
}

TEST(EncodeCsvCell, WritesEachStorageClassAsTheFormatSays) {
  auto db = Connection::open_in_memory();
  ASSERT_TRUE(db.ok());
  // Each expression is selected alone so its value reaches the encoder with SQLite's own storage
  // class. NULL becomes \N, integers and reals are written in plain decimal (2.0 as 2, 1e20 with
  // all its digits), and blobs become Base64. A text starting with a backslash gets one more in
  // front, while a backslash elsewhere is left alone.
  const struct {
    std::string expression;
    std::string cell;
  } cases[] = {
      {"NULL", "\\N"},
      {"0", "0"},
      {"-12", "-12"},
      {"10000000000", "10000000000"},
      {"9223372036854775807", "9223372036854775807"},
      {"-9223372036854775807 - 1", "-9223372036854775808"},
      {"1.5", "1.5"},
      {"2.0", "2"},
      {"0.0001", "0.0001"},
      {"1e20", "100000000000000000000"},
      {"-0.25", "-0.25"},
      {"''", ""},
      {"'plain text'", "plain text"},
      {"'\\N'", "\\\\N"},
      {"'\\x'", "\\\\x"},
      {"'\\'", "\\\\"},
      {"'a\\b'", "a\\b"},
      {"' lead'", " lead"},
      {"'a' || char(0) || 'b'", std::string("a\0b", 3)},
      {"'čćž'", "čćž"},
      {"x''", ""},
      {"x'25504446'", "JVBERg=="},
      {"x'00ff10'", "AP8Q"},
  };
  for (const auto& c : cases) {
    auto select = db->prepare("SELECT " + c.expression);
    ASSERT_TRUE(select.ok()) << select.error();
    ASSERT_TRUE(select->step().ok());
    // Preloading "stale" shows that encode_csv_cell replaces the cell's contents rather than
    // appending to them.
    std::string cell = "stale";
    const Status encoded = encode_csv_cell(select->handle(), 0, cell);
    ASSERT_TRUE(encoded.ok()) << c.expression << ": " << encoded.error();
    EXPECT_EQ(cell, c.cell) << c.expression;
  }
}

TEST(EncodeCsvCell, RefusesTextThatIsNotUtf8WithTheUtf8CheckText) {
  auto db = Connection::open_in_memory();
  ASSERT_TRUE(db.ok());
  // CAST stores these bytes as TEXT without any validation. The expected error is whatever
  // check_utf8 reports for the same bytes, so the encoder must pass that text through unchanged.
  auto select = db->prepare("SELECT CAST(x'6f6bff' AS TEXT)");
  ASSERT_TRUE(select.ok());
  ASSERT_TRUE(select->step().ok());
  std::string cell;
  const Status encoded = encode_csv_cell(select->handle(), 0, cell);
  ASSERT_FALSE(encoded.ok());
  EXPECT_EQ(encoded.error(), check_utf8("ok\xff").error());
}

TEST(DecodeCsvCell, DecodesByTheDeclaredTypeOfTheColumn) {
  // Integer and blob decoding happens only when the declared type is exactly "INTEGER" or "BLOB";
  // lowercase "integer" falls back to text. In sqlite_sequence, the seq column with an empty
  // declared type is read as an integer.
  const TableColumn integer{"total_cents", "INTEGER"};
  const TableColumn blob{"bytes", "BLOB"};
  const TableColumn text{"notes", "TEXT"};
  const TableColumn seq{"seq", ""};
  const TableColumn name{"name", ""};
  // "\N" is NULL in every table. Integers accept a sign, including "-0" and "+7", across the full
  // int64 range. A text cell starting with two backslashes loses one ("\\N" gives the text \N),
  // while a lone "\" or "\x" stays as written. The sqlite_sequence name column keeps its
  // backslashes untouched.
  const struct {
    std::string table;
    TableColumn column;
    std::string cell;
    SqlValue value;
  } cases[] = {
      {"bookings", integer, "\\N", SqlNull{}},
      {"bookings", text, "\\N", SqlNull{}},
      {"issued_documents", blob, "\\N", SqlNull{}},
      {"sqlite_sequence", name, "\\N", SqlNull{}},
      {"bookings", integer, "-0", std::int64_t{0}},
      {"bookings", integer, "+7", std::int64_t{7}},
      {"bookings", integer, "9223372036854775807", INT64_MAX},
      {"bookings", integer, "-9223372036854775808", INT64_MIN},
      {"issued_documents", blob, "", SqlBlob{""}},
      {"issued_documents", blob, "JVBERg==", SqlBlob{"%PDF"}},
      {"bookings", text, "", SqlText{""}},
      {"bookings", text, "\\\\N", SqlText{"\\N"}},
      {"bookings", text, "\\\\\\x", SqlText{"\\\\x"}},
      {"bookings", text, "\\x", SqlText{"\\x"}},
      {"bookings", text, "\\", SqlText{"\\"}},
      {"bookings", text, "42", SqlText{"42"}},
      {"bookings", TableColumn{"x", "integer"}, "42", SqlText{"42"}},  // declared types match exactly
      {"sqlite_sequence", seq, "12", std::int64_t{12}},
      {"sqlite_sequence", name, "\\\\issued", SqlText{"\\\\issued"}},
      {"other", seq, "12", SqlText{"12"}},
  };
  for (const auto& c : cases) {
    const auto decoded = decode_csv_cell(c.table, c.column, c.cell);
    ASSERT_TRUE(decoded.ok()) << c.cell << ": " << decoded.error();
    EXPECT_EQ(*decoded, c.value) << c.table << "." << c.column.name << " " << c.cell;
  }
}

TEST(DecodeCsvCell, PassesTheParsersTextsThrough) {
  const TableColumn integer{"id", "INTEGER"};
  const TableColumn blob{"bytes", "BLOB"};
  // The messages come straight from the integer and Base64 parsers, and their positions count from
  // 1. For example, the space in "7 " is at position 2, and the space in "JVBE Rg=" is at position
  // 5.
  const struct {
    std::string table;
    TableColumn column;
    std::string cell;
    std::string message;
  } cases[] = {
      {"bookings", integer, "", "Invalid integer: the text is empty; expected decimal digits."},
      {"bookings", integer, "7 ", "Invalid integer: unexpected character at position 2; expected a decimal digit."},
      {"bookings", integer, "1.5", "Invalid integer: unexpected character at position 2; expected a decimal digit."},
      {"bookings", integer, "9223372036854775808", "Integer too large: the largest allowed is 9223372036854775807."},
      {"sqlite_sequence", TableColumn{"seq", ""}, "x", "Invalid integer: unexpected character at position 1; expected a decimal digit."},
      {"issued_documents", blob, "JVBERg", "Invalid Base64: the length 6 is not a multiple of 4."},
      {"issued_documents", blob, "JVBE Rg=", "Invalid Base64 character at position 5; expected A-Z, a-z, 0-9, + or /."},
      {"issued_documents", blob, "JVBERh==", "Invalid Base64 ending at position 6: the unused bits are not zero."},
  };
  for (const auto& c : cases) {
    const auto decoded = decode_csv_cell(c.table, c.column, c.cell);
    ASSERT_FALSE(decoded.ok()) << c.cell;
    EXPECT_EQ(decoded.error(), c.message) << c.cell;
  }
}

}  // namespace
}  // namespace keyfold
