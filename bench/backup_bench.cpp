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

namespace keyfold {
namespace {

namespace fs = std::filesystem;

constexpr int kReservations = 10000;
constexpr int kDocuments = 500;
constexpr int kDocumentBytes = 300 * 1000;

void check(const Status& status) {
  if (!status.ok()) throw std::runtime_error(status.error());
}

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
    check(db_->execute_batch("BEGIN"));
    check(db_->execute_batch(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<20) "
        "INSERT INTO apartments(id,name,adults,children,color) SELECT i,'Apartment '||i,4,2,'blue' FROM n;"
        "INSERT INTO apartment_defaults SELECT id,2,0 FROM apartments;"));
    // Each apartment has one week-long stay after another; every reservation keeps a saved quote.
    check(db_->execute_batch(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<" + std::to_string(kReservations - 1) +
        ") INSERT INTO bookings(id,apartment_id,guest,email,phone,country,source,arrival,departure,adults,children,"
        "total_cents,deposit_cents,deposit_paid,balance_paid,notes,created_at,updated_at,pricing_snapshot) "
        "SELECT i+1, i%20+1, 'Guest '||i, 'guest'||i||'@example.com', '+385 91 555 '||i, 'HR', 'Direct', "
        "date('2000-01-01','+'||(i/20*7)||' days'), date('2000-01-01','+'||(i/20*7+7)||' days'), 2, 1, 70000, 21000, "
        "i%2, 0, 'Arrives late, \"about 22h\"; needs a cot' || char(10) || 'second line', "
        "'2025-01-01 10:00:00', '2025-01-02 10:00:00', "
        "'{\"advancePercentBps\":3000,\"depositCents\":21000,\"apartmentId\":'||(i%20+1)||',\"arrival\":\"'||"
        "date('2000-01-01','+'||(i/20*7)||' days')||'\",\"departure\":\"'||date('2000-01-01','+'||(i/20*7+7)||' days')||"
        "'\",\"totalCents\":70000,\"nights\":[' || "
        "(SELECT group_concat('{\"date\":\"'||date('2000-01-01','+'||(i/20*7+k)||' days')||'\",\"period\":\"Summer\","
        "\"cents\":10000}', ',') FROM (SELECT 0 k UNION ALL SELECT 1 UNION ALL SELECT 2 UNION ALL SELECT 3 UNION ALL "
        "SELECT 4 UNION ALL SELECT 5 UNION ALL SELECT 6)) || ']}' FROM n;"));
    check(db_->execute_batch(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<" + std::to_string(kDocuments - 1) +
        ") INSERT INTO issued_documents(booking_id,kind,snapshot,bytes) SELECT i/2+1, "
        "CASE i%2 WHEN 0 THEN 'voucher' ELSE 'invoice' END, '{\"issueDate\":\"2025-01-05\",\"details\":{}}', "
        "CAST(X'25504446' || randomblob(" + std::to_string(kDocumentBytes - 4) + ") AS BLOB) FROM n;"));
    check(db_->execute_batch("COMMIT"));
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
