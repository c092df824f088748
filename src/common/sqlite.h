#pragma once

// A thin RAII layer over the SQLite C API. Every failure is a value carrying sqlite3_errmsg
// unchanged, or the database layer's own text from facility_texts (a column of an unexpected
// storage class, a query without a row, a path the engine cannot take).

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/facility_texts.h"
#include "common/result.h"

namespace keyfold {

class Statement;

// Bytes that `bind_all` binds as a blob; a plain text or string_view binds as text.
struct Blob {
  std::span<const std::uint8_t> bytes;

  explicit Blob(std::span<const std::uint8_t> data) : bytes(data) {}
  explicit Blob(std::string_view data)
      : bytes(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()) {}
};

// One open database connection. Closes in its destructor; statements still alive at that point
// keep the engine's handle until they are finalized (sqlite3_close_v2).
class Connection {
 public:
  // Opens `path` with exactly the given sqlite3_open_v2 flags.
  static Result<Connection> open(const std::string& path, int flags);
  // A private in-memory database (read-write, extended result codes on).
  static Result<Connection> open_in_memory();
  // An in-memory database like open_in_memory()'s that another connection of this process can
  // ATTACH by attachable_uri() while this one stays open: SQLite's memdb under a name unique in
  // the process. Its size is bounded by memory alone.
  static Result<Connection> open_attachable_in_memory();

  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  sqlite3* handle() const { return db_; }
  // The main database's file as SQLite opened it; empty for an in-memory database.
  std::filesystem::path file_path() const;
  // The URI that attaches a database of open_attachable_in_memory() to another connection
  // opened with SQLITE_OPEN_URI.
  std::string attachable_uri() const;

  // Runs every statement of `sql` in turn; rows they return are skipped.
  Status execute_batch(std::string_view sql);
  Result<Statement> prepare(std::string_view sql);
  // Runs a query that must return at least one row and answers the first column of the first
  // row as an integer ("PRAGMA user_version", "SELECT count(*) ...").
  Result<std::int64_t> query_single_i64(std::string_view sql);

  std::int64_t last_insert_rowid() const;
  // Rows changed by the most recent INSERT, UPDATE or DELETE.
  std::int64_t changes() const;
  Status set_busy_timeout(int milliseconds);
  // True when no transaction is open on the connection.
  bool in_autocommit() const;
  // Rolls back a transaction left open, if any; true when none is open afterwards. Allocates
  // nothing of ours and never throws, so that it may run while an exception unwinds.
  bool roll_back_open_transaction() noexcept;

 private:
  explicit Connection(sqlite3* db) : db_(db) {}
  void close();

  sqlite3* db_ = nullptr;
};

// One prepared statement with positional parameters (1-based) and typed column access
// (0-based). A statement is reset whenever stepping finishes or fails, and before it is bound
// again, so it never holds a read lock after its use.
class Statement {
 public:
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  sqlite3_stmt* handle() const { return stmt_; }

  // Text and blobs are bound with their byte length, so a NUL byte inside them survives.
  Status bind_i64(int index, std::int64_t value);
  Status bind_text(int index, std::string_view value);
  Status bind_blob(int index, std::span<const std::uint8_t> value);
  Status bind_blob(int index, std::string_view bytes);
  Status bind_null(int index);
  Status bind_optional_i64(int index, const std::optional<std::int64_t>& value);
  Status bind_optional_text(int index, const std::optional<std::string>& value);

  // Binds every parameter of the statement in one call, the first value to ?1: integers,
  // booleans (as 1 or 0), texts, `Blob`s and byte spans, std::nullopt (NULL) and optionals of
  // these (none as NULL). Giving more or fewer values than the statement has parameters fails
  // before anything is bound, so a forgotten or extra value cannot go unnoticed.
  template <class... Values>
  Status bind_all(const Values&... values);

  // True when a row is available; false when the statement has finished.
  Result<bool> step();
  // Steps and fails with "Query returned no rows" when there is no row.
  Status step_row();
  // Steps until the statement has finished (for statements that change data).
  Status execute();
  // Ends the current use early; bindings stay.
  void reset();

  int column_count() const;
  std::string column_name(int index) const;
  // The storage class of a column of the current row (SQLITE_INTEGER, SQLITE_TEXT, ...).
  int column_type(int index) const;

  Result<std::int64_t> column_i64(int index) const;
  Result<std::optional<std::int64_t>> column_optional_i64(int index) const;
  // An integer column holding a flag: anything but 0 is true.
  Result<bool> column_flag(int index) const;
  Result<double> column_f64(int index) const;
  // Text columns must hold valid UTF-8; otherwise the UTF-8 check's text is the answer.
  Result<std::string> column_text(int index) const;
  Result<std::optional<std::string>> column_optional_text(int index) const;
  Result<std::vector<std::uint8_t>> column_blob(int index) const;
  Result<std::optional<std::vector<std::uint8_t>>> column_optional_blob(int index) const;
  // The blob (or NULL) in place, without a copy: valid until the statement steps, is reset or
  // is finalized.
  Result<std::optional<std::span<const std::uint8_t>>> column_optional_blob_view(int index) const;

 private:
  friend class Connection;
  explicit Statement(sqlite3_stmt* stmt) : stmt_(stmt) {}

