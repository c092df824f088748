/*
 * Checks CsvWriter and the streaming CsvReader against each other and against exact error texts.
 * The writer quotes a field only when it holds a comma, quote, CR or LF, doubling any quotes, and
 * ends each record with '\n'. The reader takes data through repeated feed calls and a final
 * finish, passing each completed record to a handler. Its first record is the header, whose field
 * count every later record must match. Most reading cases are replayed in every split of the
 * input, so results and errors must not depend on where the data is cut. Limits on record size and
 * header width must refuse oversized input early, and long runs of commas must read in little
 * memory.
 */
#include "backup/csv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "support/address_space_limit.h"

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

// The records of `data` handed to the reader in pieces of `piece` bytes (all at once for 0).
Result<Records> read_records(std::string_view data, std::size_t piece = 0) {
  CsvReader reader;
  Records records;
  const CsvReader::RecordHandler take = [&](std::vector<std::string>& fields) {
    records.push_back(fields);
    return success();
  };
  // With max the step is never zero, so piece 0 means a single feed of the whole data.
  if (piece == 0) piece = std::max<std::size_t>(data.size(), 1);
  for (std::size_t at = 0; at < data.size(); at += piece) KF_TRY(reader.feed(data.substr(at, piece), take));
  KF_TRY(reader.finish(take));
  return records;
}

// The same text read whole, byte by byte and split in two at every place.
void expect_same_in_every_piece_size(std::string_view data) {
  const auto whole = read_records(data);
  const auto compare = [&](const Result<Records>& read, const std::string& how) {
    ASSERT_EQ(read.ok(), whole.ok()) << how;
    if (whole.ok()) {
      EXPECT_EQ(*read, *whole) << how;
    } else {
      EXPECT_EQ(read.error(), whole.error()) << how;
    }
  };
  compare(read_records(data, 1), "byte by byte");
  // Each split point from 1 to size-1 gives two feeds. A failure stops further feeding, and the
  // error must match the one from reading the text whole.
  for (std::size_t split = 1; split < data.size(); ++split) {
    CsvReader reader;
    Records records;
    const CsvReader::RecordHandler take = [&](std::vector<std::string>& fields) {
      records.push_back(fields);
      return success();
    };
    Status read = reader.feed(data.substr(0, split), take);
    if (read.ok()) read = reader.feed(data.substr(split), take);
    if (read.ok()) read = reader.finish(take);
    // A failed read is turned into a Result holding the same error, so it can be compared with the
    // whole read.
    compare(read.ok() ? Result<Records>(records) : Result<Records>(read.error_value()),
            "split at " + std::to_string(split));
  }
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
    // Each written form must also read back as the single original field.
    EXPECT_EQ(write_records({{c.field}}), c.written + "\n") << c.field;
    const auto read = read_records(c.written + "\n");
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(*read, Records{{c.field}}) << c.field;
  }
  // An empty field writes nothing between its commas, and writing no records gives empty output.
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
    expect_same_in_every_piece_size(c.data);
  }
}

TEST(CsvReader, RefusesDamageWithTheLineOfTheRecord) {
  const struct {
    std::string data;
    std::string message;
  } cases[] = {
      {"a,b\n1,2,3\n", "CSV record on line 2 has 3 fields; the header has 2."},
      // Fields past the header's count are only counted, with their quotes and line breaks.
      {"a,b\n1,2,3,,\"x,\ny\",\"\"\n1,2\n", "CSV record on line 2 has 6 fields; the header has 2."},
      {"a,b\n1,2,\"x\ny\",4\n1,2,3\n", "CSV record on line 2 has 4 fields; the header has 2."},
      {"a,b\n1,2,\"x\"y\n", "CSV record on line 2: field 3 has text after its closing quote; expected a comma or a line end."},
      {"a,b\n1,2,\"open\n", "CSV record on line 2: a quoted field is not closed before the end of the file."},
      {"a,b\n\xff,2,3\n", "CSV record on line 2: field 1 is not valid UTF-8."},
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
    expect_same_in_every_piece_size(c.data);
  }
}

