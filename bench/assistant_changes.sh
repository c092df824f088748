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
source "$root/bench/bench_database.sh"
bench_workspace
build_bench_database "$program" "$db"

python3 - "$root/bench" "$program" "$db" "$rounds" <<'PY'
import json, subprocess, sys
sys.path.insert(0, sys.argv[1])
from interleaved_rounds import run_rounds
program, db, rounds = sys.argv[2], sys.argv[3], int(sys.argv[4])

def assistant(request):
    done = subprocess.run([program, "--assistant", "--database", db], input=json.dumps(request).encode(),
                          stdout=subprocess.PIPE, check=True)
    return json.loads(done.stdout)["data"]

# The update writes the notes the reservation already has, so every round's `expected` holds.
target = assistant({"action": "get_booking", "id": 5000})
notes = target["notes"]
listing = json.dumps({"action": "list_bookings", "includeCancelled": True}).encode()
pragmas = "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON; PRAGMA busy_timeout=5000;"
counter = iter(range(10**9))

def update_request():
    return json.dumps({"action": "update_reservation", "requestId": f"bench-{next(counter):08d}", "id": 5000,
                       "expected": target, "changes": {"notes": notes}}).encode()

run_rounds({
    "list_bookings": (
        lambda: ([program, "--assistant", "--database", db], listing),
        lambda: (["sqlite3", "-json", db, "SELECT * FROM bookings"], b"")),
    "update_reservation": (
        lambda: ([program, "--assistant", "--database", db], update_request()),
        lambda: (["sqlite3", db], (pragmas + f" UPDATE bookings SET notes='{notes}',"
                                   "updated_at=CURRENT_TIMESTAMP WHERE id=5000;").encode())),
}, rounds, 1.5)
PY
