#include "backup/csv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace keyfold {
namespace {

using Records = std::vector<std::vector<std::string>>;

std::string write_records(const Records& records) {
  CsvWriter writer;
  for (const auto& record : records) {
    for (const auto& field : record) writer.add_field(field);
    writer.end_record();
  }
  return writer.take();
}

Result<Records> read_records(std::string_view data) {
  CsvReader reader(data);
  Records records;
  std::vector<std::string> fields;
  for (;;) {
    KF_ASSIGN(const bool more, reader.read_record(fields));
    if (!more) break;
    records.push_back(fields);
  }
  return records;
}

TEST(CsvWriter, QuotesOnlyWhatNeedsQuotes) {
  const struct {
    std::string field;
    std::string written;
  } cases[] = {
      {"plain", "plain"},
      {"", ""},
      {" leading and trailing ", " leading and trailing "},
      {"\\N", "\\N"},
      {"# not a comment", "# not a comment"},
      {"tab\there", "tab\there"},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"\"", "\"\"\"\""},
      {"line\nbreak", "\"line\nbreak\""},
      {"carriage\rreturn", "\"carriage\rreturn\""},
      {"crlf\r\n", "\"crlf\r\n\""},
      {std::string("nul\0byte", 8), std::string("nul\0byte", 8)},
      {"čćž €", "čćž €"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(write_records({{c.field}}), c.written + "\n") << c.field;
    const auto read = read_records(c.written + "\n");
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(*read, Records{{c.field}}) << c.field;
  }
  EXPECT_EQ(write_records({{"id", "name"}, {"1", ""}, {"", ""}}), "id,name\n1,\n,\n");
  EXPECT_EQ(write_records({}), "");
}

TEST(CsvReader, ReadsTheDialectWithEveryLineEnd) {
  const struct {
    std::string data;
    Records records;
  } cases[] = {
      {"", {}},
      {"a,b\n", {{"a", "b"}}},
      {"a,b", {{"a", "b"}}},
      {"a,b\r\n1,2\r\n", {{"a", "b"}, {"1", "2"}}},
      {"a,b\r1,2\r", {{"a", "b"}, {"1", "2"}}},
      {"a,b\n1,2\r\n3,4\r5,6", {{"a", "b"}, {"1", "2"}, {"3", "4"}, {"5", "6"}}},
      {"a,b\n,\n", {{"a", "b"}, {"", ""}}},
      {"a,b\n\"x,\r\ny\",\"\"\"\"\n", {{"a", "b"}, {"x,\r\ny", "\""}}},
      {"a,b\n\"\",\"\"\n", {{"a", "b"}, {"", ""}}},
      {"a,b\nun\"quoted,x\n", {{"a", "b"}, {"un\"quoted", "x"}}},
      {"a,b\n  1 , 2  \n", {{"a", "b"}, {"  1 ", " 2  "}}},
      {"a\n\n", {{"a"}, {""}}},  // a blank line is a record of one empty field, never skipped
  };
  for (const auto& c : cases) {
    const auto read = read_records(c.data);
    ASSERT_TRUE(read.ok()) << c.data << ": " << read.error();
    EXPECT_EQ(*read, c.records) << c.data;
  }
}

TEST(CsvReader, RefusesDamageWithTheLineOfTheRecord) {
  const struct {
    std::string data;
    std::string message;
  } cases[] = {
      {"a,b\n1,2,3\n", "CSV record on line 2 has 3 fields; the header has 2."},
      {"a,b\n1\n", "CSV record on line 2 has 1 field; the header has 2."},
      {"a,b\n\n", "CSV record on line 2 has 1 field; the header has 2."},
      {"a,b\n\"multi\nline\",2\n1,2,3\n", "CSV record on line 4 has 3 fields; the header has 2."},
      {"a,b\r\n1,2\r\n\r\n", "CSV record on line 3 has 1 field; the header has 2."},
      {"a,b\n1,\"open\n", "CSV record on line 2: a quoted field is not closed before the end of the file."},
      {"a,b\n\"x\"y,2\n", "CSV record on line 2: field 1 has text after its closing quote; expected a comma or a line end."},
      {"a,b\n1,\xff\xfe\n", "CSV record on line 2: field 2 is not valid UTF-8."},
      {"a,\xc3\n", "CSV record on line 1: field 2 is not valid UTF-8."},
  };
  for (const auto& c : cases) {
    const auto read = read_records(c.data);
    ASSERT_FALSE(read.ok()) << c.data;
    EXPECT_EQ(read.error(), c.message) << c.data;
  }
}

}  // namespace
}  // namespace keyfold
