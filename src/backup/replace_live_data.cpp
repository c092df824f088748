#include "backup/replace_live_data.h"

#include <sqlite3.h>

#include <string>
#include <utility>

#include "backup/backup_format.h"
#include "db/migrate_schema.h"

namespace keyfold {
namespace {

// The validated database, attached to the live connection for one scope. SQLite attaches and
// detaches only outside a transaction, so this scope encloses the replacing one.
class AttachedValidated {
 public:
  static Result<AttachedValidated> attach(Connection& live, const Connection& validated) {
    KF_ASSIGN(Statement attach, live.prepare("ATTACH ?1 AS validated"));
    KF_TRY(attach.bind_all(validated.attachable_uri()));
    KF_TRY(attach.execute());
    return AttachedValidated(live);
  }

  AttachedValidated(AttachedValidated&& other) noexcept : live_(std::exchange(other.live_, nullptr)) {}
  AttachedValidated& operator=(AttachedValidated&&) = delete;
  AttachedValidated(const AttachedValidated&) = delete;
  AttachedValidated& operator=(const AttachedValidated&) = delete;
  // A failed DETACH leaves only an attachment behind, which the next restore's ATTACH reports.
  ~AttachedValidated() {
    if (live_ != nullptr) static_cast<void>(live_->execute_batch("DETACH validated"));
  }

 private:
  explicit AttachedValidated(Connection& live) : live_(&live) {}

  Connection* live_;
};

// The schema's triggers switched off on one connection for one scope, and back on (as they were)
// when it ends. The schema stays exactly as it is; the setting belongs to the connection and
// expires its prepared statements, so each statement afterwards is compiled with the triggers
// again. TEMP triggers still run.
class SchemaTriggersOff {
 public:
  static Result<SchemaTriggersOff> begin(Connection& db) {
    // The reported value is the setting after the call: -1 reads it without a change.
    int was_on = 1;
    int rc = sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_ENABLE_TRIGGER, -1, &was_on);
    if (rc == SQLITE_OK) rc = set(db, false);
    if (rc != SQLITE_OK) return fail(sqlite3_errstr(rc));
    return SchemaTriggersOff(db, was_on != 0);
  }

  SchemaTriggersOff(SchemaTriggersOff&& other) noexcept
      : db_(std::exchange(other.db_, nullptr)), was_on_(other.was_on_) {}
  SchemaTriggersOff& operator=(SchemaTriggersOff&&) = delete;
  SchemaTriggersOff(const SchemaTriggersOff&) = delete;
  SchemaTriggersOff& operator=(const SchemaTriggersOff&) = delete;
  // Setting a known option on an open connection does not fail.
  ~SchemaTriggersOff() {
    if (db_ != nullptr) static_cast<void>(set(*db_, was_on_));
  }

 private:
  SchemaTriggersOff(Connection& db, bool was_on) : db_(&db), was_on_(was_on) {}

  static int set(Connection& db, bool on) {
    return sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_ENABLE_TRIGGER, on ? 1 : 0, static_cast<int*>(nullptr));
  }

  Connection* db_;
  bool was_on_;
};

Status fill_live_table(Connection& live, std::string_view table) {
  // The inserts into issued_documents have just made SQLite count their ids: the table must end
  // with exactly the validated rows.
  if (table == "sqlite_sequence") KF_TRY(live.execute_batch("DELETE FROM main.sqlite_sequence"));
  // Both schemas are the live one (the validated database began as its copy), so the columns
  // match one for one. Row-id order keeps the order in which an export lists the rows.
  const std::string name(table);
  return live.execute_batch("INSERT INTO main." + name + " SELECT * FROM validated." + name + " ORDER BY rowid");
}

}  // namespace

Status replace_live_data(Connection& live, const Connection& validated, const CommitWatch& watch,
                         std::string_view stale_message) {
  KF_ASSIGN(const AttachedValidated attached, AttachedValidated::attach(live, validated));
  KF_ASSIGN(Transaction transaction, Transaction::begin_immediate(live));
  KF_TRY(watch.require_no_commit(live, stale_message));
  KF_TRY(create_document_tables(live));
  // Every validated row went through the same schema's triggers when it entered the validated
  // database (a copy of this schema), and none of them changes data: running them again would
  // only cost time, for the overlap triggers time that grows with the square of the rows,
  // all of it under the write lock. Constraints and foreign keys still hold every row.
  KF_ASSIGN(const SchemaTriggersOff triggers_off, SchemaTriggersOff::begin(live));
  for (auto table = backup_tables.rbegin(); table != backup_tables.rend(); ++table) {
    KF_TRY(live.execute_batch("DELETE FROM main." + std::string(*table)));
  }
  for (const std::string_view table : backup_tables) KF_TRY(fill_live_table(live, table));
  return transaction.commit();
}

}  // namespace keyfold
