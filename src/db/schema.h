#pragma once

// The database's shape: the numbered step scripts that bring a file from one schema version to
// the next, and the document tables, which stand outside the numbering and are created when
// first needed. The texts are part of the stored format (the backup decodes cells by the
// declared column types), so they change only together with a new step.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace keyfold::schema {

inline constexpr std::int64_t current_version = 5;

namespace detail {

// String literals joined into one NUL-terminated array at compile time, so that a statement a
// step shares with other code is written once.
template <std::size_t... Sizes>
consteval auto join_literals(const char (&... parts)[Sizes]) {
  std::array<char, (Sizes + ...) - sizeof...(Sizes) + 1> joined{};
  std::size_t at = 0;
  ((std::copy_n(parts, Sizes - 1, joined.begin() + at), at += Sizes - 1), ...);
  return joined;
}

template <std::size_t Size>
constexpr std::string_view text_of(const std::array<char, Size>& joined) {
  return std::string_view(joined.data(), Size - 1);
}

}  // namespace detail

// How steps 3 and 4 fill the tables they add; a restore of a backup older than those tables
// fills them the same way.
inline constexpr char seed_pricing_settings[] = "INSERT INTO pricing_settings VALUES(1,3000)";
inline constexpr char seed_apartment_defaults[] = "INSERT INTO apartment_defaults SELECT id,min(adults,2),0 FROM apartments";

// Base schema, from a file without tables of its own.
inline constexpr std::string_view step_1 = R"sql(CREATE TABLE schema_migrations(
  version INTEGER PRIMARY KEY,
  applied_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP
);
CREATE TABLE apartments(
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL COLLATE NOCASE UNIQUE CHECK(length(trim(name)) BETWEEN 1 AND 100),
  adults INTEGER NOT NULL CHECK(adults BETWEEN 1 AND 100),
  children INTEGER NOT NULL CHECK(children BETWEEN 0 AND 100),
  color TEXT NOT NULL CHECK(color IN ('sage', 'blue', 'terracotta', 'lavender')),
  archived INTEGER NOT NULL DEFAULT 0 CHECK(archived IN (0, 1))
);
CREATE TABLE bookings(
  id INTEGER PRIMARY KEY,
  apartment_id INTEGER NOT NULL REFERENCES apartments(id) ON DELETE RESTRICT,
  guest TEXT NOT NULL CHECK(length(trim(guest)) BETWEEN 1 AND 200),
  email TEXT NOT NULL DEFAULT '',
  phone TEXT NOT NULL DEFAULT '',
  country TEXT NOT NULL DEFAULT '',
  source TEXT NOT NULL DEFAULT 'Direct',
  arrival TEXT NOT NULL,
  departure TEXT NOT NULL CHECK(departure > arrival),
  adults INTEGER NOT NULL CHECK(adults BETWEEN 1 AND 100),
  children INTEGER NOT NULL CHECK(children BETWEEN 0 AND 100),
  total_cents INTEGER NOT NULL CHECK(total_cents BETWEEN 0 AND 10000000000),
  deposit_cents INTEGER NOT NULL CHECK(deposit_cents >= 0 AND deposit_cents <= total_cents),
  deposit_paid INTEGER NOT NULL DEFAULT 0 CHECK(deposit_paid IN (0, 1)),
  balance_paid INTEGER NOT NULL DEFAULT 0 CHECK(balance_paid IN (0, 1)),
  currency TEXT NOT NULL DEFAULT 'EUR' CHECK(currency = 'EUR'),
  notes TEXT NOT NULL DEFAULT '',
  cancelled INTEGER NOT NULL DEFAULT 0 CHECK(cancelled IN (0, 1)),
  created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
  updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP
);
CREATE INDEX bookings_apartment_dates ON bookings(apartment_id, arrival, departure) WHERE cancelled = 0;
CREATE INDEX bookings_arrival ON bookings(arrival);
-- These triggers also protect integrity if a future command forgets the application-level check.
CREATE TRIGGER bookings_no_overlap_insert BEFORE INSERT ON bookings
WHEN NEW.cancelled = 0 AND EXISTS (
  SELECT 1 FROM bookings WHERE apartment_id = NEW.apartment_id AND cancelled = 0
  AND arrival < NEW.departure AND departure > NEW.arrival
)
BEGIN SELECT RAISE(ABORT, 'These dates overlap another booking.'); END;
CREATE TRIGGER bookings_no_overlap_update BEFORE UPDATE ON bookings
WHEN NEW.cancelled = 0 AND EXISTS (
  SELECT 1 FROM bookings WHERE apartment_id = NEW.apartment_id AND cancelled = 0
  AND id != NEW.id AND arrival < NEW.departure AND departure > NEW.arrival
)
BEGIN SELECT RAISE(ABORT, 'These dates overlap another booking.'); END;
INSERT INTO schema_migrations(version) VALUES (1);
PRAGMA user_version = 1;
)sql";

