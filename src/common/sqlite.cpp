/*
 * Wraps SQLite's C handles in owning types whose failures come back as Status or Result values
 * carrying the engine's text. A Connection owns the sqlite3 handle and compiles SQL into
 * Statements, which bind parameters, step rows and read columns only after check_column confirms
 * each column's storage class. Savepoint and Transaction run transaction control through
 * run_simple on the connection's raw handle. Before acting, they read the connection's autocommit
 * state to learn whether a transaction is still open. They hold the handle without owning it, so
 * the Connection must outlive them.
 */
#include "common/sqlite.h"

#include <atomic>
#include <limits>
#include <memory>
#include <utility>

#include "common/facility_texts.h"
#include "common/text.h"

namespace keyfold {
namespace {

// Copies the latest error text of the connection, so it has to be read before any further call on
// the same handle replaces it.
std::string engine_message(sqlite3* db) { return sqlite3_errmsg(db); }

// Runs one statement that returns no rows of interest (transaction control, pragmas).
Status run_simple(sqlite3* db, const char* sql) {
  char* message = nullptr;
  // sqlite3_exec allocates the message itself; it is copied into a std::string before sqlite3_free
  // releases it, and a failure without a message falls back to the generic text of the result
  // code.
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
  if (rc == SQLITE_OK) return success();
  std::string text = message != nullptr ? message : sqlite3_errstr(rc);
  sqlite3_free(message);
  return fail(std::move(text));
}

// Names passing this check are spliced into SQL text, so only ASCII letters, underscores and
// digits are allowed: "sp_1" passes, while "1sp", "a-b" and the empty name fail.
bool is_plain_identifier(std::string_view name) {
  if (name.empty()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    const bool digit = c >= '0' && c <= '9';
    // A digit is accepted anywhere but in the first position.
    if (!letter && !(digit && i > 0)) return false;
  }
  return true;
}

}  // namespace

// ---- Connection ---------------------------------------------------------------------------

Result<Connection> Connection::open(const std::string& path, int flags) {
  // The engine takes a NUL-terminated name: a path with a NUL inside would open another file.
  if (path.find('\0') != std::string::npos) return fail(std::string(facility_texts::database_path_has_nul));
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  // A failed open can still hand back a handle holding the reason, so its message is read before
  // the handle is closed; with no handle, the result code's generic text is used.
  if (rc != SQLITE_OK) {
    std::string message = db != nullptr ? engine_message(db) : sqlite3_errstr(rc);
    sqlite3_close_v2(db);
    return fail(std::move(message));
  }
  return Connection(db);
}

Result<Connection> Connection::open_in_memory() {
  // NOMUTEX leaves the engine without its own locking, so one such connection must not be used by
  // two threads at once.
  return open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX |
                              SQLITE_OPEN_EXRESCODE);
}

Result<Connection> Connection::open_attachable_in_memory() {
  // memdb shares a database among the connections of the process that name it with a leading
  // "/"; the counter keeps every such database apart from the others.
  static std::atomic<std::uint64_t> next_number{0};
  // The atomic increment gives each call a distinct number even across threads: the first call
  // names "file:/keyfold-memory-0?vfs=memdb", the next "-1", and so on.
  const std::string name = "file:/keyfold-memory-" + std::to_string(next_number++) + "?vfs=memdb";
  KF_ASSIGN(Connection connection, open(name, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI |
                                                  SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE));
  // memdb stops at 1 GiB unless told otherwise; a plain in-memory database has no such bound.
  sqlite3_int64 no_bound = std::numeric_limits<sqlite3_int64>::max();
  // If raising the limit fails, the local connection closes as the error is returned.
  const int rc = sqlite3_file_control(connection.db_, "main", SQLITE_FCNTL_SIZE_LIMIT, &no_bound);
  if (rc != SQLITE_OK) return fail(sqlite3_errstr(rc));
  return connection;
}

std::filesystem::path Connection::file_path() const {
  const char* name = sqlite3_db_filename(db_, "main");
  // A null filename becomes an empty path rather than being passed to the path constructor.
  return std::filesystem::path(name != nullptr ? name : "");
}

