/*
 * json throws std::invalid_argument carrying the parser's message when fixture text is not JSON,
 * which fails the calling test; summer_quote builds in code the quote that summer_quote_text
 * spells out.
 */
#include "records/records_support.h"

#include <stdexcept>

namespace keyfold::testing_records {

Json json(const std::string& text) {
  auto parsed = parse_json(text);
  if (!parsed.ok()) throw std::invalid_argument("fixture is not JSON: " + parsed.error());
  return std::move(parsed).value();
}

Json booking_object() {
  return json(R"({"apartmentId":1,"guest":"Ana Kovač","email":"ana@example.com","phone":"",)"
              R"("country":"HR","source":"direct","arrival":"2025-07-01","departure":"2025-07-03",)"
              R"("adults":2,"children":0,"totalCents":15000,"depositCents":4500,"depositPaid":false,)"
              R"("balancePaid":false,"currency":"EUR","notes":"","cancelled":false})");
}

Quote summer_quote() {
  Quote quote;
  quote.advance_percent_bps = 3000;
  quote.deposit_cents = 4500;
  quote.apartment_id = 1;
  quote.arrival = "2025-07-01";
  quote.departure = "2025-07-03";
  quote.total_cents = 15000;
  // Two nights at 7500 cents sum to the 15000 total, and the 4500 deposit is 3000 bps, that is 30
  // percent, of it.
  quote.nights = {{"2025-07-01", "Summer", 7500}, {"2025-07-02", "Summer", 7500}};
  return quote;
}

}  // namespace keyfold::testing_records