TEST(CsvReader, RefusesARecordAboveItsLimitBeforeStoringIt) {
  // The header may hold 8 bytes of text and commas, later records 5; a refusal ends the reading.
  CsvReader reader;
  // Only text and commas count toward the size. The header a,"bcdef""" is 1 + 1 + 6 = 8 bytes,
  // since the surrounding quotes are not counted and the doubled quote counts once.
  reader.limit_record_size(8, "header too long");
  Records records;
  const CsvReader::RecordHandler take = [&](std::vector<std::string>& fields) {
    records.push_back(fields);
    // Setting the limit inside the handler makes 5 bytes apply to every record after the header.
    // "1,234" is exactly 5 and is accepted.
    reader.limit_record_size(5, "record too long");
    return success();
  };
  ASSERT_TRUE(reader.feed("a,\"bcdef\"\"\"\n1,234\n", take).ok());
  // 12,"345 is 2 + 1 + 3 = 6 bytes, so it is refused before the record ends and is never handed to
  // the handler.
  const Status refused = reader.feed("12,\"345", take);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "record too long");
  // After a refusal, finish reports the same error again.
  EXPECT_EQ(reader.finish(take).error(), "record too long");
  EXPECT_EQ(records, (Records{{"a", "bcdef\""}, {"1", "234"}}));

  CsvReader header;
  header.limit_record_size(7, "header too long");
  // The 8 NUL bytes count as text like any others, which exceeds the header's 7.
  EXPECT_EQ(header.feed(std::string(8, '\0'), take).error(), "header too long");

  // Commas count as much as text.
  const struct {
    std::string data;
    bool refused;
  } commas[] = {{"a,,,\n", false}, {"a,,,,\n", true}, {",,,,\n", false}, {",,,,,", true}, {"\"\",\"\",,,,", true}};
  for (const auto& c : commas) {
    CsvReader limited;
    limited.limit_record_size(4, "too long");
    Status read = limited.feed(c.data, take);
    if (read.ok()) read = limited.finish(take);
    EXPECT_EQ(read.ok(), !c.refused) << c.data;
  }

  // What the handler refuses ends the reading too.
  CsvReader refusing;
  const CsvReader::RecordHandler refuse = [](std::vector<std::string>&) { return Status(fail("refused")); };
  EXPECT_EQ(refusing.feed("a\nb\n", refuse).error(), "refused");
  EXPECT_EQ(refusing.finish(refuse).error(), "refused");
}

TEST(CsvReader, RefusesAHeaderWiderThanItsLimitAsSoonAsTheFieldBegins) {
  const struct {
    std::string data;
    std::string answer;
  } cases[] = {
      {"a,b,c\n1,2,3\n", "2 records"},
      {"a,b,c,d\n", "too wide"},
      {"a,b,c,", "too wide"},          // before the record ends
      {"\xff,b,c,d", "too wide"},      // before its text is checked
      {"\"a\nb\",,,\"", "too wide"},  // a quoted field begins after its quote
      {",,\n,,,,,\n", "CSV record on line 2 has 6 fields; the header has 3."},
  };
  for (const auto& c : cases) {
    CsvReader reader;
    // The width limit applies only to the header. In the last case the 3-field header passes, and
    // the 6-field record fails on the ordinary count check.
    reader.limit_header_fields(3, "too wide");
    std::size_t taken = 0;
    const CsvReader::RecordHandler take = [&](std::vector<std::string>&) {
      ++taken;
      return success();
    };
    const Status fed = reader.feed(c.data, take);
    // The answer is the feed error, or the number of records passed on if finish succeeds, or
    // otherwise finish's error.
    const std::string answer = !fed.ok() ? fed.error()
                               : reader.finish(take).ok() ? std::to_string(taken) + " records"
                                                          : reader.finish(take).error();
    EXPECT_EQ(answer, c.answer) << c.data;
  }
}

// Feeds `piece` `times` times, then ends the data: the answer of the reading.
std::string read_repeated(CsvReader& reader, std::string_view start, std::string_view piece, std::size_t times) {
  const CsvReader::RecordHandler take = [](std::vector<std::string>&) { return success(); };
  try {
    Status read = reader.feed(start, take);
    for (std::size_t i = 0; read.ok() && i < times; ++i) read = reader.feed(piece, take);
    if (read.ok()) read = reader.finish(take);
    return read.ok() ? "<accepted>" : read.error();
  } catch (const std::bad_alloc&) {
    return "<out of memory>";
  }
}

TEST(CsvReader, AnyNumberOfCommasTakesLittleMemory) {
  // 32 MiB of commas, read with 16 MiB to spare: an empty string kept per field would need
  // 32 bytes for each.
  constexpr std::uint64_t kHeadroom = std::uint64_t{16} << 20;
  constexpr std::size_t kPieces = 32;
  const std::string commas(std::size_t{1} << 20, ',');
  // Starting at "1", 32 pieces of 1 MiB of commas give 33554432 commas and so 33554433 fields in
  // the record.
  const std::string fields = std::to_string(kPieces * commas.size() + 1);
  const struct {
    std::string name;
    std::function<std::string()> read;
    std::string answer;
  } cases[] = {
      {"record of commas",
       [&] {
         CsvReader reader;
         return read_repeated(reader, "a,b\n1", commas, kPieces);
       },
       "CSV record on line 2 has " + fields + " fields; the header has 2."},
      {"header of commas",
       [&] {
         CsvReader reader;
         // A limit of 21 fields must refuse the header long before its 32 MiB are in.
         reader.limit_header_fields(21, "too wide");
         return read_repeated(reader, "", commas, kPieces);
       },
       "too wide"},
      {"header of commas under a size limit",
       [&] {
         CsvReader reader;
         // The 64 KiB size limit must likewise stop a header made only of commas before it grows
         // past the headroom.
         reader.limit_record_size(std::size_t{64} << 10, "too long");
         return read_repeated(reader, "", commas, kPieces);
       },
       "too long"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(testing::run_with_address_space_headroom(kHeadroom, c.read), c.answer) << c.name;
  }
}

}  // namespace
}  // namespace keyfold