std::string Connection::attachable_uri() const {
  const char* name = sqlite3_db_filename(db_, "main");
  return "file:" + std::string(name != nullptr ? name : "") + "?vfs=memdb";
}

// The moved-from connection is left with a null handle, so its destructor closes nothing.
Connection::Connection(Connection&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
  // Without the self check, close() would shut the handle that is about to be kept.
  if (this != &other) {
    close();
    db_ = std::exchange(other.db_, nullptr);
  }
  return *this;
}

Connection::~Connection() { close(); }

void Connection::close() {
  if (db_ != nullptr) {
    // An open transaction is rolled back by the engine when the connection closes.
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }
}

Status Connection::execute_batch(std::string_view sql) {
  const char* cursor = sql.data();
  const char* const end = sql.data() + sql.size();
  while (cursor < end) {
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    // Compiles only the next statement and sets tail just past it. For example, "CREATE TABLE
    // a(x); INSERT INTO a VALUES(1);" takes two passes, after which cursor reaches end.
    const int rc = sqlite3_prepare_v2(db_, cursor, static_cast<int>(end - cursor), &raw, &tail);
    if (rc != SQLITE_OK) return fail(engine_message(db_));
    cursor = tail;
    if (raw == nullptr) continue;  // only white space or a comment was left
    // Wrapping the statement finalizes it on every path, including when execute() fails and KF_TRY
    // returns.
    Statement statement(raw);
    KF_TRY(statement.execute());
  }
  return success();
}

Result<Statement> Connection::prepare(std::string_view sql) {
  sqlite3_stmt* raw = nullptr;
  // The tail pointer is not requested, so only the first statement in sql is compiled.
  const int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &raw, nullptr);
  if (rc != SQLITE_OK) return fail(engine_message(db_));
  if (raw == nullptr) return fail(std::string(facility_texts::statement_is_empty));
  return Statement(raw);
}

Result<std::int64_t> Connection::query_single_i64(std::string_view sql) {
  KF_ASSIGN(Statement statement, prepare(sql));
  KF_TRY(statement.step_row());
  KF_ASSIGN(const std::int64_t value, statement.column_i64(0));
  // The row did not finish the statement, so it is reset to drop its read lock; the value was
  // copied out first because reset invalidates column data.
  statement.reset();
  return value;
}

std::int64_t Connection::last_insert_rowid() const { return sqlite3_last_insert_rowid(db_); }

std::int64_t Connection::changes() const { return sqlite3_changes64(db_); }

Status Connection::set_busy_timeout(int milliseconds) {
  if (sqlite3_busy_timeout(db_, milliseconds) != SQLITE_OK) return fail(engine_message(db_));
  return success();
}

bool Connection::in_autocommit() const { return sqlite3_get_autocommit(db_) != 0; }

bool Connection::roll_back_open_transaction() noexcept {
  // Whatever ROLLBACK reports, the answer is the autocommit state read afterwards.
  if (!in_autocommit()) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  return in_autocommit();
}

// ---- Statement ----------------------------------------------------------------------------

Statement::Statement(Statement&& other) noexcept : stmt_(std::exchange(other.stmt_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    // sqlite3_finalize on a null handle does nothing, so a moved-from statement is harmless here
    // and in the destructor.
    sqlite3_finalize(stmt_);
    stmt_ = std::exchange(other.stmt_, nullptr);
  }
  return *this;
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

void Statement::reset_if_busy() {
  // SQLite refuses to bind to a statement that has stepped and not been reset; resetting only in
  // that case leaves the bindings of an idle statement untouched.
  if (sqlite3_stmt_busy(stmt_) != 0) sqlite3_reset(stmt_);
}

Status Statement::check_bind(int rc) {
  if (rc == SQLITE_OK) return success();
  return fail(engine_message(sqlite3_db_handle(stmt_)));
}

Status Statement::bind_i64(int index, std::int64_t value) {
  reset_if_busy();
  return check_bind(sqlite3_bind_int64(stmt_, index, value));
}

Status Statement::bind_text(int index, std::string_view value) {
  reset_if_busy();
  // A null pointer would bind NULL; an empty text must stay an empty text.
  const char* data = value.data() != nullptr ? value.data() : "";
  // SQLITE_TRANSIENT makes the engine copy the bytes, so the caller's buffer may go away right
  // after binding.
  return check_bind(sqlite3_bind_text64(stmt_, index, data, value.size(), SQLITE_TRANSIENT,
                                        SQLITE_UTF8));
}

Status Statement::bind_blob(int index, std::span<const std::uint8_t> value) {
  reset_if_busy();
  // An empty span may have a null data pointer, which sqlite3_bind_blob64 treats as NULL;
  // zeroblob(0) binds an empty blob instead.
  if (value.empty()) return check_bind(sqlite3_bind_zeroblob(stmt_, index, 0));
  return check_bind(sqlite3_bind_blob64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT));
}

