/*
 * Implements a writer that appends fields to one growing string and quotes them only when needed,
 * and a push reader run by a five-state machine. The reader's state carries over between feed
 * calls, so a piece may split a record, a field or a pair of quotes at any byte. It reuses its
 * field strings, checks the size and field-count limits as bytes arrive, and keeps its first
 * failure through stop.
 */
#include "backup/csv.h"

#include <algorithm>
#include <array>

#include "common/facility_texts.h"
#include "common/text.h"

namespace keyfold {
namespace {

// Only these four bytes force quoting; every other byte, non-ASCII ones included, is written as it
// is.
constexpr std::array<bool, 256> make_quote_table() {
  std::array<bool, 256> table{};
  table[','] = table['"'] = table['\r'] = table['\n'] = true;
  return table;
}

constexpr std::array<bool, 256> kNeedsQuotes = make_quote_table();

bool needs_quotes(std::string_view field) {
  for (const char c : field) {
    if (kNeedsQuotes[static_cast<unsigned char>(c)]) return true;
  }
  return false;
}

}  // namespace

void CsvWriter::add_field(std::string_view field) {
  if (record_started_) out_ += ',';
  record_started_ = true;
  if (!needs_quotes(field)) {
    out_.append(field);
    return;
  }
  out_ += '"';
  std::size_t from = 0;
  // Each inner quote is copied with the text before it and then doubled: for a"b the output is
  // "a""b".
  for (std::size_t quote = field.find('"'); quote != std::string_view::npos; quote = field.find('"', from)) {
    out_.append(field.substr(from, quote + 1 - from));
    out_ += '"';
    from = quote + 1;
  }
  out_.append(field.substr(from));
  out_ += '"';
}

void CsvWriter::end_record() {
  out_ += '\n';
  record_started_ = false;
}

std::string CsvWriter::take() {
  record_started_ = false;
  return std::move(out_);
}

void CsvReader::limit_record_size(std::size_t bytes, std::string message) {
  limit_ = bytes;
  limit_message_ = std::move(message);
}

Status CsvReader::stop(Status failure) {
  failure_ = failure;
  return failure;
}

void CsvReader::limit_header_fields(std::size_t fields, std::string message) {
  header_field_limit_ = fields;
  header_field_message_ = std::move(message);
}

Status CsvReader::start_field() {
  ++count_;
  // The header's width is checked as each field begins, so an overly wide header fails before its
  // extra fields are stored.
  if (!header_read_ && count_ > header_field_limit_) return stop(fail(header_field_message_));
  if (!keeps_field()) return success();
  // A slot is added only when the vector is shorter than the field number; otherwise the existing
  // string is cleared and reused, keeping its capacity.
  if (count_ > fields_.size()) fields_.emplace_back();
  fields_[count_ - 1].clear();
  return success();
}

Status CsvReader::count_bytes(std::size_t bytes) {
  // Comparing against the room left instead of adding avoids overflow when limit_ is the default
  // maximum: with a limit of 10 and 8 bytes counted, a 3-byte text fails.
  if (bytes > limit_ - record_bytes_) return stop(fail(limit_message_));
  record_bytes_ += bytes;
  return success();
}

Status CsvReader::append(std::string_view text) {
  if (!keeps_field()) return success();
  KF_TRY(count_bytes(text.size()));
  fields_[count_ - 1].append(text);
  return success();
}

// A comma ends the current field and begins the next; it counts toward the record's size while
// the record's fields are kept.
Status CsvReader::end_field_at_comma() {
  if (keeps_field()) KF_TRY(count_bytes(1));
  state_ = State::field_start;
  return start_field();
}

Status CsvReader::end_record(const RecordHandler& take) {
  state_ = State::record_start;
  // The fields past the header's count were never stored.
  fields_.resize(std::min(count_, header_read_ ? expected_fields_ : count_));
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    if (!is_valid_utf8(fields_[i])) return stop(fail(facility_texts::csv_invalid_utf8(record_line_, i + 1)));
  }
  if (!header_read_) {
    header_read_ = true;
    expected_fields_ = count_;
  } else if (count_ != expected_fields_) {
    return stop(fail(facility_texts::csv_field_count_mismatch(record_line_, count_, expected_fields_)));
  }
  if (Status taken = take(fields_); !taken.ok()) return stop(std::move(taken));
  return success();
}

