/*
 * Shared checks that the change actions run on request values before they store anything.
 */
#include "assistant_actions/request_checks.h"

#include <string>

#include "common/calendar_date.h"

namespace keyfold {

Status check_iso_date(std::string_view text) {
  KF_ASSIGN(const CalendarDate date, parse_calendar_date(text));
  // Writing the parsed date back and comparing it with the text admits only the canonical
  // spelling.
  if (format_ymd(date) != text) return fail("Use YYYY-MM-DD");
  return success();
}

Status require_unchanged(const Json& expected, const Json& current) {
  if (!json_deep_equal(expected, current)) return fail(std::string(data_changed_message));
  return success();
}

bool contains_at_sign(std::string_view text) { return text.find('@') != std::string_view::npos; }

}  // namespace keyfold
