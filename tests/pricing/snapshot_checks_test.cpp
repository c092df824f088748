/*
 * Tests the checks run on a saved price quote kept as JSON text. `saved_quote` builds one
 * self-consistent quote, and each test may change it and write it with `write_quote_json`. The
 * text then goes to `check_advance_policy` or `check_pricing_snapshot`, and the test compares the
 * returned error text. The table test fixes the order in which `check_pricing_snapshot` reports
 * faults: total range, advance policy, match with the stay, single nights, then the nights against
 * the total. Errors from the quote parser and the date parser pass through word for word.
 */
#include "pricing/snapshot_checks.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/calendar_date.h"
#include "records/pricing_records.h"

namespace keyfold {
namespace {

// Two nights at 7500 cents with the advance at 3000 basis points, for apartment 1 from
// 2024-03-01 to 2024-03-03.
Quote saved_quote() {
  Quote quote;
  // 3000 basis points of the 15000-cent total is 15000 × 3000 / 10000 = 4500 cents, so the deposit
  // on the next line is consistent with the percentage.
  quote.advance_percent_bps = 3000;
  quote.deposit_cents = 4500;
  quote.apartment_id = 1;
  quote.arrival = "2024-03-01";
  quote.departure = "2024-03-03";
  // The total is the sum of the two nights below, 7500 + 7500, so the fixture passes every check.
  quote.total_cents = 15000;
  quote.nights = {Night{"2024-03-01", "Spring", 7500}, Night{"2024-03-02", "Spring", 7500}};
  return quote;
}

// Success maps to the empty string, so an expected "" means the check passed.
std::string message_of(const Status& status) { return status.ok() ? std::string() : status.error(); }

TEST(CheckAdvancePolicy, TheDepositMustMatchUnlessTheQuoteHasNoAdvance) {
  const std::string text = write_quote_json(saved_quote());
  Quote manual = saved_quote();
  manual.advance_percent_bps.reset();
  manual.deposit_cents.reset();
  const std::string manual_text = write_quote_json(manual);
  const std::string not_a_quote = "{\"arrival\":1}";

  // A deposit one cent off the saved 4500, as on the next check, is already refused.
  EXPECT_EQ(message_of(check_advance_policy(text, 4500)), "");
  EXPECT_EQ(message_of(check_advance_policy(text, 4501)),
            "Advance amount differs from the saved policy. Recalculate or explicitly enter a manual advance.");
  // With neither percentage nor deposit saved, any entered amount passes; 0 and the full total are
  // both accepted.
  EXPECT_EQ(message_of(check_advance_policy(manual_text, 0)), "");
  EXPECT_EQ(message_of(check_advance_policy(manual_text, 15000)), "");
  // Valid JSON that is not a quote is refused with the parser's own error text, before any deposit
  // is compared.
  EXPECT_EQ(message_of(check_advance_policy(not_a_quote, 0)), parse_quote(not_a_quote).error());
}

TEST(CheckPricingSnapshot, ChecksTheQuoteInOrder) {
  struct Case {
    const char* what;
    std::function<void(Quote&)> change;
    std::string message;  // empty: passes
  };
  // Each case changes only the quote; the reservation passed in stays apartment 1, 2024-03-01 to
  // 2024-03-03, 15000 cents.
  const std::vector<Case> cases = {
      {"the quote as saved", [](Quote&) {}, ""},
      {"no advance policy at all",
       [](Quote& q) {
         q.advance_percent_bps.reset();
         q.deposit_cents.reset();
       },
       ""},
      {"total below zero, other faults too",
       [](Quote& q) {
         // The apartment is also wrong here, but the total range is reported first, so it is
         // checked before the stay.
         q.total_cents = -1;
         q.apartment_id = 2;
       },
       "Invalid snapshot total"},
      {"total above the limit", [](Quote& q) { q.total_cents = 10000000001; }, "Invalid snapshot total"},
      {"deposit not the advance of the total", [](Quote& q) { q.deposit_cents = 0; },
       "Invalid saved advance policy."},
      {"percentage without deposit", [](Quote& q) { q.deposit_cents.reset(); },
       "Invalid saved advance policy."},
      {"deposit without percentage", [](Quote& q) { q.advance_percent_bps.reset(); },
       "Invalid saved advance policy."},
      {"percentage above 100 %",
       [](Quote& q) {
         // 10001 basis points of 15000 is 15001.5 cents, and the deposit is set beside it, so only
         // the percentage bound decides this case.
         q.advance_percent_bps = 10001;
         q.deposit_cents = 15002;
       },
       "Invalid saved advance policy."},
      {"negative percentage",
       [](Quote& q) {
         // -1 basis point of 15000 is -1.5 cents, which is close to the deposit of 0, so the
         // negative percentage itself is what is refused.
         q.advance_percent_bps = -1;
         q.deposit_cents = 0;
       },
       "Invalid saved advance policy."},
      {"another apartment", [](Quote& q) { q.apartment_id = 2; },
       "Saved rates do not match this stay. Recalculate or use a manual total."},
      {"another arrival text for the same day", [](Quote& q) { q.arrival = "2024-3-01"; },
       "Saved rates do not match this stay. Recalculate or use a manual total."},
      {"another departure", [](Quote& q) { q.departure = "2024-03-04"; },
       "Saved rates do not match this stay. Recalculate or use a manual total."},
      {"another total, consistent in itself",
       [](Quote& q) {
         // 3000 basis points of 15001 is 4500.3, so the deposit still fits the policy. Only the
         // mismatch with the reservation's 15000 total fails, and it is reported before the
         // nights, which still sum to 15000.
         q.total_cents = 15001;
         q.deposit_cents = 4500;
       },
       "Saved rates do not match this stay. Recalculate or use a manual total."},
      {"a night skipped", [](Quote& q) { q.nights[1].date = "2024-03-03"; },
       "Invalid saved nightly rate."},
      {"a night out of order",
       [](Quote& q) { std::swap(q.nights[0], q.nights[1]); },
       "Invalid saved nightly rate."},
      {"a night date not canonical", [](Quote& q) { q.nights[0].date = "2024-3-01"; },
       "Invalid saved nightly rate."},
      {"negative nightly cents",
       [](Quote& q) {
         // The two nights still sum to 15000, so the failure comes from the range of a single
         // night, not from the total.
         q.nights[0].cents = -1;
         q.nights[1].cents = 15001;
       },
       "Invalid saved nightly rate."},
      {"nightly cents above the limit",
       [](Quote& q) { q.nights[1].cents = 10000000001; }, "Invalid saved nightly rate."},
      {"a night missing at the end", [](Quote& q) { q.nights.pop_back(); },
       "Saved nightly rates do not match total."},
      {"no nights", [](Quote& q) { q.nights.clear(); }, "Saved nightly rates do not match total."},
      {"nights summing to another total",
       [](Quote& q) { q.nights[1].cents = 7499; },
       "Saved nightly rates do not match total."},
      {"one night too many", [](Quote& q) { q.nights.push_back(Night{"2024-03-03", "x", 0}); },
       "Saved nightly rates do not match total."},
      {"the period name is not examined", [](Quote& q) { q.nights[0].period = ""; }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh fixture for each case, so one case's change never leaks into the next.
    Quote quote = saved_quote();
    c.change(quote);
    // The reservation keeps the saved stay; only the quote's text changes.
    EXPECT_EQ(message_of(check_pricing_snapshot(write_quote_json(quote), 1, "2024-03-01",
                                                "2024-03-03", 15000)),
              c.message);
  }
}

TEST(CheckPricingSnapshot, PassesOnTheParsersTexts) {
  const std::string not_json = "{\"advancePercentBps\":";
  EXPECT_EQ(message_of(check_pricing_snapshot(not_json, 1, "2024-03-01", "2024-03-03", 15000)),
            parse_quote(not_json).error());

  Quote impossible_day = saved_quote();
  // 2024 is a leap year, but February still ends on the 29th. The date parser refuses the day, and
  // its message is returned unchanged.
  impossible_day.arrival = "2024-02-30";
  EXPECT_EQ(message_of(check_pricing_snapshot(write_quote_json(impossible_day), 1, "2024-02-30",
                                              "2024-03-03", 15000)),
            parse_calendar_date("2024-02-30").error());
}

TEST(CheckPricingSnapshot, ANightOnTheCalendarsLastDayHasNoNextDay) {
  // The night falls on the last day the calendar supports, so working out the day after it fails.
  // The check returns "Invalid date" even though the stay texts match the reservation.
  const CalendarDate last{max_calendar_year, 12, 31};
  Quote quote;
  quote.apartment_id = 1;
  quote.arrival = format_ymd(last);
  quote.departure = "after the end";
  quote.total_cents = 100;
  quote.nights = {Night{format_ymd(last), "Forever", 100}};
  EXPECT_EQ(message_of(check_pricing_snapshot(write_quote_json(quote), 1, quote.arrival,
                                              quote.departure, 100)),
            "Invalid date");
}

TEST(CheckPricingSnapshot, ALenientArrivalPassesUntilTheNightsAreCompared) {
  // The reservation's own texts are compared as given; the nights are canonical dates, and the
  // departure text must be the canonical day after the last night.
  Quote quote = saved_quote();
  // The non-canonical arrival passes because the reservation gives the same text. The nights stay
  // canonical, and the departure is still the canonical day after the last night.
  quote.arrival = "2024-3-1";
  EXPECT_EQ(message_of(check_pricing_snapshot(write_quote_json(quote), 1, "2024-3-1", "2024-03-03",
                                              15000)),
            "");
  // Now the departure is not the canonical "2024-03-03" that follows the last night. The nights
  // are therefore refused, even though their cents still sum to the total.
  quote.departure = "2024-3-3";
  EXPECT_EQ(message_of(check_pricing_snapshot(write_quote_json(quote), 1, "2024-3-1", "2024-3-3",
                                              15000)),
            "Saved nightly rates do not match total.");
}

}  // namespace
}  // namespace keyfold
