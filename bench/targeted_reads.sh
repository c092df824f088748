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
source "$root/bench/bench_database.sh"
bench_workspace
build_bench_database "$program" "$db"

echo '{"action":"get_booking","id":5000}' > "$work/get_booking.json"
echo '{"action":"list_apartments"}' > "$work/list_apartments.json"
echo 'SELECT id,apartment_id,guest,email,phone,country,source,arrival,departure,adults,children,total_cents,deposit_cents,deposit_paid,balance_paid,currency,notes,cancelled,pricing_snapshot FROM bookings WHERE id=5000;' > "$work/get_booking.sql"
echo 'SELECT a.*, coalesce(d.adults,min(a.adults,2)) AS defaultAdults, coalesce(d.children,0) AS defaultChildren FROM apartments a LEFT JOIN apartment_defaults d ON d.apartment_id=a.id ORDER BY a.archived, a.name COLLATE NOCASE;' > "$work/list_apartments.sql"

python3 "$root/bench/interleaved_rounds.py" "$program" "$db" "$work" "$rounds" 1.3 get_booking list_apartments
