/*
 * Tests for load_backup_folder, which turns an extracted backup folder into a restored database
 * next to the live one. SetUp builds a sample archive from a seeded database, extracts it once
 * into "pristine", and gives the live database one apartment of its own. Each test takes a fresh
 * copy through extracted(), edits it, and checks either the restored tables or the exact refusal
 * message. failure_for also checks that a refused folder leaves the live file's bytes unchanged
 * and that a second attempt gives the same message. The cases cover the manifest, file digests,
 * CSV shape, cell parsing, schema and whole-database rules, memory bounds on huge files, and every
 * format version from 1 to 5.
 */
#include "backup/load_backup_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>

#include "backup/build_backup_zip.h"
#include "backup/replace_live_data.h"
#include "common/facility_texts.h"
#include "common/json.h"
#include "pricing/snapshot_checks.h"
#include "support/address_space_limit.h"
#include "support/backup_fixtures.h"
#include "support/database_dump.h"
#include "support/scratch_folder.h"

namespace keyfold {
namespace {

namespace fs = std::filesystem;
using testing::ScratchFolder;

// The 21 column names of a version 2 or later bookings.csv, which is where the "the header has 21"
// in the huge-file test comes from; the version 1 header lacks the final pricing_snapshot column.
const std::string kBookingsHeader =
    "id,apartment_id,guest,email,phone,country,source,arrival,departure,adults,children,total_cents,deposit_cents,"
    "deposit_paid,balance_paid,currency,notes,cancelled,created_at,updated_at,pricing_snapshot\n";
// A pricing snapshot that agrees with itself: two nights of 5000 cents add up to totalCents 10000,
// and 3000 basis points (30%) of that gives depositCents 3000, the deposit that the version 2
// booking records with it.
const std::string kQuote =
    R"({"advancePercentBps":3000,"depositCents":3000,"apartmentId":1,"arrival":"2025-07-01","departure":"2025-07-03","totalCents":10000,"nights":[{"date":"2025-07-01","period":"Summer","cents":5000},{"date":"2025-07-02","period":"Summer","cents":5000}]})";

// Wraps text in double quotes and doubles each quote inside it, so commas, quotes and line breaks
// stay within one CSV field; for example a"b becomes "a""b".
std::string csv_quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    out += c;
    if (c == '"') out += '"';
  }
  return out + "\"";
}

// A reservation record of bookings.csv with the fields that the tests vary.
std::string booking_record(int id, int apartment, const std::string& arrival, const std::string& departure,
                           long total, long deposit, const std::string& snapshot = "\\N", int cancelled = 0) {
  // The default snapshot is the two characters backslash and N, written bare; any other snapshot
  // goes through csv_quoted, because JSON holds commas and quotes.
  return std::to_string(id) + "," + std::to_string(apartment) + ",Guest " + std::to_string(id) + ",,,,Direct," +
         arrival + "," + departure + ",1,0," + std::to_string(total) + "," + std::to_string(deposit) + ",0,0,EUR,," +
         std::to_string(cancelled) + ",2025-01-01 00:00:00,2025-01-01 00:00:00," +
         (snapshot == "\\N" ? snapshot : csv_quoted(snapshot)) + "\n";
}

// Replaces the first occurrence of `from` in a file of the folder and lists the new digest.
void edit_backup_file(const fs::path& folder, const std::string& name, const std::string& from, const std::string& to) {
  std::string bytes = testing::file_bytes(folder / name);
  const std::size_t at = bytes.find(from);
  // Throwing when the text is absent makes a mistyped edit fail the test, rather than leaving the
  // folder unchanged and the expected refusal never exercised.
  if (at == std::string::npos) throw std::runtime_error("no " + from + " in " + name);
  bytes.replace(at, from.size(), to);
  testing::replace_backup_file(folder, name, bytes);
}

// Gives apartments.csv a header of `fields` fields whose second is not valid UTF-8.
void widen_apartments_header(const fs::path& folder, std::size_t fields) {
  // A byte of 0xFF never occurs in valid UTF-8, so the second name fails the text check if the
  // header gets that far.
  std::string header = "id,\xff,adults,children,color,archived";
  // The header starts with 6 names and gets one ",extra" for each field after that; asking for 21
  // fields adds 15.
  for (std::size_t field = 6; field < fields; ++field) header += ",extra";
  edit_backup_file(folder, "apartments.csv", "id,name,adults,children,color,archived", header);
}

