#!/usr/bin/env python3
"""Peak resident size and time of reading a backup folder whose bookings.csv is made of commas,
beside the same request on a valid folder (not run by CI).

Each request runs in a process of its own; /usr/bin/time reports its peak resident size.
  inspect   keyfold --assistant --database DB   {"action":"inspect_backup","folder":F}
  restore   keyfold --assistant --database DB   {"action":"restore_backup",...} with both digests
  window    keyfold-bridge over a data folder, backup_restore with the folder chosen and confirmed
The folders, each with bookings.csv listed under its own digest:
  valid           an export of a small notebook, extracted
  record 30M      the header and one record of 30,000,000 commas
  record 60M      the header and one record of 60,000,000 commas
  no break 30M    30,000,000 commas and no line break
Goal: every folder of commas answers its error line within a few MB of the valid folder's peak.

Usage: bench/backup_read_memory.py [path/to/keyfold]   (default: build/keyfold; keyfold-bridge beside it)
"""
import hashlib
import json
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time
import zipfile

SEED = """
INSERT INTO apartments(id,name,adults,children,color,archived) VALUES
  (1,'Sea View',4,2,'blue',0),(2,'Garden Nook',1,0,'sage',0),(3,'Attic',3,1,'terracotta',0);
INSERT INTO pricing_periods(id,name,start_day,end_day) VALUES (1,'Year','01-01','12-31');
INSERT INTO apartment_rates(apartment_id,period_id,cents) VALUES (1,1,10000),(2,1,8000);
INSERT INTO bookings(apartment_id,guest,arrival,departure,adults,children,total_cents,deposit_cents,created_at,
  updated_at) VALUES (1,'Ana','2026-07-01','2026-07-04',2,0,30000,0,'2026-01-01 10:00:00','2026-01-01 10:00:00');
"""
COMMAS = 30_000_000


def sha256_file(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for piece in iter(lambda: f.read(1 << 20), b""):
            digest.update(piece)
    return digest.hexdigest()


def run(args, stdin, env):
    """(last answer line, peak resident MB, seconds) of one process. /usr/bin/time reports the
    peak: a child forked straight from this script would inherit the script's own as its floor."""
    with tempfile.NamedTemporaryFile() as report:
        started = time.perf_counter()
        done = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report.name] + args, input=stdin,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
        seconds = time.perf_counter() - started
        peak = int(open(report.name).read().split()[-1]) / 1024
    return done.stdout.decode().strip().splitlines()[-1], peak, seconds


def main():
    program = os.path.realpath(sys.argv[1] if len(sys.argv) > 1 else
                               os.path.join(os.path.dirname(__file__), "..", "build", "keyfold"))
    bridge = os.path.join(os.path.dirname(program), "keyfold-bridge")
    work = tempfile.mkdtemp(prefix="keyfold-read-bench-")
    try:
        env = dict(os.environ, HOME=os.path.join(work, "home"), XDG_DATA_HOME=os.path.join(work, "data"),
                   XDG_STATE_HOME=os.path.join(work, "state"))
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        os.makedirs(env["HOME"])
        db = os.path.join(work, "keyfold.sqlite")

        def assistant(request):
            return run([program, "--assistant", "--database", db], json.dumps(request).encode(), env)

        open(db, "wb").close()
        assistant({"action": "describe"})  # brings the empty file to the current schema
        connection = sqlite3.connect(db)
        connection.executescript(SEED)
        connection.close()
        archive = os.path.join(work, "export.zip")
        assert json.loads(assistant({"action": "export_backup", "path": archive})[0])["ok"]
        valid = os.path.join(work, "valid")
        with zipfile.ZipFile(archive) as zipped:
            zipped.extractall(valid)
        current = json.loads(assistant({"action": "inspect_backup", "folder": valid})[0])["data"]["currentDataHash"]

        def commas_folder(name, start, count, end):
            folder = os.path.join(work, name)
            shutil.copytree(valid, folder)
            bookings = os.path.join(folder, "bookings.csv")
            with open(bookings, "wb") as f:
                f.write(start)
                for _ in range(count // 10_000_000):
                    f.write(b"," * 10_000_000)
                f.write(end)
            manifest_path = os.path.join(folder, "manifest.json")
            with open(manifest_path) as f:
                manifest = json.load(f)
            manifest["sha256"]["bookings.csv"] = sha256_file(bookings)
            with open(manifest_path, "w") as f:
                json.dump(manifest, f, indent=2)
            return folder

        with open(os.path.join(valid, "bookings.csv"), "rb") as f:
            header = f.readline()
        folders = [("valid", valid),
                   ("record 30M", commas_folder("record-30", header, COMMAS, b"\n")),
                   ("record 60M", commas_folder("record-60", header, 2 * COMMAS, b"\n")),
                   ("no break 30M", commas_folder("no-break-30", b"", COMMAS, b""))]
        safety = (os.path.join(work, "safety-%d.zip" % n) for n in range(10**6))

        def inspect(folder):
            return assistant({"action": "inspect_backup", "folder": folder})

        def restore(folder):
            return assistant({"action": "restore_backup", "confirmReplaceAll": True, "folder": folder,
                              "currentDataHash": current, "safetyPath": next(safety),
                              "manifestHash": sha256_file(os.path.join(folder, "manifest.json"))})

        def window(folder):
            lines = json.dumps({"dialogs": [folder, True]}) + "\n" + json.dumps({"cmd": "backup_restore", "args": {}})
            return run([bridge], (lines + "\n").encode(), env)

        for mode, request in [("inspect", inspect), ("restore", restore), ("window", window)]:
            for name, folder in folders:
                answer, peak, seconds = request(folder)
                print(f"{mode:8} {name:13} peak {peak:7.1f} MB  {seconds:6.2f} s  {answer[:110]}")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
