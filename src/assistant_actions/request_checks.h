#pragma once

#include <string_view>

#include "common/json.h"
#include "common/result.h"

namespace keyfold {

inline constexpr std::string_view data_changed_message =
    "Data changed or expected record missing. Read it again before retrying.";

// A date text in the one canonical form "YYYY-MM-DD": the date parser's text when it cannot
// read it, "Use YYYY-MM-DD" when it reads it but the text is not written the canonical way.
// No range of years is set here.
Status check_iso_date(std::string_view text);

// The caller's last read against the value now: deep equality (5 is not 5.0; key order does
// not matter). The callers pass an absent key as null.
Status require_unchanged(const Json& expected, const Json& current);

// Whether the text holds "@" anywhere; no other test of an address.
bool contains_at_sign(std::string_view text);

}  // namespace keyfold
