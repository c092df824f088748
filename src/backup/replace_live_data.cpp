#include "backup/replace_live_data.h"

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
  for (auto table = backup_tables.rbegin(); table != backup_tables.rend(); ++table) {
    KF_TRY(live.execute_batch("DELETE FROM main." + std::string(*table)));
  }
  for (const std::string_view table : backup_tables) KF_TRY(fill_live_table(live, table));
  return transaction.commit();
}

}  // namespace keyfold
