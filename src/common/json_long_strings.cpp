/*
 * Reads a large JSON text by cutting its long plain strings out, leaving "" in each place, then
 * reading the shorter text as events and moving each cut string back into the value when its turn
 * comes. The scan and the restorer count ordinals the same way: every string, keys included, once,
 * in the text's order. The restorer therefore matches taken strings by counting, not by position.
 * When nothing is cut out, or putting back fails, the whole text is read the usual way.
 */
#include "common/json_long_strings.h"

#include <cstring>
#include <utility>

namespace keyfold {
namespace {

bool is_plain(char c) { return c >= 0x20 && c <= 0x7E && c != '\\'; }

// Hands every event to the value builder; the taken strings, met in the text's order as "",
// go into the value by move.
class LongStringRestorer final : public JsonEventHandler {
 public:
  explicit LongStringRestorer(std::vector<TakenLongStrings::Taken>& strings) : strings_(strings) {}

  Status on_null() override { return values_.on_null(); }
  Status on_boolean(bool value) override { return values_.on_boolean(value); }
  Status on_integer(std::int64_t value) override { return values_.on_integer(value); }
  Status on_unsigned(std::uint64_t value) override { return values_.on_unsigned(value); }
  Status on_float(double value, std::string_view literal) override { return values_.on_float(value, literal); }
  Status on_string(std::string& value) override {
    KF_TRY(put_back(value));
    return values_.on_string(value);
  }
  Status on_start_object() override { return values_.on_start_object(); }
  Status on_key(std::string& key) override {
    KF_TRY(put_back(key));
    return values_.on_key(key);
  }
  Status on_end_object() override { return values_.on_end_object(); }
  Status on_start_array() override { return values_.on_start_array(); }
  Status on_end_array() override { return values_.on_end_array(); }

  // Whether every taken string went back where it came from.
  bool put_back_all() const { return next_ == strings_.size(); }
  Json take() { return values_.take(); }

 private:
  Status put_back(std::string& value) {
    // Every string and key advances the count, taken or not, because the scan numbered all of
    // them.
    const std::size_t ordinal = seen_++;
    // For taken ordinals {1, 4}, strings 0, 2 and 3 pass through here unchanged.
    if (next_ == strings_.size() || strings_[next_].ordinal != ordinal) return success();
    // Never for a valid text: the caller then reads the whole text.
    if (!value.empty()) return fail("taken string out of place");
    // next_ advances only on a match, so the taken strings must come in ascending ordinal order,
    // which the scan's order gives.
    value = std::move(strings_[next_++].text);
    return success();
  }

  std::vector<TakenLongStrings::Taken>& strings_;
  JsonValueBuilder values_;
  std::size_t seen_ = 0;
  std::size_t next_ = 0;
};

}  // namespace

std::optional<TakenLongStrings> take_out_long_strings(std::string_view text) {
  struct Span {
    std::size_t begin;  // the first byte of the string's contents
    std::size_t end;    // its closing quotation mark
    std::size_t ordinal;
  };
  std::vector<Span> spans;
  std::size_t taken_bytes = 0;
  std::size_t ordinal = 0;
  std::size_t at = 0;
  const char* const data = text.data();
  while (at < text.size()) {
    const void* quote = std::memchr(data + at, '"', text.size() - at);
    if (quote == nullptr) break;
    const std::size_t begin = static_cast<std::size_t>(static_cast<const char*>(quote) - data) + 1;
    std::size_t end = begin;
    bool plain = true;
    while (end < text.size() && data[end] != '"') {
      if (data[end] == '\\') {
        plain = false;
        // Skips the escaped byte as well, so \" does not close the string. This can step past the
        // end, which the check below treats as unterminated.
        end += 2;
        continue;
      }
      plain = plain && is_plain(data[end]);
      ++end;
    }
    // An unterminated string: the reader reports it.
    if (end >= text.size()) break;
    // A 70000-byte base64 string is taken; the same string with one \n stays in the text.
    if (plain && end - begin >= long_json_string_bytes) {
      spans.push_back({begin, end, ordinal});
      taken_bytes += end - begin;
    }
    ++ordinal;
    at = end + 1;
  }
  if (spans.empty()) return std::nullopt;

  TakenLongStrings taken;
  // rest is the text less the taken contents: the quotation marks stay, so each place keeps "".
  taken.rest.reserve(text.size() - taken_bytes);
  std::size_t copied = 0;
  for (const Span& span : spans) {
    taken.rest.append(text.substr(copied, span.begin - copied));
    taken.strings.push_back({span.ordinal, std::string(text.substr(span.begin, span.end - span.begin))});
    // copied stops at the closing quotation mark, so that mark is copied with the next stretch of
    // text.
    copied = span.end;
  }
  taken.rest.append(text.substr(copied));
  return taken;
}

Result<Json> parse_json_putting_back(TakenLongStrings& taken) {
  LongStringRestorer restorer(taken.strings);
  KF_TRY(read_json_events(taken.rest, restorer));
  // A taken string that the reading never reached makes the result incomplete.
  if (!restorer.put_back_all()) return fail("taken string out of place");
  return restorer.take();
}

Result<Json> parse_json_moving_long_strings(std::string_view text) {
  if (std::optional<TakenLongStrings> taken = take_out_long_strings(text)) {
    // Any failure falls through to the whole-text read below, whose message names positions in the
    // original text.
    if (Result<Json> value = parse_json_putting_back(*taken); value.ok()) return value;
  }
  return parse_json(text);
}

}  // namespace keyfold
