#include "db/stay_date.h"

#include <string>

namespace keyfold {

Result<CalendarDate> parse_stay_date(std::string_view text) {
  const Result<CalendarDate> parsed = parse_calendar_date(text);
  if (!parsed.ok()) return fail(std::string(invalid_stay_date_message));
  // The parser is lenient about field widths (2024-2-5); only the canonical form is stored,
  // so that text order stays date order.
  if (format_ymd(*parsed) != text || text < "1900-01-01" || text > "2199-12-31") {
    return fail(std::string(stay_date_range_message));
  }
  return *parsed;
}

}  // namespace keyfold
