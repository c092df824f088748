/*
 * Builds backup archives from live databases and checks the result with independent tools: a
 * checked zip reader and Python's zipfile. The tests pin down the fixed entry order, the CSV
 * headers, each cell's encoding, the manifest digests and the README. They also cover refusal of
 * invalid UTF-8, byte-for-byte repeatable output, export from an older schema without touching the
 * file, and consistent snapshots while another connection writes. build throws on failure so that
 * each test body can use the archive bytes directly, and extract maps each extracted file name to
 * its bytes.
 */
#include "backup/build_backup_zip.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "backup/backup_format.h"
#include "common/file_io.h"
#include "common/sha256.h"
#include "common/text.h"
#include "db/schema.h"
#include "support/backup_fixtures.h"
#include "support/scratch_folder.h"
#include "support/zip_reader.h"

namespace keyfold {
namespace {

namespace fs = std::filesystem;
using testing::ScratchFolder;

// Entries are in byte order of their names, which is why the uppercase README.txt comes before
// every lowercase name. Twelve CSV files plus the manifest and README make the 14 entries.
const std::vector<std::string> kEntryOrder = {
    "README.txt",          "apartment_defaults.csv", "apartment_rates.csv", "apartments.csv",
    "assistant_operations.csv", "assistant_requests.csv", "bookings.csv",   "document_settings.csv",
    "issued_documents.csv", "manifest.json",         "pricing_periods.csv", "pricing_settings.csv",
    "sqlite_sequence.csv",  "voucher_revisions.csv",
};

// One header per exported table, each ending in '\n'. A table with no rows gives a CSV holding
// only this line.
const std::map<std::string, std::string> kHeaders = {
    {"apartments.csv", "id,name,adults,children,color,archived\n"},
    {"apartment_defaults.csv", "apartment_id,adults,children\n"},
    {"pricing_settings.csv", "id,advance_percent_bps\n"},
    {"pricing_periods.csv", "id,name,start_day,end_day\n"},
    {"apartment_rates.csv", "apartment_id,period_id,cents\n"},
    {"bookings.csv",
     "id,apartment_id,guest,email,phone,country,source,arrival,departure,adults,children,total_cents,deposit_cents,"
     "deposit_paid,balance_paid,currency,notes,cancelled,created_at,updated_at,pricing_snapshot\n"},
    {"assistant_requests.csv", "request_id,fingerprint,booking_id\n"},
    {"assistant_operations.csv", "request_id,fingerprint,response\n"},
    {"document_settings.csv", "id,value\n"},
    {"issued_documents.csv", "id,booking_id,kind,snapshot,bytes\n"},
    {"voucher_revisions.csv", "id,document_id,snapshot,bytes,archived_at\n"},
    {"sqlite_sequence.csv", "name,seq\n"},
};

std::string build(Connection& db) {
  auto archive = build_backup_zip(db);
  if (!archive.ok()) throw std::runtime_error(archive.error());
  return std::move(archive).value();
}

// The folder is listed after extraction, so each call needs a folder of its own, or files from an
// earlier archive would show up too.
std::map<std::string, std::string> extract(const std::string& archive, const fs::path& folder) {
  testing::extract_with_python(archive, folder);
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    files[entry.path().filename().string()] = testing::file_bytes(entry.path());
  }
  return files;
}

// Even a fresh database holds pricing_settings row 1,3000, so that is the only CSV with a data
// row.
TEST(BuildBackupZip, FreshDatabaseGivesFourteenEntriesWithTheFixedFields) {
  ScratchFolder folder;
  Connection live = testing::open_live_database(folder / "keyfold.sqlite");
  const std::string archive = build(live);
  ASSERT_TRUE(create_new_file(folder / "backup.zip", archive).ok());

  const auto read = testing::read_checked_zip(folder / "backup.zip");
  ASSERT_TRUE(read.is_object()) << read.dump();
  // The archive must use no zip64 end record and no extra fields in any entry. The entries must
  // appear in exactly kEntryOrder.
  EXPECT_EQ(read["zip64_end_record"], false);
  ASSERT_EQ(read["entries"].size(), 14u);
  for (std::size_t i = 0; i < kEntryOrder.size(); ++i) {
    const auto& e = read["entries"][i];
    SCOPED_TRACE(kEntryOrder[i]);
    EXPECT_EQ(e["name"], kEntryOrder[i]);
    EXPECT_EQ(e["extra"], "");
  }

  const auto files = extract(archive, folder / "extracted");
  ASSERT_EQ(files.size(), 14u);
  std::map<std::string, std::string> digests;
  for (const auto& [name, header] : kHeaders) {
    const std::string expected = name == "pricing_settings.csv" ? header + "1,3000\n" : header;
    EXPECT_EQ(files.at(name), expected) << name;
    digests[name] = sha256_hex(files.at(name));
  }
  EXPECT_EQ(files.at("manifest.json"), write_manifest_json(digests));
  // The 19 manifest lines are: the opening brace, format, schemaVersion, the sha256 opener, 12
  // digest lines, its close, version and the final brace. Without a trailing line end that makes
  // 18 '\n'.
  EXPECT_EQ(std::count(files.at("manifest.json").begin(), files.at("manifest.json").end(), '\n'), 18);
  EXPECT_EQ(files.at("README.txt"), backup_readme_text);
}

TEST(BuildBackupZip, WritesEveryCellAsTheFormatSays) {
  ScratchFolder folder;
  Connection live = testing::open_live_database(folder / "keyfold.sqlite");
  testing::seed_sample_data(live);
  // The extreme int64 ids and the 10000000000 amounts check that no value is narrowed on the way
  // out. The note " x" checks that a leading space is written without quotes.
  testing::run_sql(live, "INSERT INTO apartments VALUES(9223372036854775807,'Top',1,0,'lavender',0);"
                         "INSERT INTO bookings(id,apartment_id,guest,arrival,departure,adults,children,total_cents,"
                         "deposit_cents,notes,created_at,updated_at) VALUES(-9223372036854775808,"
                         "9223372036854775807,'Min',"
                         "'2026-01-01','2026-01-02',1,0,10000000000,10000000000,' x','t','t');");
  const auto files = extract(build(live), folder / "extracted");
  const std::string& bookings = files.at("bookings.csv");
  // A field holding a comma, quotes or a line break is quoted, and each inner quote is doubled.
  EXPECT_NE(bookings.find("\n1,1,Ana Horvat,ana@example.com,+385 1,HR,Direct,2025-07-01,2025-07-03,2,1,10000,3000,1,0,EUR,"
                          "\"Late arrival, \"\"around\"\" 22h\nsecond line\",0,2025-01-01 10:00:00,2025-01-02 11:00:00,"
                          "\"{\"\"advancePercentBps\"\":3000,"),
            std::string::npos)
      << bookings;
  // The cell \\N is a text whose stored value is \N, kept apart from a real NULL, which is written
  // as \N.
  EXPECT_NE(bookings.find("\n2,1, Ivo ,,,,Direct,2025-07-03,2025-07-05,1,0,0,0,0,0,EUR,\\\\N,0,"), std::string::npos);
  // A stored text starting with backslashes gains one more in front, while the NULL
  // pricing_snapshot at the record's end is a bare \N.
  EXPECT_NE(bookings.find(",\\\\\\already,1,2025-01-04 09:00:00,2025-01-04 09:00:00,\\N\n"), std::string::npos);
  EXPECT_NE(bookings.find("\n-9223372036854775808,9223372036854775807,Min,,,,Direct,2026-01-01,2026-01-02,1,0,"
                          "10000000000,10000000000,0,0,EUR, x,0,t,t,\\N\n"),
            std::string::npos);
  EXPECT_EQ(files.at("apartments.csv"),
            "id,name,adults,children,color,archived\n1,Sea View,4,2,blue,0\n2,\"Garden, \"\"Old\"\" House\",2,0,sage,1\n"
            "9223372036854775807,Top,1,0,lavender,0\n");
  // A PDF blob becomes Base64, and a document without bytes gets \N in the bytes column.
  EXPECT_EQ(files.at("issued_documents.csv"),
            "id,booking_id,kind,snapshot,bytes\n1,1,voucher,\"{\"\"issueDate\"\":\"\"2025-01-05\"\"}\",JVBERi0xLjcKAAH/\n"
            "2,1,invoice,\"{\"\"issueDate\"\":\"\"2025-01-06\"\"}\",\\N\n");
  EXPECT_EQ(files.at("sqlite_sequence.csv"), "name,seq\nissued_documents,3\n");
  EXPECT_EQ(files.at("document_settings.csv"),
            "id,value\n1,\"{\"\"Owner name\"\":\"\"Ana\"\",\"\"Property address\"\":\"\"Obala 1\"\"}\"\n");
}

TEST(BuildBackupZip, InvalidUtf8InStoredTextEndsTheExport) {
  ScratchFolder folder;
  Connection live = testing::open_live_database(folder / "keyfold.sqlite");
  testing::seed_sample_data(live);
  // CAST bypasses UTF-8 validation, so bad text can sit in a row. The export must stop with
  // check_utf8's message and leave the database file byte-for-byte as it was.
  testing::run_sql(live, "UPDATE bookings SET notes=CAST(x'6e6f746573c328' AS TEXT) WHERE id=2");
  const std::string before = testing::file_bytes(folder / "keyfold.sqlite");
  const auto archive = build_backup_zip(live);
  ASSERT_FALSE(archive.ok());
  EXPECT_EQ(archive.error(), check_utf8("notes\xc3(").error());
  EXPECT_TRUE(testing::same_bytes(testing::file_bytes(folder / "keyfold.sqlite"), before));
}

TEST(BuildBackupZip, UnchangedDataGivesEqualBytesAndOneChangeTouchesOnlyItsEntry) {
  ScratchFolder folder;
  Connection live = testing::open_live_database(folder / "keyfold.sqlite");
  testing::seed_sample_data(live);
  const std::string first = build(live);
  // Two builds over unchanged data must give identical archives, so nothing that varies between
  // runs may be written.
  EXPECT_TRUE(testing::same_bytes(build(live), first));

  testing::run_sql(live, "UPDATE bookings SET notes='Late arrival, \"around\" 23h' WHERE id=1");
  const std::string changed = build(live);
  EXPECT_NE(changed, first);
  ASSERT_TRUE(create_new_file(folder / "first.zip", first).ok());
  ASSERT_TRUE(create_new_file(folder / "changed.zip", changed).ok());
  const auto a = testing::read_zip_with_python(folder / "first.zip")["entries"];
  const auto b = testing::read_zip_with_python(folder / "changed.zip")["entries"];
  ASSERT_EQ(a.size(), 14u);
  ASSERT_EQ(b.size(), 14u);
  std::set<std::string> differing;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Comparison by index is sound because both archives keep the fixed entry order. bookings.csv
    // changes, and so does manifest.json, because it lists that file's digest.
    if (a[i]["sha256"] != b[i]["sha256"]) differing.insert(a[i]["name"].get<std::string>());
  }
  EXPECT_EQ(differing, (std::set<std::string>{"bookings.csv", "manifest.json"}));
}

