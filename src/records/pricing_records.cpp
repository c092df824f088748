#include "records/pricing_records.h"

#include "records/record_json.h"

namespace keyfold {

// ---- Period -----------------------------------------------------------------------------

Result<Period> read_period_value(const Json& value) { return read_record<Period>(value); }

void append_period_json(std::string& out, const Period& period) { append_record_json(out, period); }

std::string write_period_json(const Period& period) {
  std::string out;
  append_period_json(out, period);
  return out;
}

Json period_to_value(const Period& period) { return record_to_value(period); }

// ---- Rate -------------------------------------------------------------------------------

Result<Rate> read_rate_value(const Json& value) { return read_record<Rate>(value); }

Result<std::vector<Rate>> read_rates_value(const Json& value) { return read_record_list<Rate>(value); }

void append_rate_json(std::string& out, const Rate& rate) { append_record_json(out, rate); }

std::string write_rate_json(const Rate& rate) {
  std::string out;
  append_rate_json(out, rate);
  return out;
}

Json rate_to_value(const Rate& rate) { return record_to_value(rate); }

// ---- Night ------------------------------------------------------------------------------

Result<Night> read_night_json(std::string_view text) { return read_record_from_text<Night>(text); }

void append_night_json(std::string& out, const Night& night) { append_record_json(out, night); }

std::string write_night_json(const Night& night) {
  std::string out;
  append_night_json(out, night);
  return out;
}

Json night_to_value(const Night& night) { return record_to_value(night); }

// ---- Quote ------------------------------------------------------------------------------

Result<Quote> parse_quote(std::string_view text) { return read_record_from_text<Quote>(text); }

void append_quote_json(std::string& out, const Quote& quote) { append_record_json(out, quote); }

std::string write_quote_json(const Quote& quote) {
  std::string out;
  out.reserve(160 + quote.nights.size() * 56);
  append_quote_json(out, quote);
  return out;
}

Json quote_to_value(const Quote& quote) { return record_to_value(quote); }

// ---- PricingData ------------------------------------------------------------------------

std::string write_pricing_json(const PricingData& pricing) {
  std::string out;
  out.reserve(64 + pricing.periods.size() * 80 + pricing.rates.size() * 48);
  append_record_json(out, pricing);
  return out;
}

Json pricing_to_value(const PricingData& pricing) { return record_to_value(pricing); }

}  // namespace keyfold