Status Statement::bind_blob(int index, std::string_view bytes) {
  return bind_blob(index, std::span<const std::uint8_t>(
                              reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

Status Statement::bind_null(int index) {
  reset_if_busy();
  return check_bind(sqlite3_bind_null(stmt_, index));
}

Status Statement::bind_optional_i64(int index, const std::optional<std::int64_t>& value) {
  return value.has_value() ? bind_i64(index, *value) : bind_null(index);
}

Status Statement::bind_optional_text(int index, const std::optional<std::string>& value) {
  return value.has_value() ? bind_text(index, *value) : bind_null(index);
}

Result<bool> Statement::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) {
    // Resetting on completion releases the statement's lock at once.
    sqlite3_reset(stmt_);
    return false;
  }
  // The message is taken before the reset, since reset runs another call on the same connection.
  std::string message = engine_message(sqlite3_db_handle(stmt_));
  sqlite3_reset(stmt_);
  return fail(std::move(message));
}

Status Statement::step_row() {
  KF_ASSIGN(const bool has_row, step());
  // A finished statement has already been reset by step(), so nothing is left open.
  if (!has_row) return fail(std::string(facility_texts::query_returned_no_rows));
  return success();
}

Status Statement::execute() {
  while (true) {
    // Any rows produced are stepped past without being read.
    KF_ASSIGN(const bool has_row, step());
    if (!has_row) return success();
  }
}

void Statement::reset() { sqlite3_reset(stmt_); }

int Statement::column_count() const { return sqlite3_column_count(stmt_); }

std::string Statement::column_name(int index) const {
  const char* name = sqlite3_column_name(stmt_, index);
  return name != nullptr ? name : "";
}

int Statement::column_type(int index) const {
  // sqlite3_data_count is 0 when there is no current row, so before the first step or after the
  // last, every column reads as NULL here.
  if (index < 0 || index >= sqlite3_data_count(stmt_)) return SQLITE_NULL;
  return sqlite3_column_type(stmt_, index);
}

Status Statement::check_column(int index, int expected, bool null_allowed) const {
  // Out-of-range indexes and the absence of a current row both end up here.
  if (index < 0 || index >= sqlite3_data_count(stmt_)) {
    return fail(facility_texts::column_not_available(index));
  }
  const int stored = sqlite3_column_type(stmt_, index);
  // Storage classes must match exactly, without SQLite's conversions: a text "5" read by
  // column_i64 fails instead of turning into 5.
  if (stored == expected || (null_allowed && stored == SQLITE_NULL)) return success();
  return fail(facility_texts::column_type_mismatch(index, column_name(index), stored, expected,
                                                   null_allowed));
}

Result<std::int64_t> Statement::column_i64(int index) const {
  KF_TRY(check_column(index, SQLITE_INTEGER, false));
  return static_cast<std::int64_t>(sqlite3_column_int64(stmt_, index));
}

Result<std::optional<std::int64_t>> Statement::column_optional_i64(int index) const {
  KF_TRY(check_column(index, SQLITE_INTEGER, true));
  if (sqlite3_column_type(stmt_, index) == SQLITE_NULL) return std::optional<std::int64_t>{};
  return std::optional<std::int64_t>{sqlite3_column_int64(stmt_, index)};
}

Result<bool> Statement::column_flag(int index) const {
  KF_ASSIGN(const std::int64_t value, column_i64(index));
  return value != 0;
}

Result<double> Statement::column_f64(int index) const {
  KF_TRY(check_column(index, SQLITE_FLOAT, false));
  return sqlite3_column_double(stmt_, index);
}

Result<std::string> Statement::column_text(int index) const {
  KF_TRY(check_column(index, SQLITE_TEXT, false));
  // The pointer is taken before the byte count, the order SQLite asks for so the count refers to
  // that same representation.
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
  const int size = sqlite3_column_bytes(stmt_, index);
  std::string_view text = data != nullptr ? std::string_view(data, static_cast<std::size_t>(size))
                                          : std::string_view();
  KF_TRY(check_utf8(text));
  return std::string(text);
}

Result<std::optional<std::string>> Statement::column_optional_text(int index) const {
  KF_TRY(check_column(index, SQLITE_TEXT, true));
  if (sqlite3_column_type(stmt_, index) == SQLITE_NULL) return std::optional<std::string>{};
  KF_ASSIGN(std::string text, column_text(index));
  return std::optional<std::string>{std::move(text)};
}

Result<std::vector<std::uint8_t>> Statement::column_blob(int index) const {
  KF_TRY(check_column(index, SQLITE_BLOB, false));
  const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, index));
  const int size = sqlite3_column_bytes(stmt_, index);
  // A zero-length blob may come back as a null pointer, which is answered as an empty vector.
  if (data == nullptr || size <= 0) return std::vector<std::uint8_t>{};
  return std::vector<std::uint8_t>(data, data + size);
}

