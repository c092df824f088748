#pragma once

// Small record fixtures shared by the records tests.

#include <string>

#include "common/json.h"
#include "records/apartment.h"
#include "records/booking.h"
#include "records/pricing_records.h"

namespace keyfold::testing_records {

// Parses JSON text that the test itself wrote; a typo in a fixture fails loudly.
Json json(const std::string& text);

// A complete booking object as the interface sends it (no id, no saved quote).
Json booking_object();

// The two-night summer quote used throughout: 7500 cents a night, advance at 3000 bps.
Quote summer_quote();
inline constexpr const char* summer_quote_text =
    R"({"advancePercentBps":3000,"depositCents":4500,"apartmentId":1,"arrival":"2025-07-01",)"
    R"("departure":"2025-07-03","totalCents":15000,"nights":[{"date":"2025-07-01","period":"Summer",)"
    R"("cents":7500},{"date":"2025-07-02","period":"Summer","cents":7500}]})";

}  // namespace keyfold::testing_records
