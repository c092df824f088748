#pragma once

// The texts of the system's own facilities, in one place: what the user reads when the JSON
// reader, the date parser, the integer parser, the Base64 decoder, the CSV reader, the UTF-8
// check, the ZIP writer, the database layer, the clock or the operating system refuses
// something. Short readable sentences, with position and expectation where there is one; never
// a library's internal exception ids. Each facility keeps its texts in its own section below.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace keyfold::facility_texts {

// ---- operating system -------------------------------------------------------------------
// The operating system's text for an errno value (strerror), with nothing added.
std::string os_error(int error_number);

// ---- database layer (SQLite wrapper) ----------------------------------------------------
inline constexpr std::string_view query_returned_no_rows = "Query returned no rows";
inline constexpr std::string_view database_path_has_nul =
    "The database path contains a NUL byte and cannot be opened.";
inline constexpr std::string_view statement_is_empty = "The SQL text holds no statement.";
// Incremental blob I/O on a cell whose size is not the one it was given.
inline constexpr std::string_view blob_size_mismatch = "The stored value does not have the expected size.";
// A column read outside the current row (no row, or an index past the last column).
std::string column_not_available(int index);
// A column whose storage class (SQLITE_INTEGER, SQLITE_TEXT, ...) is not the one expected.
std::string column_type_mismatch(int index, std::string_view name, int stored_class,
                                 int expected_class, bool null_allowed);
std::string invalid_savepoint_name(std::string_view name);
// A statement bound in one call with a different number of values than it has parameters.
std::string parameter_count_mismatch(int parameters, std::size_t values);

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

// ---- default-application launcher -------------------------------------------------------
// No handler is registered for the file's content type (GIO's own sentence for this case).
inline constexpr std::string_view launcher_no_default_application =
    "No application is registered as handling this file";

// ---- command bridge (the desktop's own rejections) ---------------------------------------
// "Command `Load_data` not found."
std::string command_not_found(std::string_view command);
// "Command `load_data` needs the state `database`, which is not registered."
std::string command_state_not_registered(std::string_view command, std::string_view key);
// "Command `save_booking` is missing the argument `booking`."
std::string command_argument_missing(std::string_view command, std::string_view key);
// "Invalid argument `id` of command `pricing_delete`: " + the reader's description.
std::string command_argument_invalid(std::string_view command, std::string_view key, std::string_view description);
// "Command `export_pdf` could not start: " + the operating system's text.
std::string command_task_not_started(std::string_view command, std::string_view reason);

// ---- UTF-8 check ------------------------------------------------------------------------
// "Invalid UTF-8 sequence at byte offset 3."
std::string invalid_utf8(std::size_t byte_offset);

// ---- JSON reader ------------------------------------------------------------------------
// Syntax failures, each followed by its position: "expected value at line 1 column 1".
// Lines count from 1; a column counts the bytes of its line up to and including the byte in
// question, so the end of the input stands at the column of the line's last byte (0 on an
// empty line).
inline constexpr std::string_view json_eof_value = "EOF while parsing a value";
inline constexpr std::string_view json_eof_list = "EOF while parsing a list";
inline constexpr std::string_view json_eof_object = "EOF while parsing an object";
inline constexpr std::string_view json_eof_string = "EOF while parsing a string";
inline constexpr std::string_view json_expected_value = "expected value";
inline constexpr std::string_view json_expected_ident = "expected ident";
inline constexpr std::string_view json_expected_colon = "expected `:`";
inline constexpr std::string_view json_expected_list_comma_or_end = "expected `,` or `]`";
inline constexpr std::string_view json_expected_object_comma_or_end = "expected `,` or `}`";
inline constexpr std::string_view json_key_must_be_string = "key must be a string";
inline constexpr std::string_view json_trailing_comma = "trailing comma";
inline constexpr std::string_view json_invalid_number = "invalid number";
inline constexpr std::string_view json_number_out_of_range = "number out of range";
inline constexpr std::string_view json_control_character =
    "control character (\\u0000-\\u001F) found while parsing a string";
inline constexpr std::string_view json_invalid_escape = "invalid escape";
inline constexpr std::string_view json_invalid_code_point = "invalid unicode code point";
inline constexpr std::string_view json_trailing_characters = "trailing characters";
inline constexpr std::string_view json_recursion_limit = "recursion limit exceeded";
inline constexpr std::string_view json_byte_order_mark = "byte order mark is not allowed";

// "<message> at line 2 column 7"
std::string json_at_position(std::string_view message, std::size_t line, std::size_t column);

// The record readers' failures. `found` describes the offending JSON value (see below);
// `expected` is the reader's expectation text ("i64", "a string", "struct Booking", ...).
std::string json_invalid_type(std::string_view found, std::string_view expected);
std::string json_invalid_value(std::string_view found, std::string_view expected);
std::string json_invalid_length(std::size_t length, std::string_view expected);
std::string json_missing_field(std::string_view key);
std::string json_duplicate_field(std::string_view key);
// "unknown field `phone`, expected one of `requestId`, `apartmentId`, ..."
std::string json_unknown_field(std::string_view key, std::span<const std::string_view> keys);

// How a found value is named: "null", "boolean `true`", "integer `5`", "floating point `2.0`",
// "string \"2\"" (the string's content as a JSON string), "map", "sequence".
inline constexpr std::string_view json_found_null = "null";
inline constexpr std::string_view json_found_map = "map";
inline constexpr std::string_view json_found_sequence = "sequence";
std::string json_found_boolean(bool value);
std::string json_found_integer(std::string_view digits);
std::string json_found_float(std::string_view number_text);
std::string json_found_string(std::string_view quoted_json_string);

// ---- date parser ------------------------------------------------------------------------
// One text for each kind of failure of "year-month-day".
inline constexpr std::string_view date_invalid_character = "The date has an unexpected character.";
inline constexpr std::string_view date_premature_end = "The date ends too early.";
inline constexpr std::string_view date_trailing_input = "The date has extra text at its end.";
inline constexpr std::string_view date_out_of_range = "The date is out of range.";
inline constexpr std::string_view date_no_such_date = "No such date exists.";

// ---- clock ------------------------------------------------------------------------------
inline constexpr std::string_view clock_before_1970 = "The system clock is set before 1970-01-01.";

}  // namespace keyfold::facility_texts
