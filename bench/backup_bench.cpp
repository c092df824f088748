// The backup archive of a large notebook (10,000 reservations, 500 issued documents of 300 kB)
// beside its floor: zlib's level-6 raw DEFLATE of the same CSV bytes plus their SHA-256.
// Goals: the build within 1.5x of the floor's time, and its peak memory within 3x of the
// uncompressed CSV size. Peak memory is the rise of VmHWM during one build (the mark is reset
// through /proc/self/clear_refs before it).

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "backup/build_backup_zip.h"
#include "common/sha256.h"
#include "common/sqlite.h"
#include "db/migrate_schema.h"
#include "db/open_database.h"
#include "notebook_seed.h"

namespace keyfold {
namespace {

namespace fs = std::filesystem;

using bench::check;

// The notebook, created once in a temporary folder and removed at exit.
class Notebook {
 public:
  Notebook() {
    std::string pattern = (fs::temp_directory_path() / "keyfold-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
    auto opened = open_database((folder_ / "keyfold.sqlite").string());
    if (!opened.ok()) throw std::runtime_error(opened.error());
    db_ = std::make_unique<Connection>(std::move(opened).value());
    check(upgrade_schema(*db_));
    bench::seed_notebook(*db_, bench::NotebookSize{});
  }
  ~Notebook() {
    db_.reset();
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  Connection& db() { return *db_; }

 private:
  fs::path folder_;
  std::unique_ptr<Connection> db_;
};

Notebook& notebook() {
  static Notebook instance;
  return instance;
}

std::uint64_t proc_status_kib(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key + ":", 0) == 0) return std::stoull(line.substr(key.size() + 1));
  }
  return 0;
}

void reset_peak_memory() { std::ofstream("/proc/self/clear_refs") << "5"; }

std::size_t csv_size() {
  static const std::size_t size = [] {
    auto files = write_backup_csv_files(notebook().db());
    if (!files.ok()) throw std::runtime_error(files.error());
    std::size_t total = 0;
    for (const auto& [name, bytes] : *files) total += bytes.size();
    return total;
  }();
  return size;
}

void BM_BuildBackupZip(benchmark::State& state) {
  Connection& db = notebook().db();
  const double csv_mib = static_cast<double>(csv_size()) / (1 << 20);
  double peak_mib = 0;
  std::size_t archive_size = 0;
  for (auto _ : state) {
    const std::uint64_t resident_before = proc_status_kib("VmRSS");
    reset_peak_memory();
    auto archive = build_backup_zip(db);
    if (!archive.ok()) {
      state.SkipWithError(archive.error().c_str());
      return;
    }
    archive_size = archive->size();
    const double rise = static_cast<double>(proc_status_kib("VmHWM") - resident_before) / 1024;
    peak_mib = std::max(peak_mib, rise);
    benchmark::DoNotOptimize(archive->data());
  }
  state.counters["csv_MiB"] = csv_mib;
  state.counters["archive_MiB"] = static_cast<double>(archive_size) / (1 << 20);
  state.counters["peak_rise_MiB"] = peak_mib;
  state.counters["peak_per_csv"] = peak_mib / csv_mib;
}

// The floor: the same CSV bytes, each compressed in one raw DEFLATE stream at level 6 and
// hashed with SHA-256, nothing else.
void BM_DeflateAndHashFloor(benchmark::State& state) {
  auto files = write_backup_csv_files(notebook().db());
  if (!files.ok()) {
    state.SkipWithError(files.error().c_str());
    return;
  }
  std::string out;
  for (auto _ : state) {
    for (const auto& [name, bytes] : *files) {
      benchmark::DoNotOptimize(sha256(bytes));
      z_stream stream{};
      deflateInit2(&stream, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
      out.resize(deflateBound(&stream, bytes.size()));
      stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
      stream.avail_in = static_cast<uInt>(bytes.size());
      stream.next_out = reinterpret_cast<Bytef*>(out.data());
      stream.avail_out = static_cast<uInt>(out.size());
      deflate(&stream, Z_FINISH);
      deflateEnd(&stream);
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.counters["csv_MiB"] = static_cast<double>(csv_size()) / (1 << 20);
}

BENCHMARK(BM_BuildBackupZip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_DeflateAndHashFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace keyfold
