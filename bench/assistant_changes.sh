#!/usr/bin/env bash
# Times two assistant requests as whole processes on a database of 10,000 reservations, beside
# the sqlite3 shell doing the comparable work on the same file:
#   list_bookings       beside  sqlite3 -json FILE "SELECT * FROM bookings"
#   update_reservation  beside  sqlite3 running the equivalent UPDATE with the program's pragmas
#                               (both pay one durable commit)
# Goal: each within 1.5x. Rounds are interleaved (both programs back to back, in alternating
# order) and the median of the per-round ratios is the figure to compare, since the load of a
# shared machine changes between two separate series.
# Usage: bench/assistant_changes.sh [path/to/keyfold] [rounds]   (default: build/keyfold, 200)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
program="$(realpath "${1:-$root/build/keyfold}")"
rounds="${2:-200}"
command -v sqlite3 >/dev/null || { echo "sqlite3 is missing (scripts/install-deps installs it)"; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
db="$work/keyfold.sqlite"
: > "$db"
# The first request brings the empty file to the current schema.
echo '{"action":"describe"}' | "$program" --assistant --database "$db" >/dev/null
sqlite3 "$db" <<'SQL'
INSERT INTO apartments(id,name,adults,children,color,archived) VALUES
  (1,'Sea View',4,2,'blue',0),(2,'Garden Nook',2,0,'sage',0),(3,'Attic',3,1,'terracotta',0),
  (4,'Loft',6,2,'lavender',0);
INSERT INTO pricing_periods(id,name,start_day,end_day) VALUES (1,'Year','01-01','12-31');
INSERT INTO apartment_rates(apartment_id,period_id,cents) SELECT id, 1, 9000 + 1000 * id FROM apartments;
-- 2,500 stays of three nights per apartment, one after the other; every seventh one cancelled.
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 9999)
INSERT INTO bookings(apartment_id,guest,email,phone,country,source,arrival,departure,adults,children,
                     total_cents,deposit_cents,deposit_paid,balance_paid,currency,notes,cancelled)
SELECT 1 + i % 4, 'Guest ' || i, 'guest' || i || '@example.com', '+385 91 000 ' || i, 'HR', 'Direct',
       date('2000-01-01', '+' || ((i / 4) * 3) || ' days'), date('2000-01-01', '+' || ((i / 4) * 3 + 3) || ' days'),
       2, 0, 30000, 9000, i % 2, 0, 'EUR', 'bench', i % 7 = 0
FROM n;
SQL

python3 - "$program" "$db" "$work" "$rounds" <<'PY'
import json, statistics, subprocess, sys, time
program, db, work, rounds = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])

def assistant(request):
    done = subprocess.run([program, "--assistant", "--database", db], input=json.dumps(request).encode(),
                          stdout=subprocess.PIPE, check=True)
    return json.loads(done.stdout)["data"]

target = assistant({"action": "get_booking", "id": 5000})
listing = json.dumps({"action": "list_bookings", "includeCancelled": True}).encode()
pragmas = "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON; PRAGMA busy_timeout=5000;"
counter = iter(range(10**9))

def update_request():
    return json.dumps({"action": "update_reservation", "requestId": f"bench-{next(counter):08d}", "id": 5000,
                       "expected": target, "changes": {"notes": "bench"}}).encode()

pairs = {
    "list_bookings": (
        lambda: ([program, "--assistant", "--database", db], listing),
        lambda: (["sqlite3", "-json", db, "SELECT * FROM bookings"], b"")),
    "update_reservation": (
        lambda: ([program, "--assistant", "--database", db], update_request()),
        lambda: (["sqlite3", db], (pragmas + " UPDATE bookings SET notes='bench',"
                                   "updated_at=CURRENT_TIMESTAMP WHERE id=5000;").encode())),
}
for action, (ours, theirs) in pairs.items():
    times = {"keyfold": [], "sqlite3": []}
    for round_number in range(rounds):
        order = [("keyfold", ours), ("sqlite3", theirs)]
        if round_number % 2:
            order.reverse()
        for name, make in order:
            argv, stdin = make()
            started = time.perf_counter()
            subprocess.run(argv, input=stdin, stdout=subprocess.DEVNULL, check=True)
            times[name].append(time.perf_counter() - started)
    ratios = [k / s for k, s in zip(times["keyfold"], times["sqlite3"])]
    print(f"{action} ({rounds} interleaved rounds): keyfold median {statistics.median(times['keyfold']) * 1000:.2f} ms "
          f"(min {min(times['keyfold']) * 1000:.2f}), sqlite3 median {statistics.median(times['sqlite3']) * 1000:.2f} ms "
          f"(min {min(times['sqlite3']) * 1000:.2f}), median ratio {statistics.median(ratios):.2f} (goal <= 1.5)")
PY