// The fixture for every case below: it owns the scratch folder, the sample archive, the live
// connection and the dump that a faithful restore must reproduce.
class LoadBackupFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Connection source = testing::open_live_database(scratch_ / "source.sqlite");
    testing::seed_sample_data(source);
    archive_ = *build_backup_zip(source);
    live_.emplace(testing::open_live_database(scratch_ / "keyfold.sqlite"));
    // The live database holds a row that the backup lacks, so a restore that carried live rows
    // over would fail the dump comparison.
    testing::run_sql(*live_, "INSERT INTO apartments VALUES(7,'Current',2,0,'blue',0);");
    // This dump comes from the source and not from the archive, so a comparison against it tests
    // the export and the restore together.
    expected_dump_ = testing::dump_backup_tables(source);
    // The archive is extracted only once, with Python's zipfile, so the folder is read as an
    // unrelated unzip tool left it; extracted() then copies it for each case.
    testing::extract_with_python(archive_, scratch_ / "pristine");
  }

  // A fresh copy of the sample archive as Python's zipfile extracted it.
  fs::path extracted(const std::string& name = "backup") {
    const fs::path folder = scratch_ / name;
    // Removing the folder first lets a loop reuse one name and still start each case from the
    // pristine bytes.
    fs::remove_all(folder);
    fs::copy(scratch_ / "pristine", folder);
    return folder;
  }

  // Reads the live file's raw bytes, so that a refused restore can be shown to have left it
  // untouched.
  std::string live_bytes() { return testing::file_bytes(scratch_ / "keyfold.sqlite"); }

  // The restore's message for a folder, checking that the live file keeps its bytes and that a
  // second attempt answers the same.
  std::string failure_for(const fs::path& folder) {
    const std::string before = live_bytes();
    auto first = load_backup_folder(*live_, folder);
    EXPECT_TRUE(testing::same_bytes(live_bytes(), before));
    // The "<accepted>" marker is compared with the expected message, so an unexpected success
    // fails with a readable value instead of an error call on a successful result.
    if (first.ok()) return "<accepted>";
    auto second = load_backup_folder(*live_, folder);
    EXPECT_FALSE(second.ok());
    // The error is read only from a failed result, so an unexpected success on the second attempt
    // is reported by the EXPECT_FALSE above.
    if (!second.ok()) {
      EXPECT_EQ(second.error(), first.error());
    }
    return first.error();
  }

  // Declared before live_, so it exists when SetUp opens databases inside it, and the connection
  // is destroyed before the scratch folder object.
  ScratchFolder scratch_;
  std::string archive_;
  std::optional<Connection> live_;
  std::string expected_dump_;
};

TEST_F(LoadBackupFolderTest, AcceptsAnExportAndGivesBackEveryValueWithItsStorageClass) {
  // Only the live connection and the folder are passed; the restore opens its own database and
  // leaves the live one as it was.
  auto restored = load_backup_folder(*live_, extracted());
  ASSERT_TRUE(restored.ok()) << restored.error();
  EXPECT_EQ(testing::dump_backup_tables(*restored), expected_dump_);
  // The schema and its migration rows are the live database's own.
  EXPECT_EQ(*restored->query_single_i64("PRAGMA user_version"), 5);
  EXPECT_EQ(*restored->query_single_i64("SELECT count(*) FROM schema_migrations"), 5);
  // Foreign keys are enforced and no transaction is left open on the restored connection.
  EXPECT_EQ(*restored->query_single_i64("PRAGMA foreign_keys"), 1);
  EXPECT_TRUE(restored->in_autocommit());
  // The counter for issued_documents comes from the backup's sqlite_sequence.csv, not from the
  // live database.
  EXPECT_EQ(*restored->query_single_i64("SELECT seq FROM sqlite_sequence WHERE name='issued_documents'"), 3);
  // The live database was only read.
  EXPECT_EQ(*live_->query_single_i64("SELECT count(*) FROM apartments"), 1);
}

