/*
 * Tests store_booking: the order of its checks, trimming and limits, updates, cancellation, saved
 * quotes, archived apartments, rollback after a failed write, and lock contention.
 * StoreBookingTest gives every test a fresh database with Garden, a Summer rate for it and Ana's
 * live stay. quoted_booking builds a later stay whose saved quote, total and deposit all come from
 * quote_stay. Refusals go through refused_unchanged against a DatabaseSnapshot, and stored rows
 * are read back with booking_row or dump_query.
 */
#include "db/store_booking.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pricing/quote.h"
#include "pricing/snapshot_checks.h"
#include "records/pricing_records.h"
#include "support/database_dump.h"
#include "support/database_unchanged.h"
#include "support/scratch_folder.h"
#include "support/store_fixture.h"

namespace keyfold {
namespace {

using testing::add_apartment;
using testing::add_booking;
using testing::add_period;
using testing::dump_query;
using testing::make_booking;

// Joins copies of a piece; with a two-byte UTF-8 piece it makes texts whose byte count is twice
// their character count.
std::string repeat(std::string_view piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// Garden (4 adults, 2 children) with Ana's live stay from 2024-07-01 to 2024-07-05, priced
// from the stored price list.
class StoreBookingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    garden = add_apartment(db, "Garden", 4, 2);
    // A period with a 7500-cent rate for Garden, so quote_stay finds a rate for stays inside it.
    add_period(db, "Summer", "06-01", "08-31", {{garden, 7500}});
    ana = add_booking(db, make_booking(garden, "Ana", "2024-07-01", "2024-07-05"));
  }

  // A new reservation after Ana's stay, with a saved quote from the price list.
  Booking quoted_booking() {
    Booking booking = make_booking(garden, "Bo", "2024-07-10", "2024-07-12");
    // Quotes the stay from the stored price list; a failure throws and fails the test.
    auto quote = quote_stay(db, garden, booking.arrival, booking.departure);
    if (!quote.ok()) throw std::runtime_error(quote.error());
    // Snapshot, total and deposit all come from the same quote, so the untouched record passes the
    // saved-quote checks.
    booking.pricing_snapshot = write_quote_json(*quote);
    booking.total_cents = quote->total_cents;
    booking.deposit_cents = *quote->deposit_cents;
    return booking;
  }

  // Every stored field of one reservation except its id and timestamps, in a fixed order for row
  // comparisons.
  std::vector<std::string> booking_row(std::int64_t id) {
    return dump_query(db,
                      "SELECT apartment_id,guest,email,phone,country,source,arrival,departure,adults,"
                      "children,total_cents,deposit_cents,deposit_paid,balance_paid,currency,notes,"
                      "cancelled,pricing_snapshot FROM bookings WHERE id=" + std::to_string(id));
  }

