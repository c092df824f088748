/*
 * Builds a headless command host for tests and the helpers that read its replies. The delegating
 * constructor first wires a scratch HOME, scripted dialogs, a recording launcher and a task runner
 * into one CommandContext; the Setup constructor can then run the app's setup step on top of it.
 * Each call hands a handler a reply callback that fulfils a promise, and the test thread blocks on
 * the matching future until the envelope arrives, even when the reply comes from a task. Parsing
 * and unpacking problems are reported through gtest, and the helper then returns an empty value so
 * the test keeps running.
 */
#include "lib/lib_support.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <future>
#include <stdexcept>

#include "lib/bridge/invoke_handler.h"
#include "lib/host/setup_app.h"
#include "support/database_dump.h"

namespace keyfold::testing {

// Delegating with a null state wires the context first, so the setup lambda, which captures this,
// reads an environment that already answers HOME with the scratch folder.
TestHost::TestHost(Setup setup) : TestHost(nullptr) {
  if (setup == Setup::database) {
    Result<std::shared_ptr<DatabaseState>> state =
        setup_app([this] { return resolve_data_folder(context_.environment); });
    // A test cannot run without its database, so a failed setup and an open error on the returned
    // state both throw instead of leaving a half-built host.
    if (!state.ok()) throw std::runtime_error(state.error());
    context_.database = std::move(state).value();
    if (context_.database->open_error()) throw std::runtime_error(*context_.database->open_error());
  }
}

Connection TestHost::second_connection() {
  // The flags include read-write but not create, so SQLite fails here rather than making a new
  // empty file when the path is missing.
  Result<Connection> connection =
      Connection::open(state().raw_database_path().native(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_EXRESCODE);
  if (!connection.ok()) throw std::runtime_error(connection.error());
  return std::move(connection).value();
}

std::string TestHost::dump_database() {
  Connection connection = second_connection();
  return testing::dump_database(connection);
}

DatabaseSnapshot TestHost::snapshot() {
  // The lambda captures this, so the snapshot must not outlive the host; each check dumps the file
  // again through a new connection.
  return DatabaseSnapshot([this] { return dump_database(); });
}

TestHost::TestHost(std::shared_ptr<DatabaseState> state) {
  context_.database = std::move(state);
  context_.dialogs = dialogs_;
  context_.launcher = launcher_;
  context_.tasks = &tasks_;
  // The path is copied into a string so the environment lambda owns its own copy and holds no
  // reference into the ScratchFolder.
  const std::string home = home_.path().native();
  context_.environment = [home](std::string_view name) -> std::optional<std::string> {
    if (name == "HOME") return home;
    return std::nullopt;
  };
}

TestHost::~TestHost() {
  dialogs_->close();
  // Waiting for the task runner to go idle here lets pending tasks finish before the members they
  // reach through context_ are destroyed.
  tasks_.wait_until_idle();
}

namespace {

// Hands `start` a callback that keeps the envelope, then waits for it; "not handled" when
// `start` answers false.
template <class Start>
std::string await_envelope(Start&& start) {
  // The promise lives on this stack frame and is captured by reference, which works only because
  // this function does not return until the callback has run or start has refused.
  std::promise<std::string> replied;
  std::future<std::string> reply = replied.get_future();
  // On a false answer the callback is taken never to run, so the function returns at once instead
  // of blocking forever on the future.
  if (!start([&replied](ReplyEnvelope envelope) { replied.set_value(std::move(envelope).into_string()); })) {
    return "not handled";
  }
  return reply.get();
}

}  // namespace

std::string TestHost::call_text(const std::string& name, Json arguments) {
  return await_envelope(
      [&](ReplyCallback reply) { return invoke_handler(context_, name, std::move(arguments), std::move(reply)); });
}

// invoke_definition gives no handled flag, so start always answers true and the wait is
// unconditional.
std::string dispatch(TestHost& host, const CommandDefinition& row, BridgeArguments arguments) {
  return await_envelope([&](ReplyCallback reply) {
    invoke_definition(host.context(), row, std::move(arguments), std::move(reply));
    return true;
  });
}

std::string dispatch(TestHost& host, const CommandDefinition& row, Json arguments) {
  // The second member of BridgeArguments is left empty for tests that pass plain JSON.
  return dispatch(host, row, BridgeArguments{std::move(arguments), {}});
}

Json TestHost::call(const std::string& name, Json arguments) {
  const std::string text = call_text(name, std::move(arguments));
  Result<Json> parsed = parse_json(text);
  // A reply that is not JSON fails the test and yields a null Json rather than stopping the test.
  if (!parsed) {
    ADD_FAILURE() << "not a JSON envelope: " << text;
    return Json();
  }
  return parsed.value();
}

std::shared_ptr<DatabaseState> memory_state() {
  Result<Connection> connection = Connection::open_in_memory();
  EXPECT_TRUE(connection.ok());
  // The path is only a name reported by the state; the data lives in the in-memory connection.
  return DatabaseState::connected("/data/keyfold.sqlite", std::move(connection).value());
}

// The lock is taken and BEGIN IMMEDIATE leaves a write transaction open; the authorizer then
// refuses every SQLITE_TRANSACTION action, so neither ROLLBACK nor COMMIT can run. The error
// thrown next is caught in the same function, so the call returns normally with the transaction
// still open once the lock is released.
void stop_a_command_beyond_rollback(DatabaseState& state) {
  try {
    Result<DatabaseLock> lock = lock_database(state);
    ASSERT_TRUE(lock.ok());
    ASSERT_TRUE(lock->connection().execute_batch("BEGIN IMMEDIATE").ok());
    sqlite3_set_authorizer(
        lock->connection().handle(),
        [](void*, int action, const char*, const char*, const char*, const char*) {
          return action == SQLITE_TRANSACTION ? SQLITE_DENY : SQLITE_OK;
        },
        nullptr);
    throw std::runtime_error("a command stopped half-way");
  } catch (const std::runtime_error&) {
  }
}

Json value_of(const Json& envelope) {
  // A missing "ok" key defaults to false here, so an envelope without it counts as a failure.
  if (!envelope.is_object() || envelope.value("ok", false) != true) {
    ADD_FAILURE() << "expected a success, got " << envelope.dump();
    return Json();
  }
  return envelope.at("value");
}

std::string error_of(const Json& envelope) {
  // Defaulting "ok" to true means a missing key is a failure here too, and an error key is also
  // required.
  if (!envelope.is_object() || envelope.value("ok", true) != false || !envelope.contains("error")) {
    ADD_FAILURE() << "expected a rejection, got " << envelope.dump();
    return std::string();
  }
  return envelope.at("error").get<std::string>();
}

Json parse(std::string_view text) {
  Result<Json> parsed = parse_json(text);
  EXPECT_TRUE(parsed.ok()) << text;
  // On a parse failure the text is attached to the recorded failure and a null Json is returned.
  return parsed.ok() ? parsed.value() : Json();
}

Json bytes_json(std::span<const std::uint8_t> bytes) {
  Json array = Json::array();
  for (const std::uint8_t b : bytes) array.push_back(b);
  return array;
}

Json bytes_json(std::string_view bytes) {
  // The chars are reinterpreted as unsigned bytes so high values stay positive: the char '\xff'
  // becomes 255, not -1.
  return bytes_json(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace keyfold::testing
