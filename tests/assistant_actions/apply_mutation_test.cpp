/*
 * Checks that apply_mutation selects a mutation only by its exact name, refusing non-string
 * actions and non-object requests as missing and near-miss or non-mutation names as unsupported. A
 * selected mutation is shown by its own first check answering, and find_mutation must resolve each
 * listed name.
 */
#include "assistant_actions/apply_mutation.h"

#include <gtest/gtest.h>

#include "support/store_fixture.h"

namespace keyfold {
namespace {

TEST(ApplyMutation, SelectsByExactNameOnly) {
  Connection db = testing::open_test_database();
  struct Case {
    Json action;
    const char* error;
  };
  const Case cases[] = {
      {Json(5), "Missing action"},
      {Json(nullptr), "Missing action"},
      {"Update_reservation", "Unsupported mutation"},
      {"list_bookings", "Unsupported mutation"},
      {"", "Unsupported mutation"},
      // Selected: the mutation's own first check answers.
      {"update_reservation", "Missing id"},
      {"set_advance_percentage", "Data changed or expected record missing. Read it again before retrying."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(write_json(c.action));
    // Each case wraps its action value in an otherwise empty request object.
    EXPECT_EQ(apply_mutation(db, Json{{"action", c.action}}).error(), c.error);
  }
  // A request that is not an object has no action at all.
  EXPECT_EQ(apply_mutation(db, Json::array()).error(), "Missing action");
  for (const char* name : {"update_reservation", "cancel_reservation", "reactivate_reservation", "set_payment_status",
                           "save_apartment", "save_pricing_period", "delete_pricing_period",
                           "set_advance_percentage", "prepare_document", "complete_document"}) {
    EXPECT_NE(find_mutation(name), nullptr) << name;
  }
}

}  // namespace
}  // namespace keyfold