  Status check_bind(int rc);
  void reset_if_busy();
  template <class Value>
  Status bind_value(int index, const Value& value);
  // Fails unless the current row has column `index` of the storage class `expected`
  // (or NULL, when `null_allowed`).
  Status check_column(int index, int expected, bool null_allowed) const;

  sqlite3_stmt* stmt_ = nullptr;
};

// One blob cell of an existing row of the main database.
struct BlobCell {
  const char* table;
  const char* column;
  std::int64_t rowid;
};

// Writes `bytes` over the cell, which must hold exactly as many bytes (given as zeroblob(N)),
// through incremental blob I/O: a statement would build the row's record whole in memory, this
// writes a value of megabytes straight into the pages.
Status write_blob_cell(Connection& connection, const BlobCell& cell, std::span<const std::uint8_t> bytes);

namespace sqlite_detail {
template <class T>
inline constexpr bool is_optional = false;
template <class T>
inline constexpr bool is_optional<std::optional<T>> = true;
template <class>
inline constexpr bool unsupported = false;
}  // namespace sqlite_detail

template <class Value>
Status Statement::bind_value(int index, const Value& value) {
  if constexpr (std::is_same_v<Value, bool>) {
    return bind_i64(index, value ? 1 : 0);
  } else if constexpr (std::is_integral_v<Value>) {
    // An unsigned 64-bit value could wrap into a negative one: it is not bindable.
    static_assert(std::is_signed_v<Value> || sizeof(Value) < sizeof(std::int64_t),
                  "bind_all takes signed integers");
    return bind_i64(index, static_cast<std::int64_t>(value));
  } else if constexpr (std::is_same_v<Value, std::nullopt_t>) {
    return bind_null(index);
  } else if constexpr (sqlite_detail::is_optional<Value>) {
    return value.has_value() ? bind_value(index, *value) : bind_null(index);
  } else if constexpr (std::is_same_v<Value, Blob>) {
    return bind_blob(index, value.bytes);
  } else if constexpr (std::is_convertible_v<const Value&, std::string_view>) {
    return bind_text(index, std::string_view(value));
  } else if constexpr (std::is_convertible_v<const Value&, std::span<const std::uint8_t>>) {
    return bind_blob(index, std::span<const std::uint8_t>(value));
  } else {
    static_assert(sqlite_detail::unsupported<Value>, "bind_all cannot bind this type");
    return success();
  }
}

template <class... Values>
Status Statement::bind_all(const Values&... values) {
  const int parameters = sqlite3_bind_parameter_count(stmt_);
  if (parameters < 0 || static_cast<std::size_t>(parameters) != sizeof...(Values)) {
    return fail(facility_texts::parameter_count_mismatch(parameters, sizeof...(Values)));
  }
  Status status = success();
  int index = 0;
  // Left to right; the first failure stops the binding.
  static_cast<void>(((status = bind_value(++index, values)).ok() && ...));
  return status;
}

// Every remaining row of `statement`, each made into a record by `map`; the first failure ends
// the reading.
template <class T>
Result<std::vector<T>> collect_rows(Statement& statement, Result<T> (*map)(const Statement&)) {
  std::vector<T> rows;
  while (true) {
    KF_ASSIGN(const bool has_row, statement.step());
    if (!has_row) return rows;
    KF_ASSIGN(T row, map(statement));
    rows.push_back(std::move(row));
  }
}

// A named savepoint. Rolls back to its start and releases itself in its destructor unless
// release() succeeded. Nests inside a caller's transaction or savepoint; outside any, it begins
// an immediate transaction (so the busy timeout covers the write lock) that release() commits
// and a failure rolls back.
class Savepoint {
 public:
  // `name` must be a plain SQL identifier chosen by the program.
  static Result<Savepoint> begin(Connection& connection, std::string_view name);

  Savepoint(Savepoint&& other) noexcept;
  Savepoint& operator=(Savepoint&&) = delete;
  Savepoint(const Savepoint&) = delete;
  Savepoint& operator=(const Savepoint&) = delete;
  ~Savepoint();

  // On failure the savepoint's work is undone and the answer is the engine's text.
  Status release();

 private:
  Savepoint(sqlite3* db, std::string name) : db_(db), name_(std::move(name)) {}
  void undo();

  sqlite3* db_ = nullptr;
  std::string name_;
  bool active_ = false;
  // Began the transaction itself (no transaction was open): releasing it commits.
  bool outermost_ = false;
};

// A top-level transaction. Rolls back in its destructor unless commit() succeeded. A failed
// COMMIT is followed by a ROLLBACK and answered with the COMMIT's text.
class Transaction {
 public:
  static Result<Transaction> begin_immediate(Connection& connection);
  static Result<Transaction> begin_deferred(Connection& connection);

  Transaction(Transaction&& other) noexcept;
  Transaction& operator=(Transaction&&) = delete;
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction();

  Status commit();
  // Rolls back now; the engine's text if that fails (the transaction is over either way).
  Status rollback();

 private:
  explicit Transaction(sqlite3* db) : db_(db), active_(true) {}
  static Result<Transaction> begin(Connection& connection, const char* sql);

  sqlite3* db_ = nullptr;
  bool active_ = false;
};

}  // namespace keyfold
