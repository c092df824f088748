#!/usr/bin/env bash
# Times the assistant mode as whole processes (describe, list_apartments, quote) beside the
# sqlite3 shell answering a comparable query on the same database file. Goal: each assistant
# request within 1.5x of its sqlite3 counterpart.
# Usage: bench/assistant_startup.sh [path/to/keyfold]   (default: build/keyfold)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
program="$(realpath "${1:-$root/build/keyfold}")"
for tool in hyperfine sqlite3; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/install-deps installs it)"; exit 2; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
db="$work/keyfold.sqlite"
: > "$db"
# The first request brings the empty file to the current schema.
echo '{"action":"describe"}' | "$program" --assistant --database "$db" >/dev/null
sqlite3 "$db" <<'SQL'
INSERT INTO apartments(id,name,adults,children,color,archived) VALUES
  (1,'Sea View',4,2,'blue',0),(2,'Garden Nook',2,0,'sage',0),(3,'Attic',3,1,'terracotta',0),
  (4,'Loft',6,2,'lavender',0),(5,'Old Barn',4,4,'sage',1);
INSERT INTO pricing_periods(id,name,start_day,end_day) VALUES
  (1,'Winter','11-01','03-31'),(2,'Spring','04-01','06-14'),(3,'Summer','06-15','09-14'),
  (4,'Autumn','09-15','10-31');
INSERT INTO apartment_rates(apartment_id,period_id,cents)
  SELECT a.id, p.id, 6000 + 1000 * p.id + 500 * a.id FROM apartments a, pricing_periods p;
SQL

echo '{"action":"describe"}' > "$work/describe.json"
echo '{"action":"list_apartments"}' > "$work/list_apartments.json"
echo '{"action":"quote","apartmentId":1,"arrival":"2025-06-10","departure":"2025-06-24"}' > "$work/quote.json"

echo "GTK in the executable's libraries (should be none):"
ldd "$program" | grep -Ei 'gtk|webkit' || echo "  none"
echo

# Both sides run as `sh -c "PROGRAM ... < REQUEST"`: the same shell start and the same
# redirection on each side, and no shell-time correction by hyperfine (which is noisy at
# these durations).
run() {
  hyperfine -N --warmup 10 --min-runs 300 --export-json "$work/$1.result.json" \
    -n "keyfold $1" "sh -c \"'$program' --assistant --database '$db' < '$work/$1.json'\"" \
    -n "sqlite3 $1" "sh -c \"sqlite3 -json '$db' < '$work/$1.sql'\""
  python3 - "$work/$1.result.json" "$1" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
# The minimum is the figure least disturbed by other work on a shared machine; the mean and
# the median are shown beside it.
for kind in ("min", "median", "mean"):
    ours, theirs = results[0][kind], results[1][kind]
    print(f"{sys.argv[2]} ({kind}): keyfold {ours * 1000:.2f} ms, sqlite3 {theirs * 1000:.2f} ms, "
          f"ratio {ours / theirs:.2f} (goal <= 1.5)")
PY
}

# describe opens the file, checks its version and schema and answers fixed facts: sqlite3 reads
# the version and the schema.
echo 'PRAGMA user_version; SELECT count(*) FROM sqlite_master;' > "$work/describe.sql"
echo 'SELECT a.*, coalesce(d.adults,min(a.adults,2)) AS defaultAdults, coalesce(d.children,0) AS defaultChildren FROM apartments a LEFT JOIN apartment_defaults d ON d.apartment_id=a.id ORDER BY a.archived, a.name COLLATE NOCASE;' > "$work/list_apartments.sql"
echo 'SELECT p.name, p.start_day, p.end_day, r.cents FROM pricing_periods p JOIN apartment_rates r ON r.period_id=p.id WHERE r.apartment_id=1 ORDER BY p.start_day;' > "$work/quote.sql"

run describe
run list_apartments
run quote

# On a machine shared with other work the load changes between hyperfine's two series, so the
# same pairs are timed once more interleaved.
python3 "$root/bench/interleaved_rounds.py" "$program" "$db" "$work" 400 1.5 describe list_apartments quote
