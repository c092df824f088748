"""The assistant's backups: export once to a named path, inspect an extracted backup, restore it
only with an explicit confirmation and both digests, after a safety archive."""

import collections
import hashlib
import itertools
import json
import os
import resource
import shutil
import sqlite3
import subprocess
import threading
import time
import unittest
import zipfile

import support
from support import STANDARD_SEED

CONFIRM = "Restoring replaces all data. Explicit confirmation is required."
STALE = "Data changed or expected record missing. Read it again before retrying."
EXISTS = "File already exists with different contents. Choose another filename."
ABSOLUTE = "Use an absolute path"
NO_FILE = "No such file or directory"

# Three apartments (one archived) and ten reservations (two cancelled).
COUNTED_SEED = STANDARD_SEED + """
UPDATE apartments SET archived=1 WHERE id=3;
WITH RECURSIVE n(value) AS (SELECT 1 UNION ALL SELECT value+1 FROM n WHERE value<10)
INSERT INTO bookings(apartment_id,guest,arrival,departure,adults,children,total_cents,deposit_cents,cancelled,
  created_at,updated_at)
  SELECT 1,'Guest '||value,date('2025-01-01','+'||(value*3)||' days'),date('2025-01-01','+'||(value*3+2)||' days'),
         1,0,10000,0,value>8,'2025-01-01 00:00:00','2025-01-01 00:00:00'
  FROM n;
"""


# The assistant's address space in the huge-file test (it needs a few dozen MiB), and a CSV file
# larger than that.
ADDRESS_SPACE_LIMIT = 192 << 20
HUGE_CSV_SIZE = 256 << 20

# Empty fields in the comma-file test: far more than that address space could keep a string for.
COMMAS = 8 << 20

# Restores raced against writers of another process: rounds, and writers in each.
RACE_ROUNDS = 16
RACE_WRITERS = 2


def write_racing_reservation(database, guest, day, delay, hold, acknowledged):
    """After `delay`, one reservation in an immediate transaction held open for `hold` before its
    commit; its guest joins `acknowledged` once the commit succeeded."""
    time.sleep(delay)
    connection = sqlite3.connect(database, isolation_level=None, timeout=30)
    try:
        connection.execute("BEGIN IMMEDIATE")
        connection.execute(
            "INSERT INTO bookings(apartment_id,guest,arrival,departure,adults,children,total_cents,deposit_cents) "
            "VALUES(1,?,date('2030-01-01','+'||?||' days'),date('2030-01-01','+'||?||' days'),1,0,0,0)",
            (guest, 2 * day, 2 * day + 1))
        time.sleep(hold)
        connection.execute("COMMIT")
        acknowledged.append(guest)
    except sqlite3.OperationalError:
        pass  # never acknowledged: the write lock stayed taken too long
    finally:
        connection.close()


def sha256_file(path):
    return hashlib.sha256(support.read_bytes(path)).hexdigest()


