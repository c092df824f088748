#include "lib/commands/backup_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <thread>

#include "backup/build_backup_zip.h"
#include "common/facility_texts.h"
#include "db/migrate_schema.h"
#include "lib/commands/backup_auto_save.h"
#include "lib/host/database_state.h"
#include "lib/bridge/invoke_handler.h"
#include "lib/lib_support.h"
#include "lib/host/scripted_dialogs.h"
#include "support/backup_fixtures.h"
#include "support/file_size_limit.h"
#include "support/fixed_clock.h"
#include "support/scratch_folder.h"

namespace keyfold {
namespace {

namespace fs = std::filesystem;
using testing::error_of;
using testing::FixedClock;
using testing::ScratchFolder;
using testing::TestHost;
using testing::value_of;

const std::regex kSafetyName("before-restore-[0-9]{19}\\.zip");
const std::regex kAutoName("Keyfold-auto-[0-9]{19}\\.zip");

std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// A desktop with its database file in <scratch>/data, holding the sample data, and a backup of
// other data extracted into <scratch>/backup.
class BackupCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(scratch_ / "data");
    database_file_ = scratch_ / "data" / "keyfold.sqlite";
    Connection live = testing::open_live_database(database_file_);
    testing::seed_sample_data(live);
    state_ = DatabaseState::connected(database_file_, std::move(live));

    Connection other = testing::open_live_database(scratch_ / "other.sqlite");
    ASSERT_TRUE(upgrade_schema(other).ok());
    testing::run_sql(other, "INSERT INTO apartments VALUES(5,'From the backup',3,0,'terracotta',0);"
                            "INSERT INTO apartment_defaults VALUES(5,2,0);");
    backup_archive_ = *build_backup_zip(other);
    backup_dump_ = testing::dump_backup_tables(other);
    testing::extract_with_python(backup_archive_, scratch_ / "backup");
  }

  std::string live_dump() {
    Connection reader = std::move(Connection::open(database_file_.string(), SQLITE_OPEN_READONLY)).value();
    return testing::dump_backup_tables(reader);
  }
  std::string export_now() {
    auto bytes = export_backup_bytes(*state_);
    EXPECT_TRUE(bytes.ok()) << bytes.error();
    return bytes.ok() ? *bytes : std::string();
  }
  // True when the state's lock can be taken within a second from another thread.
  bool lock_is_free() {
    auto taken = std::async(std::launch::async, [this] { return lock_database(*state_).ok(); });
    return taken.wait_for(std::chrono::seconds(1)) == std::future_status::ready && taken.get();
  }

  ScratchFolder scratch_;
  fs::path database_file_;
  std::shared_ptr<DatabaseState> state_;
  std::string backup_archive_;
  std::string backup_dump_;
};

TEST_F(BackupCommandsTest, ExportSavesTheArchiveWhereTheUserChose) {
  TestHost host(state_);
  const fs::path chosen = scratch_ / "chosen.zip";
  testing::put_file(chosen, std::string(1 << 20, 'x'));  // an existing, longer file is replaced whole
  host.dialogs().queue_answer(chosen);
  EXPECT_EQ(value_of(host.call("backup_export")), chosen.string());
  EXPECT_TRUE(testing::same_bytes(testing::file_bytes(chosen), export_now()));

  const auto shown = host.dialogs().shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].kind, ShownDialog::Kind::save);
  EXPECT_EQ(shown[0].title, "");
  EXPECT_EQ(shown[0].proposed_name, "Keyfold-backup.zip");
  ASSERT_EQ(shown[0].filters.size(), 1u);
  EXPECT_EQ(shown[0].filters[0].name, "ZIP");
  EXPECT_EQ(shown[0].filters[0].extension, "zip");

  // Two exports of unchanged data are equal; the reply shows a path that is not UTF-8 as
  // display text while the file takes the raw name.
  const fs::path odd = scratch_ / std::string("caf\xe9.zip");
  host.dialogs().queue_answer(odd);
  EXPECT_EQ(value_of(host.call("backup_export")), (scratch_ / "caf\xEF\xBF\xBD.zip").string());
  EXPECT_TRUE(testing::same_bytes(testing::file_bytes(odd), testing::file_bytes(chosen)));
}

