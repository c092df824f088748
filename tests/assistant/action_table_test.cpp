/*
 * Checks that the assistant's action table, the describe answer and dispatch_request agree: each
 * listed row appears by name in table order, is found by find_assistant_action, and dispatches to
 * its own answer or refusal. A second test checks that only exact names select an action and that
 * malformed requests are refused before any lookup.
 */
#include "assistant/action_table.h"

#include <gtest/gtest.h>

#include <string>

#include "assistant/describe.h"
#include "assistant/dispatch_request.h"
#include "support/store_fixture.h"

namespace keyfold {
namespace {

// An empty string means the action answered; otherwise the refusal text.
std::string error_of(Connection& db, Json request) {
  Result<ActionAnswer> answer = dispatch_request(db, std::move(request));
  return answer.ok() ? std::string() : answer.error();
}

TEST(AssistantActionTable, DescribeListsEveryRowAndEveryRowDispatches) {
  Connection db = testing::open_test_database();
  const Json listed = describe_answer(false).at("actions");
  ASSERT_EQ(listed.size(), assistant_actions().size());
  for (std::size_t i = 0; i < listed.size(); ++i) {
    const AssistantAction& action = assistant_actions()[i];
    SCOPED_TRACE(std::string(action.name));
    EXPECT_EQ(listed[i], std::string(action.name));
    EXPECT_EQ(find_assistant_action(action.name), &action);
    // Without its arguments each action answers or refuses with its own text; one that runs
    // through the ledger is stopped there first, before its body reads anything.
    const std::string error = error_of(db, Json{{"action", action.name}});
    EXPECT_NE(error, unsupported_action_message);
    if (action.runs == ActionRuns::through_ledger) {
      EXPECT_EQ(error, "Missing requestId");
    }
  }
  // No ledger action got past its request-id check, so no operation row was written.
  EXPECT_EQ(db.query_single_i64("SELECT count(*) FROM assistant_operations").value(), 0);
}

TEST(AssistantActionTable, NamesMatchExactlyOrAreUnsupported) {
  Connection db = testing::open_test_database();
  struct Case {
    Json request;
    std::string error;
  };
  // Case changes, a trailing space and other separators all fall to the unsupported message; a
  // non-string action or a request that is not an object gives "Missing action".
  const Case cases[] = {
      {Json{{"action", "Describe"}}, std::string(unsupported_action_message)},
      {Json{{"action", "describe "}}, std::string(unsupported_action_message)},
      {Json{{"action", "Update_reservation"}}, std::string(unsupported_action_message)},
      {Json{{"action", "update-reservation"}}, std::string(unsupported_action_message)},
      {Json{{"action", ""}}, std::string(unsupported_action_message)},
      {Json{{"action", 5}}, "Missing action"},
      {Json{{"action", nullptr}}, "Missing action"},
      {Json::array({"describe"}), "Missing action"},
      // The ledger's own checks come before the change's, whatever the change lacks.
      {Json{{"action", "update_reservation"}, {"requestId", "short"}}, "requestId must have 8–100 characters"},
      {Json{{"action", "update_reservation"}, {"requestId", "request-0001"}}, "Missing id"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(write_json(c.request));
    EXPECT_EQ(error_of(db, c.request), c.error);
  }
}

}  // namespace
}  // namespace keyfold
