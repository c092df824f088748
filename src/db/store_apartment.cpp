/*
 * Validates an apartment record and writes it with its default guest counts. Field checks run
 * first, in a fixed order, before any database access. A savepoint then holds the name-uniqueness
 * lookup, the check against stored bookings for an existing apartment, the insert or update, and
 * an upsert of the defaults row. It is released only when every step succeeded.
 */
#include "db/store_apartment.h"

#include <algorithm>
#include <array>
#include <string>

#include "common/text.h"
#include "db/store_queries.h"

namespace keyfold {
namespace {

// The same four values the apartments table's CHECK allows, tested here first so the answer is
// color_message rather than an engine error.
constexpr std::array<std::string_view, 4> apartment_colors = {"sage", "blue", "terracotta", "lavender"};

}  // namespace

Result<std::int64_t> store_apartment(Connection& db, const Apartment& apartment) {
  // Missing defaults become the lesser of capacity and 2 adults, and 0 children: capacity 5 gives
  // 2, capacity 1 gives 1. This runs before the capacity range check, so a capacity of 0 gives
  // default 0 and the default-guests message.
  const std::int64_t default_adults = apartment.default_adults.value_or(std::min<std::int64_t>(apartment.adults, 2));
  const std::int64_t default_children = apartment.default_children.value_or(0);
  if (default_adults < 1 || default_adults > apartment.adults || default_children < 0 ||
      default_children > apartment.children) {
    return fail(std::string(default_guests_message));
  }
  // Unlike a guest's name, an apartment's name is measured after trimming.
  const std::string_view name = trim_white_space(apartment.name);
  if (name.empty() || count_code_points(name) > 100) return fail(std::string(apartment_name_message));
  if (apartment.adults < 1 || apartment.adults > 100 || apartment.children < 0 ||
      apartment.children > 100) {
    return fail(std::string(capacity_range_message));
  }
  if (std::find(apartment_colors.begin(), apartment_colors.end(), apartment.color) ==
      apartment_colors.end()) {
    return fail(std::string(color_message));
  }

  KF_ASSIGN(Savepoint savepoint, Savepoint::begin(db, "store_apartment"));
  // A new apartment passes -1 as the id to leave out of the name comparison.
  KF_ASSIGN(const bool taken, apartment_name_taken(db, name, apartment.id.value_or(-1)));
  if (taken) return fail(std::string(duplicate_apartment_message));

  std::int64_t apartment_id = 0;
  if (apartment.id.has_value()) {
    KF_ASSIGN(const bool exceeded,
              bookings_exceed_capacity(db, *apartment.id, apartment.adults, apartment.children));
    if (exceeded) return fail(std::string(capacity_below_bookings_message));
    KF_ASSIGN(Statement update,
              db.prepare("UPDATE apartments SET name=?1,adults=?2,children=?3,color=?4,archived=?5 WHERE id=?6"));
    KF_TRY(update.bind_all(name, apartment.adults, apartment.children, apartment.color,
                           apartment.archived, *apartment.id));
    KF_TRY(update.execute());
    // No changed row means the id matched no apartment.
    if (db.changes() != 1) return fail(std::string(apartment_gone_message));
    apartment_id = *apartment.id;
  } else {
    KF_ASSIGN(Statement insert,
              db.prepare("INSERT INTO apartments(name,adults,children,color,archived) VALUES(?1,?2,?3,?4,?5)"));
    KF_TRY(insert.bind_all(name, apartment.adults, apartment.children, apartment.color,
                           apartment.archived));
    KF_TRY(insert.execute());
    apartment_id = db.last_insert_rowid();
  }

  KF_ASSIGN(Statement defaults,
            db.prepare("INSERT INTO apartment_defaults VALUES(?1,?2,?3) ON CONFLICT(apartment_id) DO "
                       "UPDATE SET adults=excluded.adults,children=excluded.children"));
  KF_TRY(defaults.bind_all(apartment_id, default_adults, default_children));
  KF_TRY(defaults.execute());
  KF_TRY(savepoint.release());
  return apartment_id;
}

}  // namespace keyfold