Status CsvReader::feed(std::string_view piece, const RecordHandler& take) {
  if (!failure_.ok()) return failure_;
  std::size_t at = 0;
  const std::size_t size = piece.size();
  // Ends the current field at a line end (at `at`) and the record with it.
  auto take_line_end = [&]() -> Status {
    // Remembering the CR lets an LF that arrives first in the next piece join it as one CR LF line
    // end.
    skip_lf_ = piece[at] == '\r';
    ++at;
    ++line_;
    return end_record(take);
  };
  while (at < size) {
    switch (state_) {
      case State::record_start:
        if (skip_lf_) {
          skip_lf_ = false;
          if (piece[at] == '\n') {
            ++at;
            continue;
          }
        }
        // A record begins only when one of its bytes is seen, so data ending with a line end
        // yields no empty last record.
        record_line_ = line_;
        count_ = 0;
        record_bytes_ = 0;
        KF_TRY(start_field());
        state_ = State::field_start;
        break;
      case State::field_start:
        if (piece[at] == '"') {
          ++at;
          after_cr_ = false;
          state_ = State::quoted;
          break;
        }
        // Nothing is consumed here: the unquoted state reads the same byte, so an empty field
        // before a comma or line end is handled there.
        state_ = State::unquoted;
        break;
      case State::unquoted: {
        std::size_t end = at;
        while (end < size && piece[end] != ',' && piece[end] != '\r' && piece[end] != '\n') ++end;
        KF_TRY(append(piece.substr(at, end - at)));
        at = end;
        if (at == size) break;
        if (piece[at] == ',') {
          ++at;
          KF_TRY(end_field_at_comma());
          break;
        }
        KF_TRY(take_line_end());
        break;
      }
      case State::quoted: {
        std::size_t end = piece.find('"', at);
        if (end == std::string_view::npos) end = size;
        for (std::size_t i = at; i < end; ++i) {
          // Line breaks inside the field still count as lines of the file; CR LF as one.
          if (piece[i] == '\r' || (piece[i] == '\n' && !after_cr_)) ++line_;
          after_cr_ = piece[i] == '\r';
        }
        KF_TRY(append(piece.substr(at, end - at)));
        at = end;
        if (at == size) break;
        ++at;
        after_cr_ = false;
        // When the quote is the piece's last byte, the next piece's first byte decides whether it
        // closes the field or begins a doubled quote.
        state_ = State::quote_in_quoted;
        break;
      }
      case State::quote_in_quoted:
        if (piece[at] == '"') {
          KF_TRY(append("\""));
          ++at;
          state_ = State::quoted;
        } else if (piece[at] == ',') {
          ++at;
          KF_TRY(end_field_at_comma());
        } else if (piece[at] == '\r' || piece[at] == '\n') {
          KF_TRY(take_line_end());
        } else {
          // count_ is the one-based number of the field whose closing quote is followed by other
          // text.
          return stop(fail(facility_texts::csv_text_after_closing_quote(record_line_, count_)));
        }
        break;
    }
  }
  return success();
}

Status CsvReader::finish(const RecordHandler& take) {
  if (!failure_.ok()) return failure_;
  switch (state_) {
    case State::record_start:
      return success();
    case State::quoted:
      // Only an open quoted field fails here; a field just closed by its quote, or an empty one
      // after a trailing comma, completes the record.
      return stop(fail(facility_texts::csv_unclosed_quote(record_line_)));
    default:
      return end_record(take);
  }
}

}  // namespace keyfold