TEST_F(BackupCommandsTest, CancellingTheExportAnswersNullWithoutTheLock) {
  TestHost host(state_);
  const auto before = names_in(scratch_.path());
  {
    // The test holds the lock: a command that took it would never answer.
    Result<DatabaseLock> held = lock_database(*state_);
    ASSERT_TRUE(held.ok());
    host.dialogs().queue_answer(DialogCancel{});
    EXPECT_TRUE(value_of(host.call("backup_export")).is_null());
  }
  EXPECT_EQ(names_in(scratch_.path()), before);
}

TEST_F(BackupCommandsTest, TheLockIsFreeWhileTheSaveDialogIsOpen) {
  TestHost host(state_);
  host.dialogs().queue_answer(DialogHold{});
  std::promise<std::string> replied;
  auto reply = replied.get_future();
  ASSERT_TRUE(invoke_handler(host.context(), "backup_export", Json::object(),
                             [&](ReplyEnvelope envelope) { replied.set_value(std::move(envelope).into_string()); }));
  host.dialogs().wait_until_held(1);
  EXPECT_TRUE(lock_is_free());
  host.dialogs().queue_answer(scratch_ / "late.zip");
  EXPECT_EQ(reply.get(), R"({"ok":true,"value":")" + (scratch_ / "late.zip").string() + "\"}");
}

TEST_F(BackupCommandsTest, ExportFailuresAnswerTheirMessages) {
  {
    TestHost host(state_);
    host.dialogs().queue_answer(scratch_ / "no-such-folder" / "b.zip");
    EXPECT_EQ(error_of(host.call("backup_export")), facility_texts::os_error(ENOENT));
    host.dialogs().queue_answer(scratch_.path());
    EXPECT_EQ(error_of(host.call("backup_export")), facility_texts::os_error(EISDIR));
  }
  // While the database is unavailable the dialog still opens; the lock's text comes after it.
  auto unavailable = DatabaseState::failed(database_file_, "Could not open local data: disk I/O error Your existing files have been preserved.");
  TestHost host(unavailable);
  host.dialogs().queue_answer(scratch_ / "c.zip");
  EXPECT_EQ(error_of(host.call("backup_export")),
            "Could not open local data: disk I/O error Your existing files have been preserved.");
  EXPECT_EQ(host.dialogs().shown().size(), 1u);
  EXPECT_FALSE(fs::exists(scratch_ / "c.zip"));
}

TEST_F(BackupCommandsTest, AFailedExportLeavesNoFileAndKeepsTheOneItWouldReplace) {
  // The disk fills up: the export's write stops after 1000 bytes.
  const fs::path existing = scratch_ / "existing.zip";
  testing::put_file(existing, "an older backup");
  for (const fs::path& chosen : {scratch_ / "new.zip", existing}) {
    const std::string answer = testing::run_with_file_size_limit(1000, [&] {
      ScriptedDialogs dialogs;
      dialogs.queue_answer(chosen);
      auto saved = backup_export(*state_, dialogs);
      return saved.ok() ? std::string("saved") : saved.error();
    });
    EXPECT_EQ(answer, facility_texts::os_error(EFBIG)) << chosen;
  }
  // A truncated archive never stays at a path that was free before, and last week's backup is
  // not lost to this week's that did not fit.
  EXPECT_FALSE(fs::exists(scratch_ / "new.zip"));
  EXPECT_EQ(testing::read_file(existing), "an older backup");
}

