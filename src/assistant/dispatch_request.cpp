#include "assistant/dispatch_request.h"

#include <array>
#include <string>
#include <string_view>

#include "assistant/create_booking.h"
#include "assistant/read_actions.h"
#include "assistant_actions/action_table.h"
#include "assistant_actions/dispatch_operation.h"
#include "assistant_actions/request_keys.h"

namespace keyfold {
namespace {

// The actions answered at this level; names are matched exactly, case and white space included.
constexpr std::array<NamedAction, 6> first_level_actions = {{
    {"describe", describe_action},
    {"list_apartments", list_apartments_action},
    {"list_pricing", list_pricing_action},
    {"quote", quote_action},
    {"get_booking", get_booking_action},
    {"create_booking", create_booking},
}};

}  // namespace

Result<ActionAnswer> dispatch_request(Connection& connection, Json request) {
  const auto action = read_text_key(request, "action");
  if (!action) return fail("Missing action");
  if (const ActionBody body = find_action(first_level_actions, *action)) {
    return to_action_answer(body(connection, request));
  }
  return dispatch_operation(connection, std::move(request));
}

}  // namespace keyfold