// Pricing periods and rates; the saved quote of a reservation.
inline constexpr std::string_view step_2 =
    "CREATE TABLE pricing_periods(id INTEGER PRIMARY KEY, name TEXT NOT NULL CHECK(length(trim(name)) BETWEEN 1 AND 100), start_day TEXT NOT NULL, end_day TEXT NOT NULL);\n"
    "CREATE TABLE apartment_rates(apartment_id INTEGER NOT NULL REFERENCES apartments(id) ON DELETE RESTRICT, period_id INTEGER NOT NULL REFERENCES pricing_periods(id) ON DELETE CASCADE, cents INTEGER NOT NULL CHECK(cents BETWEEN 0 AND 10000000000), PRIMARY KEY(apartment_id,period_id));\n"
    "ALTER TABLE bookings ADD COLUMN pricing_snapshot TEXT;\n"
    "INSERT INTO schema_migrations(version) VALUES(2);\n"
    "PRAGMA user_version=2;\n";

// The advance percentage (30 % to begin with) and the assistant's reservation requests.
inline constexpr auto step_3_text = detail::join_literals(
    "CREATE TABLE pricing_settings(id INTEGER PRIMARY KEY CHECK(id=1), advance_percent_bps INTEGER NOT NULL CHECK(advance_percent_bps BETWEEN 0 AND 10000));\n",
    seed_pricing_settings, ";\n",
    "CREATE TABLE assistant_requests(request_id TEXT PRIMARY KEY, fingerprint TEXT NOT NULL, booking_id INTEGER NOT NULL REFERENCES bookings(id) ON DELETE CASCADE);\n"
    "INSERT INTO schema_migrations(version) VALUES(3);\n"
    "PRAGMA user_version=3;\n");
inline constexpr std::string_view step_3 = detail::text_of(step_3_text);

// Default guest counts per apartment, seeded for the apartments already present.
inline constexpr auto step_4_text = detail::join_literals(
    "CREATE TABLE apartment_defaults(apartment_id INTEGER PRIMARY KEY REFERENCES apartments(id) ON DELETE CASCADE, adults INTEGER NOT NULL CHECK(adults BETWEEN 1 AND 100), children INTEGER NOT NULL CHECK(children BETWEEN 0 AND 100));\n",
    seed_apartment_defaults, ";\n",
    "INSERT INTO schema_migrations(version) VALUES(4);\n"
    "PRAGMA user_version=4;\n");
inline constexpr std::string_view step_4 = detail::text_of(step_4_text);

// The assistant's ledger of request-identified changes.
inline constexpr std::string_view step_5 =
    "CREATE TABLE assistant_operations(request_id TEXT PRIMARY KEY, fingerprint TEXT NOT NULL, response TEXT NOT NULL);\n"
    "INSERT INTO schema_migrations(version) VALUES(5);\n"
    "PRAGMA user_version=5;\n";

// steps[n - 1] brings a file at version n - 1 to version n.
inline constexpr std::array<std::string_view, 5> steps = {step_1, step_2, step_3, step_4, step_5};

// The document tables, each created by the command that first needs it.
inline constexpr std::string_view create_document_settings_table =
    "CREATE TABLE IF NOT EXISTS document_settings(id INTEGER PRIMARY KEY CHECK(id=1), value TEXT NOT NULL);";
inline constexpr std::string_view create_issued_documents_table =
    "CREATE TABLE IF NOT EXISTS issued_documents(id INTEGER PRIMARY KEY AUTOINCREMENT, booking_id INTEGER NOT NULL REFERENCES bookings(id), kind TEXT NOT NULL, snapshot TEXT NOT NULL, bytes BLOB, UNIQUE(booking_id,kind));";
inline constexpr std::string_view create_voucher_revisions_table =
    "CREATE TABLE IF NOT EXISTS voucher_revisions(id INTEGER PRIMARY KEY, document_id INTEGER NOT NULL REFERENCES issued_documents(id), snapshot TEXT NOT NULL, bytes BLOB NOT NULL, archived_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP);";

// The three statements above as one batch, joined by a line feed and a blank.
std::string_view document_tables_batch();

}  // namespace keyfold::schema