TEST_F(BackupCommandsTest, RestoreAsksThenWritesASafetyArchiveAndReplacesTheData) {
  const std::string before_restore = export_now();
  TestHost host(state_);
  host.dialogs().queue_answer(scratch_ / "backup");
  host.dialogs().queue_answer(true);
  const Json reply = value_of(host.call("backup_restore"));
  ASSERT_TRUE(reply.is_string());
  const fs::path safety = reply.get<std::string>();
  EXPECT_EQ(safety.parent_path(), scratch_ / "data");
  EXPECT_TRUE(std::regex_match(safety.filename().string(), kSafetyName)) << safety;
  EXPECT_TRUE(testing::same_bytes(testing::file_bytes(safety), before_restore));
  EXPECT_EQ(live_dump(), backup_dump_);

  const auto shown = host.dialogs().shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].kind, ShownDialog::Kind::folder);
  EXPECT_EQ(shown[0].title, "");
  EXPECT_EQ(shown[1].kind, ShownDialog::Kind::message);
  EXPECT_EQ(shown[1].title, "Keyfold");
  EXPECT_EQ(shown[1].message,
            "Replace ALL current data with this backup? A safety ZIP will be saved first. / Zamijeniti SVE podatke "
            "ovom kopijom? Najprije će se spremiti sigurnosni ZIP.");
  EXPECT_EQ(restore_confirmation_text.size(), 156u);

  // The shared connection serves the restored data at once, and a second restore leaves a
  // second safety archive beside the first.
  EXPECT_TRUE(testing::same_bytes(export_now(), backup_archive_));
  host.dialogs().queue_answer(scratch_ / "backup");
  host.dialogs().queue_answer(true);
  const fs::path second = value_of(host.call("backup_restore")).get<std::string>();
  EXPECT_NE(second, safety);
  EXPECT_TRUE(testing::same_bytes(testing::file_bytes(second), backup_archive_));
  EXPECT_EQ(names_in(scratch_ / "data"), (std::set<std::string>{"keyfold.sqlite", safety.filename().string(),
                                                                   second.filename().string()}));
}

TEST_F(BackupCommandsTest, CancelledOrRefusedRestoresWriteNothing) {
  const std::string data_before = live_dump();
  const auto files_before = names_in(scratch_ / "data");
  TestHost host(state_);

  host.dialogs().queue_answer(DialogCancel{});
  EXPECT_TRUE(value_of(host.call("backup_restore")).is_null());

  host.dialogs().queue_answer(scratch_ / "backup");
  host.dialogs().queue_answer(false);
  EXPECT_TRUE(value_of(host.call("backup_restore")).is_null());
  host.dialogs().queue_answer(scratch_ / "backup");
  host.dialogs().queue_answer(DialogCancel{});  // the box closed without an answer
  EXPECT_TRUE(value_of(host.call("backup_restore")).is_null());

  // A folder that fails the dry run is refused before any question.
  testing::replace_backup_file(scratch_ / "backup", "apartments.csv", "id,name\n");
  const std::size_t shown_before = host.dialogs().shown().size();
  host.dialogs().queue_answer(scratch_ / "backup");
  EXPECT_EQ(error_of(host.call("backup_restore")), "Invalid columns in apartments.csv");
  const auto shown = host.dialogs().shown();
  ASSERT_EQ(shown.size(), shown_before + 1);
  EXPECT_EQ(shown.back().kind, ShownDialog::Kind::folder);

  EXPECT_EQ(live_dump(), data_before);
  EXPECT_EQ(names_in(scratch_ / "data"), files_before);
}

TEST_F(BackupCommandsTest, AFolderChangedWhileTheQuestionIsOpenIsValidatedAgain) {
  const std::string data_before = live_dump();
  const auto files_before = names_in(scratch_ / "data");
  TestHost host(state_);
  host.dialogs().queue_answer(scratch_ / "backup");
  host.dialogs().queue_answer(DialogHold{});
  std::promise<std::string> replied;
  auto reply = replied.get_future();
  ASSERT_TRUE(invoke_handler(host.context(), "backup_restore", Json::object(),
                             [&](ReplyEnvelope envelope) { replied.set_value(std::move(envelope).into_string()); }));
  host.dialogs().wait_until_held(1);
  // The lock is free while the question is open; meanwhile the folder is damaged.
  EXPECT_TRUE(lock_is_free());
  testing::put_file(scratch_ / "backup" / "bookings.csv", "changed");
  host.dialogs().queue_answer(true);
  EXPECT_EQ(reply.get(), R"({"ok":false,"error":"Backup file is missing, changed or damaged: bookings.csv"})");
  EXPECT_EQ(live_dump(), data_before);
  EXPECT_EQ(names_in(scratch_ / "data"), files_before);
}

