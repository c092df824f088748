#include "records/pricing_records.h"

#include <array>

#include "records/record_reader.h"
#include "records/record_text.h"

namespace keyfold {
namespace {

constexpr std::array<FieldSchema, 4> period_fields = {{
    {"id", FieldKind::optional_integer, WhenAbsent::none},
    {"name", FieldKind::text, WhenAbsent::required},
    {"startDay", FieldKind::text, WhenAbsent::required},
    {"endDay", FieldKind::text, WhenAbsent::required},
}};
constexpr RecordSchema period_schema{"struct Period", "struct Period with 4 elements", period_fields};

constexpr std::array<FieldSchema, 3> rate_fields = {{
    {"apartmentId", FieldKind::integer, WhenAbsent::required},
    {"periodId", FieldKind::integer, WhenAbsent::required},
    {"cents", FieldKind::integer, WhenAbsent::required},
}};
constexpr RecordSchema rate_schema{"struct Rate", "struct Rate with 3 elements", rate_fields};

constexpr std::array<FieldSchema, 3> night_fields = {{
    {"date", FieldKind::text, WhenAbsent::required},
    {"period", FieldKind::text, WhenAbsent::required},
    {"cents", FieldKind::integer, WhenAbsent::required},
}};
constexpr RecordSchema night_schema{"struct Night", "struct Night with 3 elements", night_fields};

constexpr std::array<FieldSchema, 7> quote_fields = {{
    {"advancePercentBps", FieldKind::optional_integer, WhenAbsent::none_at_end},
    {"depositCents", FieldKind::optional_integer, WhenAbsent::none_at_end},
    {"apartmentId", FieldKind::integer, WhenAbsent::required},
    {"arrival", FieldKind::text, WhenAbsent::required},
    {"departure", FieldKind::text, WhenAbsent::required},
    {"totalCents", FieldKind::integer, WhenAbsent::required},
    {"nights", FieldKind::record_list, WhenAbsent::required, &night_schema},
}};
constexpr RecordSchema quote_schema{"struct Quote", "struct Quote with 7 elements", quote_fields};

Rate rate_from(RecordValues& v) {
  return Rate{take_integer(v[0]), take_integer(v[1]), take_integer(v[2])};
}

Night night_from(RecordValues& v) {
  Night night;
  night.date = take_text(v[0]);
  night.period = take_text(v[1]);
  night.cents = take_integer(v[2]);
  return night;
}

}  // namespace

// ---- Period -----------------------------------------------------------------------------

Result<Period> read_period_value(const Json& value) {
  KF_ASSIGN(RecordValues v, read_record_value(value, period_schema));
  Period period;
  period.id = take_optional_integer(v[0]);
  period.name = take_text(v[1]);
  period.start_day = take_text(v[2]);
  period.end_day = take_text(v[3]);
  return period;
}

void append_period_json(std::string& out, const Period& period) {
  out.push_back('{');
  append_record_key(out, "id", true);
  append_optional_integer_text(out, period.id);
  append_record_key(out, "name");
  append_json_string(out, period.name);
  append_record_key(out, "startDay");
  append_json_string(out, period.start_day);
  append_record_key(out, "endDay");
  append_json_string(out, period.end_day);
  out.push_back('}');
}

std::string write_period_json(const Period& period) {
  std::string out;
  append_period_json(out, period);
  return out;
}

Json period_to_value(const Period& period) {
  Json value = Json::object();
  value["id"] = optional_to_json(period.id);
  value["name"] = period.name;
  value["startDay"] = period.start_day;
  value["endDay"] = period.end_day;
  return value;
}

// ---- Rate -------------------------------------------------------------------------------

Result<Rate> read_rate_value(const Json& value) {
  KF_ASSIGN(RecordValues v, read_record_value(value, rate_schema));
  return rate_from(v);
}

Result<std::vector<Rate>> read_rates_value(const Json& value) {
  KF_ASSIGN(std::vector<RecordValues> records, read_record_list_value(value, rate_schema));
  std::vector<Rate> rates;
  rates.reserve(records.size());
  for (RecordValues& record : records) rates.push_back(rate_from(record));
  return rates;
}

void append_rate_json(std::string& out, const Rate& rate) {
  out.push_back('{');
  append_record_key(out, "apartmentId", true);
  append_integer_text(out, rate.apartment_id);
  append_record_key(out, "periodId");
  append_integer_text(out, rate.period_id);
  append_record_key(out, "cents");
  append_integer_text(out, rate.cents);
  out.push_back('}');
}

std::string write_rate_json(const Rate& rate) {
  std::string out;
  append_rate_json(out, rate);
  return out;
}

Json rate_to_value(const Rate& rate) {
  Json value = Json::object();
  value["apartmentId"] = rate.apartment_id;
  value["periodId"] = rate.period_id;
  value["cents"] = rate.cents;
  return value;
}

// ---- Night ------------------------------------------------------------------------------

Result<Night> read_night_json(std::string_view text) {
  KF_ASSIGN(RecordValues v, read_record_text(text, night_schema));
  return night_from(v);
}

void append_night_json(std::string& out, const Night& night) {
  out.push_back('{');
  append_record_key(out, "date", true);
  append_json_string(out, night.date);
  append_record_key(out, "period");
  append_json_string(out, night.period);
  append_record_key(out, "cents");
  append_integer_text(out, night.cents);
  out.push_back('}');
}

std::string write_night_json(const Night& night) {
  std::string out;
  append_night_json(out, night);
  return out;
}

Json night_to_value(const Night& night) {
  Json value = Json::object();
  value["date"] = night.date;
  value["period"] = night.period;
  value["cents"] = night.cents;
  return value;
}

// ---- Quote ------------------------------------------------------------------------------

Result<Quote> parse_quote(std::string_view text) {
  KF_ASSIGN(RecordValues v, read_record_text(text, quote_schema));
  Quote quote;
  quote.advance_percent_bps = take_optional_integer(v[0]);
  quote.deposit_cents = take_optional_integer(v[1]);
  quote.apartment_id = take_integer(v[2]);
  quote.arrival = take_text(v[3]);
  quote.departure = take_text(v[4]);
  quote.total_cents = take_integer(v[5]);
  quote.nights.reserve(v[6].records.size());
  for (RecordValues& night : v[6].records) quote.nights.push_back(night_from(night));
  return quote;
}

void append_quote_json(std::string& out, const Quote& quote) {
  out.push_back('{');
  append_record_key(out, "advancePercentBps", true);
  append_optional_integer_text(out, quote.advance_percent_bps);
  append_record_key(out, "depositCents");
  append_optional_integer_text(out, quote.deposit_cents);
  append_record_key(out, "apartmentId");
  append_integer_text(out, quote.apartment_id);
  append_record_key(out, "arrival");
  append_json_string(out, quote.arrival);
  append_record_key(out, "departure");
  append_json_string(out, quote.departure);
  append_record_key(out, "totalCents");
  append_integer_text(out, quote.total_cents);
  append_record_key(out, "nights");
  out.push_back('[');
  for (std::size_t i = 0; i < quote.nights.size(); ++i) {
    if (i > 0) out.push_back(',');
    append_night_json(out, quote.nights[i]);
  }
  out.push_back(']');
  out.push_back('}');
}

std::string write_quote_json(const Quote& quote) {
  std::string out;
  out.reserve(160 + quote.nights.size() * 56);
  append_quote_json(out, quote);
  return out;
}

Json quote_to_value(const Quote& quote) {
  Json value = Json::object();
  value["advancePercentBps"] = optional_to_json(quote.advance_percent_bps);
  value["depositCents"] = optional_to_json(quote.deposit_cents);
  value["apartmentId"] = quote.apartment_id;
  value["arrival"] = quote.arrival;
  value["departure"] = quote.departure;
  value["totalCents"] = quote.total_cents;
  Json nights = Json::array();
  for (const Night& night : quote.nights) nights.push_back(night_to_value(night));
  value["nights"] = std::move(nights);
  return value;
}

// ---- PricingData ------------------------------------------------------------------------

std::string write_pricing_json(const PricingData& pricing) {
  std::string out;
  out.reserve(64 + pricing.periods.size() * 80 + pricing.rates.size() * 48);
  out.push_back('{');
  append_record_key(out, "advance_percent_bps", true);
  append_integer_text(out, pricing.advance_percent_bps);
  append_record_key(out, "periods");
  out.push_back('[');
  for (std::size_t i = 0; i < pricing.periods.size(); ++i) {
    if (i > 0) out.push_back(',');
    append_period_json(out, pricing.periods[i]);
  }
  out.push_back(']');
  append_record_key(out, "rates");
  out.push_back('[');
  for (std::size_t i = 0; i < pricing.rates.size(); ++i) {
    if (i > 0) out.push_back(',');
    append_rate_json(out, pricing.rates[i]);
  }
  out.push_back(']');
  out.push_back('}');
  return out;
}

Json pricing_to_value(const PricingData& pricing) {
  Json value = Json::object();
  value["advance_percent_bps"] = pricing.advance_percent_bps;
  Json periods = Json::array();
  for (const Period& period : pricing.periods) periods.push_back(period_to_value(period));
  value["periods"] = std::move(periods);
  Json rates = Json::array();
  for (const Rate& rate : pricing.rates) rates.push_back(rate_to_value(rate));
  value["rates"] = std::move(rates);
  return value;
}

}  // namespace keyfold