TEST(BuildBackupZip, OlderLiveSchemasExportAtTheCurrentOneAndStayAsTheyWere) {
  ScratchFolder folder;
  // A version-4 file without the document tables, as an older program left it.
  auto raw = Connection::open((folder / "v4b.sqlite").string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  ASSERT_TRUE(raw.ok());
  // Only steps 1 to 4 run, leaving a file at user_version 4 without the later tables.
  for (const auto step : {schema::step_1, schema::step_2, schema::step_3, schema::step_4}) {
    testing::run_sql(*raw, std::string(step));
  }
  testing::run_sql(*raw, "INSERT INTO apartments VALUES(1,'Loft',3,1,'blue',0); INSERT INTO apartment_defaults VALUES(1,2,0);");
  const std::string before = testing::file_bytes(folder / "v4b.sqlite");

  // The export still produces all 14 entries. Tables missing from the old file appear as
  // header-only CSVs, and the manifest states version 5 with all 12 digests.
  const auto files = extract(build(*raw), folder / "extracted");
  EXPECT_EQ(files.at("assistant_operations.csv"), kHeaders.at("assistant_operations.csv"));
  EXPECT_EQ(files.at("issued_documents.csv"), kHeaders.at("issued_documents.csv"));
  EXPECT_EQ(files.at("voucher_revisions.csv"), kHeaders.at("voucher_revisions.csv"));
  EXPECT_EQ(files.at("document_settings.csv"), kHeaders.at("document_settings.csv"));
  EXPECT_EQ(files.at("sqlite_sequence.csv"), kHeaders.at("sqlite_sequence.csv"));
  EXPECT_EQ(files.at("apartments.csv"), kHeaders.at("apartments.csv") + "1,Loft,3,1,blue,0\n");
  const auto manifest = nlohmann::json::parse(files.at("manifest.json"));
  EXPECT_EQ(manifest["schemaVersion"], 5);
  EXPECT_EQ(manifest["version"], 5);
  EXPECT_EQ(manifest["sha256"].size(), 12u);

  // The source file keeps its bytes, its user_version of 4 and its lack of the newer tables, so
  // the export never upgrades the live file.
  EXPECT_TRUE(testing::same_bytes(testing::file_bytes(folder / "v4b.sqlite"), before));
  EXPECT_EQ(*raw->query_single_i64("PRAGMA user_version"), 4);
  EXPECT_EQ(*raw->query_single_i64("SELECT count(*) FROM sqlite_master WHERE name IN "
                                   "('assistant_operations','issued_documents','document_settings','voucher_revisions')"),
            0);
}

TEST(BuildBackupZip, ACopyOverlappingAnotherWriterHoldsAllOrNoneOfEachTransaction) {
  ScratchFolder folder;
  const fs::path file = folder / "keyfold.sqlite";
  Connection live = testing::open_live_database(file);
  // Enough pages that the copy takes many steps.
  testing::run_sql(live, "INSERT INTO apartments(id,name,adults,children,color) VALUES(1,'Base',2,0,'blue');");
  testing::run_sql(live, "CREATE TABLE IF NOT EXISTS document_settings(id INTEGER PRIMARY KEY CHECK(id=1), value TEXT NOT NULL);");
  // Each filler row carries 1000 hex characters from randomblob(500), so 2000 rows span many
  // pages.
  testing::run_sql(live, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<2000) "
                         "INSERT INTO assistant_operations SELECT 'filler-'||i, hex(randomblob(500)), '{}' FROM n;");

  std::atomic<bool> done{false};
  std::thread writer([&] {
    // The writer uses its own connection so that its commits can interleave with the copy made
    // through live.
    Connection other = testing::open_live_database(file);
    for (int i = 0; i < 40; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      // Each transaction adds one pair of rows; an archive must hold both or neither.
      other.execute_batch("BEGIN IMMEDIATE; INSERT INTO assistant_operations VALUES('pair-a-" + std::to_string(i) +
                          "','f','{}'); INSERT INTO assistant_operations VALUES('pair-b-" + std::to_string(i) +
                          "','f','{}'); COMMIT;")
          .ok();
    }
    done = true;
  });
  // The condition guarantees at least one round, and further rounds run until the writer has
  // finished its 40 transactions.
  for (int round = 0; round == 0 || !done; ++round) {
    const std::string archive = build(live);
    const auto files = extract(archive, folder / ("round" + std::to_string(round)));
    const std::string& operations = files.at("assistant_operations.csv");
    std::size_t a = 0;
    std::size_t b = 0;
    // Searching for a '\n' before the prefix counts only records that start with it.
    for (std::size_t at = operations.find("\npair-a-"); at != std::string::npos; at = operations.find("\npair-a-", at + 1)) ++a;
    for (std::size_t at = operations.find("\npair-b-"); at != std::string::npos; at = operations.find("\npair-b-", at + 1)) ++b;
    // Equal counts mean each archive saw every transaction whole or not at all.
    EXPECT_EQ(a, b);
  }
  writer.join();
}

}  // namespace
}  // namespace keyfold
