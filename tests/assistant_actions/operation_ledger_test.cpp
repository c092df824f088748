/*
 * Tests run_once, which runs a change once per requestId and keeps the request's fingerprint and
 * its JSON answer in assistant_operations, so that repeating the same request is answered from
 * that record. Each test gets a fresh test database through the fixture. The global bodies_run,
 * reset in SetUp, counts how often a change body actually ran, which lets the tests tell a real
 * run from a replay. The cases cover replay regardless of key order, refusal of other content
 * under a recorded id, rollback of failed changes, depth limits on recorded answers, requestId
 * length in bytes, and operation_status_action.
 */
#include "assistant_actions/operation_ledger.h"

#include <gtest/gtest.h>

#include <string>

#include "support/store_fixture.h"

namespace keyfold {
namespace {

// A change that the ledger runs: inserts one period named after the request's `name` and
// answers how many bodies ran so far; `fail` true makes it fail after its write.
int bodies_run = 0;

Result<Json> insert_period(Connection& connection, const Json& request) {
  ++bodies_run;
  KF_ASSIGN(Statement insert,
            connection.prepare("INSERT INTO pricing_periods(name,start_day,end_day) VALUES(?1,'01-01','01-02')"));
  KF_TRY(insert.bind_text(1, request.value("name", std::string("period"))));
  KF_TRY(insert.execute());
  // The failure comes after the INSERT on purpose, so a test can show that run_once rolls the
  // written row back (the pricing_periods count stays 0).
  if (request.value("fail", false)) return fail("The change failed.");
  // "run" carries the counter's value at the time of the run, so a replay that answers run 1
  // proves the answer came from the record and not from a second run.
  return Json{{"run", bodies_run}, {"ratio", 0.5}};
}

// The same change answering arrays nested `depth` levels deep.
Result<Json> insert_period_answering_nested(Connection& connection, const Json& request) {
  if (Result<Json> inserted = insert_period(connection, request); !inserted.ok()) return inserted;
  Json answer = Json::array();
  // The loop wraps the empty array depth−1 times. For example, depth 3 wraps twice, giving [[[]]],
  // which is nested 3 deep. A depth of 1 or less leaves [] alone.
  for (int level = 1; level < request.at("depth").get<int>(); ++level) answer = Json::array({std::move(answer)});
  return answer;
}

class OperationLedgerTest : public ::testing::Test {
 protected:
  void SetUp() override { bodies_run = 0; }

  Result<Json> run(const std::string& request_text) {
    // The request text must be valid JSON, because value() is taken without a check. Every change
    // made through this helper is insert_period.
    return run_once(db, parse_json(request_text).value(), insert_period);
  }
  std::int64_t count(const char* table) {
    return db.query_single_i64(std::string("SELECT count(*) FROM ") + table).value();
  }

