// The rules every database command of the bridge shares: the stored open error, the poisoned
// lock, waiting for a lock held elsewhere, checks that come before the lock.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stdexcept>

#include "lib/lib_support.h"

namespace keyfold {
namespace {

using testing::error_of;
using testing::parse;
using testing::TestHost;

// A valid call of each data, pricing and document-settings command.
const std::pair<const char*, const char*> database_commands[] = {
    {"load_data", "{}"},
    {"save_apartment", R"({"apartment":{"name":"Sea","adults":2,"children":0,"color":"sage","archived":false}})"},
    {"save_booking",
     R"({"booking":{"apartmentId":1,"guest":"Ana","email":"","phone":"","country":"","source":"Direct","arrival":"2025-07-01",
        "departure":"2025-07-02","adults":1,"children":0,"totalCents":100,"depositCents":0,"depositPaid":false,
        "balancePaid":false,"currency":"EUR","notes":"","cancelled":false}})"},
    {"pricing_load", "{}"},
    {"pricing_save", R"({"period":[null,"Summer","06-01","08-31"],"rates":[]})"},
    {"pricing_delete", R"({"id":1})"},
    {"pricing_quote", R"({"apartmentId":1,"arrival":"2025-07-01","departure":"2025-07-02"})"},
    {"advance_save", R"({"percentBps":3000})"},
    {"template_load", "{}"},
    {"template_save", R"({"value":"{}"})"},
};

// The stored open error is answered verbatim by every command in database_commands.
TEST(DatabaseCommands, WithoutAConnectionEveryOneAnswersTheStoredOpenError) {
  const std::string open_error =
      "Could not open local data: This database needs a newer version of Keyfold. No changes were made. Your existing "
      "files have been preserved.";
  // A failed state carries the database path and the text of its open error, but no connection.
  TestHost host(DatabaseState::failed("/home/ana/.local/share/app.keyfold.Keyfold/keyfold.sqlite", open_error));
  // Two rounds show the stored error is answered again each time, not used up or replaced after
  // the first answer.
  for (int round = 0; round < 2; ++round) {
    for (const auto& [name, arguments] : database_commands) {
      EXPECT_EQ(error_of(host.call(name, parse(arguments))), open_error) << name;
    }
  }
  // Checks before the lock answer first.
  EXPECT_EQ(error_of(host.call("advance_save", parse(R"({"percentBps":-1})"))), "Advance percentage must be 0–100%.");
  // This is the JSON parser's message for the unterminated value, so template_save checks its
  // argument before touching the failed database.
  EXPECT_EQ(error_of(host.call("template_save", parse(R"({"value":"{"})"))), "EOF while parsing an object at line 1 column 1");
}

TEST(DatabaseCommands, APoisonedLockAnswersRestartOnEveryOne) {
  TestHost host(TestHost::Setup::database);
  // The helper leaves the state poisoned, which the assertion confirms before the loop relies on
  // it.
  testing::stop_a_command_beyond_rollback(host.state());
  ASSERT_TRUE(host.state().poisoned());
  for (const auto& [name, arguments] : database_commands) {
    EXPECT_EQ(error_of(host.call(name, parse(arguments))), "Database is unavailable. Restart Keyfold.") << name;
  }
}

TEST(DatabaseCommands, AMainThreadCommandWaitsWhileATaskHoldsTheLock) {
  TestHost host(TestHost::Setup::database);
  // The test thread holds the lock itself, so the command below cannot take it.
  Result<DatabaseLock> held = lock_database(host.state());  // as a backup task would hold it
  ASSERT_TRUE(held.ok());
  // Runs on another thread because the call blocks until the lock is free.
  auto answer = std::async(std::launch::async, [&] { return host.call_text("advance_save", Json{{"percentBps", 1}}); });
  // After 100 ms the call is still waiting: it neither fails nor answers while the lock is held.
  EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  { DatabaseLock released = std::move(held).value(); }
  // Once the lock is moved into a local that leaves scope, the waiting call takes it and succeeds.
  EXPECT_EQ(answer.get(), R"({"ok":true,"value":null})");
}

}  // namespace
}  // namespace keyfold
