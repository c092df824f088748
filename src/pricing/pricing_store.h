#pragma once

// The price list in the database: periods, the rates of each apartment in each period, and
// the advance percentage.

#include <cstdint>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "common/sqlite.h"
#include "records/pricing_records.h"

namespace keyfold {

inline constexpr std::string_view period_name_message = "Enter a period name (1–100 characters).";
inline constexpr std::string_view period_missing_message = "Period no longer exists.";
inline constexpr std::string_view pricing_settings_missing_message =
    "The pricing settings are missing from the database. Restore a backup to bring them back.";

// The stored advance percentage in basis points (the settings row 1).
Result<std::int64_t> read_advance_bps(Connection& db);

// One row of "SELECT id,name,start_day,end_day FROM pricing_periods ...".
Result<Period> map_period_row(const Statement& row);
// One row of "SELECT apartment_id,period_id,cents FROM apartment_rates".
Result<Rate> map_rate_row(const Statement& row);

// The whole price list: periods by start day, then name (the order every pricing rule relies
// on), rates in the order the database returns them, and the advance percentage.
Result<PricingData> load_pricing(Connection& db);

// Creates (no id) or changes a period and replaces all its rates with `rates`, each stored
// under the saved period's id whatever its own periodId says. Refuses a period that shares a
// day with another. Answers the period's id; a refused save leaves the database unchanged.
Result<std::int64_t> store_pricing_period(Connection& db, const Period& period,
                                          const std::vector<Rate>& rates);

// Deletes a period; its rates go with it (ON DELETE CASCADE) and saved quotes keep their prices.
// Whether a period was removed.
Result<bool> delete_pricing_period(Connection& db, std::int64_t id);

// Sets the stored advance percentage in basis points; the callers check the range, each with its
// own message. A database without the settings row answers pricing_settings_missing_message.
Status store_advance_bps(Connection& db, std::int64_t percent_bps);

}  // namespace keyfold
