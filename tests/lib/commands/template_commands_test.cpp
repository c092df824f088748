/*
 * Checks the template commands, which keep one JSON text in the document_settings table, whose
 * CHECK allows only id 1. template_load creates the table if needed and answers the stored text;
 * template_save checks that the text is a single JSON value and stores it unchanged. The tests go
 * through a test host and use a second connection to plant or lock rows. Database snapshots show
 * that refused or unreadable cases leave the file alone.
 */
#include "lib/commands/template_commands.h"

#include <gtest/gtest.h>

#include "lib/lib_support.h"

namespace keyfold {
namespace {

using testing::error_of;
using testing::TestHost;
using testing::value_of;

// Sends the text as the value argument and returns the raw reply, so callers can read either the
// error or the ok flag.
Json save(TestHost& host, const std::string& value) { return host.call("template_save", Json{{"value", value}}); }

TEST(TemplateCommands, LoadCreatesTheTableAndAnswersAnEmptyObjectUntilSomethingIsSaved) {
  TestHost host(TestHost::Setup::database);
  // Before any load the table does not exist: saving answers SQLite's text and stores nothing.
  EXPECT_EQ(error_of(save(host, "{}")), "no such table: document_settings");
  const testing::DatabaseSnapshot before = host.snapshot();
  // The refused save created nothing: the snapshot text does not mention the table.
  EXPECT_EQ(before.text().find("document_settings"), std::string::npos);

  EXPECT_EQ(host.call_text("template_load"), R"({"ok":true,"value":"{}"})");
  EXPECT_NE(host.dump_database().find(
                "CREATE TABLE document_settings(id INTEGER PRIMARY KEY CHECK(id=1), value TEXT NOT NULL)"),
            std::string::npos);
  // A second load finds the table already there and still answers the empty object.
  EXPECT_EQ(host.call_text("template_load"), R"({"ok":true,"value":"{}"})");
}

TEST(TemplateCommands, SavedTextComesBackExactlyAsSent) {
  TestHost host(TestHost::Setup::database);
  ASSERT_EQ(value_of(host.call("template_load")), "{}");
  // Surrounding whitespace, scalars, null and a repeated key all come back as sent, so what is
  // stored is the text itself, not a parsed and rewritten value.
  const std::string cases[] = {
      "{} ",  // the blank is kept
      R"({"Owner name":"Ana","additionalLanguage":"hr","signature":"data:image/png;base64,AAAA"})",
      "5",
      "null",
      "\t[1, 2.50, \"x\"]\r\n",
      R"({"b":1,"a":2,"b":3})",  // not re-written from the parsed value
  };
  for (const std::string& value : cases) {
    EXPECT_EQ(host.call_text("template_save", Json{{"value", value}}), R"({"ok":true,"value":null})") << value;
    EXPECT_EQ(value_of(host.call("template_load")), value);
  }
}

TEST(TemplateCommands, ValueThatIsNotOneJsonValueIsRefusedBeforeTheLock) {
  // With no connection at all, the JSON reader's text still comes first.
  TestHost broken(DatabaseState::failed("/nowhere/keyfold.sqlite", "Could not open local data: x"));
  TestHost host(TestHost::Setup::database);
  ASSERT_EQ(value_of(host.call("template_load")), "{}");
  ASSERT_TRUE(save(host, R"({"kept":true})").value("ok", false));
  const testing::DatabaseSnapshot before = host.snapshot();
  // Each bad text is refused with the reader's message on the working host, where the snapshot
  // shows nothing was written. The broken host gives the same message ahead of its open error.
  const std::pair<std::string, std::string> cases[] = {
      {"{} x", "trailing characters at line 1 column 4"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {"\xEF\xBB\xBF{}", "byte order mark is not allowed at line 1 column 1"},
      {std::string(129, '[') + std::string(129, ']'), "recursion limit exceeded at line 1 column 129"},
  };
  // With 129 opening brackets the reader stops at column 129, one level past the deepest nesting
  // accepted below.
  for (const auto& [value, message] : cases) {
    EXPECT_TRUE(testing::refused_unchanged(before, message, [&] { return error_of(save(host, value)); }));
    EXPECT_EQ(error_of(save(broken, value)), message);
  }
  // 128 levels are fine.
  const std::string deepest = std::string(128, '[') + std::string(128, ']');
  EXPECT_TRUE(save(host, deepest).value("ok", false));
  // Loading has no text to read first, so the broken host answers its open error.
  EXPECT_EQ(error_of(broken.call("template_load")), "Could not open local data: x");
}

TEST(TemplateCommands, UnreadableStoredValueLoadsAsAnEmptyObjectAndIsLeftAlone) {
  TestHost host(TestHost::Setup::database);
  ASSERT_EQ(value_of(host.call("template_load")), "{}");
  const char* stored[] = {"x'7b7d'", "CAST(x'7bff7d' AS TEXT)"};  // a blob; text that is not UTF-8
  for (const char* value : stored) {
    {
      Connection other = host.second_connection();
      ASSERT_TRUE(other.execute_batch(std::string("INSERT OR REPLACE INTO document_settings VALUES(1,") + value + ");").ok());
    }
    const testing::DatabaseSnapshot before = host.snapshot();
    // Neither stored value reads as UTF-8 text, so the load answers "{}", and the snapshot shows
    // it does not overwrite what is stored.
    EXPECT_EQ(host.call_text("template_load"), R"({"ok":true,"value":"{}"})") << value;
    EXPECT_TRUE(before.unchanged()) << value;
  }
}

TEST(TemplateCommands, BusyDatabaseAnswersSqlitesText) {
  TestHost host(TestHost::Setup::database);
  ASSERT_EQ(value_of(host.call("template_load")), "{}");
  Connection other = host.second_connection();
  // BEGIN IMMEDIATE takes SQLite's write lock on the other connection, so the host's write fails
  // with SQLite's own text. After the rollback the same save succeeds.
  ASSERT_TRUE(other.execute_batch("BEGIN IMMEDIATE;").ok());
  EXPECT_EQ(error_of(save(host, "{}")), "database is locked");
  ASSERT_TRUE(other.execute_batch("ROLLBACK;").ok());
  EXPECT_TRUE(save(host, "{}").value("ok", false));
}

}  // namespace
}  // namespace keyfold