TEST_F(BackupCommandsTest, RestoreWhileTheDatabaseIsUnavailableStopsAtTheDryRun) {
  auto unavailable = DatabaseState::failed(database_file_, "Could not open local data: x Your existing files have been preserved.");
  TestHost host(unavailable);
  host.dialogs().queue_answer(scratch_ / "backup");
  host.dialogs().queue_answer(true);
  EXPECT_EQ(error_of(host.call("backup_restore")), "Could not open local data: x Your existing files have been preserved.");
  ASSERT_EQ(host.dialogs().shown().size(), 1u);
  EXPECT_EQ(host.dialogs().shown()[0].kind, ShownDialog::Kind::folder);
}

TEST_F(BackupCommandsTest, RestoreBodyFailuresBeforeTheReplacementLeaveEverythingAsItWas) {
  const std::string data_before = live_dump();
  const auto files_before = names_in(scratch_ / "data");
  // A clock standing before 1970.
  const FixedClock before_epoch(fail("The system clock is set before 1970-01-01."));
  auto restored = restore_backup_folder(*state_, scratch_ / "backup", before_epoch);
  ASSERT_FALSE(restored.ok());
  EXPECT_EQ(restored.error(), "The system clock is set before 1970-01-01.");
  // A safety archive name that is taken: the existing file is never replaced.
  const FixedClock fixed(std::uint64_t{1700000000000000000});
  testing::put_file(scratch_ / "data" / "before-restore-1700000000000000000.zip", "mine");
  const auto files_with_mine = names_in(scratch_ / "data");
  restored = restore_backup_folder(*state_, scratch_ / "backup", fixed);
  ASSERT_FALSE(restored.ok());
  EXPECT_EQ(restored.error(), facility_texts::os_error(EEXIST));
  EXPECT_EQ(testing::file_bytes(scratch_ / "data" / "before-restore-1700000000000000000.zip"), "mine");
  EXPECT_EQ(names_in(scratch_ / "data"), files_with_mine);
  EXPECT_EQ(live_dump(), data_before);

  // A database path without a folder.
  auto relative = DatabaseState::connected("keyfold.sqlite", testing::open_live_database(":memory:"));
  restored = restore_backup_folder(*relative, scratch_ / "backup", fixed);
  ASSERT_FALSE(restored.ok());
  EXPECT_EQ(restored.error(), "Missing data folder");
  EXPECT_EQ(names_in(scratch_ / "data").size(), files_before.size() + 1);  // only the test's own file
}

TEST_F(BackupCommandsTest, ACommitOfAnotherConnectionBeforeTheReplacementReplacesNothing) {
  const std::string archive_before = export_now();
  // Another connection is inside its transaction as the restore starts, and commits once the
  // safety archive is on disk: before the restore can take the write lock.
  Connection other = testing::open_live_database(database_file_);
  testing::run_sql(other, "BEGIN IMMEDIATE; UPDATE apartments SET name='Changed elsewhere' WHERE id=1;");
  const FixedClock fixed(std::uint64_t{1700000000000000000});
  const fs::path safety = scratch_ / "data" / "before-restore-1700000000000000000.zip";
  auto restoring = std::async(std::launch::async, [&] { return restore_backup_folder(*state_, scratch_ / "backup", fixed); });
  while (!fs::exists(safety) && restoring.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
  }
  testing::run_sql(other, "COMMIT");
  auto restored = restoring.get();
  ASSERT_FALSE(restored.ok());
  EXPECT_EQ(restored.error(), restore_interrupted_message);
  // The other connection's change stays, and the safety archive is complete: the data before it.
  EXPECT_TRUE(testing::same_bytes(testing::file_bytes(safety), archive_before));
  EXPECT_NE(live_dump().find("Changed elsewhere"), std::string::npos);
  EXPECT_EQ(live_dump().find("From the backup"), std::string::npos);

  // Without another commit the same restore goes through.
  auto again = restore_backup_folder(*state_, scratch_ / "backup", system_clock());
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_EQ(live_dump(), backup_dump_);
}

