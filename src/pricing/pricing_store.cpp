/*
 * Reads and writes the price list: periods, rates and the advance percentage. store_pricing_period
 * checks its input and looks for overlaps against the freshly loaded list, all inside a savepoint.
 * It then upserts the period and replaces its rates. The overlap search walks the 366 cached
 * month-days of a leap year, so periods that wrap past the year end are handled by the same
 * day_in_period test.
 */
#include "pricing/pricing_store.h"

#include <array>
#include <string>

#include "common/calendar_date.h"
#include "common/text.h"
#include "pricing/period_day.h"
#include "records/record_row.h"

namespace keyfold {
namespace {

// Every day of the leap year 2000 as "MM-DD", in calendar order.
const std::array<std::string, 366>& days_of_leap_year() {
  // Built once, on first use; later calls return the same array.
  static const std::array<std::string, 366> days = [] {
    std::array<std::string, 366> all;
    CalendarDate day{2000, 1, 1};
    for (std::string& text : all) {
      text = format_md(day);
      // The last step computes 2001-01-01 from 12-31 and discards it, so value() always finds a
      // date here.
      day = next_day(day).value();
    }
    return all;
  }();
  return days;
}

std::string overlap_message(std::string_view other_name, std::string_view day) {
  std::string message = "Period overlaps ";
  message += other_name;
  message += " on ";
  message += day;
  message += ".";
  return message;
}

// The first day, counted from January 1, that both periods contain.
std::optional<std::string_view> first_shared_day(const Period& a, const Period& b) {
  // Scans at most 366 days per pair of periods. A wrapping period such as 12-20 to 01-10 meeting
  // one from 01-05 to 02-01 reports 01-05, not a December day.
  for (const std::string& day : days_of_leap_year()) {
    if (day_in_period(day, a.start_day, a.end_day) && day_in_period(day, b.start_day, b.end_day)) {
      return std::string_view(day);
    }
  }
  return std::nullopt;
}

}  // namespace

Result<std::int64_t> read_advance_bps(Connection& db) {
  return db.query_single_i64("SELECT advance_percent_bps FROM pricing_settings WHERE id=1");
}

Result<Period> map_period_row(const Statement& row) { return map_record_row<Period>(row); }

Result<Rate> map_rate_row(const Statement& row) { return map_record_row<Rate>(row); }

Result<PricingData> load_pricing(Connection& db) {
  PricingData pricing;
  {
    KF_ASSIGN(Statement periods,
              db.prepare("SELECT id,name,start_day,end_day FROM pricing_periods ORDER BY start_day,name"));
    // This order decides which period quote_stay picks for a night.
    KF_ASSIGN(pricing.periods, collect_rows(periods, map_period_row));
  }
  {
    KF_ASSIGN(Statement rates, db.prepare("SELECT apartment_id,period_id,cents FROM apartment_rates"));
    KF_ASSIGN(pricing.rates, collect_rows(rates, map_rate_row));
  }
  KF_ASSIGN(pricing.advance_percent_bps, read_advance_bps(db));
  return pricing;
}

Result<std::int64_t> store_pricing_period(Connection& db, const Period& period,
                                          const std::vector<Rate>& rates) {
  KF_TRY(validate_period_day(period.start_day));
  KF_TRY(validate_period_day(period.end_day));
  // The stored name is the trimmed one, while the length check below counts the untrimmed text.
  const std::string_view name = trim_white_space(period.name);
  if (name.empty() || count_code_points(period.name) > 100) {
    return fail(std::string(period_name_message));
  }

  // Each failure after this point returns before release is reached.
  KF_ASSIGN(Savepoint savepoint, Savepoint::begin(db, "store_pricing_period"));
  // The overlap check reads the list inside the same savepoint as the writes that follow.
  KF_ASSIGN(const PricingData stored, load_pricing(db));
  for (const Period& other : stored.periods) {
    // On an update the period's own stored row is skipped, so moving its dates does not clash with
    // itself.
    if (period.id.has_value() && other.id == period.id) continue;
    if (const auto day = first_shared_day(period, other)) {
      // For example: "Period overlaps Summer on 06-01."
      return fail(overlap_message(other.name, *day));
    }
  }

  std::int64_t period_id = 0;
  if (period.id.has_value()) {
    KF_ASSIGN(Statement update,
              db.prepare("UPDATE pricing_periods SET name=?1,start_day=?2,end_day=?3 WHERE id=?4"));
    KF_TRY(update.bind_all(name, period.start_day, period.end_day, *period.id));
    KF_TRY(update.execute());
    // No row changed means the id is not in the table.
    if (db.changes() != 1) return fail(std::string(period_missing_message));
    period_id = *period.id;
  } else {
    KF_ASSIGN(Statement insert,
              db.prepare("INSERT INTO pricing_periods(name,start_day,end_day) VALUES(?1,?2,?3)"));
    KF_TRY(insert.bind_all(name, period.start_day, period.end_day));
    KF_TRY(insert.execute());
    period_id = db.last_insert_rowid();
  }

  // Deleting first and then inserting replaces the whole set. An empty rates vector leaves the
  // period with no rates.
  KF_ASSIGN(Statement clear, db.prepare("DELETE FROM apartment_rates WHERE period_id=?"));
  KF_TRY(clear.bind_all(period_id));
  KF_TRY(clear.execute());
  KF_ASSIGN(Statement insert_rate, db.prepare("INSERT INTO apartment_rates VALUES(?1,?2,?3)"));
  for (const Rate& rate : rates) {
    // Each rate is stored under period_id, whatever period id the Rate itself carries.
    KF_TRY(insert_rate.bind_all(rate.apartment_id, period_id, rate.cents));
    KF_TRY(insert_rate.execute());
  }

  KF_TRY(savepoint.release());
  return period_id;
}

Result<bool> delete_pricing_period(Connection& db, std::int64_t id) {
  KF_ASSIGN(Statement statement, db.prepare("DELETE FROM pricing_periods WHERE id=?"));
  KF_TRY(statement.bind_all(id));
  KF_TRY(statement.execute());
  // False for an id that matches no row; that is not an error.
  return db.changes() > 0;
}

Status store_advance_bps(Connection& db, std::int64_t percent_bps) {
  KF_ASSIGN(Statement statement, db.prepare("UPDATE pricing_settings SET advance_percent_bps=? WHERE id=1"));
  KF_TRY(statement.bind_all(percent_bps));
  KF_TRY(statement.execute());
  // Without its one row the update stores nothing: say so rather than answer success.
  if (db.changes() != 1) return fail(std::string(pricing_settings_missing_message));
  return success();
}

}  // namespace keyfold
