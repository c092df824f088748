#!/usr/bin/env bash
# Times get_booking and list_apartments as whole assistant processes on a database of 10,000
# reservations, beside the sqlite3 shell answering the same single-row and apartments-only
# queries on the same file. Goal: each within 1.3x of its sqlite3 counterpart (the answers read
# only the rows they return, so the reservation count must not show).
# Usage: bench/targeted_reads.sh [path/to/keyfold] [rounds]   (default: build/keyfold, 300)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
program="$(realpath "${1:-$root/build/keyfold}")"
rounds="${2:-300}"
command -v sqlite3 >/dev/null || { echo "sqlite3 is missing (scripts/install-deps installs it)"; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
db="$work/keyfold.sqlite"
: > "$db"
# The first request brings the empty file to the current schema.
echo '{"action":"describe"}' | "$program" --assistant --database "$db" >/dev/null
# Ten apartments with 1,000 stays each, three days apart, so no two overlap.
sqlite3 "$db" <<'SQL'
INSERT INTO apartments(id,name,adults,children,color,archived)
  WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10)
  SELECT i, 'Apartment ' || i, 4, 2, 'sage', i = 10 FROM n;
INSERT INTO apartment_defaults SELECT id, 2, 0 FROM apartments;
INSERT INTO bookings(apartment_id,guest,email,arrival,departure,adults,children,total_cents,deposit_cents,notes,pricing_snapshot)
  WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 9999)
  SELECT i % 10 + 1, 'Guest ' || i, 'guest' || i || '@example.com',
         date('2020-01-01', '+' || (i / 10 * 3) || ' days'), date('2020-01-01', '+' || (i / 10 * 3 + 2) || ' days'),
         2, 0, 24000, 7200, 'Arrives late, key under the mat.',
         '{"totalCents":24000,"depositCents":7200,"nights":[{"date":"2020-01-01","cents":12000}]}'
  FROM n;
SQL
echo "reservations: $(sqlite3 "$db" 'SELECT count(*) FROM bookings')"

echo '{"action":"get_booking","id":5000}' > "$work/get_booking.json"
echo '{"action":"list_apartments"}' > "$work/list_apartments.json"
echo 'SELECT id,apartment_id,guest,email,phone,country,source,arrival,departure,adults,children,total_cents,deposit_cents,deposit_paid,balance_paid,currency,notes,cancelled,pricing_snapshot FROM bookings WHERE id=5000;' > "$work/get_booking.sql"
echo 'SELECT a.*, coalesce(d.adults,min(a.adults,2)) AS defaultAdults, coalesce(d.children,0) AS defaultChildren FROM apartments a LEFT JOIN apartment_defaults d ON d.apartment_id=a.id ORDER BY a.archived, a.name COLLATE NOCASE;' > "$work/list_apartments.sql"

python3 "$root/bench/interleaved_rounds.py" "$program" "$db" "$work" "$rounds" 1.3 get_booking list_apartments