// One reservation written by another connection in its own immediate transaction, held open
// for `hold` before the commit, as a slower writer would; true once the commit succeeded (the
// write was acknowledged).
bool write_reservation(Connection& connection, const std::string& guest, int day,
                       std::chrono::steady_clock::duration hold) {
  auto transaction = Transaction::begin_immediate(connection);
  if (!transaction.ok()) return false;
  auto insert = connection.prepare(
      "INSERT INTO bookings(apartment_id,guest,arrival,departure,adults,children,total_cents,deposit_cents) "
      "VALUES(1,?1,date('2030-01-01','+'||?2||' days'),date('2030-01-01','+'||(?2+1)||' days'),1,0,0,0)");
  if (!insert.ok() || !insert->bind_all(guest, day).ok() || !insert->execute().ok()) return false;
  std::this_thread::sleep_for(hold);
  return transaction->commit().ok();
}

// Every guest of `guests` that appears in none of the texts as a field of its own.
std::vector<std::string> missing_guests(const std::vector<std::string>& guests, const std::vector<std::string>& texts) {
  std::vector<std::string> missing;
  for (const std::string& guest : guests) {
    // A guest stands between commas in bookings.csv, and so in the live list.
    const auto holds = [&](const std::string& text) { return text.find("," + guest + ",") != std::string::npos; };
    if (std::none_of(texts.begin(), texts.end(), holds)) missing.push_back(guest);
  }
  return missing;
}

TEST_F(BackupCommandsTest, RestoresRacingWritersOfOtherConnectionsLoseNoAcknowledgedWrite) {
  using std::chrono::steady_clock;
  // The backup restored again and again is the live data as it stands now, so the writers'
  // apartment is always there. A first restore, alone, tells how long one takes on this machine.
  testing::extract_with_python(export_now(), scratch_ / "own");
  const steady_clock::time_point first_start = steady_clock::now();
  ASSERT_TRUE(restore_backup_folder(*state_, scratch_ / "own", system_clock()).ok());
  const steady_clock::duration restore_time = steady_clock::now() - first_start;

  constexpr int kRounds = 16;
  constexpr int kWriters = 2;
  std::vector<Connection> connections;
  for (int w = 0; w < kWriters; ++w) connections.push_back(testing::open_live_database(database_file_));
  std::mutex acknowledged_mutex;
  std::vector<std::string> acknowledged;
  std::map<std::string, int> outcomes;
  for (int round = 0; round < kRounds; ++round) {
    // Each writer begins its transaction at a moment of its own, the moments of all rounds spread
    // over the whole restore, and holds it for a quarter of a restore's time before it commits.
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
      const int step = w * kRounds + round;
      writers.emplace_back([&, w, step] {
        std::this_thread::sleep_for(restore_time * 5 * step / (4 * kRounds * kWriters));
        const std::string guest = "racer-" + std::to_string(step);
        if (write_reservation(connections[static_cast<std::size_t>(w)], guest, 2 * step, restore_time / 4)) {
          const std::lock_guard<std::mutex> hold(acknowledged_mutex);
          acknowledged.push_back(guest);
        }
      });
    }
    auto restored = restore_backup_folder(*state_, scratch_ / "own", system_clock());
    ++outcomes[restored.ok() ? "restored" : restored.error()];
    for (std::thread& writer : writers) writer.join();
  }
  // A restore either replaces the data or notices a writer's commit (or waits too long for the
  // write lock); never anything else.
  for (const auto& [outcome, count] : outcomes) {
    EXPECT_TRUE(outcome == "restored" || outcome == restore_interrupted_message || outcome == "database is locked")
        << outcome;
  }

  // Every acknowledged write is in the data now or in one of the safety archives.
  std::vector<std::string> texts(1);
  {
    Connection reader = std::move(Connection::open(database_file_.string(), SQLITE_OPEN_READONLY)).value();
    for (const std::string& guest : testing::dump_query(reader, "SELECT ','||guest||',' FROM bookings")) texts[0] += guest;
  }
  for (const auto& entry : fs::directory_iterator(scratch_ / "data")) {
    if (!std::regex_match(entry.path().filename().string(), kSafetyName)) continue;
    std::string bookings;
    ASSERT_EQ(testing::run_shell_command("unzip -p " + testing::shell_quote(entry.path().string()) + " bookings.csv", bookings), 0);
    texts.push_back(std::move(bookings));
  }
  EXPECT_EQ(missing_guests(acknowledged, texts), std::vector<std::string>{})
      << acknowledged.size() << " acknowledged writes; restores: " << ::testing::PrintToString(outcomes);
}

