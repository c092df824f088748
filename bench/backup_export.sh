#!/usr/bin/env bash
# Times the assistant's export_backup beside the window's backup_export on a database of 10,000
# reservations, both as whole processes doing one export to a new file:
#   keyfold --assistant --database FILE   {"action":"export_backup","path":NEW}
#   keyfold-bridge (the window's dispatcher) over the same data folder, one scripted save dialog
# Both build the archive with the same builder, so the goal is within 1.1x. Rounds are
# interleaved (both back to back, in alternating order) and the median of the per-round ratios
# is the figure to compare.
# Usage: bench/backup_export.sh [path/to/keyfold] [rounds]   (default: build/keyfold, 40)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
program="$(realpath "${1:-$root/build/keyfold}")"
bridge="$(dirname "$program")/keyfold-bridge"
rounds="${2:-40}"
source "$root/bench/bench_database.sh"
bench_workspace
export HOME="$work/home" XDG_DATA_HOME="$work/data"
mkdir -p "$HOME" "$XDG_DATA_HOME"
# The window's setup step creates the database in its data folder and says where; the shared
# builder then fills that file.
db="$(echo '{"cmd":"load_data","args":{}}' | "$bridge" | python3 -c 'import json,sys; print(json.loads(sys.stdin.readline())["value"]["databasePath"])')"
build_bench_database "$program" "$db"

python3 - "$program" "$bridge" "$db" "$work" "$rounds" <<'PY'
import hashlib, json, os, statistics, subprocess, sys, time
program, bridge, db, work, rounds = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5])
counter = iter(range(10**9))

def assistant_export():
    path = os.path.join(work, f"assistant-{next(counter)}.zip")
    done = subprocess.run([program, "--assistant", "--database", db], stdout=subprocess.PIPE, check=True,
                          input=json.dumps({"action": "export_backup", "path": path}).encode())
    assert json.loads(done.stdout)["ok"], done.stdout
    return path

def window_export():
    path = os.path.join(work, f"window-{next(counter)}.zip")
    lines = json.dumps({"dialogs": [path]}) + "\n" + json.dumps({"cmd": "backup_export", "args": {}}) + "\n"
    done = subprocess.run([bridge], input=lines.encode(), stdout=subprocess.PIPE, check=True)
    assert json.loads(done.stdout.splitlines()[-1])["ok"], done.stdout
    return path

def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()

first, second = assistant_export(), window_export()
assert digest(first) == digest(second), "the two exports differ"
print(f"archive: {os.path.getsize(first)} bytes, identical from both")

times = {"export_backup": [], "backup_export": []}
for round_number in range(rounds):
    order = [("export_backup", assistant_export), ("backup_export", window_export)]
    if round_number % 2:
        order.reverse()
    for name, run in order:
        started = time.perf_counter()
        os.remove(run())
        times[name].append(time.perf_counter() - started)
ratios = [a / w for a, w in zip(times["export_backup"], times["backup_export"])]
for name, series in times.items():
    print(f"{name}: median {statistics.median(series) * 1000:.1f} ms (min {min(series) * 1000:.1f})")
print(f"median ratio export_backup / backup_export over {rounds} interleaved rounds: "
      f"{statistics.median(ratios):.3f} (goal <= 1.1)")
PY