class BackupActionsTest(unittest.TestCase):
    def setUp(self):
        self.db = support.AssistantDatabase()
        self.addCleanup(self.db.cleanup)
        self.db.sql(COUNTED_SEED)
        self.out = self.db.ws.path("out")
        os.makedirs(self.out)
        self.names = (self.db.ws.path("out", "file-%d.zip" % n) for n in itertools.count())
        self.request_ids = ("backup-request-%04d" % n for n in itertools.count())

    # Helpers

    def export(self, path=None):
        path = path or next(self.names)
        self.assertEqual(self.db.data({"action": "export_backup", "path": path}), {"path": path})
        return path

    def extracted(self, name="backup"):
        """A fresh export of the live data, extracted into a folder of its own."""
        folder = self.db.ws.path(name)
        with zipfile.ZipFile(self.export()) as archive:
            archive.extractall(folder)
        return folder

    def inspect(self, folder):
        return self.db.data({"action": "inspect_backup", "folder": folder})

    def restore_request(self, backup, digests, **changes):
        request = {"action": "restore_backup", "confirmReplaceAll": True, "folder": backup,
                   "currentDataHash": digests["currentDataHash"], "manifestHash": digests["manifestHash"],
                   "safetyPath": os.path.join(self.out, "safety.zip")}
        for key, value in changes.items():
            if value is None:
                request.pop(key)
            else:
                request[key] = value
        return request

    def assert_refused_in_little_memory(self, cases):
        """Each (folder, message): inspect_backup and restore_backup of the folder, run in an address
        space smaller than reading its files whole would take, answer the message and change nothing."""
        current = sha256_file(self.export())
        before = self.db.file_bytes()
        out_before = sorted(os.listdir(self.out))

        def limited():
            resource.setrlimit(resource.RLIMIT_AS, (ADDRESS_SPACE_LIMIT, ADDRESS_SPACE_LIMIT))

        for folder, message in cases:
            manifest = os.path.join(folder, "manifest.json")
            small = os.path.getsize(manifest) < 1 << 20
            digests = {"currentDataHash": current, "manifestHash": sha256_file(manifest) if small else "0" * 64}
            for request in [{"action": "inspect_backup", "folder": folder}, self.restore_request(folder, digests)]:
                with self.subTest(folder=os.path.basename(folder), action=request["action"]):
                    answered = subprocess.run([support.BINARY, "--assistant"], input=support.request_bytes(request),
                                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=self.db.env(),
                                              preexec_fn=limited, timeout=120)
                    self.assertEqual((answered.returncode, answered.stderr, answered.stdout),
                                     (1, b"", support.error_line(message)))
                    self.assertEqual(self.db.file_bytes(), before)
                    self.assertEqual(sorted(os.listdir(self.out)), out_before)

    def change_data(self):
        return self.db.data({"action": "set_advance_percentage", "requestId": next(self.request_ids),
                             "expected": self.db.data({"action": "list_pricing"}), "percentBps": 2500})

    # export_backup

    def test_export_writes_once(self):
        path = os.path.join(self.out, "Keyfold backup ž.zip")
        self.export(path)
        first = os.stat(path)
        written = support.read_bytes(path)
        with zipfile.ZipFile(path) as archive:
            self.assertIn("manifest.json", archive.namelist())

        # Unchanged data: the same bytes, the same answer, the file not written again.
        code, out, err = self.db.send({"action": "export_backup", "path": path})
        self.assertEqual((code, err), (0, b""))
        self.assertEqual(out, ('{"data":{"path":' + support.compact(path) + '},"ok":true}\n').encode())
        again = os.stat(path)
        self.assertEqual((again.st_ino, again.st_mtime_ns, again.st_size), (first.st_ino, first.st_mtime_ns, first.st_size))

        # Other bytes now: refused, the file untouched.
        self.change_data()
        self.assertEqual(self.db.error({"action": "export_backup", "path": path}), EXISTS)
        self.assertEqual(support.read_bytes(path), written)
        self.assertEqual(os.stat(path).st_mtime_ns, first.st_mtime_ns)

    def test_export_path_problems(self):
        os.mkdir(os.path.join(self.out, "a folder"))
        for path, message in [
            (None, "Missing path"),
            (5, "Missing path"),
            ("", ABSOLUTE),
            ("relative.zip", ABSOLUTE),
            ("./relative.zip", ABSOLUTE),
            (os.path.join(self.out, "missing", "backup.zip"), NO_FILE),
            (os.path.join(self.out, "a folder"), "Is a directory"),
        ]:
            with self.subTest(path=path):
                request = {"action": "export_backup"}
                if path is not None:
                    request["path"] = path
                self.assertEqual(self.db.error(request), message)
        self.assertEqual(os.listdir(self.out), ["a folder"])

    # inspect_backup

    def test_inspect_reports_the_backup_and_both_digests(self):
        folder = self.extracted()
        # The live data changes afterwards: the counts are the backup's, the data digest today's.
        self.db.sql("DELETE FROM bookings; UPDATE apartments SET name='Renamed' WHERE id=1;")
        fresh = self.export()
        answer = self.inspect(folder)
        self.assertEqual(answer, {
            "apartments": 3,
            "currentDataHash": sha256_file(fresh),
            "folder": folder,
            "manifestHash": sha256_file(os.path.join(folder, "manifest.json")),
            "reservations": 10,
        })
        code, out, _ = self.db.send({"action": "inspect_backup", "folder": folder})
        self.assertEqual(out, ('{"data":' + support.compact(answer) + ',"ok":true}\n').encode())

    def test_inspect_refusals(self):
        folder = self.extracted()
        no_manifest = self.db.ws.path("no-manifest")
        os.mkdir(no_manifest)
        fifo_manifest = self.db.ws.path("fifo-manifest")
        os.mkdir(fifo_manifest)
        os.mkfifo(os.path.join(fifo_manifest, "manifest.json"))
        with open(os.path.join(folder, "apartments.csv"), "ab") as f:
            f.write(b"\n")
        for request, message in [
            ({}, "Missing folder"),
            ({"folder": ["/tmp"]}, "Missing folder"),
            ({"folder": "backup"}, ABSOLUTE),
            ({"folder": no_manifest}, NO_FILE),
            # A special file is never opened: reading a FIFO would wait for ever.
            ({"folder": fifo_manifest}, "Invalid argument"),
            # A NUL would cut the path short for the kernel: here it would name the manifest.
            ({"folder": os.path.join(folder, "manifest.json") + "\u0000"}, "Invalid argument"),
            ({"folder": folder}, "Backup file is missing, changed or damaged: apartments.csv"),
        ]:
            with self.subTest(request=request):
                self.assertEqual(self.db.error(dict(action="inspect_backup", **request)), message)

    def test_huge_files_are_refused_before_they_are_read_or_read_in_pieces(self):
        # Sparse files: a manifest of 100 GiB, and a bookings.csv larger than all the memory the
        # assistant may take here, so that reading either whole could not succeed.
        huge_manifest = self.extracted("huge-manifest")
        os.truncate(os.path.join(huge_manifest, "manifest.json"), 100 << 30)
        huge_csv = self.extracted("huge-csv")
        os.truncate(os.path.join(huge_csv, "bookings.csv"), HUGE_CSV_SIZE)
        self.assert_refused_in_little_memory([
            (huge_manifest, "The file manifest.json is too large to be a backup manifest."),
            (huge_csv, "Backup file is missing, changed or damaged: bookings.csv")])

    def test_a_file_of_commas_is_refused_in_little_memory(self):
        # bookings.csv listed under its own digest: the header and a record of nothing but
        # commas, or commas and no line break at all.
        def commas(name, start, end):
            folder = self.extracted(name)
            bookings = os.path.join(folder, "bookings.csv")
            with open(bookings, "rb") as f:
                header = f.readline()
            with open(bookings, "wb") as f:
                f.write((header if start else b"") + b"," * COMMAS + end)
            manifest_path = os.path.join(folder, "manifest.json")
            with open(manifest_path) as f:
                manifest = json.load(f)
            manifest["sha256"]["bookings.csv"] = sha256_file(bookings)
            with open(manifest_path, "w") as f:
                json.dump(manifest, f)
            return folder

        cases = [(commas("comma-record", True, b"\n"),
                  "CSV record on line 2 has %d fields; the header has 21." % (COMMAS + 1)),
                 (commas("comma-header", False, b""), "Invalid columns in bookings.csv")]
        self.assert_refused_in_little_memory(cases)

    # restore_backup

    def test_every_guard_in_order_leaves_everything_as_it_was(self):
        folder = self.extracted()
        inspected = self.inspect(folder)
        broken = self.extracted("broken")
        with open(os.path.join(broken, "bookings.csv"), "ab") as f:
            f.write(b"\n")
        broken_inspected = dict(inspected, manifestHash=sha256_file(os.path.join(broken, "manifest.json")))
        no_manifest = self.db.ws.path("no-manifest")
        os.mkdir(no_manifest)
        taken = os.path.join(self.out, "taken.zip")
        with open(taken, "wb") as f:
            f.write(b"other bytes")
        upper = inspected["currentDataHash"].upper()
        stale_data = hashlib.sha256(b"yesterday").hexdigest()
        damaged = "Backup file is missing, changed or damaged: bookings.csv"
        r = self.restore_request
        cases = [
            # The confirmation comes first, before any other key is looked at.
            (r(folder, inspected, confirmReplaceAll=None, folder=None, currentDataHash=None), CONFIRM),
            (r(folder, inspected, confirmReplaceAll="true"), CONFIRM),
            (r(folder, inspected, confirmReplaceAll=1), CONFIRM),
            (r(folder, inspected, confirmReplaceAll=False), CONFIRM),
            (r(folder, inspected, folder=None, currentDataHash=None), "Missing folder"),
            (r(folder, inspected, folder="backup", currentDataHash=None), ABSOLUTE),
            # The data digest before the folder is read: a stale one wins over a missing folder.
            (r(folder, inspected, currentDataHash=None, folder="/nowhere"), STALE),
            (r(folder, inspected, currentDataHash=upper), STALE),
            (r(folder, inspected, currentDataHash=stale_data, folder=no_manifest), STALE),
            (r(folder, inspected, currentDataHash=5), STALE),
            (r(no_manifest, inspected), NO_FILE),
            (r(folder, inspected, manifestHash=None), STALE),
            (r(folder, inspected, manifestHash=inspected["manifestHash"].upper()), STALE),
            (r(folder, inspected, manifestHash=stale_data), STALE),
            # The validation comes before the safety path is read.
            (r(broken, broken_inspected, safetyPath=None), damaged),
            (r(folder, inspected, safetyPath=None), "Missing safetyPath"),
            (r(folder, inspected, safetyPath="safety.zip"), ABSOLUTE),
            (r(folder, inspected, safetyPath=taken), EXISTS),
            (r(folder, inspected, safetyPath=os.path.join(self.out, "missing", "safety.zip")), NO_FILE),
        ]
        before = self.db.file_bytes()
        out_before = sorted(os.listdir(self.out))
        for request, message in cases:
            with self.subTest(request={k: v for k, v in request.items() if k != "action"}):
                self.assertEqual(self.db.error(request), message)
                self.assertEqual(self.db.file_bytes(), before)
                self.assertEqual(sorted(os.listdir(self.out)), out_before)
        self.assertEqual(support.read_bytes(taken), b"other bytes")

    def test_a_change_after_inspect_makes_the_restore_stale(self):
        folder = self.extracted()
        inspected = self.inspect(folder)
        self.change_data()
        window = self.db.window()
        self.addCleanup(window.close)
        for change in [None, "window"]:
            if change == "window":
                inspected = self.inspect(folder)
                reply = window.call("advance_save", {"percentBps": 1000})
                self.assertTrue(reply["ok"], reply)
            with self.subTest(change=change or "assistant"):
                before = self.db.file_bytes()
                self.assertEqual(self.db.error(self.restore_request(folder, inspected)), STALE)
                self.assertEqual(self.db.file_bytes(), before)
                self.assertFalse(os.path.exists(os.path.join(self.out, "safety.zip")))

    def test_a_folder_replaced_after_inspect_restores_nothing(self):
        # The inspected folder's files are swapped for those of another backup, manifest included:
        # the restore answers the digest's message and replaces nothing.
        other = self.extracted("other")
        self.db.sql("UPDATE apartments SET name='Renamed' WHERE id=1;")
        folder = self.extracted()
        inspected = self.inspect(folder)
        shutil.rmtree(folder)
        shutil.copytree(other, folder)
        before = self.db.file_bytes()
        self.assertEqual(self.db.error(self.restore_request(folder, inspected)), STALE)
        self.assertEqual(self.db.file_bytes(), before)
        self.assertFalse(os.path.exists(os.path.join(self.out, "safety.zip")))
        # Inspected anew, the digest is that of the manifest now there, and the restore brings
        # back the data it lists.
        again = self.inspect(folder)
        self.assertEqual(again["manifestHash"], sha256_file(os.path.join(folder, "manifest.json")))
        self.assertNotEqual(again["manifestHash"], inspected["manifestHash"])
        self.assertEqual(self.db.data(self.restore_request(folder, again))["restored"], True)
        self.assertNotIn("Renamed", [a["name"] for a in self.db.data({"action": "list_apartments"})])

    def test_restore_replaces_the_data_and_the_ledger(self):
        folder = self.extracted()
        backup_pricing = self.db.data({"action": "list_pricing"})
        backup_apartments = self.db.data({"action": "list_apartments"})
        # Changes after the backup, one of them recorded in the ledger.
        later = {"action": "set_advance_percentage", "requestId": "after-the-backup",
                 "expected": backup_pricing, "percentBps": 4200}
        self.assertEqual(self.db.data(later), {"percentBps": 4200})
        self.db.sql("UPDATE apartments SET name='Renamed' WHERE id=1;")
        self.assertEqual(self.db.data({"action": "operation_status", "requestId": "after-the-backup"}),
                         {"completed": True})

        inspected = self.inspect(folder)
        pre_restore = self.export()
        safety = os.path.join(self.out, "safety.zip")
        code, out, err = self.db.send(self.restore_request(folder, inspected))
        self.assertEqual((code, err), (0, b""))
        self.assertEqual(out, ('{"data":{"restored":true,"safetyPath":' + support.compact(safety) + '},"ok":true}\n')
                         .encode())
        # The safety archive is the archive whose digest the caller sent back.
        self.assertEqual(sha256_file(safety), inspected["currentDataHash"])
        self.assertEqual(support.read_bytes(safety), support.read_bytes(pre_restore))

        self.assertEqual(self.db.data({"action": "list_pricing"}), backup_pricing)
        self.assertEqual(self.db.data({"action": "list_apartments"}), backup_apartments)
        self.assertEqual(self.db.data({"action": "operation_status", "requestId": "after-the-backup"}),
                         {"completed": False})
        # The request recorded after the backup runs again.
        self.assertEqual(self.db.data(later), {"percentBps": 4200})
        self.assertEqual(self.db.data({"action": "list_pricing"})["advance_percent_bps"], 4200)
        self.assertEqual(self.db.rows("SELECT request_id FROM assistant_operations WHERE request_id=?",
                                      ("after-the-backup",)), [("after-the-backup",)])

    def test_a_restore_may_be_repeated_with_the_same_safety_file(self):
        folder = self.extracted()
        self.db.sql("UPDATE apartments SET name='Renamed' WHERE id=1;")
        inspected = self.inspect(folder)
        safety = os.path.join(self.out, "safety.zip")
        # A safety file left by an attempt whose copy failed holds the very same bytes.
        self.export(safety)
        self.assertEqual(self.db.data(self.restore_request(folder, inspected)),
                         {"restored": True, "safetyPath": safety})
        self.assertEqual(sha256_file(safety), inspected["currentDataHash"])
        self.assertNotIn("Renamed", [a["name"] for a in self.db.data({"action": "list_apartments"})])

    def test_a_commit_of_another_process_before_the_replacement_replaces_nothing(self):
        folder = self.extracted()
        self.db.sql("UPDATE apartments SET name='Renamed' WHERE id=1;")
        inspected = self.inspect(folder)
        pre_restore = self.export()
        safety = os.path.join(self.out, "safety.zip")
        # Another process is inside its transaction as the restore starts, and commits once the
        # safety file is on disk: before the restore can take the write lock.
        other = sqlite3.connect(self.db.path, isolation_level=None, timeout=60)
        self.addCleanup(other.close)
        other.execute("BEGIN IMMEDIATE")
        other.execute("UPDATE pricing_settings SET advance_percent_bps=2500 WHERE id=1")
        restore = self.db.start(self.restore_request(folder, inspected))
        try:
            while not os.path.exists(safety) and restore.poll() is None:
                time.sleep(0.001)
            other.execute("COMMIT")
            out, err = restore.communicate(timeout=60)
        finally:
            if restore.poll() is None:
                restore.kill()
                restore.wait()
        self.assertEqual((restore.returncode, err), (1, b""))
        self.assertEqual(out, support.error_line(STALE))
        # Nothing replaced: the change stays, the backup's names did not come back, and the
        # safety archive is complete.
        self.assertEqual(self.db.data({"action": "list_pricing"})["advance_percent_bps"], 2500)
        self.assertIn("Renamed", [a["name"] for a in self.db.data({"action": "list_apartments"})])
        self.assertEqual(sha256_file(safety), inspected["currentDataHash"])
        self.assertEqual(support.read_bytes(safety), support.read_bytes(pre_restore))

        # Read again, the restore goes through.
        again = self.inspect(folder)
        self.assertEqual(self.db.data(self.restore_request(folder, again, safetyPath=os.path.join(self.out, "safety-2.zip"))),
                         {"restored": True, "safetyPath": os.path.join(self.out, "safety-2.zip")})
        self.assertNotIn("Renamed", [a["name"] for a in self.db.data({"action": "list_apartments"})])

    def test_restores_racing_writers_lose_no_acknowledged_write(self):
        # The backup is the seeded data, so the writers' apartment is always there. A first
        # restore, alone, tells how long one takes on this machine.
        folder = self.extracted()
        started = time.monotonic()
        self.assertEqual(self.db.data(self.restore_request(folder, self.inspect(folder)))["restored"], True)
        restore_time = time.monotonic() - started

        acknowledged = []
        outcomes = collections.Counter()
        for round_number in range(RACE_ROUNDS):
            # The writers wait while the digests are read. Each then begins its transaction at a
            # moment of its own, the moments of all rounds spread over the whole restore, and
            # holds it for a quarter of a restore's time before it commits.
            inspected = self.inspect(folder)
            restore = self.db.start(self.restore_request(
                folder, inspected, safetyPath=os.path.join(self.out, "race-%d.zip" % round_number)))
            writers = []
            for writer in range(RACE_WRITERS):
                step = writer * RACE_ROUNDS + round_number
                delay = restore_time * 5 * step / (4 * RACE_ROUNDS * RACE_WRITERS)
                writers.append(threading.Thread(target=write_racing_reservation, args=(
                    self.db.path, "racer-%d" % step, step, delay, restore_time / 4, acknowledged)))
            for thread in writers:
                thread.start()
            out, err = restore.communicate(timeout=60)
            for thread in writers:
                thread.join()
            self.assertEqual(err, b"")
            answer = support.answer_of(out)
            outcomes["restored" if answer["ok"] else answer["error"]] += 1
            # A restore either replaces the data or notices a writer's commit (or waits too long
            # for the write lock); never anything else.
            self.assertTrue(answer["ok"] or answer["error"] in (STALE, "database is locked"), answer)

        # Every acknowledged write is in the data now or in one of the safety archives.
        texts = ["".join(row[0] for row in self.db.rows("SELECT ','||guest||',' FROM bookings"))]
        for name in os.listdir(self.out):
            if name.startswith("race-"):
                with zipfile.ZipFile(os.path.join(self.out, name)) as archive:
                    texts.append(archive.read("bookings.csv").decode("utf-8"))
        missing = [guest for guest in acknowledged if not any("," + guest + "," in text for text in texts)]
        self.assertEqual(missing, [], "%d acknowledged writes; restores: %s" % (len(acknowledged), dict(outcomes)))


if __name__ == "__main__":
    unittest.main()
