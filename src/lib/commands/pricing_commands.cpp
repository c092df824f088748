/*
 * Pricing commands that read their arguments from the call, run one pricing-store step on the
 * locked connection through with_database, and encode the reply afterwards. with_database releases
 * the lock before the reply is built, so encoding never holds it. A lock or store failure passes
 * straight out as the command's result.
 */
#include "lib/commands/pricing_commands.h"

#include "common/sqlite.h"
#include "lib/host/database_state.h"
#include "pricing/pricing_store.h"
#include "pricing/quote.h"

namespace keyfold {

Result<ReplyValue> pricing_load_command(const CommandCall& call) {
  // Only the load holds the lock; write_pricing_json runs after with_database has released it.
  KF_ASSIGN(PricingData pricing, with_database(call.database(), [](Connection& connection) {
              return load_pricing(connection);
            }));
  return reply_json(write_pricing_json(pricing));
}

Result<ReplyValue> pricing_save_command(const CommandCall& call) {
  const Period& period = call.arguments().period("period");
  const std::vector<Rate>& rates = call.arguments().rates("rates");
  // The reply is the integer id that store_pricing_period returns for the saved period.
  KF_ASSIGN(std::int64_t id, with_database(call.database(), [&](Connection& connection) {
              return store_pricing_period(connection, period, rates);
            }));
  return reply_integer(id);
}

Result<ReplyValue> pricing_quote_command(const CommandCall& call) {
  const CommandArguments& arguments = call.arguments();
  // The date texts go to the pricing engine as received; it judges them.
  KF_ASSIGN(Quote quote, with_database(call.database(), [&](Connection& connection) {
              return quote_stay(connection, arguments.integer("apartmentId"), arguments.text("arrival"),
                                arguments.text("departure"));
            }));
  return reply_json(write_quote_json(quote));
}

Result<ReplyValue> pricing_delete_command(const CommandCall& call) {
  const std::int64_t id = call.arguments().integer("id");
  // The period's rates go with it; an id that names no period is no error here.
  KF_TRY(with_database(call.database(), [id](Connection& connection) { return delete_pricing_period(connection, id); }));
  return reply_null();
}

Result<ReplyValue> advance_save_command(const CommandCall& call) {
  const std::int64_t percent_bps = call.arguments().integer("percentBps");
  // Checked before the lock is taken, so a bad value never touches the database: 2500 passes,
  // while -1 or 10001 fail with the range message; 10000 is the message's 100%.
  if (percent_bps < 0 || percent_bps > 10000) return fail(std::string(advance_out_of_range_message));
  KF_TRY(with_database(call.database(),
                       [percent_bps](Connection& connection) { return store_advance_bps(connection, percent_bps); }));
  return reply_null();
}

}  // namespace keyfold