Result<std::optional<std::vector<std::uint8_t>>> Statement::column_optional_blob(int index) const {
  KF_TRY(check_column(index, SQLITE_BLOB, true));
  if (sqlite3_column_type(stmt_, index) == SQLITE_NULL) {
    return std::optional<std::vector<std::uint8_t>>{};
  }
  KF_ASSIGN(std::vector<std::uint8_t> bytes, column_blob(index));
  return std::optional<std::vector<std::uint8_t>>{std::move(bytes)};
}

Result<std::optional<std::span<const std::uint8_t>>> Statement::column_optional_blob_view(int index) const {
  using View = std::optional<std::span<const std::uint8_t>>;
  KF_TRY(check_column(index, SQLITE_BLOB, true));
  if (sqlite3_column_type(stmt_, index) == SQLITE_NULL) return View{};
  const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, index));
  const int size = sqlite3_column_bytes(stmt_, index);
  // The span points into the engine's own memory and is not copied.
  if (data == nullptr || size <= 0) return View{std::span<const std::uint8_t>{}};
  return View{std::span<const std::uint8_t>(data, static_cast<std::size_t>(size))};
}

// ---- incremental blob I/O -------------------------------------------------------------------

Status write_blob_cell(Connection& connection, const BlobCell& cell, std::span<const std::uint8_t> bytes) {
  sqlite3* const db = connection.handle();
  sqlite3_blob* opened = nullptr;
  // The 1 opens the blob for writing.
  const int rc = sqlite3_blob_open(db, "main", cell.table, cell.column, cell.rowid, 1, &opened);
  // unique_ptr calls its deleter only for a non-null pointer, so the handle is closed on every
  // return after a successful open.
  const std::unique_ptr<sqlite3_blob, int (*)(sqlite3_blob*)> blob(opened, sqlite3_blob_close);
  if (rc != SQLITE_OK) return fail(engine_message(db));
  // Incremental I/O cannot resize a cell: a cell set to zeroblob(4096) takes exactly 4096 bytes.
  if (static_cast<std::size_t>(sqlite3_blob_bytes(opened)) != bytes.size()) {
    return fail(std::string(facility_texts::blob_size_mismatch));
  }
  if (sqlite3_blob_write(opened, bytes.data(), static_cast<int>(bytes.size()), 0) != SQLITE_OK) {
    return fail(engine_message(db));
  }
  return success();
}

// ---- Savepoint ----------------------------------------------------------------------------

