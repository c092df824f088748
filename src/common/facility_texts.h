#pragma once

// The texts of the system's own facilities, in one place: what the user reads when the JSON
// reader, the date parser, the integer parser, the Base64 decoder, the CSV reader, the UTF-8
// check, the ZIP writer, the database layer, the clock or the operating system refuses
// something. Short readable sentences, with position and expectation where there is one; never
// a library's internal exception ids. Each facility keeps its texts in its own section below.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace keyfold::facility_texts {

// ---- operating system -------------------------------------------------------------------
// The operating system's text for an errno value (strerror), with nothing added.
std::string os_error(int error_number);

// ---- database layer (SQLite wrapper) ----------------------------------------------------
inline constexpr std::string_view query_returned_no_rows = "Query returned no rows";

// ---- Base64 decoder ---------------------------------------------------------------------
// Positions count characters from 1.
std::string base64_invalid_length(std::size_t length);
std::string base64_invalid_character(std::size_t position);
std::string base64_misplaced_padding(std::size_t position);
std::string base64_nonzero_trailing_bits(std::size_t position);

// ---- integer parser ---------------------------------------------------------------------
// Signed 64-bit decimal integers; positions count characters from 1.
inline constexpr std::string_view integer_empty = "Invalid integer: the text is empty; expected decimal digits.";
inline constexpr std::string_view integer_sign_only = "Invalid integer: a sign without digits.";
std::string integer_invalid_character(std::size_t position);
inline constexpr std::string_view integer_too_large = "Integer too large: the largest allowed is 9223372036854775807.";
inline constexpr std::string_view integer_too_small = "Integer too small: the smallest allowed is -9223372036854775808.";

// ---- CSV reader -------------------------------------------------------------------------
// Lines count from 1 and name the line where the record starts; fields count from 1.
std::string csv_field_count_mismatch(std::uint64_t line, std::size_t found, std::size_t expected);
std::string csv_invalid_utf8(std::uint64_t line, std::size_t field);
std::string csv_unclosed_quote(std::uint64_t line);
std::string csv_text_after_closing_quote(std::uint64_t line, std::size_t field);

// ---- ZIP writer -------------------------------------------------------------------------
std::string zip_entry_too_large(std::string_view name);
inline constexpr std::string_view zip_compression_failed = "ZIP compression failed: not enough memory.";

}  // namespace keyfold::facility_texts
