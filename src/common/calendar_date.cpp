/*
 * Parses, formats and counts plain Gregorian dates. A small cursor class reads the year, a dash,
 * the month, a dash and the day in turn, each step failing on a wrong character or an early end.
 * The parser then checks for trailing input, the field ranges and the month's length, in that
 * order. Day arithmetic maps dates to and from a count of days since 1970-01-01, and the
 * calendar's year range is enforced on the way back.
 */
#include "common/calendar_date.h"

#include "common/facility_texts.h"

namespace keyfold {
namespace {

namespace texts = facility_texts;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

class DateReader {
 public:
  explicit DateReader(std::string_view text) : text_(text) {}

  // An unsigned field of one to `max_digits` digits. Large values saturate, which
  // only ever makes them out of range.
  Result<std::int64_t> read_digits(std::size_t max_digits) {
    // These checks make a field hold at least one digit, so an empty field is reported as an early
    // end or a wrong character.
    if (at_ >= text_.size()) return fail(std::string(texts::date_premature_end));
    if (!is_digit(text_[at_])) return fail(std::string(texts::date_invalid_character));
    std::int64_t value = 0;
    std::size_t taken = 0;
    while (at_ < text_.size() && taken < max_digits && is_digit(text_[at_])) {
      // Past 1e9, further digits are consumed but ignored, which keeps the value far from int64
      // overflow and already beyond every range check.
      if (value < 1'000'000'000) value = value * 10 + (text_[at_] - '0');
      ++at_;
      ++taken;
    }
    return value;
  }

  Result<std::int64_t> read_year() {
    // Only a signed year may be longer than four digits: "+12345-01-01" reads 12345, while
    // "12345-01-01" stops after 1234 and fails at the "5", where a dash is expected.
    if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) {
      const bool negative = text_[at_] == '-';
      ++at_;
      KF_ASSIGN(const std::int64_t magnitude, read_digits(std::string_view::npos));
      return negative ? -magnitude : magnitude;
    }
    return read_digits(4);
  }

  Status expect_dash() {
    if (at_ >= text_.size()) return fail(std::string(texts::date_premature_end));
    if (text_[at_] != '-') return fail(std::string(texts::date_invalid_character));
    ++at_;
    return success();
  }

  bool at_end() const { return at_ == text_.size(); }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

void append_two_digits(std::string& out, int value) {
  out.push_back(static_cast<char>('0' + value / 10));
  out.push_back(static_cast<char>('0' + value % 10));
}

}  // namespace

// C++ remainders truncate toward zero, so -4 % 4 == 0 and negative years follow the same rule;
// years 0 and -4 are leap years.
bool is_leap_year(std::int32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(std::int32_t year, int month) {
  // Indexed without a check: `month` must be 1..12, which the parser ensures before calling.
  static constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && is_leap_year(year)) return 29;
  return lengths[month - 1];
}

Result<CalendarDate> parse_calendar_date(std::string_view text) {
  DateReader reader(text);
  KF_ASSIGN(const std::int64_t year, reader.read_year());
  KF_TRY(reader.expect_dash());
  KF_ASSIGN(const std::int64_t month, reader.read_digits(2));
  KF_TRY(reader.expect_dash());
  KF_ASSIGN(const std::int64_t day, reader.read_digits(2));
  if (!reader.at_end()) return fail(std::string(texts::date_trailing_input));
  // Checked after trailing input, so "2024-13-01x" reports trailing input rather than a range
  // error.
  if (year < min_calendar_year || year > max_calendar_year || month < 1 || month > 12 || day < 1 ||
      day > 31) {
    return fail(std::string(texts::date_out_of_range));
  }
  const auto y = static_cast<std::int32_t>(year);
  // "2023-02-29" passes the range checks and fails only here.
  if (day > days_in_month(y, static_cast<int>(month))) return fail(std::string(texts::date_no_such_date));
  return CalendarDate{y, static_cast<std::uint8_t>(month), static_cast<std::uint8_t>(day)};
}

std::string format_ymd(const CalendarDate& date) {
  std::string out;
  std::int64_t year = date.year;
  // The year is copied into 64 bits before it is negated. Year -5 gives "-0005", 12345 gives
  // "+12345" and 987 gives "0987".
  if (year < 0) {
    out.push_back('-');
    year = -year;
  } else if (year > 9999) {
    out.push_back('+');
  }
  const std::string digits = std::to_string(year);
  if (digits.size() < 4) out.append(4 - digits.size(), '0');
  out += digits;
  out.push_back('-');
  append_two_digits(out, date.month);
  out.push_back('-');
  append_two_digits(out, date.day);
  return out;
}

std::string format_md(const CalendarDate& date) {
  std::string out;
  append_two_digits(out, date.month);
  out.push_back('-');
  append_two_digits(out, date.day);
  return out;
}

std::optional<CalendarDate> next_day(const CalendarDate& date) {
  if (date.day < days_in_month(date.year, date.month)) {
    return CalendarDate{date.year, date.month, static_cast<std::uint8_t>(date.day + 1)};
  }
  if (date.month < 12) return CalendarDate{date.year, static_cast<std::uint8_t>(date.month + 1), 1};
  // Only 31 December of max_calendar_year has no next day.
  if (date.year >= max_calendar_year) return std::nullopt;
  return CalendarDate{date.year + 1, 1, 1};
}

// Day numbers by the civil-from-days method of Howard Hinnant's "chrono-compatible low-level
// date algorithms": eras of 400 years, March-based years so that leap days fall at the end.
std::int64_t to_day_number(const CalendarDate& date) {
  // January and February count as months of the previous year, so that a leap day is the last day
  // of its March-based year.
  const std::int64_t y = static_cast<std::int64_t>(date.year) - (date.month <= 2 ? 1 : 0);
  // Floor division for negative years: y = -1 falls in era -1, not era 0.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t year_of_era = y - era * 400;
  const std::int64_t m = date.month;
  // The first day of each month within the March-based year: March gives 0 and April gives (153 +
  // 2) / 5 = 31.
  const std::int64_t day_of_year = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + date.day - 1;
  const std::int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  // Each era has 146097 days. Worked example for 1970-01-01: y = 1969, era 4, year_of_era 369,
  // day_of_year 306, day_of_era 135080, and 4 * 146097 + 135080 - 719468 = 0.
  return era * 146097 + day_of_era - 719468;
}

std::optional<CalendarDate> from_day_number(std::int64_t day_number) {
  const std::int64_t z = day_number + 719468;
  // The same floor division, on days counted from the start of era 0.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t day_of_era = z - era * 146097;
  const std::int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const std::int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const std::int64_t mp = (5 * day_of_year + 2) / 153;
  const std::int64_t day = day_of_year - (153 * mp + 2) / 5 + 1;
  // mp counts months from March (0..11) and is mapped back to 1..12.
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
  // The range is checked last, so any day number beyond either end of the calendar gives none.
  if (year < min_calendar_year || year > max_calendar_year) return std::nullopt;
  return CalendarDate{static_cast<std::int32_t>(year), static_cast<std::uint8_t>(month),
                      static_cast<std::uint8_t>(day)};
}

// For example, 2024-02-28 to 2024-03-01 gives 2, because the leap day lies between them.
std::int64_t days_between(const CalendarDate& from, const CalendarDate& to) {
  return to_day_number(to) - to_day_number(from);
}

}  // namespace keyfold
