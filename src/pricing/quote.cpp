/*
 * Prices a stay by walking the nights from arrival to the day before departure. Each night's
 * month-day is matched to the first loaded period that contains it, then to that period's rate for
 * the apartment. The sum is kept within max_cents. The advance is then computed from the total at
 * the stored percentage.
 */
#include "pricing/quote.h"

#include <string>

#include "common/calendar_date.h"
#include "pricing/advance.h"
#include "pricing/period_day.h"
#include "pricing/pricing_store.h"

namespace keyfold {
namespace {

std::string no_period_message(std::string_view night) {
  std::string message = "No pricing period for ";
  message += night;
  message += ". Enter a manual total or define rates.";
  return message;
}

std::string no_rate_message(std::string_view period_name, std::string_view night) {
  std::string message = "No apartment rate for ";
  message += period_name;
  message += " (";
  message += night;
  message += ").";
  return message;
}

}  // namespace

Result<Quote> quote_stay(Connection& db, std::int64_t apartment_id, std::string_view arrival,
                         std::string_view departure) {
  KF_ASSIGN(const CalendarDate first_night, parse_calendar_date(arrival));
  KF_ASSIGN(const CalendarDate departure_date, parse_calendar_date(departure));
  // Arrival 2024-07-01 and departure 2024-07-04 give 3 nights. A departure on or before the
  // arrival gives fewer than 1 and is refused.
  const std::int64_t nights = days_between(first_night, departure_date);
  if (nights < 1 || nights > max_quoted_nights) return fail(std::string(stay_length_message));

  KF_ASSIGN(const PricingData pricing, load_pricing(db));

  Quote quote;
  quote.apartment_id = apartment_id;
  quote.arrival = std::string(arrival);
  quote.departure = std::string(departure);
  quote.nights.reserve(static_cast<std::size_t>(nights));
  std::int64_t total = 0;
  CalendarDate night = first_night;
  for (std::int64_t n = 0; n < nights; ++n) {
    const std::string month_day = format_md(night);
    const Period* period = nullptr;
    // The first match in load order (start day, then name) wins.
    for (const Period& candidate : pricing.periods) {
      if (day_in_period(month_day, candidate.start_day, candidate.end_day)) {
        period = &candidate;
        break;
      }
    }
    if (period == nullptr) return fail(no_period_message(format_ymd(night)));

    const Rate* rate = nullptr;
    for (const Rate& candidate : pricing.rates) {
      if (candidate.apartment_id == apartment_id && period->id == candidate.period_id) {
        rate = &candidate;
        break;
      }
    }
    if (rate == nullptr) return fail(no_rate_message(period->name, format_ymd(night)));
    // Written as a subtraction so that no stored value can overflow the sum.
    if (rate->cents > max_cents - total) return fail(std::string(total_too_large_message));

    total += rate->cents;
    quote.nights.push_back(Night{format_ymd(night), period->name, rate->cents});
    // The departure is a later valid date, so every night before it has a next day.
    night = next_day(night).value_or(departure_date);
  }

  quote.total_cents = total;
  quote.advance_percent_bps = pricing.advance_percent_bps;
  // A total of 12,345 at 3000 bps gives (37,035,000 + 5,000) / 10,000 = 3,704 cents.
  quote.deposit_cents = advance_of_total(total, pricing.advance_percent_bps);
  return quote;
}

}  // namespace keyfold