  // gtest builds a new fixture for each test, so every test starts with its own empty test
  // database.
  Connection db = testing::open_test_database();
};

TEST_F(OperationLedgerTest, RunsOnceAndReplaysTheRecordedAnswer) {
  const auto first = run(R"({"action":"x","requestId":"request-1","name":"A","n":2})");
  ASSERT_TRUE(first.ok()) << first.error();
  // The answer is written with its keys sorted, as the expected text shows, regardless of the
  // order the body built them in.
  EXPECT_EQ(write_json(*first), R"({"ratio":0.5,"run":1})");

  // Other key order and spacing: the same request, answered from the ledger.
  const auto replay = run(" {\"n\" : 2, \"name\":\"A\",\n\"requestId\":\"request-1\",\"action\":\"x\"}");
  ASSERT_TRUE(replay.ok()) << replay.error();
  EXPECT_EQ(write_json(*replay), R"({"ratio":0.5,"run":1})");
  // One body run, one period and no open transaction together show that the replay touched
  // nothing.
  EXPECT_EQ(bodies_run, 1);
  EXPECT_EQ(count("pricing_periods"), 1);
  EXPECT_TRUE(db.in_autocommit());

  // The ledger row holds the fingerprint of the first request as parsed, and the answer as written
  // JSON text.
  Statement row = db.prepare("SELECT fingerprint,response FROM assistant_operations").value();
  ASSERT_TRUE(row.step().value());
  EXPECT_EQ(row.column_text(0).value(),
            request_fingerprint(parse_json(R"({"action":"x","requestId":"request-1","name":"A","n":2})").value()));
  EXPECT_EQ(row.column_text(1).value(), R"({"ratio":0.5,"run":1})");
}

TEST_F(OperationLedgerTest, AnotherRequestUnderARecordedIdIsRefused) {
  ASSERT_TRUE(run(R"({"action":"x","requestId":"request-1","n":2})").ok());
  // Each variant differs from the recorded request in only one way: 2.0 against the integer 2,
  // another action, or an extra key whose value is null. The fingerprint must tell each of them
  // apart.
  for (const char* other : {R"({"action":"x","requestId":"request-1","n":2.0})",
                            R"({"action":"y","requestId":"request-1","n":2})",
                            R"({"action":"x","requestId":"request-1","n":2,"extra":null})"}) {
    SCOPED_TRACE(other);
    EXPECT_EQ(run(other).error(), "requestId already used for another request");
  }
  EXPECT_EQ(bodies_run, 1);
  EXPECT_EQ(count("pricing_periods"), 1);
  EXPECT_TRUE(db.in_autocommit());
}

TEST_F(OperationLedgerTest, AFailedChangeLeavesNothingAndRunsAgainLater) {
  EXPECT_EQ(run(R"({"requestId":"request-1","name":"A","fail":true})").error(), "The change failed.");
  EXPECT_EQ(count("pricing_periods"), 0);
  EXPECT_EQ(count("assistant_operations"), 0);
  EXPECT_TRUE(db.in_autocommit());
  // Other content under the same id runs afresh.
  ASSERT_TRUE(run(R"({"requestId":"request-1","name":"B"})").ok());
  EXPECT_EQ(count("pricing_periods"), 1);
  EXPECT_EQ(count("assistant_operations"), 1);
}

TEST_F(OperationLedgerTest, RecordsOnlyAnswersItReadsBack) {
  // An answer may be one level deeper than anything read under the reader's limit.
  struct Case {
    int depth;
    bool recorded;
  };
  // Answers at max_json_depth and one level deeper are recorded and replayed. Two levels deeper is
  // refused before anything is recorded.
  const Case cases[] = {{max_json_depth, true}, {max_json_depth + 1, true}, {max_json_depth + 2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depth);
    const Json request{{"requestId", "request-" + std::to_string(c.depth)}, {"depth", c.depth}};
    const auto first = run_once(db, request, insert_period_answering_nested);
    // In the refused case nothing is recorded, so the retry runs the body again. That gives 1 + 1
    // runs for the two recorded depths plus 2 for the refused one, which is the 4 checked below.
    // Only 2 periods remain because the refused runs roll back.
    const auto retry = run_once(db, request, insert_period_answering_nested);
    if (c.recorded) {
      ASSERT_TRUE(first.ok()) << first.error();
      ASSERT_TRUE(retry.ok()) << retry.error();
      // The replayed answer keeps the full nesting, including the level beyond the reader's limit.
      EXPECT_EQ(json_nesting_depth(*retry), static_cast<std::size_t>(c.depth));
      EXPECT_EQ(write_json(*retry), write_json(*first));
    } else {
      EXPECT_EQ(first.error(),
                "The answer would be nested more than 129 levels deep, too deep to record for a retry: a value "
                "of the request or of the stored data it answers is nested too deeply.");
      EXPECT_EQ(retry.error(), first.error());
    }
  }
  EXPECT_EQ(bodies_run, 4);
  EXPECT_EQ(count("pricing_periods"), 2);
  EXPECT_EQ(count("assistant_operations"), 2);
  EXPECT_TRUE(db.in_autocommit());

  // A record deeper than that (a restored backup may hold anything) answers the reader's text.
  const std::string deep = std::string(max_json_depth + 2, '[') + std::string(max_json_depth + 2, ']');
  // The UPDATE has no WHERE clause, so both recorded rows now hold the over-deep text, and
  // replaying either id reads it back.
  ASSERT_TRUE(db.execute_batch("UPDATE assistant_operations SET response='" + deep + "'").ok());
  const auto replay = run_once(db, Json{{"requestId", "request-128"}, {"depth", 128}}, insert_period_answering_nested);
  // The replay reads the record with a limit of max_json_depth + 1 and passes the reader's error
  // on verbatim. The body is not run again, so bodies_run stays at 4.
  EXPECT_EQ(replay.error(), parse_json_nested_up_to(deep, max_json_depth + 1).error());
  EXPECT_EQ(replay.error(), "recursion limit exceeded at line 1 column 130");
  EXPECT_EQ(bodies_run, 4);
}

TEST_F(OperationLedgerTest, RequestIdIsTextOfEightToHundredBytes) {
  const std::string two_byte = "\xC5\xBE";           // ž
  const std::string four_byte = "\xF0\x9F\x98\x80";  // U+1F600
  struct Case {
    Json request_id;
    const char* error;  // null: accepted
  };
  std::string eight_two_byte, twenty_six_four_byte;
  for (int i = 0; i < 8; ++i) eight_two_byte += two_byte;
  for (int i = 0; i < 26; ++i) twenty_six_four_byte += four_byte;
  // Length is counted in bytes. Seven bytes is refused, 8 and 100 are accepted, and 101 is
  // refused. Eight two-byte characters make 16 bytes and are accepted. Twenty-six four-byte
  // characters make 104 bytes and are refused. A requestId that is not a string counts as missing.
  const Case cases[] = {
      {std::string(7, 'r'), "requestId must have 8–100 characters"},
      {std::string(8, 'r'), nullptr},
      {std::string(100, 's'), nullptr},
      {std::string(101, 'r'), "requestId must have 8–100 characters"},
      {eight_two_byte, nullptr},
      {twenty_six_four_byte, "requestId must have 8–100 characters"},
      {Json(12345678), "Missing requestId"},
      {Json(nullptr), "Missing requestId"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(write_json(c.request_id));
    const auto outcome = run_once(db, Json{{"requestId", c.request_id}}, insert_period);
    if (c.error == nullptr) {
      EXPECT_TRUE(outcome.ok()) << outcome.error();
    } else {
      EXPECT_EQ(outcome.error(), c.error);
    }
  }
  EXPECT_EQ(run_once(db, Json::object(), insert_period).error(), "Missing requestId");
  // Three cases were accepted (8 and 100 ASCII bytes, and the 16-byte id), and each left one
  // ledger row.
  EXPECT_EQ(count("assistant_operations"), 3);
}

TEST_F(OperationLedgerTest, StatusTellsRecordedIdsOnly) {
  ASSERT_TRUE(run(R"({"requestId":"request-1"})").ok());
  ASSERT_FALSE(run(R"({"requestId":"request-2","fail":true})").ok());
  struct Case {
    Json request_id;
    Json answer;
  };
  // Only a completed run counts. The failed request-2 left no record. Matching is case-sensitive.
  // Short or empty ids answer false instead of the length error that run_once gives.
  const Case cases[] = {
      {"request-1", Json{{"completed", true}}},
      {"request-2", Json{{"completed", false}}},
      {"REQUEST-1", Json{{"completed", false}}},
      {"abc", Json{{"completed", false}}},
      {"", Json{{"completed", false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(write_json(c.request_id));
    const auto status = operation_status_action(db, Json{{"requestId", c.request_id}});
    ASSERT_TRUE(status.ok()) << status.error();
    EXPECT_EQ(*status, c.answer);
  }
  // A requestId that is not a string is an error here, not a false answer.
  EXPECT_EQ(operation_status_action(db, Json{{"requestId", 5}}).error(), "Missing requestId");
}

}  // namespace
}  // namespace keyfold
