// The data store against bare SQLite: loading everything the window shows and writing it as
// JSON, storing one reservation, and quoting the longest stay, each beside a loop of
// sqlite3_step over the same rows. The database is a real file with the connection's fixed
// pragmas (rollback journal, synchronous=FULL), as the program runs it.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/allocator_tuning.h"
#include "common/calendar_date.h"
#include "common/sqlite.h"
#include "db/load_all.h"
#include "db/open_database.h"
#include "db/store_apartment.h"
#include "db/store_booking.h"
#include "pricing/pricing_store.h"
#include "pricing/quote.h"
#include "records/loaded_data.h"
#include "records/pricing_records.h"

namespace keyfold {
namespace {

constexpr int apartment_count = 20;
constexpr int booking_count = 10000;
// Nights from 2020-01-01 to 2030-01-08: 3653 days over ten years with three leap days, plus 7.
// This is also the row count of bench_nights.
constexpr int quoted_nights = 3660;

// Unwraps a Result or throws its error message, so a failing setup step stops the run instead of
// timing half-seeded data.
template <class T>
T checked(Result<T> result) {
  if (!result.ok()) throw std::runtime_error(result.error());
  return std::move(result).value();
}

void checked(const Status& status) {
  if (!status.ok()) throw std::runtime_error(status.error());
}

std::string day_text(CalendarDate date) { return format_ymd(date); }

// Walks one day at a time through next_day, so the cost grows linearly with `days`. value()
// assumes every step yields a date.
CalendarDate add_days(CalendarDate date, int days) {
  for (int i = 0; i < days; ++i) date = next_day(date).value();
  return date;
}

// One database file for every benchmark, seeded once: 20 apartments, a price list of six
// seasons with a rate for each apartment, and 10,000 reservations with saved quotes.
class BenchDatabase {
 public:
  // On first use, the comma expression calls keep_freed_memory_for_reuse once and yields true.
  // Because `tuned` is declared before `database`, the tuning happens before any seeding. Each
  // benchmark calls this before its timed loop, so seeding is never timed.
  static BenchDatabase& instance() {
    // Measured as the desktop runs it, which keeps freed memory for the next reload.
    static const bool tuned = (keep_freed_memory_for_reuse(), true);
    (void)tuned;
    static BenchDatabase database;
    return database;
  }

  Connection& db() { return db_; }
  const std::string& path() const { return path_; }
  // at() throws on an index outside 0..19; ids are held in the order store_apartment returned
  // them.
  std::int64_t apartment(int index) const { return apartments_.at(static_cast<std::size_t>(index)); }

  // Removes the temporary folder with the database file; a removal error is ignored.
  ~BenchDatabase() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