  // Member initialisers run before SetUp, so db is open when the fixture adds its rows; garden and
  // ana then hold the ids it got back.
  Connection db = testing::open_test_database();
  std::int64_t garden = 0;
  std::int64_t ana = 0;
};

// Each case starts from a valid quoted record and often breaks two rules, so the message shows the
// order: the saved quote before dates, dates before the guest, the guest before currency, text
// lengths before amounts, currency before the apartment, the apartment before the reservation, and
// capacity before overlap. Cases aimed past the quote reset pricing_snapshot, since changing the
// stay or amounts would otherwise fail the quote check first.
TEST_F(StoreBookingTest, ChecksTheRecordThenTheDatabaseInOrder) {
  const std::string overlap_ana = "These dates overlap the reservation for Ana.";
  struct Case {
    const char* what;
    std::function<void(Booking&)> change;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"saved quote with another deposit, and a bad date",
       [](Booking& b) {
         // The deposit disagrees with the saved quote's advance, and that is reported before the
         // impossible arrival.
         b.deposit_cents += 1;
         b.arrival = "2024-02-30";
       },
       std::string(advance_differs_message)},
      {"saved quote for another total", [](Booking& b) { b.total_cents += 1; },
       std::string(snapshot_stay_mismatch_message)},
      {"saved quote that is no quote, and a bad date",
       [](Booking& b) {
         // A saved quote that parse_quote refuses is reported with parse_quote's own error, ahead
         // of the bad arrival.
         b.pricing_snapshot = "[]";
         b.arrival = "x";
       },
       parse_quote("[]").error()},
      {"arrival impossible", [](Booking& b) { b.pricing_snapshot.reset(); b.arrival = "2024-02-30"; },
       "Enter valid arrival and departure dates."},
      {"arrival not canonical", [](Booking& b) { b.pricing_snapshot.reset(); b.arrival = "2024-7-10"; },
       "Dates must be between 1900 and 2199 in YYYY-MM-DD format."},
      {"departure after 2199", [](Booking& b) { b.pricing_snapshot.reset(); b.departure = "2200-01-01"; },
       "Dates must be between 1900 and 2199 in YYYY-MM-DD format."},
      {"departure on the arrival day, and no guest",
       [](Booking& b) {
         b.pricing_snapshot.reset();
         b.departure = b.arrival;
         b.guest = "";
       },
       "Departure must be after arrival."},
      {"no guest, and a bad currency",
       [](Booking& b) {
         // Guest names must be non-blank after trimming, with no-break spaces counted as blanks,
         // yet the limit counts the untrimmed text: 200 characters plus one leading blank is
         // refused, while 200 alone is accepted in the next test.
         b.guest = "   ";
         b.currency = "USD";
       },
       "Enter a guest name between 1 and 200 characters."},
      {"guest of no-break spaces", [](Booking& b) { b.guest = "\u00a0\u00a0"; },
       "Enter a guest name between 1 and 200 characters."},
      {"guest of 200 characters and a blank", [](Booking& b) { b.guest = " " + std::string(200, 'a'); },
       "Enter a guest name between 1 and 200 characters."},
      {"guest of 201 characters", [](Booking& b) { b.guest = std::string(201, 'a'); },
       "Enter a guest name between 1 and 200 characters."},
      {"e-mail of 501 bytes", [](Booking& b) { b.email = std::string(501, 'e'); },
       "One of the text fields is too long."},
      {"e-mail of 250 two-byte characters and one byte",
       [](Booking& b) { b.email = repeat("\u00e9", 250) + "e"; }, "One of the text fields is too long."},
      {"phone of 501 bytes", [](Booking& b) { b.phone = std::string(501, '1'); },
       "One of the text fields is too long."},
      {"country of 501 bytes", [](Booking& b) { b.country = std::string(501, 'c'); },
       "One of the text fields is too long."},
      {"source of 499 bytes and two blanks",
       [](Booking& b) { b.source = " " + std::string(499, 's') + " "; },
       "One of the text fields is too long."},
      {"notes of 20001 bytes, and a bad total",
       [](Booking& b) {
         // Other text fields count bytes, not characters, and blanks count too: 250 two-byte
         // characters plus one byte is 501 bytes, and 499 bytes with two blanks is 501 as well;
         // notes allow 20000.
         b.pricing_snapshot.reset();
         b.notes = std::string(20001, 'n');
         b.total_cents = -1;
       },
       "One of the text fields is too long."},
      {"negative total", [](Booking& b) { b.pricing_snapshot.reset(); b.total_cents = -1; b.deposit_cents = 0; },
       "Enter a valid total and a deposit no greater than the total."},
      {"total above the limit",
       [](Booking& b) {
         b.pricing_snapshot.reset();
         // One cent above the largest total the next test stores.
         b.total_cents = 10000000001;
         b.deposit_cents = 0;
       },
       "Enter a valid total and a deposit no greater than the total."},
      {"negative deposit", [](Booking& b) { b.pricing_snapshot.reset(); b.deposit_cents = -1; },
       "Enter a valid total and a deposit no greater than the total."},
      {"deposit above the total",
       [](Booking& b) {
         b.pricing_snapshot.reset();
         b.deposit_cents = b.total_cents + 1;
       },
       "Enter a valid total and a deposit no greater than the total."},
      {"currency in lower case, and no apartment",
       [](Booking& b) {
         b.pricing_snapshot.reset();
         b.currency = "eur";
         // Currency is checked before the apartment; USD and lower-case eur are both refused.
         b.apartment_id = 999;
       },
       "This first version supports EUR."},
      {"no apartment and no reservation",
       [](Booking& b) {
         b.pricing_snapshot.reset();
         b.apartment_id = 999;
         // A missing apartment is reported before a missing reservation.
         b.id = 999;
       },
       "Choose an existing apartment."},
      {"no reservation", [](Booking& b) { b.id = 999; }, "This reservation no longer exists."},
      {"no adults", [](Booking& b) { b.adults = 0; }, "This apartment allows up to 4 adults and 2 children."},
      {"too many adults, overlapping too",
       [](Booking& b) {
         b.pricing_snapshot.reset();
         // Capacity is checked before overlap; the message carries Garden's 4 adults and 2
         // children.
         b.adults = 5;
         b.arrival = "2024-07-04";
       },
       "This apartment allows up to 4 adults and 2 children."},
      {"too many children", [](Booking& b) { b.children = 3; },
       "This apartment allows up to 4 adults and 2 children."},
      {"negative children", [](Booking& b) { b.children = -1; },
       "This apartment allows up to 4 adults and 2 children."},
      {"stay overlapping Ana's",
       [](Booking& b) {
         // Overlapping the end of Ana's stay, lying inside it and wrapping around it all name the
         // guest of the clashing reservation.
         b.pricing_snapshot.reset();
         b.arrival = "2024-07-04";
         b.departure = "2024-07-06";
       },
       overlap_ana},
      {"stay inside Ana's",
       [](Booking& b) {
         b.pricing_snapshot.reset();
         b.arrival = "2024-07-02";
         b.departure = "2024-07-03";
       },
       overlap_ana},
      {"stay around Ana's",
       [](Booking& b) {
         b.pricing_snapshot.reset();
         b.arrival = "2024-06-30";
         b.departure = "2024-07-06";
       },
       overlap_ana},
  };
  // Nothing here is accepted, so one snapshot covers every case.
  const testing::DatabaseSnapshot before(db);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new quoted record per case keeps the cases independent of each other.
    Booking booking = quoted_booking();
    c.change(booking);
    EXPECT_TRUE(testing::refused_unchanged(before, c.message, [&] { return store_booking(db, booking); }));
    EXPECT_TRUE(db.in_autocommit());
  }
}

