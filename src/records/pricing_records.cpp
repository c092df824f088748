/*
 * One-line JSON readers and writers for periods, rates, nights, quotes and the price list, each
 * driven by its record's field table. Parsed values go through read_record, JSON text through
 * read_record_from_text, objects are built by record_to_value, and compact text comes from
 * write_record_json, whose optional size argument only reserves room up front.
 */
#include "records/pricing_records.h"

#include "records/record_json.h"

namespace keyfold {

// ---- Period -----------------------------------------------------------------------------

Result<Period> read_period_value(const Json& value) { return read_record<Period>(value); }

std::string write_period_json(const Period& period) { return write_record_json(period); }

Json period_to_value(const Period& period) { return record_to_value(period); }

// ---- Rate -------------------------------------------------------------------------------

Result<Rate> read_rate_value(const Json& value) { return read_record<Rate>(value); }

Result<std::vector<Rate>> read_rates_value(const Json& value) { return read_record_list<Rate>(value); }

std::string write_rate_json(const Rate& rate) { return write_record_json(rate); }

Json rate_to_value(const Rate& rate) { return record_to_value(rate); }

// ---- Night ------------------------------------------------------------------------------

Result<Night> read_night_json(std::string_view text) { return read_record_from_text<Night>(text); }

std::string write_night_json(const Night& night) { return write_record_json(night); }

Json night_to_value(const Night& night) { return record_to_value(night); }

// ---- Quote ------------------------------------------------------------------------------

Result<Quote> parse_quote(std::string_view text) { return read_record_from_text<Quote>(text); }

std::string write_quote_json(const Quote& quote) {
  // Room for the quote's own keys and numbers plus about 56 bytes per night, e.g. 160 + 7 * 56 =
  // 552 for a week's stay.
  return write_record_json(quote, 160 + quote.nights.size() * 56);
}

Json quote_to_value(const Quote& quote) { return record_to_value(quote); }

// ---- PricingData ------------------------------------------------------------------------

std::string write_pricing_json(const PricingData& pricing) {
  // An estimate only: a price list with 4 periods and 12 rates reserves 64 + 320 + 576 = 960
  // bytes.
  return write_record_json(pricing, 64 + pricing.periods.size() * 80 + pricing.rates.size() * 48);
}

Json pricing_to_value(const PricingData& pricing) { return record_to_value(pricing); }

}  // namespace keyfold