 private:
  // Members initialise in declaration order: folder_, then path_ (built from folder_), then db_
  // (opened at path_). Reordering the fields would open an empty path.
  BenchDatabase() : folder_(make_folder()), path_((folder_ / "keyfold.sqlite").string()),
                    db_(checked(open_database(path_))) {
    // A single immediate transaction wraps the whole seed, so it commits once.
    auto transaction = checked(Transaction::begin_immediate(db_));
    for (int a = 0; a < apartment_count; ++a) {
      Apartment apartment;
      apartment.name = "Apartment " + std::to_string(a + 1);
      apartment.adults = 4;
      apartment.children = 2;
      apartment.color = a % 2 == 0 ? "sage" : "blue";
      apartments_.push_back(checked(store_apartment(db_, apartment)));
    }
    // Six seasons covering the year: November–March, April–May, June, July–August, September and
    // October.
    const char* seasons[][3] = {{"Winter", "11-01", "03-31"}, {"Spring", "04-01", "05-31"},
                                {"Early summer", "06-01", "06-30"}, {"High summer", "07-01", "08-31"},
                                {"Late summer", "09-01", "09-30"}, {"Autumn", "10-01", "10-31"}};
    std::int64_t base_cents = 6000;
    for (const auto& season : seasons) {
      Period period;
      period.name = season[0];
      period.start_day = season[1];
      period.end_day = season[2];
      std::vector<Rate> rates;
      // Season rates climb by 1500 cents and apartments by 500. For example, High summer is
      // 6000+3*1500=10500, and apartment index 7 pays 10500+3500=14000 a night there.
      for (int a = 0; a < apartment_count; ++a) rates.push_back(Rate{apartments_[a], 0, base_cents + 500 * a});
      checked(store_pricing_period(db_, period, rates));
      base_cents += 1500;
    }
    // 500 two-night stays per apartment, one every three days from 2020 on.
    const CalendarDate start{2020, 1, 1};
    // i%20 picks the apartment; arrival is 3*(i/20) days after 2020-01-01. The last of the 500
    // stays per apartment arrives 1497 days in, on 2024-02-06. Two nights every three days leaves
    // a free night between stays.
    for (int i = 0; i < booking_count; ++i) {
      const std::int64_t apartment_id = apartments_[static_cast<std::size_t>(i % apartment_count)];
      const CalendarDate arrival = add_days(start, 3 * (i / apartment_count));
      Booking booking;
      booking.apartment_id = apartment_id;
      booking.guest = "Guest Number " + std::to_string(i);
      booking.email = "guest" + std::to_string(i) + "@example.com";
      booking.phone = "+385 91 555 " + std::to_string(1000 + i % 9000);
      booking.country = "HR";
      booking.source = i % 3 == 0 ? "Booking.com" : "Direct";
      booking.arrival = day_text(arrival);
      booking.departure = day_text(add_days(arrival, 2));
      booking.adults = 2;
      booking.children = i % 3;
      // Each booking is quoted against the price list stored above, so the periods must exist
      // first. The dereference expects the quote to carry a deposit.
      const Quote quote = checked(quote_stay(db_, apartment_id, booking.arrival, booking.departure));
      booking.total_cents = quote.total_cents;
      booking.deposit_cents = *quote.deposit_cents;
      booking.deposit_paid = i % 2 == 0;
      booking.currency = "EUR";
      // Notes go on every fourth booking and Booking.com on every third. Every fiftieth booking is
      // cancelled, 200 in all.
      booking.notes = i % 4 == 0 ? "Late arrival, around 22:00. Needs a cot for the baby and parking for one car." : "";
      booking.cancelled = i % 50 == 0;
      booking.pricing_snapshot = write_quote_json(quote);
      checked(store_booking(db_, booking));
    }
    // The bare loop's own rows for the quote comparison: one per night, as a quote holds them.
    checked(db_.execute_batch("CREATE TABLE bench_nights(date TEXT NOT NULL, period TEXT NOT NULL, cents INTEGER NOT NULL);"));
    // Fills bench_nights with 3660 rows from 2020-01-01, each "High summer" at 10500: the shape of
    // a quote's nights, for the bare loop.
    Statement insert = checked(db_.prepare("INSERT INTO bench_nights VALUES(?1,?2,?3)"));
    CalendarDate night = start;
    for (int n = 0; n < quoted_nights; ++n) {
      checked(insert.bind_text(1, day_text(night)));
      checked(insert.bind_text(2, "High summer"));
      checked(insert.bind_i64(3, 10500));
      checked(insert.execute());
      night = next_day(night).value();
    }
    checked(transaction.commit());
  }

  // mkdtemp replaces the X's in place and creates the folder. The function is static so the
  // initialiser list can call it before any member exists.
  static std::filesystem::path make_folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "keyfold-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    return pattern;
  }

