/*
 * Builds the failure texts declared in facility_texts.h. Each function joins fixed wording with
 * the position, count, name or expectation it is given and returns a new string, so there is no
 * shared state and the calls can come in any order. Operating-system texts come from the standard
 * library's system category, and database storage classes are named from SQLite's type codes.
 * Command and JSON names are set in backticks. Numbers are printed exactly as passed, so counting
 * from 1 is up to the caller.
 */
#include "common/facility_texts.h"

#include <sqlite3.h>

#include <system_error>

namespace keyfold::facility_texts {

// std::system_category().message gives the platform's text for the errno value, such as "No such
// file or directory" for ENOENT, with no prefix or period added.
std::string os_error(int error_number) { return std::system_category().message(error_number); }

// ---- Base64 decoder ---------------------------------------------------------------------

std::string base64_invalid_length(std::size_t length) {
  // The length is printed as passed: a length of 6 gives "Invalid Base64: the length 6 is not a
  // multiple of 4."
  return "Invalid Base64: the length " + std::to_string(length) + " is not a multiple of 4.";
}

std::string base64_invalid_character(std::size_t position) {
  return "Invalid Base64 character at position " + std::to_string(position) +
         "; expected A-Z, a-z, 0-9, + or /.";
}

std::string base64_misplaced_padding(std::size_t position) {
  return "Invalid Base64 padding at position " + std::to_string(position) + "; \"=\" may only end the text.";
}

std::string base64_nonzero_trailing_bits(std::size_t position) {
  return "Invalid Base64 ending at position " + std::to_string(position) + ": the unused bits are not zero.";
}

// ---- integer parser ---------------------------------------------------------------------

std::string integer_invalid_character(std::size_t position) {
  return "Invalid integer: unexpected character at position " + std::to_string(position) +
         "; expected a decimal digit.";
}

// ---- CSV reader -------------------------------------------------------------------------

std::string csv_field_count_mismatch(std::uint64_t line, std::size_t found, std::size_t expected) {
  return "CSV record on line " + std::to_string(line) + " has " + std::to_string(found) + " field" +
         (found == 1 ? "" : "s") + "; the header has " + std::to_string(expected) + ".";
}

std::string csv_invalid_utf8(std::uint64_t line, std::size_t field) {
  return "CSV record on line " + std::to_string(line) + ": field " + std::to_string(field) +
         " is not valid UTF-8.";
}

std::string csv_unclosed_quote(std::uint64_t line) {
  return "CSV record on line " + std::to_string(line) + ": a quoted field is not closed before the end of the file.";
}

std::string csv_text_after_closing_quote(std::uint64_t line, std::size_t field) {
  return "CSV record on line " + std::to_string(line) + ": field " + std::to_string(field) +
         " has text after its closing quote; expected a comma or a line end.";
}

// ---- ZIP writer -------------------------------------------------------------------------

std::string zip_entry_too_large(std::string_view name) {
  // The entry name is inserted as given, without quotes, and the byte limit in the sentence is
  // fixed text.
  return "ZIP entry " + std::string(name) +
         " is too large: entries of 4294967295 bytes or more need large-file mode, which is not used.";
}

// ---- command bridge -----------------------------------------------------------------------

namespace {
// Used by every command text below to set command names and argument keys apart from the
// surrounding sentence.
std::string quoted(std::string_view name) {
  std::string text = "`";
  text += name;
  text += '`';
  return text;
}
}  // namespace

std::string command_not_found(std::string_view command) { return "Command " + quoted(command) + " not found."; }

std::string command_state_not_registered(std::string_view command, std::string_view key) {
  return "Command " + quoted(command) + " needs the state " + quoted(key) + ", which is not registered.";
}

std::string command_argument_missing(std::string_view command, std::string_view key) {
  return "Command " + quoted(command) + " is missing the argument " + quoted(key) + ".";
}

std::string command_argument_invalid(std::string_view command, std::string_view key, std::string_view description) {
  // The reader's description is appended as given, and no period is added, so the sentence ends
  // however the description ends.
  std::string text = "Invalid argument " + quoted(key) + " of command " + quoted(command) + ": ";
  text += description;
  return text;
}

std::string command_task_not_started(std::string_view command, std::string_view reason) {
  std::string text = "Command " + quoted(command) + " could not start: ";
  text += reason;
  return text;
}

// ---- UTF-8 check ------------------------------------------------------------------------

std::string invalid_utf8(std::size_t byte_offset) {
  return "Invalid UTF-8 sequence at byte offset " + std::to_string(byte_offset) + ".";
}

// ---- JSON reader ------------------------------------------------------------------------

std::string json_at_position(std::string_view message, std::size_t line, std::size_t column) {
  std::string out(message);
  out += " at line ";
  out += std::to_string(line);
  out += " column ";
  out += std::to_string(column);
  return out;
}

std::string json_invalid_type(std::string_view found, std::string_view expected) {
  std::string out = "invalid type: ";
  out += found;
  out += ", expected ";
  out += expected;
  return out;
}

std::string json_invalid_value(std::string_view found, std::string_view expected) {
  std::string out = "invalid value: ";
  out += found;
  out += ", expected ";
  out += expected;
  return out;
}

std::string json_invalid_length(std::size_t length, std::string_view expected) {
  std::string out = "invalid length ";
  out += std::to_string(length);
  out += ", expected ";
  out += expected;
  return out;
}

std::string json_missing_field(std::string_view key) {
  std::string out = "missing field `";
  out += key;
  out += '`';
  return out;
}

std::string json_duplicate_field(std::string_view key) {
  std::string out = "duplicate field `";
  out += key;
  out += '`';
  return out;
}

// Keys are listed in the order given, each in backticks and separated by ", ". With no keys the
// text ends in "expected one of " and its trailing space. Key phone with keys {a, b} gives
// "unknown field `phone`, expected one of `a`, `b`".
std::string json_unknown_field(std::string_view key, std::span<const std::string_view> keys) {
  std::string out = "unknown field `";
  out += key;
  out += "`, expected one of ";
  bool first = true;
  for (const std::string_view k : keys) {
    if (!first) out += ", ";
    first = false;
    out += '`';
    out += k;
    out += '`';
  }
  return out;
}

std::string json_found_boolean(bool value) { return value ? "boolean `true`" : "boolean `false`"; }

std::string json_found_integer(std::string_view digits) {
  std::string out = "integer `";
  out += digits;
  out += '`';
  return out;
}

std::string json_found_float(std::string_view number_text) {
  std::string out = "floating point `";
  out += number_text;
  out += '`';
  return out;
}

// The argument must already be a JSON string with its quotes, so only "string " is put in front:
// "\"2\"" gives "string \"2\"".
std::string json_found_string(std::string_view quoted_json_string) {
  std::string out = "string ";
  out += quoted_json_string;
  return out;
}

// ---- database layer (SQLite wrapper) ----------------------------------------------------

namespace {

// Names SQLite's storage-class codes. Any code other than the four listed, SQLITE_NULL included,
// reads "null".
std::string_view storage_class_name(int storage_class) {
  switch (storage_class) {
    case SQLITE_INTEGER: return "an integer";
    case SQLITE_FLOAT: return "a real number";
    case SQLITE_TEXT: return "text";
    case SQLITE_BLOB: return "a blob";
    default: return "null";
  }
}

}  // namespace

std::string column_not_available(int index) {
  return "Column " + std::to_string(index) + " is not available in the current row.";
}

// (2, "price", SQLITE_TEXT, SQLITE_INTEGER, true) gives "Column 2 (price) holds text where an
// integer or null was expected."
std::string column_type_mismatch(int index, std::string_view name, int stored_class,
                                 int expected_class, bool null_allowed) {
  std::string text = "Column " + std::to_string(index) + " (" + std::string(name) + ") holds ";
  text += storage_class_name(stored_class);
  text += " where ";
  text += storage_class_name(expected_class);
  if (null_allowed) text += " or null";
  text += " was expected.";
  return text;
}

std::string invalid_savepoint_name(std::string_view name) {
  return "The savepoint name \"" + std::string(name) + "\" is not a plain identifier.";
}

// "parameters" and "values" stay plural whatever the counts are, so 1 and 2 gives "takes 1
// parameters but 2 values".
std::string parameter_count_mismatch(int parameters, std::size_t values) {
  return "The statement takes " + std::to_string(parameters) + " parameters but " +
         std::to_string(values) + " values were given.";
}

}  // namespace keyfold::facility_texts
