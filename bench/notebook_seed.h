/*
 * Seeds a database with apartments and their default guest counts, reservations with a JSON quote
 * string, and issued documents holding random bytes. NotebookSize sets how many of each. All
 * inserts run as SQL batches between one BEGIN and one COMMIT. check turns any failed Status into
 * an exception, which aborts the seeding.
 */
#pragma once

// The benchmarks' notebook: apartments, reservations with their saved quotes, and issued
// documents with PDF bytes, inserted in one transaction into a database of the current schema.

#include <stdexcept>
#include <string>

#include "common/sqlite.h"

namespace keyfold::bench {

// Defaults: 20 apartments, 10,000 reservations, and 500 documents of 300,000 bytes each.
struct NotebookSize {
  int apartments = 20;
  int reservations = 10000;
  int documents = 500;
  int document_bytes = 300 * 1000;
};

inline void check(const Status& status) {
  if (!status.ok()) throw std::runtime_error(status.error());
}

// Each apartment has one week-long stay after another; every reservation keeps a saved quote.
inline void seed_notebook(Connection& db, const NotebookSize& size) {
  const std::string apartments = std::to_string(size.apartments);
  // The arrival offset in days is i/apartments*7. With 20 apartments, reservations 0–19 arrive on
  // 2000-01-01 and 20–39 on 2000-01-08. i%apartments+1 picks the apartment, so each apartment gets
  // back-to-back seven-night stays.
  const std::string week = "(i/" + apartments + "*7)";
  // A check that throws after BEGIN leaves the transaction open; only a full run reaches COMMIT.
  check(db.execute_batch("BEGIN"));
  // The recursive CTE yields ids 1..apartments, and each apartment gets a defaults row of 2 adults
  // and 0 children.
  check(db.execute_batch(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<" + apartments +
      ") INSERT INTO apartments(id,name,adults,children,color) SELECT i,'Apartment '||i,4,2,'blue' FROM n;"
      "INSERT INTO apartment_defaults SELECT id,2,0 FROM apartments;"));
  // n runs 0..reservations-1, giving ids i+1. The notes hold a quote mark, a semicolon and a
  // newline. The snapshot lists seven nights at 10000 cents each, matching totalCents 70000.
  check(db.execute_batch(
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<" + std::to_string(size.reservations - 1) +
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
  // Document i belongs to booking i/2+1, alternating voucher and invoice, so 500 documents cover
  // bookings 1–250. A fixed four-byte prefix plus document_bytes-4 random bytes makes each blob
  // exactly document_bytes long.
  check(db.execute_batch(
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<" + std::to_string(size.documents - 1) +
      ") INSERT INTO issued_documents(booking_id,kind,snapshot,bytes) SELECT i/2+1, "
      "CASE i%2 WHEN 0 THEN 'voucher' ELSE 'invoice' END, '{\"issueDate\":\"2025-01-05\",\"details\":{}}', "
      "CAST(X'25504446' || randomblob(" + std::to_string(size.document_bytes - 4) + ") AS BLOB) FROM n;"));
  check(db.execute_batch("COMMIT"));
}

}  // namespace keyfold::bench
