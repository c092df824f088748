#pragma once

// The pricing records and their JSON forms: periods, rates, the priced nights of a quote, the
// quote itself (whose compact text a reservation keeps as its saved quote) and the whole price
// list.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "common/result.h"
#include "records/field_table.h"

namespace keyfold {

// A pricing period that repeats every year; it runs over the year end when it starts after
// it ends.
struct Period {
  std::optional<std::int64_t> id;  // none until stored
  std::string name;
  std::string start_day;  // "MM-DD", inclusive
  std::string end_day;    // "MM-DD", inclusive

  bool operator==(const Period&) const = default;
};

template <>
struct RecordFields<Period> {
  static constexpr std::string_view name = "Period";
  static constexpr auto fields = std::tuple{
      field("id", &Period::id, WhenAbsent::none),
      field("name", &Period::name),
      field("startDay", &Period::start_day),
      field("endDay", &Period::end_day),
  };
};
static_assert(field_table_is_sound<Period>());

// The nightly price of one apartment in one period.
struct Rate {
  std::int64_t apartment_id = 0;
  std::int64_t period_id = 0;
  std::int64_t cents = 0;

  bool operator==(const Rate&) const = default;
};

template <>
struct RecordFields<Rate> {
  static constexpr std::string_view name = "Rate";
  static constexpr auto fields = std::tuple{
      field("apartmentId", &Rate::apartment_id),
      field("periodId", &Rate::period_id),
      field("cents", &Rate::cents),
  };
};
static_assert(field_table_is_sound<Rate>());

// One priced night of a quote.
struct Night {
  std::string date;    // "YYYY-MM-DD"
  std::string period;  // the name of the period that priced it
  std::int64_t cents = 0;

  bool operator==(const Night&) const = default;
};

template <>
struct RecordFields<Night> {
  static constexpr std::string_view name = "Night";
  static constexpr auto fields = std::tuple{
      field("date", &Night::date),
      field("period", &Night::period),
      field("cents", &Night::cents),
  };
};
static_assert(field_table_is_sound<Night>());

// The price of one stay.
struct Quote {
  std::optional<std::int64_t> advance_percent_bps;  // none once the advance was set by hand
  std::optional<std::int64_t> deposit_cents;        // none together with the percentage
  std::int64_t apartment_id = 0;
  std::string arrival;    // the text that was quoted, unchanged
  std::string departure;  // likewise
  std::int64_t total_cents = 0;
  std::vector<Night> nights;  // in date order

  bool operator==(const Quote&) const = default;
};

// The two defaulted fields come first, so the array form still needs all seven elements.
template <>
struct RecordFields<Quote> {
  static constexpr std::string_view name = "Quote";
  static constexpr auto fields = std::tuple{
      field("advancePercentBps", &Quote::advance_percent_bps, WhenAbsent::none_at_end),
      field("depositCents", &Quote::deposit_cents, WhenAbsent::none_at_end),
      field("apartmentId", &Quote::apartment_id),
      field("arrival", &Quote::arrival),
      field("departure", &Quote::departure),
      field("totalCents", &Quote::total_cents),
      field("nights", &Quote::nights),
  };
};
static_assert(field_table_is_sound<Quote>());

// The whole price list. Written only; its keys are snake_case.
struct PricingData {
  std::int64_t advance_percent_bps = 0;
  std::vector<Period> periods;  // by start day, then name
  std::vector<Rate> rates;

  bool operator==(const PricingData&) const = default;
};

template <>
struct RecordFields<PricingData> {
  static constexpr std::string_view name = "PricingData";
  static constexpr auto fields = std::tuple{
      field("advance_percent_bps", &PricingData::advance_percent_bps),
      field("periods", &PricingData::periods),
      field("rates", &PricingData::rates),
  };
};
static_assert(field_table_is_sound<PricingData>());

Result<Period> read_period_value(const Json& value);
std::string write_period_json(const Period& period);
Json period_to_value(const Period& period);

Result<Rate> read_rate_value(const Json& value);
// Only a JSON array, each element a Rate in either form.
Result<std::vector<Rate>> read_rates_value(const Json& value);
std::string write_rate_json(const Rate& rate);
Json rate_to_value(const Rate& rate);

// A Night from JSON text (parse_quote reads the nights by the same rules).
Result<Night> read_night_json(std::string_view text);
std::string write_night_json(const Night& night);
Json night_to_value(const Night& night);

// A Quote from JSON text: keys met in the order of the text, a repeated key refused, white
// space allowed around the value and nothing else after it, at most 128 levels of nesting.
// A missing "advancePercentBps" or "depositCents" reads as none.
Result<Quote> parse_quote(std::string_view text);
std::string write_quote_json(const Quote& quote);
Json quote_to_value(const Quote& quote);

std::string write_pricing_json(const PricingData& pricing);
Json pricing_to_value(const PricingData& pricing);

}  // namespace keyfold
