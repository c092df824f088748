#!/usr/bin/env bash
# Times `complete_document` of a 10,000,000-byte PDF as a whole assistant process and reports its
# peak memory (maximum resident set size of that one process, from wait4 in a small launcher).
# Goal: peak memory within 4x of the PDF's Base64 text. Two cases: a voucher's first PDF, and its replacement, which
# also reads and archives the PDF stored before.
# Usage: bench/complete_document.sh [path/to/keyfold] [rounds]   (default: build/keyfold, 5)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
program="$(realpath "${1:-$root/build/keyfold}")"
rounds="${2:-5}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
db="$work/keyfold.sqlite"
: > "$db"

python3 - "$program" "$db" "$rounds" <<'PY'
import base64, json, os, sqlite3, statistics, subprocess, sys, time
program, db, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])
counter = iter(range(10**9))

# Starts the assistant from a small process of its own and reports that process's usage. A
# process forked from this one would start as a copy of it, and the kernel keeps the largest
# resident size a process had through exec: the peak would be this script's, megabytes of
# request and PDF included, not the assistant's.
LAUNCHER = """
import os, sys, time
report = int(sys.argv[1])
started = time.perf_counter()
pid = os.fork()
if pid == 0:
    os.close(report)
    os.execv(sys.argv[2], sys.argv[2:])
_, _, usage = os.wait4(pid, 0)
elapsed = time.perf_counter() - started
os.write(report, f"{elapsed} {usage.ru_utime + usage.ru_stime} {usage.ru_maxrss * 1024}".encode())
"""

def run(request):
    """(answer, (wall seconds, CPU seconds), peak resident bytes) of one assistant process."""
    report_read, report_write = os.pipe()
    launcher = subprocess.Popen([sys.executable, "-c", LAUNCHER, str(report_write), program, "--assistant",
                                 "--database", db], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                pass_fds=[report_write])
    os.close(report_write)
    output, _ = launcher.communicate(request)
    with os.fdopen(report_read, "rb") as report:
        elapsed, cpu, peak = report.read().split()
    return json.loads(output), (float(elapsed), float(cpu)), int(peak)

def assistant(request):
    answer, _, _ = run(json.dumps(request).encode())
    assert answer["ok"], answer
    return answer["data"]

assistant({"action": "describe"})
connection = sqlite3.connect(db)
connection.executescript("""
INSERT INTO apartments(id,name,adults,children,color,archived) VALUES (1,'Sea View',4,2,'blue',0);
INSERT INTO bookings(id,apartment_id,guest,email,phone,country,source,arrival,departure,adults,children,
                     total_cents,deposit_cents,deposit_paid,balance_paid,currency,notes,cancelled)
VALUES (1,1,'Guest','','','','','2026-07-01','2026-07-04',2,0,30000,0,0,0,'EUR','',0);
INSERT INTO document_settings(id,value) VALUES (1,'{"Owner name":"Ana","Property address":"Obala 1"}');
""")
connection.commit()
connection.close()
booking = assistant({"action": "get_booking", "id": 1})
view = assistant({"action": "prepare_document", "requestId": "bench-prepare", "id": 1, "kind": "voucher",
                  "expected": booking, "issueDate": "2026-05-20"})

size = 10_000_000
text_size = (size + 2) // 3 * 4
print(f"PDF {size} bytes, Base64 text {text_size} bytes; goal: peak memory <= {4 * text_size / 1e6:.1f} MB")
for case in ["first PDF", "replacement"]:
    times, cpu, peaks = [], [], []
    for round_number in range(rounds):
        pdf = (b"%PDF-" + bytes((round_number * 7 + i) % 256 for i in range(256)) * (size // 256 + 1))[:size]
        request = json.dumps({"action": "complete_document", "requestId": f"bench-{next(counter):08d}",
                              "id": view["id"], "token": view["token"],
                              "pdfBase64": base64.b64encode(pdf).decode()}).encode()
        answer, seconds, peak = run(request)
        assert answer["ok"], answer
        times.append(seconds[0])
        cpu.append(seconds[1])
        peaks.append(peak)
        completed = answer["data"]
        if case == "first PDF":
            # Back to a voucher without a PDF, so every round stores a first one.
            connection = sqlite3.connect(db)
            connection.execute("UPDATE issued_documents SET bytes=NULL WHERE id=?", (view["id"],))
            connection.commit()
            connection.close()
            view = assistant({"action": "prepare_document", "requestId": f"bench-{next(counter):08d}", "id": 1,
                              "kind": "voucher"})
        else:
            view = completed
    peak = max(peaks)
    print(f"complete_document, {case} ({rounds} rounds): median {statistics.median(times) * 1000:.0f} ms "
          f"(min {min(times) * 1000:.0f}), CPU median {statistics.median(cpu) * 1000:.0f} ms, peak resident {peak / 1e6:.1f} MB = {peak / text_size:.2f}x the Base64 text")
PY
