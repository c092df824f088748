/*
 * Checks a stored quote snapshot against a booking's values. Its total and its advance must be in
 * range and agree with each other. Its apartment, dates and total must match the booking. Its
 * nights must run day by day from arrival to departure and add up to the total.
 */
#include "pricing/snapshot_checks.h"

#include <string>

#include "common/calendar_date.h"
#include "pricing/advance.h"
#include "records/pricing_records.h"

namespace keyfold {
namespace {

bool advance_policy_consistent(const Quote& quote) {
  // No percentage must go with no deposit; a percentage needs a deposit equal to advance_of_total
  // of the snapshot's total.
  if (!quote.advance_percent_bps.has_value()) return !quote.deposit_cents.has_value();
  if (!quote.deposit_cents.has_value()) return false;
  const std::int64_t bps = *quote.advance_percent_bps;
  if (bps < 0 || bps > max_basis_points) return false;
  return *quote.deposit_cents == advance_of_total(quote.total_cents, bps);
}

}  // namespace

Status check_advance_policy(std::string_view snapshot, std::int64_t deposit_cents) {
  KF_ASSIGN(const Quote quote, parse_quote(snapshot));
  // A snapshot without a deposit accepts any deposit.
  if (quote.deposit_cents.has_value() && *quote.deposit_cents != deposit_cents) {
    return fail(std::string(advance_differs_message));
  }
  return success();
}

Status check_pricing_snapshot(std::string_view snapshot, std::int64_t apartment_id,
                              std::string_view arrival, std::string_view departure,
                              std::int64_t total_cents) {
  KF_ASSIGN(const Quote quote, parse_quote(snapshot));
  // The range is checked first, so advance_of_total below never sees an out-of-range total.
  if (quote.total_cents < 0 || quote.total_cents > max_cents) {
    return fail(std::string(invalid_snapshot_total_message));
  }
  if (!advance_policy_consistent(quote)) return fail(std::string(invalid_advance_policy_message));
  if (quote.apartment_id != apartment_id || quote.arrival != arrival ||
      quote.departure != departure || quote.total_cents != total_cents) {
    return fail(std::string(snapshot_stay_mismatch_message));
  }

  KF_ASSIGN(CalendarDate expected, parse_calendar_date(arrival));
  std::int64_t sum = 0;
  for (const Night& night : quote.nights) {
    // Each night must carry the next date in turn: the first must be the arrival, the second the
    // day after it, and so on.
    if (night.date != format_ymd(expected) || night.cents < 0 || night.cents > max_cents) {
      return fail(std::string(invalid_nightly_rate_message));
    }
    // The sum goes through the overflow-checking builtin.
    if (__builtin_add_overflow(sum, night.cents, &sum)) return fail(std::string(price_overflow_message));
    const auto following = next_day(expected);
    if (!following.has_value()) return fail(std::string(invalid_date_message));
    expected = *following;
  }
  // After the loop, expected is the day after the last night, which must be the departure. With no
  // nights at all, this needs departure to equal arrival and a total of 0.
  if (format_ymd(expected) != departure || sum != total_cents) {
    return fail(std::string(nightly_rates_total_message));
  }
  return success();
}

}  // namespace keyfold
