#pragma once

// The texts of the system's own facilities, in one place: what the user reads when the JSON
// reader, the date parser, the integer parser, the Base64 decoder, the CSV reader, the UTF-8
// check, the ZIP writer, the database layer, the clock or the operating system refuses
// something. Short readable sentences, with position and expectation where there is one; never
// a library's internal exception ids. Each facility keeps its texts in its own section below.

#include <string>
#include <string_view>

namespace keyfold::facility_texts {

// ---- operating system -------------------------------------------------------------------
// The operating system's text for an errno value (strerror), with nothing added.
std::string os_error(int error_number);

// ---- database layer (SQLite wrapper) ----------------------------------------------------
inline constexpr std::string_view query_returned_no_rows = "Query returned no rows";

}  // namespace keyfold::facility_texts