TEST_F(BackupCommandsTest, AReplacementThatFailsMidwayLeavesTheLiveDataAndTheSafetyArchive) {
  // A backup much larger than the live data: the safety archive fits under the file-size limit,
  // the replaced live file does not.
  Connection big = testing::open_live_database(scratch_ / "big.sqlite");
  testing::run_sql(big, "INSERT INTO apartments VALUES(1,'Big',2,0,'blue',0); INSERT INTO apartment_defaults VALUES(1,2,0);"
                        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<3000) "
                        "INSERT INTO assistant_operations SELECT 'op-'||i, hex(randomblob(400)), '{}' FROM n;");
  testing::extract_with_python(*build_backup_zip(big), scratch_ / "big-backup");
  const std::string live_before = testing::file_bytes(database_file_);
  const std::string archive_before = export_now();

  const std::string answer = testing::run_with_file_size_limit(1 << 20, [&] {
    auto restored = restore_backup_folder(*state_, scratch_ / "big-backup", system_clock());
    // The next command on the same connection sees the data as it was.
    auto next = export_backup_bytes(*state_);
    return (restored.ok() ? "restored" : restored.error()) + " | " +
           (next.ok() ? (*next == archive_before ? "unchanged" : "changed") : next.error());
  });
  EXPECT_EQ(answer, "disk I/O error | unchanged");
  EXPECT_TRUE(testing::same_bytes(export_now(), archive_before));
  // Once the engine has rolled the interrupted replacement back, the file holds its old bytes again.
  EXPECT_TRUE(testing::same_bytes(testing::file_bytes(database_file_), live_before));
  std::vector<fs::path> safety;
  for (const auto& entry : fs::directory_iterator(scratch_ / "data")) {
    if (std::regex_match(entry.path().filename().string(), kSafetyName)) safety.push_back(entry.path());
  }
  ASSERT_EQ(safety.size(), 1u);
  EXPECT_TRUE(testing::same_bytes(testing::file_bytes(safety[0]), archive_before));
  EXPECT_EQ(names_in(scratch_ / "data"), (std::set<std::string>{"keyfold.sqlite", safety[0].filename().string()}));
}

TEST_F(BackupCommandsTest, SelectingTheAutomaticFolderAnswersAnyFolderUnchecked) {
  TestHost host;  // the command takes no state
  host.dialogs().queue_answer(scratch_ / "not-even-there");
  EXPECT_EQ(value_of(host.call("backup_select_auto_folder")), (scratch_ / "not-even-there").string());
  host.dialogs().queue_answer(DialogCancel{});
  EXPECT_TRUE(value_of(host.call("backup_select_auto_folder")).is_null());
  const auto shown = host.dialogs().shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].kind, ShownDialog::Kind::folder);
  EXPECT_EQ(shown[0].title, "");
}

