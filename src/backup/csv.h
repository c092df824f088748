#pragma once

// The backup archive's CSV dialect, written and read by our own code: fields separated by
// commas; a field is quoted only when it holds a comma, a double quote, a CR or an LF, with
// inner quotes doubled; every record ends with one LF; no byte-order mark; nothing is trimmed
// and no line is skipped (the usual libraries trim fields or skip blank lines, which would let
// a damaged file pass).

#include <cstdint>
#include <functional>
#include <limits>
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

// Reads records from CSV text that arrives in pieces of any size, so that a file is never held
// whole. A record may end with LF, CR or CR LF, or at the end of the data; a quoted field may
// hold commas, line breaks and doubled quotes; a double quote inside an unquoted field is kept
// as it is. The first record (the header) fixes the number of fields every later record must
// have, and every field must be valid UTF-8. Failures answer the CSV reader's text, naming the
// line where the record starts; the first failure ends the reading and is answered again by
// every later call.
//
// Memory stays bounded whatever the data holds: a record keeps at most as many fields as the
// header, and the fields past those are only counted to the record's end, so that its refusal
// states how many it has.
class CsvReader {
 public:
  // Receives each record as it is completed; the handler may move the fields' text out. A
  // failure it answers ends the reading.
  using RecordHandler = std::function<Status(std::vector<std::string>& fields)>;

  // A record whose fields and the commas between them hold more than `bytes` in all fails with
  // `message` as soon as it grows past that, before the text is stored. Applies from the next
  // byte read on.
  void limit_record_size(std::size_t bytes, std::string message);

  // A header fails with `message` as soon as a field past its first `fields` begins.
  void limit_header_fields(std::size_t fields, std::string message);

  // Reads the next piece of the data.
  Status feed(std::string_view piece, const RecordHandler& take);
  // The end of the data: completes a last record that has no line end.
  Status finish(const RecordHandler& take);

 private:
  enum class State { record_start, field_start, unquoted, quoted, quote_in_quoted };

  Status start_field();
  // Whether the current field is stored: a record's fields past the header's count are not.
  bool keeps_field() const { return !header_read_ || count_ <= expected_fields_; }
  Status count_bytes(std::size_t bytes);
  Status append(std::string_view text);
  Status end_field_at_comma();
  Status end_record(const RecordHandler& take);
  Status stop(Status failure);

  State state_ = State::record_start;
  std::vector<std::string> fields_;
  std::size_t count_ = 0;
  std::size_t record_bytes_ = 0;
  std::size_t limit_ = std::numeric_limits<std::size_t>::max();
  std::string limit_message_;
  std::size_t header_field_limit_ = std::numeric_limits<std::size_t>::max();
  std::string header_field_message_;
  std::uint64_t line_ = 1;
  std::uint64_t record_line_ = 0;
  std::size_t expected_fields_ = 0;
  bool header_read_ = false;
  // A CR ended the last record: an LF right after it belongs to that line end.
  bool skip_lf_ = false;
  // Inside a quoted field, the last byte was a CR (a CR LF there counts as one line).
  bool after_cr_ = false;
  Status failure_ = success();
};

}  // namespace keyfold