  std::filesystem::path folder_;
  std::string path_;
  Connection db_;
  std::vector<std::int64_t> apartments_;
};

// Reads every column of every row of a query, the least any loader must do.
std::size_t step_every_column(sqlite3* db, const char* sql) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
  std::size_t touched = 0;
  const int columns = sqlite3_column_count(stmt);
  // Stops at the first result other than SQLITE_ROW, so an error ends the loop just as completion
  // does.
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    for (int c = 0; c < columns; ++c) {
      // Integers add their low bit; any other value is read as text, adding its length plus one
      // when not null. Every value is thereby fetched and feeds a sum the compiler must keep.
      if (sqlite3_column_type(stmt, c) == SQLITE_INTEGER) {
        touched += static_cast<std::size_t>(sqlite3_column_int64(stmt, c) & 1);
      } else {
        // The text is fetched before its length, so sqlite3_column_bytes reports the length of the
        // text form.
        const unsigned char* text = sqlite3_column_text(stmt, c);
        touched += static_cast<std::size_t>(sqlite3_column_bytes(stmt, c)) + (text != nullptr ? 1 : 0);
      }
    }
  }
  sqlite3_finalize(stmt);
  return touched;
}

// When an apartment has no defaults row, adults fall back to min(adults,2) and children to 0. Rows
// are ordered by archived, then name, case-insensitively.
constexpr const char* apartments_sql =
    "SELECT a.id,a.name,a.adults,a.children,a.color,a.archived,coalesce(d.adults,min(a.adults,2)),"
    "coalesce(d.children,0) FROM apartments a LEFT JOIN apartment_defaults d ON d.apartment_id=a.id "
    "ORDER BY a.archived,a.name COLLATE NOCASE";
// All nineteen booking columns, ordered by arrival and then id.
constexpr const char* bookings_sql =
    "SELECT id,apartment_id,guest,email,phone,country,source,arrival,departure,adults,children,"
    "total_cents,deposit_cents,deposit_paid,balance_paid,currency,notes,cancelled,pricing_snapshot "
    "FROM bookings ORDER BY arrival,id";