// Each edge value must be accepted; the row is deleted after each case, so the next one, which
// mostly uses the same dates, does not overlap it.
TEST_F(StoreBookingTest, StoresTrimmedTextsAndTheLimitsThemselves) {
  struct Case {
    const char* what;
    std::function<void(Booking&)> change;
  };
  const std::vector<Case> cases = {
      {"arrival on the first day accepted", [](Booking& b) { b.arrival = "1900-01-01"; b.departure = "1900-01-02"; }},
      {"departure on the last day accepted", [](Booking& b) { b.arrival = "2199-12-30"; b.departure = "2199-12-31"; }},
      {"ends the day Ana arrives", [](Booking& b) { b.arrival = "2024-06-28"; b.departure = "2024-07-01"; }},
      {"arrives the day Ana leaves", [](Booking& b) { b.arrival = "2024-07-05"; b.departure = "2024-07-06"; }},
      {"guest of 200 characters", [](Booking& b) { b.guest = std::string(200, 'g'); }},
      {"guest of 200 two-byte characters", [](Booking& b) { b.guest = repeat("\u0161", 200); }},
      {"e-mail of 500 bytes", [](Booking& b) { b.email = std::string(500, 'e'); }},
      {"notes of 20000 bytes", [](Booking& b) { b.notes = std::string(20000, 'n'); }},
      {"the largest total, all of it in advance",
       [](Booking& b) {
         b.total_cents = 10000000000;
         b.deposit_cents = 10000000000;
       }},
      {"a cancelled stay over Ana's dates",
       [](Booking& b) {
         b.arrival = "2024-07-02";
         b.cancelled = true;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Booking booking = make_booking(garden, "Bo", "2024-07-10", "2024-07-12");
    c.change(booking);
    auto id = store_booking(db, booking);
    ASSERT_TRUE(id.ok()) << id.error();
    ASSERT_TRUE(db.execute_batch("DELETE FROM bookings WHERE id=" + std::to_string(*id)).ok());
  }

  // Leading and trailing blanks, tabs, newlines and no-break spaces are trimmed from the short
  // fields, while the ideographic space inside the guest name stays.
  Booking padded = make_booking(garden, "  Bo\u3000Li \t", "2024-07-10", "2024-07-12");
  padded.email = " bo@example.com ";
  padded.phone = "\n+385 1 ";
  padded.country = " HR";
  padded.source = "Phone\u00a0";
  // The length argument keeps the embedded NUL that the const char* constructor would stop at;
  // notes are stored exactly as given, blanks and NUL included.
  padded.notes = std::string("  late arrival\0 gate code ", 26);
  padded.deposit_paid = true;
  const std::int64_t id = add_booking(db, padded);
  // The row also shows make_booking's 40000 total and 12000 deposit, deposit_paid set, and no
  // saved quote.
  EXPECT_EQ(booking_row(id),
            std::vector<std::string>{std::to_string(garden) +
                                     "|'Bo\u3000Li'|'bo@example.com'|'+385 1'|'HR'|'Phone'|'2024-07-10'|"
                                     "'2024-07-12'|2|0|40000|12000|1|0|'EUR'|'" +
                                     padded.notes + "'|0|NULL"});
}

// Storing with an existing id updates that row: its new dates overlap its old ones without a
// clash, created_at is kept and updated_at moves on.
TEST_F(StoreBookingTest, ChangesAReservationWithoutCollidingWithItself) {
  Booking changed = make_booking(garden, "Ana Marić", "2024-07-02", "2024-07-06");
  changed.id = ana;
  changed.balance_paid = true;
  // Backdating both stamps lets updated_at > created_at show the update even within the same
  // second.
  ASSERT_TRUE(db.execute_batch("UPDATE bookings SET created_at='2000-01-01 00:00:00', "
                               "updated_at='2000-01-01 00:00:00'").ok());
  auto id = store_booking(db, changed);
  ASSERT_TRUE(id.ok()) << id.error();
  EXPECT_EQ(*id, ana);
  EXPECT_EQ(dump_query(db, "SELECT guest, arrival, balance_paid, created_at, updated_at > created_at "
                           "FROM bookings WHERE id=" + std::to_string(ana)),
            std::vector<std::string>{"'Ana Marić'|'2024-07-02'|1|'2000-01-01 00:00:00'|1"});
  // Still one row, so no second reservation was inserted.
  EXPECT_EQ(dump_query(db, "SELECT count(*) FROM bookings"), std::vector<std::string>{"1"});
}

// A cancelled stay inside Ana's dates can be stored and edited while cancelled, but reactivating
// it is refused until Ana's own stay is cancelled.
TEST_F(StoreBookingTest, CancelledStaysMeetNoOverlapUntilReactivated) {
  Booking other = make_booking(garden, "Cy", "2024-07-03", "2024-07-04");
  other.cancelled = true;
  const std::int64_t cy = add_booking(db, other);
  other.id = cy;
  other.notes = "still cancelled";
  EXPECT_TRUE(store_booking(db, other).ok());
  other.cancelled = false;
  auto reactivated = store_booking(db, other);
  ASSERT_FALSE(reactivated.ok());
  EXPECT_EQ(reactivated.error(), "These dates overlap the reservation for Ana.");

  // Once Ana's stay is cancelled, Cy's can come back.
  Booking ana_cancelled = make_booking(garden, "Ana", "2024-07-01", "2024-07-05");
  ana_cancelled.id = ana;
  ana_cancelled.cancelled = true;
  // Cancelling Ana's stay clears the way for Cy's.
  ASSERT_TRUE(store_booking(db, ana_cancelled).ok());
  EXPECT_TRUE(store_booking(db, other).ok());
}

// The saved quote is stored as text, exactly as sent, and a resent quote is still accepted after
// the price list changes: a new period, every rate set to one cent and a new advance setting.
TEST_F(StoreBookingTest, KeepsTheSavedQuoteOnlyWhileItIsSent) {
  Booking booking = quoted_booking();
  const std::int64_t id = add_booking(db, booking);
  EXPECT_EQ(dump_query(db, "SELECT pricing_snapshot FROM bookings WHERE id=" + std::to_string(id)),
            std::vector<std::string>{"'" + *booking.pricing_snapshot + "'"});

  // Later price changes leave the saved quote valid.
  add_period(db, "Autumn", "09-01", "10-31");
  ASSERT_TRUE(db.execute_batch("UPDATE apartment_rates SET cents=1; "
                               "UPDATE pricing_settings SET advance_percent_bps=10000;").ok());
  booking.id = id;
  booking.notes = "repriced list, same quote";
  ASSERT_TRUE(store_booking(db, booking).ok());

  // Sending no quote clears the stored one rather than keeping it.
  booking.pricing_snapshot.reset();
  ASSERT_TRUE(store_booking(db, booking).ok());
  EXPECT_EQ(dump_query(db, "SELECT pricing_snapshot FROM bookings WHERE id=" + std::to_string(id)),
            std::vector<std::string>{"NULL"});
}

// Cases run in order against the same rows: an archived apartment takes no new or reactivated
// reservation, not even a new cancelled one or one moved from another apartment, but its existing
// reservations can be edited and cancelled, and a live one cancelled here cannot come back.
TEST_F(StoreBookingTest, AnArchivedApartmentKeepsOnlyItsExistingReservations) {
  const std::int64_t lake = add_apartment(db, "Lake", 4, 2);
  const std::int64_t live = add_booking(db, make_booking(lake, "Live", "2024-08-01", "2024-08-03"));
  Booking cancelled_record = make_booking(lake, "Gone", "2024-08-10", "2024-08-12");
  cancelled_record.cancelled = true;
  const std::int64_t cancelled = add_booking(db, cancelled_record);
  Apartment archived = testing::make_apartment("Lake", 4, 2);
  archived.id = lake;
  archived.archived = true;
  // Lake is stored again with archived set, after its two reservations were made.
  testing::add_apartment(db, archived);

  const std::string refused = "Restore this apartment before adding or reactivating a reservation.";
  struct Case {
    const char* what;
    std::function<Booking()> record;
    std::string message;  // empty: stored
  };
  const std::vector<Case> cases = {
      {"a new reservation", [&] { return make_booking(lake, "New", "2024-09-01", "2024-09-02"); }, refused},
      {"a new cancelled reservation",
       [&] {
         Booking b = make_booking(lake, "New", "2024-09-01", "2024-09-02");
         b.cancelled = true;
         return b;
       },
       refused},
      {"moving another apartment's reservation onto it",
       [&] {
         Booking b = make_booking(lake, "Ana", "2024-07-01", "2024-07-05");
         b.id = ana;
         return b;
       },
       refused},
      {"reactivating a cancelled one",
       [&] {
         Booking b = make_booking(lake, "Gone", "2024-08-10", "2024-08-12");
         b.id = cancelled;
         return b;
       },
       refused},
      {"editing a live one",
       [&] {
         Booking b = make_booking(lake, "Live", "2024-08-01", "2024-08-04");
         b.id = live;
         return b;
       },
       ""},
      {"editing a cancelled one that stays cancelled",
       [&] {
         Booking b = make_booking(lake, "Gone", "2024-08-10", "2024-08-12");
         b.id = cancelled;
         b.cancelled = true;
         b.notes = "refunded";
         return b;
       },
       ""},
      {"cancelling a live one",
       [&] {
         Booking b = make_booking(lake, "Live", "2024-08-01", "2024-08-04");
         b.id = live;
         b.cancelled = true;
         return b;
       },
       ""},
      {"once cancelled, it cannot come back",
       [&] {
         Booking b = make_booking(lake, "Live", "2024-08-01", "2024-08-04");
         b.id = live;
         return b;
       },
       refused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A snapshot per case, because accepted edits change the rows.
    const testing::DatabaseSnapshot before(db);
    auto result = store_booking(db, c.record());
    if (c.message.empty()) {
      EXPECT_TRUE(result.ok()) << result.error();
    } else {
      ASSERT_FALSE(result.ok());
      EXPECT_EQ(result.error(), c.message);
      EXPECT_TRUE(before.unchanged());
    }
  }
}

TEST_F(StoreBookingTest, AFailureAfterTheWriteLeavesNothingBehind) {
  // Another writer's rule refuses the saved quote's column, after the row itself was written.
  ASSERT_TRUE(db.execute_batch(
                    "CREATE TRIGGER refuse_snapshot BEFORE UPDATE OF pricing_snapshot ON bookings "
                    "BEGIN SELECT RAISE(ABORT, 'snapshot refused'); END;")
                  .ok());
  // RAISE(ABORT) backs out only the statement that fails, so the row written before it must be
  // undone by store_booking itself, and the snapshot comparison shows that it is.
  const testing::DatabaseSnapshot before(db);
  EXPECT_TRUE(testing::refused_unchanged(before, "snapshot refused",
                                         [&] { return store_booking(db, quoted_booking()); }));

  // Inside a caller's transaction only the savepoint is undone.
  auto transaction = Transaction::begin_immediate(db);
  ASSERT_TRUE(transaction.ok());
  // A write of the caller's own inside the open transaction, made before the store.
  ASSERT_TRUE(db.execute_batch("UPDATE bookings SET notes='kept' WHERE id=" + std::to_string(ana)).ok());
  Booking changed = make_booking(garden, "Ana", "2024-07-01", "2024-07-05");
  changed.id = ana;
  auto refused = store_booking(db, changed);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "snapshot refused");
  // The caller's transaction is still open after the refusal.
  EXPECT_FALSE(db.in_autocommit());
  ASSERT_TRUE(transaction->commit().ok());
  // Notes still read 'kept', so the caller's write survived the savepoint rollback and was
  // committed.
  EXPECT_EQ(dump_query(db, "SELECT guest, notes FROM bookings WHERE id=" + std::to_string(ana)),
            std::vector<std::string>{"'Ana'|'kept'"});
}

// A second connection on the same file holds the write lock through an immediate transaction, so
// the store cannot begin its write.
TEST(StoreBooking, AnotherProcessHoldingTheWriteLockGivesTheBusyText) {
  testing::ScratchFolder dir;
  const std::string path = (dir / "keyfold.sqlite").string();
  auto db = open_database(path);
  ASSERT_TRUE(db.ok()) << db.error();
  const std::int64_t garden = add_apartment(*db, "Garden");
  auto other = open_database(path);
  ASSERT_TRUE(other.ok()) << other.error();
  auto holding = Transaction::begin_immediate(*other);
  ASSERT_TRUE(holding.ok());

  // A 20 ms wait instead of the 5000 ms set by open_database makes the store give up quickly with
  // the engine's busy text.
  ASSERT_TRUE(db->set_busy_timeout(20).ok());
  const testing::DatabaseSnapshot before(*db);
  auto result = store_booking(*db, make_booking(garden, "Ana", "2024-07-01", "2024-07-05"));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "database is locked");
  ASSERT_TRUE(holding->rollback().ok());
  // After the holder rolls back, the database is as it was and no transaction is left open on db.
  EXPECT_TRUE(before.unchanged());
  EXPECT_TRUE(db->in_autocommit());
}

}  // namespace
}  // namespace keyfold