Result<Savepoint> Savepoint::begin(Connection& connection, std::string_view name) {
  if (!is_plain_identifier(name)) return fail(facility_texts::invalid_savepoint_name(name));
  Savepoint savepoint(connection.handle(), std::string(name));
  // Read before BEGIN, this decides whether release() commits and undo() rolls back everything.
  savepoint.outermost_ = connection.in_autocommit();
  // Outside a transaction the write lock is taken first: a deferred transaction that has read
  // and then asks for the lock meets another writer without the busy timeout.
  if (savepoint.outermost_) KF_TRY(run_simple(savepoint.db_, "BEGIN IMMEDIATE"));
  Status opened = run_simple(savepoint.db_, ("SAVEPOINT " + savepoint.name_).c_str());
  if (!opened.ok()) {
    // Rolls back only the transaction this call began; active_ is still false, so the destructor
    // does nothing.
    if (savepoint.outermost_) (void)run_simple(savepoint.db_, "ROLLBACK");
    return fail(opened.error());
  }
  savepoint.active_ = true;
  return savepoint;
}

// The source's active_ becomes false, so only the new object undoes or releases.
Savepoint::Savepoint(Savepoint&& other) noexcept
    : db_(other.db_),
      name_(std::move(other.name_)),
      active_(std::exchange(other.active_, false)),
      outermost_(other.outermost_) {}

Savepoint::~Savepoint() {
  // A savepoint neither released nor already undone is undone when it goes out of scope.
  if (active_) undo();
}

// Clearing active_ first keeps the destructor from undoing a second time.
void Savepoint::undo() {
  active_ = false;
  // The engine may already have rolled the whole transaction back (a full disk, an I/O error);
  // there is then nothing left to undo.
  if (sqlite3_get_autocommit(db_) != 0) return;
  // The transaction this savepoint began ends with one ROLLBACK, which never waits for another
  // connection; releasing the savepoint would be a commit and wait out the busy timeout again.
  if (outermost_) {
    (void)run_simple(db_, "ROLLBACK");
    return;
  }
  (void)run_simple(db_, ("ROLLBACK TO " + name_).c_str());
  (void)run_simple(db_, ("RELEASE " + name_).c_str());
}

Status Savepoint::release() {
  // For a nested savepoint the RELEASE alone merges its work into the enclosing transaction; only
  // the outermost one also commits.
  Status released = run_simple(db_, ("RELEASE " + name_).c_str());
  if (released.ok() && outermost_) released = run_simple(db_, "COMMIT");
  if (!released.ok()) {
    // A commit refused by a reader of another connection leaves the transaction open.
    undo();
    return released;
  }
  // Cleared only on success, since the failure path goes through undo(), which clears it itself.
  active_ = false;
  return success();
}

// ---- Transaction --------------------------------------------------------------------------

Result<Transaction> Transaction::begin(Connection& connection, const char* sql) {
  KF_TRY(run_simple(connection.handle(), sql));
  // The object exists only once BEGIN has succeeded, so a Transaction always stands for a
  // transaction that was opened.
  return Transaction(connection.handle());
}

Result<Transaction> Transaction::begin_immediate(Connection& connection) {
  return begin(connection, "BEGIN IMMEDIATE");
}

Result<Transaction> Transaction::begin_deferred(Connection& connection) {
  return begin(connection, "BEGIN DEFERRED");
}

Transaction::Transaction(Transaction&& other) noexcept
    : db_(other.db_), active_(std::exchange(other.active_, false)) {}

Transaction::~Transaction() {
  // The rollback's status is dropped, because a destructor has no way to report it.
  if (active_) (void)rollback();
}

Status Transaction::commit() {
  Status committed = run_simple(db_, "COMMIT");
  if (committed.ok()) {
    active_ = false;
    return success();
  }
  // The COMMIT's text is the answer, whatever the ROLLBACK says.
  (void)rollback();
  return committed;
}

Status Transaction::rollback() {
  // Marked over before trying, so a failed ROLLBACK is not retried by the destructor.
  active_ = false;
  // The engine may have ended the transaction itself after an I/O error or a full disk.
  if (sqlite3_get_autocommit(db_) != 0) return success();
  return run_simple(db_, "ROLLBACK");
}

}  // namespace keyfold
