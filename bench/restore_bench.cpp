// The assistant's restore of a backup folder beside its inspection of the same folder, on
// notebooks of 10,000 and of 100,000 reservations (--benchmark_filter=/10000$ for the first). A restore
// builds the current archive, validates the folder, writes the safety file and replaces the
// data; an inspection validates the folder, builds the current archive and counts the rows.
// Goal: restore_per_inspect (the restore's time over the inspection's, both measured in the
// same iterations) at most 1.25 at 10,000 reservations.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "assistant_actions/backup_actions.h"
#include "backup/backup_format.h"
#include "backup/build_backup_zip.h"
#include "common/file_io.h"
#include "common/json.h"
#include "common/sqlite.h"
#include "db/migrate_schema.h"
#include "db/open_database.h"

namespace keyfold {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kApartments = 20;
constexpr int kDocuments = 50;
constexpr int kDocumentBytes = 20 * 1000;

void check(const Status& status) {
  if (!status.ok()) throw std::runtime_error(status.error());
}

// A live database of `reservations` reservations (one week-long stay after another in each
// apartment, each with its saved quote) and a few issued documents, and its backup extracted
// into a folder; all in a temporary folder removed at exit.
class Notebook {
 public:
  explicit Notebook(int reservations) {
    std::string pattern = (fs::temp_directory_path() / "keyfold-restore-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
    auto opened = open_database((folder_ / "keyfold.sqlite").string());
    if (!opened.ok()) throw std::runtime_error(opened.error());
    db_ = std::make_unique<Connection>(std::move(opened).value());
    check(create_document_tables(*db_));
    const std::string apartments = std::to_string(kApartments);
    check(db_->execute_batch("BEGIN"));
    check(db_->execute_batch(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<" + apartments +
        ") INSERT INTO apartments(id,name,adults,children,color) SELECT i,'Apartment '||i,4,2,'blue' FROM n;"
        "INSERT INTO apartment_defaults SELECT id,2,0 FROM apartments;"));
    const std::string week = "(i/" + apartments + "*7)";
    check(db_->execute_batch(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<" + std::to_string(reservations - 1) +
        ") INSERT INTO bookings(id,apartment_id,guest,email,phone,country,source,arrival,departure,adults,children,"
        "total_cents,deposit_cents,deposit_paid,balance_paid,notes,created_at,updated_at,pricing_snapshot) "
        "SELECT i+1, i%" + apartments + "+1, 'Guest '||i, 'guest'||i||'@example.com', '+385 91 555 '||i, 'HR', "
        "'Direct', date('2000-01-01','+'||" + week + "||' days'), date('2000-01-01','+'||(" + week +
        "+7)||' days'), 2, 1, 70000, 21000, i%2, 0, 'Arrives late, \"about 22h\"; needs a cot' || char(10) || "
        "'second line', '2025-01-01 10:00:00', '2025-01-02 10:00:00', "
        "'{\"advancePercentBps\":3000,\"depositCents\":21000,\"apartmentId\":'||(i%" + apartments + "+1)||"
        "',\"arrival\":\"'||date('2000-01-01','+'||" + week + "||' days')||'\",\"departure\":\"'||"
        "date('2000-01-01','+'||(" + week + "+7)||' days')||'\",\"totalCents\":70000,\"nights\":[' || "
        "(SELECT group_concat('{\"date\":\"'||date('2000-01-01','+'||(" + week + "+k)||' days')||"
        "'\",\"period\":\"Summer\",\"cents\":10000}', ',') FROM (SELECT 0 k UNION ALL SELECT 1 UNION ALL SELECT 2 "
        "UNION ALL SELECT 3 UNION ALL SELECT 4 UNION ALL SELECT 5 UNION ALL SELECT 6)) || ']}' FROM n;"));
    check(db_->execute_batch(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<" + std::to_string(kDocuments - 1) +
        ") INSERT INTO issued_documents(booking_id,kind,snapshot,bytes) SELECT i/2+1, "
        "CASE i%2 WHEN 0 THEN 'voucher' ELSE 'invoice' END, '{\"issueDate\":\"2025-01-05\",\"details\":{}}', "
        "CAST(X'25504446' || randomblob(" + std::to_string(kDocumentBytes - 4) + ") AS BLOB) FROM n;"));
    check(db_->execute_batch("COMMIT"));

    // The backup folder, as an extracted archive holds it.
    auto files = write_backup_csv_files(*db_);
    if (!files.ok()) throw std::runtime_error(files.error());
    fs::create_directory(backup_folder());
    for (const auto& [name, bytes] : *files) check(create_new_file(backup_folder() / name, bytes));
    check(create_new_file(backup_folder() / std::string(manifest_file_name),
                          write_manifest_json(hash_backup_files(*files))));
  }
  ~Notebook() {
    db_.reset();
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  Connection& db() { return *db_; }
  fs::path backup_folder() const { return folder_ / "backup"; }
  fs::path safety_path(int round) const { return folder_ / ("safety-" + std::to_string(round) + ".zip"); }

 private:
  fs::path folder_;
  std::unique_ptr<Connection> db_;
};

Notebook& notebook(int reservations) {
  static std::map<int, std::unique_ptr<Notebook>> instances;
  auto& instance = instances[reservations];
  if (!instance) instance = std::make_unique<Notebook>(reservations);
  return *instance;
}

Result<Json> inspect(Notebook& book) {
  return inspect_backup_action(book.db(),
                               Json{{"action", "inspect_backup"}, {"folder", book.backup_folder().string()}});
}

void BM_InspectBackup(benchmark::State& state) {
  Notebook& book = notebook(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto inspected = inspect(book);
    if (!inspected.ok()) {
      state.SkipWithError(inspected.error().c_str());
      return;
    }
  }
}

// Each round's inspection runs first, outside the restore's timing, and gives the digests the
// restore is sent; its own time makes the ratio.
void BM_RestoreBackup(benchmark::State& state) {
  Notebook& book = notebook(static_cast<int>(state.range(0)));
  Clock::duration inspecting{};
  Clock::duration restoring{};
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const auto inspect_start = Clock::now();
    auto inspected = inspect(book);
    inspecting += Clock::now() - inspect_start;
    if (!inspected.ok()) {
      state.SkipWithError(inspected.error().c_str());
      return;
    }
    const fs::path safety = book.safety_path(round++);
    const Json request{{"action", "restore_backup"},
                       {"confirmReplaceAll", true},
                       {"folder", book.backup_folder().string()},
                       {"currentDataHash", (*inspected)["currentDataHash"]},
                       {"manifestHash", (*inspected)["manifestHash"]},
                       {"safetyPath", safety.string()}};
    state.ResumeTiming();
    const auto restore_start = Clock::now();
    auto restored = restore_backup_action(book.db(), request);
    restoring += Clock::now() - restore_start;
    state.PauseTiming();
    std::error_code ignored;
    fs::remove(safety, ignored);
    state.ResumeTiming();
    if (!restored.ok()) {
      state.SkipWithError(restored.error().c_str());
      return;
    }
  }
  state.counters["restore_per_inspect"] =
      std::chrono::duration<double>(restoring).count() / std::chrono::duration<double>(inspecting).count();
}

BENCHMARK(BM_InspectBackup)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_RestoreBackup)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_InspectBackup)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_RestoreBackup)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
}  // namespace keyfold
