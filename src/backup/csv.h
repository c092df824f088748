#pragma once

// The backup archive's CSV dialect, written and read by our own code: fields separated by
// commas; a field is quoted only when it holds a comma, a double quote, a CR or an LF, with
// inner quotes doubled; every record ends with one LF; no byte-order mark; nothing is trimmed
// and no line is skipped (the usual libraries trim fields or skip blank lines, which would let
// a damaged file pass).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace keyfold {

// Builds one CSV file in memory.
class CsvWriter {
 public:
  // Appends the next field of the current record.
  void add_field(std::string_view field);
  // Ends the current record with an LF.
  void end_record();
  std::size_t size() const { return out_.size(); }
  void reserve(std::size_t bytes) { out_.reserve(bytes); }
  // Hands the written bytes over; the writer is empty afterwards.
  std::string take();

 private:
  std::string out_;
  bool record_started_ = false;
};

// Reads records from CSV bytes. A record may end with LF, CR or CR LF, or at the end of the
// data; a quoted field may hold commas, line breaks and doubled quotes; a double quote inside an
// unquoted field is kept as it is. The first record (the header) fixes the number of fields
// every later record must have, and every field must be valid UTF-8.
class CsvReader {
 public:
  explicit CsvReader(std::string_view data) : data_(data) {}

  // Fills `fields` with the next record: true when one was read, false at the end of the data.
  // Failures answer the CSV reader's text, naming the line where the record starts.
  Result<bool> read_record(std::vector<std::string>& fields);

  // The line on which the last record read began, counting from 1.
  std::uint64_t record_line() const { return record_line_; }

 private:
  std::string_view data_;
  std::size_t at_ = 0;
  std::uint64_t line_ = 1;
  std::uint64_t record_line_ = 0;
  std::size_t expected_fields_ = 0;
  bool header_read_ = false;
};

}  // namespace keyfold