TEST_F(BackupCommandsTest, AutomaticBackupsAreNewFilesThatNeverReplaceOthers) {
  TestHost host(state_);
  const fs::path folder = scratch_ / "auto";
  fs::create_directory(folder);
  const std::string first = value_of(host.call("backup_auto_save", {{"folder", folder.string()}}));
  const std::string second = value_of(host.call("backup_auto_save", {{"folder", folder.string()}}));
  EXPECT_NE(first, second);
  for (const fs::path& path : {fs::path(first), fs::path(second)}) {
    EXPECT_EQ(path.parent_path(), folder);
    EXPECT_TRUE(std::regex_match(path.filename().string(), kAutoName)) << path;
    EXPECT_TRUE(testing::same_bytes(testing::file_bytes(path), export_now()));
  }
  EXPECT_EQ(names_in(folder).size(), 2u);

  // A link to a folder serves as the folder.
  fs::create_directory_symlink(folder, scratch_ / "link");
  EXPECT_TRUE(value_of(host.call("backup_auto_save", {{"folder", (scratch_ / "link").string()}})).is_string());
  EXPECT_EQ(names_in(folder).size(), 3u);

  // A file of the name about to be used is left alone.
  const FixedClock fixed(std::uint64_t{1700000000000000000});
  testing::put_file(folder / "Keyfold-auto-1700000000000000000.zip", "older");
  const auto taken = backup_auto_save(*state_, folder.string(), fixed);
  ASSERT_FALSE(taken.ok());
  EXPECT_EQ(taken.error(), facility_texts::os_error(EEXIST));
  EXPECT_EQ(testing::file_bytes(folder / "Keyfold-auto-1700000000000000000.zip"), "older");

  const FixedClock before_epoch(fail("The system clock is set before 1970-01-01."));
  const auto early = backup_auto_save(*state_, folder.string(), before_epoch);
  ASSERT_FALSE(early.ok());
  EXPECT_EQ(early.error(), "The system clock is set before 1970-01-01.");
  EXPECT_EQ(names_in(folder).size(), 4u);
}

TEST_F(BackupCommandsTest, AnUnusableAutomaticFolderIsRefusedBeforeTheLock) {
  testing::put_file(scratch_ / "a-file", "x");
  fs::create_directory(scratch_ / "removed");
  fs::remove(scratch_ / "removed");
  auto unavailable = DatabaseState::failed(database_file_, "Could not open local data: x Your existing files have been preserved.");
  for (const auto& state : {state_, unavailable}) {
    TestHost host(state);
    // A NUL byte cuts the path short for the kernel: here to the existing scratch folder.
    const std::string cut_short = scratch_.path().string() + std::string("\0/x", 3);
    for (const std::string& folder :
         {(scratch_ / "a-file").string(), (scratch_ / "removed").string(), std::string(), cut_short}) {
      EXPECT_EQ(error_of(host.call("backup_auto_save", {{"folder", folder}})), "The automatic backup folder is unavailable.")
          << folder;
    }
  }
  for (const auto& entry : fs::directory_iterator(scratch_.path())) {
    EXPECT_NE(entry.path().filename().string().rfind("Keyfold-auto-", 0), 0u) << entry.path();
  }
  TestHost host(unavailable);
  EXPECT_EQ(error_of(host.call("backup_auto_save", {{"folder", scratch_.path().string()}})),
            "Could not open local data: x Your existing files have been preserved.");
}

TEST_F(BackupCommandsTest, AFailedAutomaticWriteLeavesNoFileBehind) {
  const fs::path folder = scratch_ / "auto";
  fs::create_directory(folder);
  const std::string answer = testing::run_with_file_size_limit(2000, [&] {
    auto written = backup_auto_save(*state_, folder.string(), system_clock());
    return written.ok() ? "written" : written.error();
  });
  EXPECT_EQ(answer, facility_texts::os_error(EFBIG));
  EXPECT_TRUE(fs::is_empty(folder));
}

}  // namespace
}  // namespace keyfold
