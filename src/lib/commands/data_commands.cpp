/*
 * Holds the bodies of three bridge commands, each running its store call inside with_database on
 * the call's database state. load_data answers every record as JSON. The two save commands store
 * one apartment or booking read from the arguments and reply with the id the store returns.
 */
#include "lib/commands/data_commands.h"

#include "db/load_all.h"
#include "db/store_apartment.h"
#include "db/store_booking.h"
#include "lib/host/database_state.h"
#include "records/loaded_data.h"

namespace keyfold {

Result<ReplyValue> load_data_command(const CommandCall& call) {
  DatabaseState& state = call.database();
  KF_ASSIGN(LoadedData data, with_database(state, [&](Connection& connection) {
              return load_all(connection, state.database_path());
            }));
  // The JSON text is written after with_database has returned, so only load_all runs inside it.
  return reply_json(write_loaded_data_json(data));
}

Result<ReplyValue> save_apartment_command(const CommandCall& call) {
  const Apartment& apartment = call.arguments().apartment("apartment");
  KF_ASSIGN(std::int64_t id, with_database(call.database(), [&](Connection& connection) {
              return store_apartment(connection, apartment);
            }));
  // The id is the one store_apartment answers, sent back as an integer reply.
  return reply_integer(id);
}

Result<ReplyValue> save_booking_command(const CommandCall& call) {
  const Booking& booking = call.arguments().booking("booking");
  KF_ASSIGN(std::int64_t id, with_database(call.database(), [&](Connection& connection) {
              return store_booking(connection, booking);
            }));
  return reply_integer(id);
}

}  // namespace keyfold
