#include "backup/csv.h"

#include <array>

#include "common/facility_texts.h"
#include "common/text.h"

namespace keyfold {
namespace {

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

Result<bool> CsvReader::read_record(std::vector<std::string>& fields) {
  if (at_ >= data_.size()) return false;
  record_line_ = line_;
  std::size_t count = 0;
  auto next_field = [&]() -> std::string& {
    if (count == fields.size()) fields.emplace_back();
    std::string& field = fields[count++];
    field.clear();
    return field;
  };
  // Consumes a line end at at_ if there is one: LF, CR or CR LF.
  auto take_line_end = [&]() {
    if (data_[at_] == '\r' && at_ + 1 < data_.size() && data_[at_ + 1] == '\n') ++at_;
    ++at_;
    ++line_;
  };

  for (;;) {
    std::string& field = next_field();
    if (at_ < data_.size() && data_[at_] == '"') {
      ++at_;
      for (;;) {
        const std::size_t quote = data_.find('"', at_);
        if (quote == std::string_view::npos) return fail(facility_texts::csv_unclosed_quote(record_line_));
        for (std::size_t i = at_; i < quote; ++i) {
          // Line breaks inside the field still count as lines of the file.
          if (data_[i] == '\n' || (data_[i] == '\r' && (i + 1 >= data_.size() || data_[i + 1] != '\n'))) ++line_;
        }
        field.append(data_.substr(at_, quote - at_));
        at_ = quote + 1;
        if (at_ < data_.size() && data_[at_] == '"') {
          field += '"';
          ++at_;
          continue;
        }
        break;
      }
      if (at_ < data_.size() && data_[at_] != ',' && data_[at_] != '\r' && data_[at_] != '\n') {
        return fail(facility_texts::csv_text_after_closing_quote(record_line_, count));
      }
    } else {
      std::size_t end = at_;
      while (end < data_.size() && data_[end] != ',' && data_[end] != '\r' && data_[end] != '\n') ++end;
      field.assign(data_.substr(at_, end - at_));
      at_ = end;
    }
    if (at_ >= data_.size()) break;
    if (data_[at_] == ',') {
      ++at_;
      continue;
    }
    take_line_end();
    break;
  }
  fields.resize(count);

  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (!is_valid_utf8(fields[i])) return fail(facility_texts::csv_invalid_utf8(record_line_, i + 1));
  }
  if (!header_read_) {
    header_read_ = true;
    expected_fields_ = count;
  } else if (count != expected_fields_) {
    return fail(facility_texts::csv_field_count_mismatch(record_line_, count, expected_fields_));
  }
  return true;
}

}  // namespace keyfold
