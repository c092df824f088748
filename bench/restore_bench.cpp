// The assistant's restore of a backup folder beside its inspection of the same folder, on
// notebooks of 10,000 and of 100,000 reservations (--benchmark_filter=/10000/ for the first:
// the names go on with /iterations:N/real_time). A restore builds the current archive,
// validates the folder, writes the safety file and replaces the data; an inspection validates
// the folder, builds the current archive and counts the rows.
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
#include "notebook_seed.h"

namespace keyfold {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using bench::check;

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
    bench::seed_notebook(*db_, bench::NotebookSize{.reservations = reservations, .documents = 50,
                                                   .document_bytes = 20 * 1000});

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
