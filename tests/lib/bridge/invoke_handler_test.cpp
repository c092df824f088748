/*
 * Tests command dispatch through invoke_handler, invoke_definition and run_command. Names match
 * exactly, and a required state is checked before any argument. Each ArgumentKind decodes its
 * argument, with errors named after the argument and command; the first failing argument in
 * reading order wins. A body's own failure text passes through unchanged. Exceptions become
 * prepared static envelopes, and a task row runs on another thread while main-thread rows keep
 * answering. The bodies are test rows that echo what was decoded; dispatch runs a given row
 * directly instead of looking up a name.
 */
#include "lib/bridge/invoke_handler.h"

#include <gtest/gtest.h>

#include <future>
#include <new>
#include <stdexcept>
#include <thread>

#include "lib/bridge/command_table.h"
#include "lib/host/database_state.h"
#include "lib/lib_support.h"

namespace keyfold {
namespace {

using testing::dispatch;
using testing::error_of;
using testing::memory_state;
using testing::parse;
using testing::TestHost;
using testing::value_of;

// Bodies of test rows: they echo what the dispatcher read, so a test sees the decoded value.
Result<ReplyValue> echo_integer(const CommandCall& call) { return reply_integer(call.arguments().integer("n")); }
// Echo the decoded text and byte arguments back, so the envelope shows how each was read.
Result<ReplyValue> echo_text(const CommandCall& call) { return reply_text(call.arguments().text("t")); }
Result<ReplyValue> echo_bytes(const CommandCall& call) { return reply_bytes(call.arguments().bytes("b")); }
// Fails with a user-facing text, which must reach the envelope unchanged.
Result<ReplyValue> refuse(const CommandCall&) { return fail("Enter a valid total and a deposit no greater than the total."); }
Result<ReplyValue> plain_null(const CommandCall&) { return reply_null(); }
// Replies with the period as write_period_json writes it, a space and the number of rates, so one
// reply checks both record readers.
Result<ReplyValue> echo_records(const CommandCall& call) {
  return reply_text(write_period_json(call.arguments().period("period")) + " " +
                    std::to_string(call.arguments().rates("rates").size()));
}
// Throws an exception whose what() text must never appear in the reply.
Result<ReplyValue> throw_in_body(const CommandCall&) { throw std::runtime_error("broken invariant"); }
// Runs out of memory half-way through a write of its own.
Result<ReplyValue> throw_holding_lock(const CommandCall& call) {
  // With the lock held, the batch opens a transaction and inserts a row, then bad_alloc is thrown
  // before any commit.
  KF_ASSIGN(DatabaseLock lock, lock_database(call.database()));
  KF_TRY(lock.connection().execute_batch("CREATE TABLE IF NOT EXISTS t(x); BEGIN; INSERT INTO t VALUES(1);"));
  throw std::bad_alloc();
}
// Answers how many rows the half-way write left.
Result<ReplyValue> lock_and_reply(const CommandCall& call) {
  // Creates the table if needed so the count also works on a fresh database, then replies with the
  // row count of t.
  KF_ASSIGN(DatabaseLock lock, lock_database(call.database()));
  KF_TRY(lock.connection().execute_batch("CREATE TABLE IF NOT EXISTS t(x)"));
  KF_ASSIGN(const std::int64_t rows, lock.connection().query_single_i64("SELECT count(*) FROM t"));
  return reply_integer(rows);
}
// Opens the folder dialog and replies null when it returns nothing, otherwise the folder's native
// path text.
Result<ReplyValue> ask_for_folder(const CommandCall& call) {
  return reply_optional_text(
      [&]() -> std::optional<std::string> {
        auto folder = call.dialogs().choose_folder({});
        if (!folder) return std::nullopt;
        return folder->native();
      }());
}

// Lookup is exact: a case change, a trailing space, a prefix, the empty name and an extra suffix
// are all unknown.
TEST(InvokeHandler, NamesMatchByteForByte) {
  TestHost host;
  for (const char* name : {"Load_data", "load_data ", "LOAD_DATA", "load", "", "backup_select_auto_folder2"}) {
    bool answered = false;
    // For an unknown name invoke_handler returns false and never calls the reply callback.
    EXPECT_FALSE(invoke_handler(host.context(), name, Json::object(), [&](ReplyEnvelope) { answered = true; })) << name;
    EXPECT_FALSE(answered) << "an unknown command is not answered by the handler: " << name;
  }
  // run_command instead turns the same unknown name into a not-found envelope.
  EXPECT_EQ(run_command(host.context(), "Load_data", Json::object()),
            R"({"ok":false,"error":"Command `Load_data` not found."})");
}

// pricing_delete lacks its required id, yet the missing state is reported, so the state check
// comes before any argument is read.
TEST(InvokeHandler, StateCommandWithoutRegisteredStateIsRejectedBeforeItsArguments) {
  TestHost host;  // no state registered
  EXPECT_EQ(error_of(host.call("pricing_delete", Json::object())),
            "Command `pricing_delete` needs the state `database`, which is not registered.");
  EXPECT_EQ(error_of(host.call("load_data")),
            "Command `load_data` needs the state `database`, which is not registered.");
}

TEST(InvokeHandler, IntegerArgument) {
  static const CommandDefinition row{"echo_integer", false, {{"n", ArgumentKind::integer}}, CommandRuns::main_thread,
                                     echo_integer};
  TestHost host;
  struct Case {
    const char* arguments;
    const char* envelope;
  };
  // The whole i64 range is accepted, and keys the row does not declare are ignored.
  const Case cases[] = {
      {R"({"n":3})", R"({"ok":true,"value":3})"},
      {R"({"n":-9223372036854775808})", R"({"ok":true,"value":-9223372036854775808})"},
      {R"({"n":9223372036854775807})", R"({"ok":true,"value":9223372036854775807})"},
      {R"({"n":0,"extra":[1,2]})", R"({"ok":true,"value":0})"},
  };
  // dispatch returns the whole envelope text, so successes are compared directly.
  for (const Case& c : cases) EXPECT_EQ(dispatch(host, row, parse(c.arguments)), c.envelope) << c.arguments;

  // Only JSON integers within i64 pass: an integral float like 3.0 is still a float, 1e3 is shown
  // as 1000.0, and integers just or far out of range are invalid values, not invalid types.
  const Case refused[] = {
      {R"({"n":3.0})", "invalid type: floating point `3.0`, expected i64"},
      {R"({"n":1e3})", "invalid type: floating point `1000.0`, expected i64"},
      {R"({"n":"3"})", "invalid type: string \"3\", expected i64"},
      {R"({"n":null})", "invalid type: null, expected i64"},
      {R"({"n":true})", "invalid type: boolean `true`, expected i64"},
      {R"({"n":9223372036854775808})", "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"n":-9223372036854775809})", "invalid value: integer `-9223372036854775809`, expected i64"},
      {R"({"n":18446744073709551616})", "invalid value: integer `18446744073709551616`, expected i64"},
      {R"({"n":-123456789012345678901234567890})", "invalid value: integer `-123456789012345678901234567890`, expected i64"},
      {R"({"n":[3]})", "invalid type: sequence, expected i64"},
  };
  // Each refusal is the reader's text behind a prefix naming the argument and the command.
  for (const Case& c : refused) {
    EXPECT_EQ(error_of(parse(dispatch(host, row, parse(c.arguments)))),
              std::string("Invalid argument `n` of command `echo_integer`: ") + c.envelope)
        << c.arguments;
  }
  // An empty object, like the non-object [3] below, gives the missing-argument text rather than a
  // type error.
  EXPECT_EQ(error_of(parse(dispatch(host, row, parse("{}")))),
            "Command `echo_integer` is missing the argument `n`.");
  // Arguments that are not an object have no keys at all.
  EXPECT_EQ(error_of(parse(dispatch(host, row, parse("[3]")))),
            "Command `echo_integer` is missing the argument `n`.");
}

TEST(InvokeHandler, TextArgument) {
  static const CommandDefinition row{"echo_text", false, {{"t", ArgumentKind::text}}, CommandRuns::main_thread,
                                     echo_text};
  TestHost host;
  EXPECT_EQ(dispatch(host, row, parse(R"({"t":""})")), R"({"ok":true,"value":""})");
  EXPECT_EQ(dispatch(host, row, parse(R"({"t":"a\"b\u0001é/"})")), "{\"ok\":true,\"value\":\"a\\\"b\\u0001\xC3\xA9/\"}");
  // Integers of any size, null, objects and arrays are all refused as text.
  const std::pair<const char*, const char*> refused[] = {
      {R"({"t":3})", "invalid type: integer `3`, expected a string"},
      {R"({"t":-9223372036854775809})", "invalid type: integer `-9223372036854775809`, expected a string"},
      {R"({"t":null})", "invalid type: null, expected a string"},
      {R"({"t":{}})", "invalid type: map, expected a string"},
      {R"({"t":["x"]})", "invalid type: sequence, expected a string"},
  };
  for (const auto& [arguments, description] : refused) {
    EXPECT_EQ(error_of(parse(dispatch(host, row, parse(arguments)))),
              std::string("Invalid argument `t` of command `echo_text`: ") + description)
        << arguments;
  }
}

TEST(InvokeHandler, ByteArrayArgument) {
  static const CommandDefinition row{"echo_bytes", false, {{"b", ArgumentKind::byte_array}}, CommandRuns::main_thread,
                                     echo_bytes};
  TestHost host;
  EXPECT_EQ(dispatch(host, row, parse(R"({"b":[]})")), R"({"ok":true,"value":[]})");
  EXPECT_EQ(dispatch(host, row, parse(R"({"b":[37,80,68,70,0,255]})")), R"({"ok":true,"value":[37,80,68,70,0,255]})");
  // Every byte value, written back as the JSON writer writes it.
  Json every = Json::array();
  // Adds 255 down to 0, so each byte value appears once and must come back as the writer writes
  // it.
  for (int value = 0; value < 256; ++value) every.push_back(255 - value);
  EXPECT_EQ(dispatch(host, row, Json{{"b", every}}), R"({"ok":true,"value":)" + write_json(every) + "}");
  // Bad elements are reported against u8, while a value that is not an array at all is reported as
  // expecting a sequence.
  const std::pair<const char*, const char*> refused[] = {
      {R"({"b":[256]})", "invalid value: integer `256`, expected u8"},
      {R"({"b":[0,-1]})", "invalid value: integer `-1`, expected u8"},
      {R"({"b":[0,18446744073709551616]})", "invalid value: integer `18446744073709551616`, expected u8"},
      {R"({"b":[1.5]})", "invalid type: floating point `1.5`, expected u8"},
      {R"({"b":[1.0]})", "invalid type: floating point `1.0`, expected u8"},
      {R"({"b":["1"]})", "invalid type: string \"1\", expected u8"},
      {R"({"b":[true]})", "invalid type: boolean `true`, expected u8"},
      {R"({"b":[1,[2]]})", "invalid type: sequence, expected u8"},
      {R"({"b":"JVBERi0="})", "invalid type: string \"JVBERi0=\", expected a sequence"},
      {R"({"b":{"0":37}})", "invalid type: map, expected a sequence"},
      {R"({"b":null})", "invalid type: null, expected a sequence"},
  };
  for (const auto& [arguments, description] : refused) {
    EXPECT_EQ(error_of(parse(dispatch(host, row, parse(arguments)))),
              std::string("Invalid argument `b` of command `echo_bytes`: ") + description)
        << arguments;
  }
}

TEST(InvokeHandler, RecordArgumentsUseTheRecordReaders) {
  static const CommandDefinition row{"echo_records",
                                     false,
                                     {{"period", ArgumentKind::period}, {"rates", ArgumentKind::rates}},
                                     CommandRuns::main_thread,
                                     echo_records};
  // A period may be an object or a four-element array of id, name, startDay and endDay; rates may
  // mix array and object forms.
  TestHost host;
  // Both forms of a record; keys a record does not define are ignored.
  EXPECT_EQ(dispatch(host, row, parse(R"({"period":{"name":"Summer","startDay":"06-01","endDay":"08-31","x":1},
                                          "rates":[[1,2,7500],{"apartmentId":3,"periodId":null,"cents":1}]})")),
            R"({"ok":false,"error":"Invalid argument `rates` of command `echo_records`: invalid type: null, expected i64"})");
  // The object-form rate above fails on its null periodId, so here only the array form is used;
  // the period's null id comes back as null and the count is 1.
  EXPECT_EQ(dispatch(host, row, parse(R"({"period":[null,"Summer","06-01","08-31"],"rates":[[1,2,7500]]})")),
            R"({"ok":true,"value":"{\"id\":null,\"name\":\"Summer\",\"startDay\":\"06-01\",\"endDay\":\"08-31\"} 1"})");
  // A missing field, a short array and a string fail the period reader, an object fails the rates
  // reader, and an absent key fails before any reader runs.
  const std::pair<const char*, const char*> refused[] = {
      {R"({"period":{"name":"S","startDay":"06-01"},"rates":[]})", "Invalid argument `period` of command `echo_records`: missing field `endDay`"},
      {R"({"period":[null,"S","06-01"],"rates":[]})", "Invalid argument `period` of command `echo_records`: invalid length 3, expected struct Period with 4 elements"},
      {R"({"period":"Summer","rates":[]})", "Invalid argument `period` of command `echo_records`: invalid type: string \"Summer\", expected struct Period"},
      {R"({"period":[null,"S","06-01","08-31"],"rates":{}})", "Invalid argument `rates` of command `echo_records`: invalid type: map, expected a sequence"},
      {R"({"period":[null,"S","06-01","08-31"]})", "Command `echo_records` is missing the argument `rates`."},
  };
  for (const auto& [arguments, message] : refused) {
    EXPECT_EQ(error_of(parse(dispatch(host, row, parse(arguments)))), message) << arguments;
  }
}

TEST(InvokeHandler, FirstFailingArgumentDecidesInReadingOrder) {
  // memory_state registers a database state, so voucher_complete and pricing_delete get past the
  // state check to their arguments.
  TestHost host(memory_state());
  // `snapshot` is read before `bytes`, so a missing snapshot is reported although bytes are bad.
  EXPECT_EQ(error_of(host.call("voucher_complete", parse(R"({"id":1,"bytes":[256]})"))),
            "Command `voucher_complete` is missing the argument `snapshot`.");
  // With the snapshot present, the bad byte is what gets reported.
  const std::string bad_bytes = error_of(host.call("voucher_complete", parse(R"({"id":1,"snapshot":"{}","bytes":[256]})")));
  // rfind at position 0 checks only the prefix, leaving the reader's detail text unpinned.
  EXPECT_EQ(bad_bytes.rfind("Invalid argument `bytes` of command `voucher_complete`: ", 0), 0u) << bad_bytes;
  const std::string bad_id = error_of(host.call("pricing_delete", parse(R"({"id":3.0})")));
  EXPECT_EQ(bad_id.rfind("Invalid argument `id` of command `pricing_delete`: ", 0), 0u) << bad_id;
  // A numeric string is refused as an id, just as the float 3.0 is.
  const std::string text_id = error_of(host.call("pricing_delete", parse(R"({"id":"3"})")));
  EXPECT_EQ(text_id.rfind("Invalid argument `id` of command `pricing_delete`: ", 0), 0u) << text_id;
}

TEST(InvokeHandler, ExceptionInABodyHoldingTheLockIsAnsweredAndTheNextCommandWorks) {
  // Both rows take state: one throws bad_alloc with a transaction open, the other counts the rows
  // of t.
  static const CommandDefinition throwing{"throwing", true, {}, CommandRuns::main_thread, throw_holding_lock};
  static const CommandDefinition locking{"locking", true, {}, CommandRuns::main_thread, lock_and_reply};
  TestHost host(memory_state());
  // Baseline: the table starts empty.
  EXPECT_EQ(dispatch(host, locking, Json::object()), R"({"ok":true,"value":0})");
  // The bad_alloc is answered with the out-of-memory text instead of leaving the dispatcher.
  EXPECT_EQ(error_of(parse(dispatch(host, throwing, Json::object()))),
            "Keyfold ran out of memory before finishing the request.");
  // The lock can be taken again and the uncommitted insert is not counted: still 0 rows.
  EXPECT_EQ(dispatch(host, locking, Json::object()), R"({"ok":true,"value":0})");
}

TEST(InvokeHandler, BodyFailureIsTheRejectionTextUnchanged) {
  static const CommandDefinition row{"refuse", false, {}, CommandRuns::main_thread, refuse};
  TestHost host;
  EXPECT_EQ(dispatch(host, row, Json::object()),
            R"({"ok":false,"error":"Enter a valid total and a deposit no greater than the total."})");
}

TEST(InvokeHandler, ExceptionInABodyIsAnsweredWithItsPreparedReplyOnEitherThread) {
  // The prepared replies are the envelopes that encoding their texts would give.
  EXPECT_EQ(out_of_memory_envelope, encode_failure(out_of_memory_message));
  EXPECT_EQ(stopped_envelope, encode_failure(stopped_unexpectedly_message));

  // Each kind of body runs on both threads; the expected envelope is chosen by takes_state, which
  // here marks exactly the rows that throw bad_alloc.
  static const CommandDefinition rows[] = {
      {"throwing", false, {}, CommandRuns::main_thread, throw_in_body},
      {"throwing", false, {}, CommandRuns::task, throw_in_body},
      {"exhausted", true, {}, CommandRuns::main_thread, throw_holding_lock},
      {"exhausted", true, {}, CommandRuns::task, throw_holding_lock},
  };
  TestHost host(memory_state());
  for (const CommandDefinition& row : rows) {
    SCOPED_TRACE(std::string(row.name) + (row.runs == CommandRuns::task ? " (task)" : ""));
    // A promise carries the envelope back because a task row answers from another thread; get
    // waits for it.
    std::promise<ReplyEnvelope> replied;
    auto reply = replied.get_future();
    invoke_definition(host.context(), row, Json::object(),
                      [&replied](ReplyEnvelope envelope) { replied.set_value(std::move(envelope)); });
    const ReplyEnvelope envelope = reply.get();
    const std::string_view prepared = row.takes_state ? out_of_memory_envelope : stopped_envelope;
    // A library's text (what()) names its internals: it is never shown.
    EXPECT_EQ(envelope.text(), prepared);
    // The static text itself, NUL-terminated: handing it over asked for no memory.
    EXPECT_EQ(static_cast<const void*>(envelope.c_str()), static_cast<const void*>(prepared.data()));
    // The byte after the text is NUL, so c_str can be handed on as a C string.
    EXPECT_EQ(envelope.c_str()[prepared.size()], '\0');
  }
}

TEST(InvokeHandler, TaskRunsOnItsOwnThreadWhileMainThreadCommandsAreAnswered) {
  // The task row opens a folder dialog; the quick row replies null on the main thread.
  static const CommandDefinition asking{"asking", false, {}, CommandRuns::task, ask_for_folder};
  static const CommandDefinition quick{"quick", false, {}, CommandRuns::main_thread, plain_null};
  TestHost host;
  // A queued DialogHold keeps the dialog open until the next answer is queued.
  host.dialogs().queue_answer(DialogHold{});

  std::promise<std::string> replied;
  auto task_reply = replied.get_future();
  const auto caller = std::this_thread::get_id();
  std::thread::id replier;
  // The callback records which thread delivered the reply.
  invoke_definition(host.context(), asking, Json::object(), [&](ReplyEnvelope envelope) {
    replier = std::this_thread::get_id();
    replied.set_value(std::move(envelope).into_string());
  });
  // Blocks until one dialog is held, so the task is inside its body before the quick calls start.
  host.dialogs().wait_until_held(1);
  // The dialog is open; main-thread commands keep being answered meanwhile.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(dispatch(host, quick, Json::object()), R"({"ok":true,"value":null})");
  // Still no reply while the dialog is held.
  EXPECT_EQ(task_reply.wait_for(std::chrono::milliseconds(10)), std::future_status::timeout);
  // Queuing a path closes the dialog and lets the task reply with that path.
  host.dialogs().queue_answer(std::filesystem::path("/srv/backups"));
  EXPECT_EQ(task_reply.get(), R"({"ok":true,"value":"/srv/backups"})");
  // The reply came from a thread other than the test's own.
  EXPECT_NE(replier, caller);
}

}  // namespace
}  // namespace keyfold