void BM_LoadAllAndJson(benchmark::State& state) {
  BenchDatabase& bench = BenchDatabase::instance();
  std::size_t bytes = 0;
  for (auto _ : state) {
    // load_all receives the file path as well as the connection.
    const LoadedData data = checked(load_all(bench.db(), bench.path()));
    const std::string json = write_loaded_data_json(data);
    bytes = json.size();
    benchmark::DoNotOptimize(json.data());
  }
  // Records the JSON size of the last round.
  state.counters["json_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_LoadAllAndJson)->Unit(benchmark::kMillisecond);

// The loading alone, to tell its share from the JSON writer's.
void BM_LoadAllOnly(benchmark::State& state) {
  BenchDatabase& bench = BenchDatabase::instance();
  for (auto _ : state) {
    const LoadedData data = checked(load_all(bench.db(), bench.path()));
    benchmark::DoNotOptimize(data.bookings.data());
  }
}
BENCHMARK(BM_LoadAllOnly)->Unit(benchmark::kMillisecond);

void BM_LoadAllBareLoop(benchmark::State& state) {
  BenchDatabase& bench = BenchDatabase::instance();
  for (auto _ : state) {
    std::size_t touched = step_every_column(bench.db().handle(), apartments_sql);
    touched += step_every_column(bench.db().handle(), bookings_sql);
    benchmark::DoNotOptimize(touched);
  }
}
BENCHMARK(BM_LoadAllBareLoop)->Unit(benchmark::kMillisecond);

// New live two-night stays on the far side of the seeded ones, one per iteration, each in its
// own savepoint and so its own commit.
void BM_StoreBooking(benchmark::State& state) {
  BenchDatabase& bench = BenchDatabase::instance();
  // The static counter keeps increasing across runs, so every call stores new dates. Starting from
  // 2120 places them after all seeded stays, which end in 2024.
  static int stored = 0;
  for (auto _ : state) {
    const int i = stored++;
    const CalendarDate arrival = add_days(CalendarDate{2120, 1, 1}, 3 * (i / apartment_count));
    // Pausing around the Booking's fields keeps their setup out of the timing; store_booking is
    // timed.
    state.PauseTiming();
    Booking booking;
    booking.apartment_id = bench.apartment(i % apartment_count);
    booking.guest = "Benchmark Guest";
    booking.email = "bench@example.com";
    booking.source = "Direct";
    booking.arrival = day_text(arrival);
    booking.departure = day_text(add_days(arrival, 2));
    booking.adults = 2;
    booking.total_cents = 21000;
    booking.deposit_cents = 6300;
    booking.currency = "EUR";
    state.ResumeTiming();
    benchmark::DoNotOptimize(checked(store_booking(bench.db(), booking)));
  }
}
BENCHMARK(BM_StoreBooking)->Unit(benchmark::kMillisecond);

// The same row written with one bare INSERT in its own commit.
void BM_StoreBookingBareInsert(benchmark::State& state) {
  BenchDatabase& bench = BenchDatabase::instance();
  sqlite3* db = bench.db().handle();
  sqlite3_stmt* insert = nullptr;
  // Prepared once outside the loop, with everything constant except the apartment and the dates.
  // With no explicit transaction, each step commits on its own.
  if (sqlite3_prepare_v2(db,
                         "INSERT INTO bookings(apartment_id,guest,email,phone,country,source,arrival,"
                         "departure,adults,children,total_cents,deposit_cents,deposit_paid,balance_paid,"
                         "currency,notes,cancelled) VALUES(?1,'Benchmark Guest','bench@example.com','',"
                         "'','Direct',?2,?3,2,0,21000,6300,0,0,'EUR','',0)",
                         -1, &insert, nullptr) != SQLITE_OK) {
    throw std::runtime_error(sqlite3_errmsg(db));
  }
  // A separate counter, starting from 2160 rather than BM_StoreBooking's 2120.
  static int stored = 0;
  for (auto _ : state) {
    const int i = stored++;
    const CalendarDate arrival = add_days(CalendarDate{2160, 1, 1}, 3 * (i / apartment_count));
    const std::string arrival_text = day_text(arrival);
    const std::string departure_text = day_text(add_days(arrival, 2));
    sqlite3_bind_int64(insert, 1, bench.apartment(i % apartment_count));
    // SQLITE_STATIC requires the strings to outlive the step; they do, since step and reset finish
    // within the same round.
    sqlite3_bind_text(insert, 2, arrival_text.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 3, departure_text.c_str(), -1, SQLITE_STATIC);
    if (sqlite3_step(insert) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
    // Reset lets the same statement run again next round with new bindings.
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
}
BENCHMARK(BM_StoreBookingBareInsert)->Unit(benchmark::kMillisecond);

void BM_QuoteStay3660Nights(benchmark::State& state) {
  BenchDatabase& bench = BenchDatabase::instance();
  for (auto _ : state) {
    // Apartment index 7, from 2020-01-01 to 2030-01-08, is 3660 nights. The check keeps the
    // comparison with bench_nights' 3660 rows like for like.
    const Quote quote = checked(quote_stay(bench.db(), bench.apartment(7), "2020-01-01", "2030-01-08"));
    if (quote.nights.size() != quoted_nights) throw std::runtime_error("unexpected night count");
    benchmark::DoNotOptimize(quote.total_cents);
  }
}
BENCHMARK(BM_QuoteStay3660Nights)->Unit(benchmark::kMicrosecond);

void BM_QuoteBareLoop3660Rows(benchmark::State& state) {
  BenchDatabase& bench = BenchDatabase::instance();
  for (auto _ : state) {
    // The bare counterpart: reads every column of the 3660 bench_nights rows.
    benchmark::DoNotOptimize(step_every_column(bench.db().handle(), "SELECT date,period,cents FROM bench_nights"));
  }
}
BENCHMARK(BM_QuoteBareLoop3660Rows)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace keyfold