TEST_F(LoadBackupFolderTest, EdgeValuesSurviveExportAndRestoreAndTheSecondExportIsIdentical) {
  Connection source = testing::open_live_database(scratch_ / "edges.sqlite");
  testing::seed_sample_data(source);
  // Extreme values: the largest and smallest 64-bit ids, a total beyond 32 bits, notes with NUL,
  // comma, quotes, CR LF and a literal backslash-N, empty and single-space timestamps, a NULL
  // blob, and texts made only of quote and backslash characters.
  testing::run_sql(source, R"sql(
INSERT INTO apartments VALUES(9223372036854775807,'Top',1,0,'lavender',0);
INSERT INTO bookings(id,apartment_id,guest,arrival,departure,adults,children,total_cents,deposit_cents,notes,
  created_at,updated_at) VALUES(-9223372036854775808,9223372036854775807,'Min','2026-01-01','2026-01-02',1,0,
  10000000000,0,'nul' || char(0) || 'inside, "quoted"' || char(13) || char(10) || 'and \N','',' ');
INSERT INTO issued_documents(booking_id,kind,snapshot,bytes) VALUES(-9223372036854775808,'invoice','[]',NULL);
INSERT INTO voucher_revisions VALUES(-9223372036854775808,1,'"\\"',X'25504446','\');
)sql");
  const std::string first = *build_backup_zip(source);
  const fs::path folder = scratch_ / "edges";
  testing::extract_with_python(first, folder);

  auto restored = load_backup_folder(*live_, folder);
  ASSERT_TRUE(restored.ok()) << restored.error();
  // The edge values must restore with the same values and storage classes as the source.
  EXPECT_EQ(testing::dump_backup_tables(*restored), testing::dump_backup_tables(source));
  // The restored data is put into the live database through the same path a real restore takes, so
  // the export taken below comes from live data.
  auto watch = CommitWatch::start(*live_);
  ASSERT_TRUE(watch.ok());
  ASSERT_TRUE(replace_live_data(*live_, *restored, *watch, "stale").ok());
  // Exporting again gives the first archive byte for byte, which shows the round trip loses and
  // alters nothing that the export writes.
  EXPECT_TRUE(testing::same_bytes(*build_backup_zip(*live_), first));
}

TEST_F(LoadBackupFolderTest, RefusesABadManifestWithItsMessage) {
  const std::string unsupported = "Unsupported backup format/version.";
  const struct {
    std::string name;
    std::string manifest;
    std::string message;
  } cases[] = {
      {"not JSON", "{\"format\": ", parse_json("{\"format\": ").error()},
      {"trailing text", "{} x", parse_json("{} x").error()},
      {"array", "[]", unsupported},
      {"other case", R"({"format":"keyfold CSV backup","version":5,"schemaVersion":5,"sha256":{}})", unsupported},
      {"added space", R"({"format":"Keyfold CSV backup ","version":5,"schemaVersion":5,"sha256":{}})", unsupported},
      {"versions differ", R"({"format":"Keyfold CSV backup","version":5,"schemaVersion":4,"sha256":{}})", unsupported},
      {"version 6", R"({"format":"Keyfold CSV backup","version":6,"schemaVersion":6,"sha256":{}})", unsupported},
      {"version 0", R"({"format":"Keyfold CSV backup","version":0,"schemaVersion":0,"sha256":{}})", unsupported},
      {"version 5.0", R"({"format":"Keyfold CSV backup","version":5.0,"schemaVersion":5,"sha256":{}})", unsupported},
      {"version text", R"({"format":"Keyfold CSV backup","version":"5","schemaVersion":5,"sha256":{}})", unsupported},
      {"no format", R"({"version":5,"schemaVersion":5,"sha256":{}})", unsupported},
  };
  for (const auto& c : cases) {
    const fs::path folder = extracted();
    testing::put_file(folder / "manifest.json", c.manifest);
    EXPECT_EQ(failure_for(folder), c.message) << c.name;
  }
  // A missing folder and a missing manifest both give the operating system's text for ENOENT.
  EXPECT_EQ(failure_for(scratch_ / "no-such-folder"), facility_texts::os_error(ENOENT));
  const fs::path without = extracted();
  fs::remove(without / "manifest.json");
  EXPECT_EQ(failure_for(without), facility_texts::os_error(ENOENT));
  const fs::path fifo = extracted();
  fs::remove(fifo / "manifest.json");
  // A FIFO in place of the manifest gives EINVAL's text; the test also shows the loader never
  // waits for a writer, since opening a FIFO for reading would block until one came.
  ASSERT_EQ(::mkfifo((fifo / "manifest.json").c_str(), 0600), 0);
  EXPECT_EQ(failure_for(fifo), facility_texts::os_error(EINVAL));
}

// Given the manifest's bytes, the validation checks the files against those bytes and never reads
// the folder's manifest.json again: whatever lies there now plays no part.
TEST_F(LoadBackupFolderTest, ValidatesAgainstTheManifestBytesItIsGiven) {
  // The bytes the caller would have read before validation, here the folder's own manifest.
  const std::string read = testing::file_bytes(extracted() / "manifest.json");
  // Another backup's manifest: its digest of apartments.csv is not that of this folder's file.
  Connection other = testing::open_live_database(scratch_ / "other.sqlite");
  testing::seed_sample_data(other);
  // Renaming an apartment changes that backup's apartments.csv, so its manifest lists a different
  // digest for that file.
  testing::run_sql(other, "UPDATE apartments SET name='Elsewhere' WHERE id=1;");
  testing::extract_with_python(*build_backup_zip(other), scratch_ / "other");
  const std::string others = testing::file_bytes(scratch_ / "other" / "manifest.json");
  // Guards the premise: if the two manifests were equal, the third case could not fail.
  ASSERT_NE(others, read);
  const struct {
    const char* name;
    // What lies in the folder as manifest.json when the validation runs; nothing when empty.
    std::string on_disk;
    std::string given;
    std::string outcome;
  } cases[] = {
      {"manifest removed since it was read", "", read, "<accepted>"},
      {"another backup's manifest put in its place", others, read, "<accepted>"},
      {"given another backup's manifest", read, others, "Backup file is missing, changed or damaged: apartments.csv"},
      {"given bytes that are no manifest", read, "[]", "Unsupported backup format/version."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = extracted();
    // Every case removes the file first, so an empty on_disk really leaves no manifest.json in the
    // folder.
    fs::remove(folder / "manifest.json");
    if (!c.on_disk.empty()) testing::put_file(folder / "manifest.json", c.on_disk);
    // The third argument supplies the manifest bytes, which take the place of reading
    // manifest.json.
    auto restored = load_backup_folder(*live_, folder, c.given);
    EXPECT_EQ(restored.ok() ? "<accepted>" : restored.error(), c.outcome);
    if (restored.ok()) {
      EXPECT_EQ(testing::dump_backup_tables(*restored), expected_dump_);
    }
  }
}

// The digest of a file, read in pieces.
std::string digest_of_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  Sha256Hasher hasher;
  // A 1 MiB buffer, so hashing the 192 MiB test file never needs the whole file in memory.
  std::string piece(std::size_t{1} << 20, '\0');
  // A final short read sets failbit but still reports its bytes through gcount, so the loop hashes
  // them; the next read returns 0 bytes and ends it. A 192 MiB file takes 192 full reads and then
  // one empty read.
  while (in.read(piece.data(), static_cast<std::streamsize>(piece.size())) || in.gcount() > 0) {
    hasher.update(std::string_view(piece.data(), static_cast<std::size_t>(in.gcount())));
  }
  // Lower-case hex, the only form the loader accepts, as the upper-case case in the
  // malformed-files test shows.
  return to_lower_hex(hasher.finish());
}

TEST_F(LoadBackupFolderTest, AHugeFileIsRefusedBeforeItIsReadOrReadInPieces) {
  // Sparse files: a manifest of 100 GiB, and a bookings.csv larger than the memory the check may
  // take on top of what it has, so that reading either whole could not succeed.
  constexpr std::uint64_t kHeadroom = std::uint64_t{64} << 20;
  // 192 MiB is three times the 64 MiB headroom, so reading the file whole, or holding it plus a
  // copy, cannot fit.
  constexpr std::uint64_t kHugeCsv = std::uint64_t{192} << 20;
  const fs::path manifest = extracted("huge-manifest");
  // resize_file extends the file with zero bytes, and the file stays sparse on most file systems,
  // so the 100 GiB costs almost no disk.
  fs::resize_file(manifest / "manifest.json", std::uint64_t{100} << 30);
  // bookings.csv of zero bytes alone, or of its header and a record whose second field is a
  // quoted text of zero bytes to the end; its digest listed as the old one or as its own.
  const auto huge_bookings = [&](const std::string& name, const std::string& start, bool listed) {
    const fs::path folder = extracted(name);
    testing::put_file(folder / "bookings.csv", start);
    fs::resize_file(folder / "bookings.csv", kHugeCsv);
    if (listed) {
      auto listing = testing::read_manifest(folder);
      listing["sha256"]["bookings.csv"] = digest_of_file(folder / "bookings.csv");
      testing::write_manifest(folder, listing);
    }
    return folder;
  };
  // bookings.csv of `start`, kCommas commas and `end`, its digest listed.
  constexpr std::size_t kCommas = std::size_t{4} << 20;
  const auto commas_bookings = [&](const std::string& name, const std::string& start, const std::string& end) {
    const fs::path folder = extracted(name);
    // replace_backup_file also lists the new digest, so these folders pass the digest check and
    // reach the CSV reader.
    testing::replace_backup_file(folder, "bookings.csv", start + std::string(kCommas, ',') + end);
    return folder;
  };
  const struct {
    fs::path folder;
    std::string message;
  } cases[] = {
      {manifest, "The file manifest.json is too large to be a backup manifest."},
      {huge_bookings("damaged", "", false), "Backup file is missing, changed or damaged: bookings.csv"},
      // One field far longer than any header of column names.
      {huge_bookings("no-header", "", true), "Invalid columns in bookings.csv"},
      {huge_bookings("huge-record", kBookingsHeader + "1,\"", true), "There is not enough memory to read bookings.csv."},
      // Millions of empty fields, each of which would take a string of its own if it were kept.
      {commas_bookings("comma-record", kBookingsHeader + "1", "\n"),
       "CSV record on line 2 has " + std::to_string(kCommas + 1) + " fields; the header has 21."},
      {commas_bookings("comma-header", "", ""), "Invalid columns in bookings.csv"},
  };
  const std::string before = live_bytes();
  for (const auto& c : cases) {
    // Only the message string leaves the limited run, so nothing that was allocated under the
    // limit is used outside it.
    const std::string answer = testing::run_with_address_space_headroom(kHeadroom, [&] {
      auto loaded = load_backup_folder(*live_, c.folder);
      return loaded.ok() ? std::string("<accepted>") : loaded.error();
    });
    EXPECT_EQ(answer, c.message) << c.folder;
  }
  // Checked once after all cases: no refusal, even under memory pressure, changed the live file.
  EXPECT_TRUE(testing::same_bytes(live_bytes(), before));
}

TEST_F(LoadBackupFolderTest, RefusesMissingChangedOrMalformedFiles) {
  using Change = std::function<void(const fs::path&)>;
  // The single message for a digest that does not match, is missing or is malformed; it names the
  // first file that fails.
  const std::string damaged = "Backup file is missing, changed or damaged: ";
  const struct {
    std::string name;
    Change change;
    std::string message;
  } cases[] = {
      {"file missing", [](const fs::path& f) { fs::remove(f / "bookings.csv"); }, facility_texts::os_error(ENOENT)},
      {"file is a folder",
       [](const fs::path& f) {
         fs::remove(f / "bookings.csv");
         fs::create_directory(f / "bookings.csv");
       },
       facility_texts::os_error(EISDIR)},
      {"one byte changed",
       [](const fs::path& f) {
         std::string bytes = testing::file_bytes(f / "bookings.csv");
         // Flips the lowest bit of the next-to-last byte; the file keeps its length, so only the
         // digest can detect the change.
         bytes[bytes.size() - 2] ^= 1;
         testing::put_file(f / "bookings.csv", bytes);
       },
       damaged + "bookings.csv"},
      {"digest missing",
       [](const fs::path& f) {
         auto manifest = testing::read_manifest(f);
         manifest["sha256"].erase("pricing_periods.csv");
         testing::write_manifest(f, manifest);
       },
       damaged + "pricing_periods.csv"},
      {"digest in upper case",
       [](const fs::path& f) {
         auto manifest = testing::read_manifest(f);
         std::string digest = manifest["sha256"]["issued_documents.csv"];
         // Upper-casing gives the same digest in other letters; it is still refused, so digests
         // are compared as exact lower-case text.
         for (char& c : digest) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
         manifest["sha256"]["issued_documents.csv"] = digest;
         testing::write_manifest(f, manifest);
       },
       damaged + "issued_documents.csv"},
      {"digest not a string",
       [](const fs::path& f) {
         auto manifest = testing::read_manifest(f);
         // Both this case and the next name apartments.csv; when sha256 is an array, every file
         // fails, so apartments.csv is the first file checked.
         manifest["sha256"]["apartments.csv"] = 5;
         testing::write_manifest(f, manifest);
       },
       damaged + "apartments.csv"},
      {"sha256 not an object",
       [](const fs::path& f) {
         auto manifest = testing::read_manifest(f);
         manifest["sha256"] = nlohmann::json::array();
         testing::write_manifest(f, manifest);
       },
       damaged + "apartments.csv"},
      {"columns swapped",
       [](const fs::path& f) { edit_backup_file(f, "apartments.csv", "id,name,", "name,id,"); },
       "Invalid columns in apartments.csv"},
      {"column missing",
       [](const fs::path& f) { edit_backup_file(f, "pricing_periods.csv", ",end_day\n", "\n"); },
       "Invalid columns in pricing_periods.csv"},
      {"column added",
       [](const fs::path& f) { edit_backup_file(f, "apartment_rates.csv", ",cents\n", ",cents,extra\n"); },
       "Invalid columns in apartment_rates.csv"},
      // A header is refused once it is wider than any table, before its text is checked.
      {"header as wide as the widest table",
       [](const fs::path& f) { widen_apartments_header(f, 21); },
       "CSV record on line 1: field 2 is not valid UTF-8."},
      {"header wider than any table",
       [](const fs::path& f) { widen_apartments_header(f, 22); },
       "Invalid columns in apartments.csv"},
      {"column in other case",
       [](const fs::path& f) { edit_backup_file(f, "bookings.csv", ",guest,", ",Guest,"); },
       "Invalid columns in bookings.csv"},
      {"empty file", [](const fs::path& f) { testing::replace_backup_file(f, "document_settings.csv", ""); },
       "Invalid columns in document_settings.csv"},
      {"field added",
       [](const fs::path& f) { edit_backup_file(f, "apartments.csv", "1,Sea View,4,2,blue,0", "1,Sea View,4,2,blue,0,1"); },
       "CSV record on line 2 has 7 fields; the header has 6."},
      {"field missing",
       [](const fs::path& f) { edit_backup_file(f, "pricing_periods.csv", "2,Winter,12-01,02-28", "2,Winter,12-01"); },
       "CSV record on line 3 has 3 fields; the header has 4."},
      {"text not UTF-8",
       [](const fs::path& f) { edit_backup_file(f, "pricing_periods.csv", "Winter", "Wint\xe9r"); },
       "CSV record on line 3: field 2 is not valid UTF-8."},
      {"integer cell",
       [](const fs::path& f) { edit_backup_file(f, "apartment_rates.csv", "1,1,5000", "1,1,5000 "); },
       "Invalid integer: unexpected character at position 5; expected a decimal digit."},
      {"empty integer cell",
       [](const fs::path& f) { edit_backup_file(f, "apartment_rates.csv", "1,1,5000", "1,1,"); },
       "Invalid integer: the text is empty; expected decimal digits."},
      {"integer too large",
       [](const fs::path& f) { edit_backup_file(f, "apartment_rates.csv", "1,1,5000", "1,1,9223372036854775808"); },
       "Integer too large: the largest allowed is 9223372036854775807."},
      {"blob cell",
       [](const fs::path& f) { edit_backup_file(f, "voucher_revisions.csv", "JVBERi1vbGQ=", "JVBERi1vbGQ"); },
       "Invalid Base64: the length 11 is not a multiple of 4."},
  };
  for (const auto& c : cases) {
    const fs::path folder = extracted();
    c.change(folder);
    EXPECT_EQ(failure_for(folder), c.message) << c.name;
  }
}

TEST_F(LoadBackupFolderTest, RefusesRowsTheSchemaOrTheWholeDatabaseTestsReject) {
  const struct {
    std::string name;
    std::string file;
    std::string from;
    std::string to;
    std::string message;
  } cases[] = {
      {"overlap", "bookings.csv", "2025-07-03,2025-07-05", "2025-07-02,2025-07-05", "These dates overlap another booking."},
      {"missing apartment", "bookings.csv", "\n2,1, Ivo", "\n2,5, Ivo", "FOREIGN KEY constraint failed"},
      {"check constraint", "apartments.csv", "4,2,blue", "4,2,red", "CHECK constraint failed: color IN ('sage', 'blue', 'terracotta', 'lavender')"},
      {"duplicate key", "pricing_periods.csv", "\n2,Winter", "\n1,Winter", "UNIQUE constraint failed: pricing_periods.id"},
      {"defaults over capacity", "apartment_defaults.csv", "2,2,0", "2,3,0", "Guest defaults exceed apartment capacity."},
      {"settings not JSON", "document_settings.csv", "Property address", "Property address\"\"\"\"",
       parse_json(R"({"Owner name":"Ana","Property address""":"Obala 1"})").error()},
      {"snapshot not JSON", "issued_documents.csv", "2025-01-06\"\"}", "2025-01-06\"\"", parse_json(R"({"issueDate":"2025-01-06")").error()},
      {"revision snapshot not JSON", "voucher_revisions.csv", "2025-01-04\"\"}", "2025-01-04", parse_json(R"({"issueDate":"2025-01-04)").error()},
      {"unknown kind", "issued_documents.csv", ",invoice,", ",receipt,", "Backup contains invalid documents."},
      {"bytes not a PDF", "issued_documents.csv", "JVBERi0xLjcKAAH/", "JVBFRi0xLjcKAAH/", "Backup contains invalid documents."},
      {"empty PDF", "issued_documents.csv", "JVBERi0xLjcKAAH/", "", "Backup contains invalid documents."},
      {"empty revision PDF", "voucher_revisions.csv", "JVBERi1vbGQ=", "", "Backup contains invalid documents."},
      {"revision bytes not a PDF", "voucher_revisions.csv", "JVBERi1vbGQ=", "aGVsbG8=", "Backup contains invalid documents."},
      {"saved quote total", "bookings.csv", R"(""cents"":5000}]})", R"(""cents"":4000}]})", "Saved nightly rates do not match total."},
      {"saved deposit", "bookings.csv", ",10000,3000,1,0,", ",10000,2000,1,0,", std::string(advance_differs_message)},
      // The schema lets these through; quotes, prices and advances all read the one row.
      {"no pricing settings row", "pricing_settings.csv", "1,3000\n", "", "Backup contains invalid pricing settings."},
      // Date texts the schema's text comparison lets through, which the overlap rule misreads.
      {"arrival no such day", "bookings.csv", "2025-07-01,2025-07-10", "2025-02-30,2025-07-10",
       "Backup contains invalid reservations."},
      {"departure not canonical", "bookings.csv", "2025-07-01,2025-07-10", "2025-07-01,2025-7-10",
       "Backup contains invalid reservations."},
      {"departure not a date", "bookings.csv", "2025-07-03,2025-07-05", "2025-07-03,hello",
       "Backup contains invalid reservations."},
      {"arrival with a time", "bookings.csv", "2025-07-03,2025-07-05", "2025-07-03 ,2025-07-05",
       "Backup contains invalid reservations."},
  };
  for (const auto& c : cases) {
    const fs::path folder = extracted();
    edit_backup_file(folder, c.file, c.from, c.to);
    EXPECT_EQ(failure_for(folder), c.message) << c.name;
  }
}

TEST_F(LoadBackupFolderTest, ARowNamingAMissingParentFailsAtItsInsert) {
  // Parents are filled before their children with foreign keys enforced at once, so a revision
  // of a document that the backup does not hold is refused where it is inserted.
  const fs::path folder = extracted();
  // Moves the first revision to document 9, which the backup does not hold.
  edit_backup_file(folder, "voucher_revisions.csv", "\n1,1,", "\n1,9,");
  EXPECT_EQ(failure_for(folder), "FOREIGN KEY constraint failed");
}

TEST_F(LoadBackupFolderTest, TestsEverySavedQuoteBeforeAnyDeposit) {
  // Reservation 4 has a deposit that differs from its quote; reservation 5, visited later, has a
  // quote that does not fit its stay. The stay test runs over all first.
  const std::string quote5 =
      R"({"advancePercentBps":null,"depositCents":null,"apartmentId":1,"arrival":"2025-08-01","departure":"2025-08-02","totalCents":100,"nights":[{"date":"2025-08-01","period":"Summer","cents":100}]})";
  const std::string quote4 =
      R"({"advancePercentBps":3000,"depositCents":300,"apartmentId":1,"arrival":"2025-09-01","departure":"2025-09-02","totalCents":1000,"nights":[{"date":"2025-09-01","period":"Summer","cents":1000}]})";
  const fs::path folder = extracted();
  std::string bookings = testing::file_bytes(folder / "bookings.csv");
  // A deposit of 301 against the quote's depositCents of 300, which is 3000 basis points of 1000.
  bookings += booking_record(4, 1, "2025-09-01", "2025-09-02", 1000, 301, quote4);
  bookings += booking_record(5, 1, "2025-08-01", "2025-08-02", 200, 0, quote5);
  testing::replace_backup_file(folder, "bookings.csv", bookings);
  EXPECT_EQ(failure_for(folder), snapshot_stay_mismatch_message);

  // With the stay mended, the deposit test speaks.
  const fs::path second = extracted("second");
  bookings = testing::file_bytes(second / "bookings.csv");
  bookings += booking_record(4, 1, "2025-09-01", "2025-09-02", 1000, 301, quote4);
  // With total 100 matching its quote, reservation 5 passes, and only reservation 4's deposit
  // mismatch is left to report.
  bookings += booking_record(5, 1, "2025-08-01", "2025-08-02", 100, 0, quote5);
  testing::replace_backup_file(second, "bookings.csv", bookings);
  EXPECT_EQ(failure_for(second), advance_differs_message);
}

TEST_F(LoadBackupFolderTest, IgnoresExtraFilesReadmeAndManifestMembers) {
  const fs::path folder = extracted();
  // The README, unknown files, a subfolder holding a file with a backup name, an unknown manifest
  // member and a digest for an unknown file are all ignored.
  fs::remove(folder / "README.txt");
  testing::put_file(folder / "notes.txt", "mine");
  fs::create_directory(folder / "sub");
  testing::put_file(folder / "sub" / "bookings.csv", "garbage");
  auto manifest = testing::read_manifest(folder);
  manifest["comment"] = "added";
  manifest["sha256"]["notes.txt"] = "0";
  testing::write_manifest(folder, manifest);
  auto restored = load_backup_folder(*live_, folder);
  ASSERT_TRUE(restored.ok()) << restored.error();
  EXPECT_EQ(testing::dump_backup_tables(*restored), expected_dump_);

  const fs::path header_only = extracted("header-only");
  // A file with only its header is valid and restores an empty table.
  testing::replace_backup_file(header_only, "voucher_revisions.csv", "id,document_id,snapshot,bytes,archived_at\n");
  auto emptied = load_backup_folder(*live_, header_only);
  ASSERT_TRUE(emptied.ok()) << emptied.error();
  EXPECT_EQ(*emptied->query_single_i64("SELECT count(*) FROM voucher_revisions"), 0);
}

// What each older format version reads, leaves empty or seeds.
TEST_F(LoadBackupFolderTest, ReadsEveryFormatVersionWithWhatItLeavesOut) {
  // Written in place of each file the version does not hold, to show that such files are never
  // read.
  const std::string garbage = "not,a,valid\nfile";
  // Files written in every version. The document tables and sqlite_sequence belong to all five
  // versions.
  const std::map<std::string, std::string> common_files = {
      {"apartments.csv", "id,name,adults,children,color,archived\n1,Loft,3,1,blue,0\n2,Single,1,0,sage,0\n"},
      {"document_settings.csv", "id,value\n1,{}\n"},
      {"issued_documents.csv", "id,booking_id,kind,snapshot,bytes\n4,1,voucher,{},JVBERg==\n"},
      {"voucher_revisions.csv", "id,document_id,snapshot,bytes,archived_at\n"},
      {"sqlite_sequence.csv", "name,seq\nissued_documents,9\n"},
  };
  const std::string v1_bookings =
      "id,apartment_id,guest,email,phone,country,source,arrival,departure,adults,children,total_cents,deposit_cents,"
      "deposit_paid,balance_paid,currency,notes,cancelled,created_at,updated_at\n"
      "1,1,Ana,,,,Direct,2025-07-01,2025-07-03,2,0,10000,3000,0,0,EUR,,0,t,t\n";
  const std::string v2_bookings = kBookingsHeader + booking_record(1, 1, "2025-07-01", "2025-07-03", 10000, 3000, kQuote);
  const std::string periods = "id,name,start_day,end_day\n1,Summer,06-01,09-30\n";
  const std::string rates = "apartment_id,period_id,cents\n1,1,5000\n";
  const std::string settings = "id,advance_percent_bps\n1,2500\n";
  const std::string requests = "request_id,fingerprint,booking_id\nreq-00001,{},1\n";
  const std::string defaults = "apartment_id,adults,children\n1,3,1\n2,1,0\n";
  const std::string operations = "request_id,fingerprint,response\nop-000001,ab,{}\n";

  struct Expectation {
    int version;
    std::map<std::string, std::string> files;
    std::string dump_defaults, dump_settings;
    long periods, rates, requests, operations;
  };
  // Each entry lists the version's files, the expected apartment_defaults and pricing_settings
  // dumps, and the row counts of the four tables that later versions added.
  const std::vector<Expectation> cases = {
      {1,
       {{"bookings.csv", v1_bookings}},
       "1|2|0\n2|1|0\n",
       "1|3000\n",
       0, 0, 0, 0},
      {2,
       {{"bookings.csv", v2_bookings}, {"pricing_periods.csv", periods}, {"apartment_rates.csv", rates}},
       "1|2|0\n2|1|0\n",
       "1|3000\n",
       1, 1, 0, 0},
      {3,
       {{"bookings.csv", v2_bookings}, {"pricing_periods.csv", periods}, {"apartment_rates.csv", rates},
        {"pricing_settings.csv", settings}, {"assistant_requests.csv", requests}},
       "1|2|0\n2|1|0\n",
       "1|2500\n",
       1, 1, 1, 0},
      {4,
       {{"bookings.csv", v2_bookings}, {"pricing_periods.csv", periods}, {"apartment_rates.csv", rates},
        {"pricing_settings.csv", settings}, {"assistant_requests.csv", requests}, {"apartment_defaults.csv", defaults}},
       "1|3|1\n2|1|0\n",
       "1|2500\n",
       1, 1, 1, 0},
      {5,
       {{"bookings.csv", v2_bookings}, {"pricing_periods.csv", periods}, {"apartment_rates.csv", rates},
        {"pricing_settings.csv", settings}, {"assistant_requests.csv", requests}, {"apartment_defaults.csv", defaults},
        {"assistant_operations.csv", operations}},
       "1|3|1\n2|1|0\n",
       "1|2500\n",
       1, 1, 1, 1},
  };
  const std::vector<std::string> versioned = {"pricing_periods.csv", "apartment_rates.csv", "pricing_settings.csv",
                                              "assistant_requests.csv", "apartment_defaults.csv",
                                              "assistant_operations.csv"};
  for (const Expectation& c : cases) {
    SCOPED_TRACE("version " + std::to_string(c.version));
    const fs::path folder = scratch_ / ("v" + std::to_string(c.version));
    std::map<std::string, std::string> files = common_files;
    for (const auto& [name, bytes] : c.files) files[name] = bytes;
    testing::write_backup_folder(folder, c.version, files);
    // Files the version does not hold are ignored, however wrong, with or without a digest.
    for (const std::string& name : versioned) {
      if (c.files.count(name) == 0) testing::put_file(folder / name, garbage);
    }
    auto restored = load_backup_folder(*live_, folder);
    ASSERT_TRUE(restored.ok()) << restored.error();
    std::string got_defaults;
    for (const auto& row : testing::dump_query(*restored, "SELECT * FROM apartment_defaults ORDER BY 1")) got_defaults += row + "\n";
    std::string got_settings;
    for (const auto& row : testing::dump_query(*restored, "SELECT * FROM pricing_settings")) got_settings += row + "\n";
    EXPECT_EQ(got_defaults, c.dump_defaults);
    EXPECT_EQ(got_settings, c.dump_settings);
    EXPECT_EQ(*restored->query_single_i64("SELECT count(*) FROM pricing_periods"), c.periods);
    EXPECT_EQ(*restored->query_single_i64("SELECT count(*) FROM apartment_rates"), c.rates);
    EXPECT_EQ(*restored->query_single_i64("SELECT count(*) FROM assistant_requests"), c.requests);
    EXPECT_EQ(*restored->query_single_i64("SELECT count(*) FROM assistant_operations"), c.operations);
    EXPECT_EQ(*restored->query_single_i64("SELECT count(*) FROM bookings"), 1);
    // Version 1 bookings have no pricing_snapshot column, so the restored snapshot is NULL; later
    // versions carry kQuote.
    EXPECT_EQ(*restored->query_single_i64("SELECT count(*) FROM bookings WHERE pricing_snapshot IS NULL"),
              c.version == 1 ? 1 : 0);
    // The counter 9 comes from sqlite_sequence.csv in every version.
    EXPECT_EQ(*restored->query_single_i64("SELECT seq FROM sqlite_sequence"), 9);
    EXPECT_EQ(*restored->query_single_i64("SELECT count(*) FROM sqlite_sequence"), 1);
    EXPECT_EQ(*restored->query_single_i64("SELECT count(*) FROM issued_documents"), 1);
  }

  // The document tables and sqlite_sequence are read and checked in every version.
  const fs::path folder = scratch_ / "v1-damaged";
  std::map<std::string, std::string> files = common_files;
  files["bookings.csv"] = v1_bookings;
  testing::write_backup_folder(folder, 1, files);
  // Written after the manifest, so its digest no longer matches; version 1 still checks this file.
  testing::put_file(folder / "sqlite_sequence.csv", "name,seq\nissued_documents,10\n");
  EXPECT_EQ(failure_for(folder), "Backup file is missing, changed or damaged: sqlite_sequence.csv");
}

TEST(RepeatPlaceholders, GivesOneQuestionMarkPerValue) {
  // Zero values give an empty list, and 3 give three separate "?" entries.
  EXPECT_TRUE(repeat_placeholders(0).empty());
  EXPECT_EQ(repeat_placeholders(3), (std::vector<std::string>{"?", "?", "?"}));
}

}  // namespace
}  // namespace keyfold
