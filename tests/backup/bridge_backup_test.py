#!/usr/bin/env python3
"""The desktop backup commands end to end through keyfold-bridge, with scripted dialogs; the
archives are read with Python's zipfile and "unzip -t".

Usage: bridge_backup_test.py <build folder>
"""

import hashlib
import json
import os
import random
import re
import shutil
import sqlite3
import sys
import tempfile
import time
import unittest
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from bridge_process import BridgeProcess, headless_environment  # noqa: E402
from zip_checks import unzip_test  # noqa: E402

BUILD = sys.argv.pop(1) if len(sys.argv) > 1 else "build"
BRIDGE = os.path.join(BUILD, "keyfold-bridge")
SAFETY_NAME = re.compile(r"before-restore-[0-9]{19}\.zip")
AUTO_NAME = re.compile(r"Keyfold-auto-[0-9]{19}\.zip")
CONFIRMATION = ("Replace ALL current data with this backup? A safety ZIP will be saved first. / Zamijeniti SVE "
                "podatke ovom kopijom? Najprije će se spremiti sigurnosni ZIP.")


class Bridge(BridgeProcess):
    """keyfold-bridge over a data folder in `home`, with its dialogs scripted call by call."""

    def __init__(self, home, address_space=None):
        super().__init__(BRIDGE, headless_environment(HOME=home, XDG_DATA_HOME=os.path.join(home, "share")),
                         address_space)

    def call(self, cmd, args=None, dialogs=None):
        if dialogs is not None:
            self.send({"dialogs": dialogs})
            assert self.receive() == {"ok": True}
        self.send({"cmd": cmd, "args": args or {}})
        return self.receive()

    def close(self):
        return super().close()[0]


def read_bytes(path):
    with open(path, "rb") as file:
        return file.read()


class BackupCommands(unittest.TestCase):
    def setUp(self):
        self.home = tempfile.TemporaryDirectory(prefix="keyfold-backup-")
        self.addCleanup(self.home.cleanup)
        self.data_folder = os.path.join(self.home.name, "share", "app.keyfold.Keyfold")
        self.bridge = Bridge(self.home.name)
        self.addCleanup(lambda: self.bridge.process.poll() is None and self.bridge.process.kill())

    def path(self, *parts):
        return os.path.join(self.home.name, *parts)

    def save_apartment(self, name):
        apartment = {"name": name, "adults": 2, "children": 0, "color": "sage", "archived": False}
        reply = self.bridge.call("save_apartment", {"apartment": apartment})
        self.assertTrue(reply["ok"], reply)

    def apartment_names(self):
        return [a["name"] for a in self.bridge.call("load_data")["value"]["apartments"]]

    def export_to(self, path):
        reply = self.bridge.call("backup_export", dialogs=[path])
        self.assertEqual(reply["value"], path, reply)
        return read_bytes(path)

    def test_export_then_restore_brings_the_exported_data_back(self):
        self.save_apartment("Sea")
        # Cancelling writes nothing.
        reply = self.bridge.call("backup_export", dialogs=[None])
        self.assertEqual(reply["value"], None)
        self.assertEqual(reply["shown"], [{"kind": "save", "title": "", "proposedName": "Keyfold-backup.zip",
                                            "filters": [{"name": "ZIP", "extension": "zip"}], "message": ""}])
        self.assertEqual(sorted(os.listdir(self.home.name)), ["share"])

        archive = self.export_to(self.path("Keyfold-backup.zip"))
        self.assertEqual(self.export_to(self.path("again.zip")), archive)  # unchanged data, equal bytes
        code, output = unzip_test(self.path("Keyfold-backup.zip"))
        self.assertEqual(code, 0, output)
        with zipfile.ZipFile(self.path("Keyfold-backup.zip")) as zipped:
            self.assertEqual(len(zipped.namelist()), 14)
            zipped.extractall(self.path("extracted"))

        self.save_apartment("Garden")
        self.assertEqual(self.apartment_names(), ["Garden", "Sea"])
        just_before = self.export_to(self.path("just-before.zip"))

        reply = self.bridge.call("backup_restore", dialogs=[self.path("extracted"), True])
        safety = reply["value"]
        self.assertEqual(os.path.dirname(safety), self.data_folder)
        self.assertRegex(os.path.basename(safety), SAFETY_NAME)
        self.assertEqual(read_bytes(safety), just_before)
        self.assertEqual([d["kind"] for d in reply["shown"]], ["folder", "message"])
        self.assertEqual(reply["shown"][1]["title"], "Keyfold")
        self.assertEqual(reply["shown"][1]["message"], CONFIRMATION)
        self.assertEqual(self.apartment_names(), ["Sea"])
        self.assertEqual(self.export_to(self.path("after.zip")), archive)
        self.assertEqual(self.bridge.close(), 0)

    def test_refused_and_cancelled_restores_write_nothing(self):
        self.save_apartment("Sea")
        self.export_to(self.path("backup.zip"))
        with zipfile.ZipFile(self.path("backup.zip")) as zipped:
            zipped.extractall(self.path("extracted"))
        before = sorted(os.listdir(self.data_folder))

        self.assertEqual(self.bridge.call("backup_restore", dialogs=[None])["value"], None)
        self.assertEqual(self.bridge.call("backup_restore", dialogs=[self.path("extracted"), False])["value"], None)

        with open(self.path("extracted", "apartments.csv"), "a") as damaged:
            damaged.write("2,Other,2,0,blue,0\n")
        reply = self.bridge.call("backup_restore", dialogs=[self.path("extracted"), True])
        self.assertEqual(reply["error"], "Backup file is missing, changed or damaged: apartments.csv")
        self.assertEqual([d["kind"] for d in reply["shown"]], ["folder"])  # no question after a failed dry run
        self.assertEqual(sorted(os.listdir(self.data_folder)), before)
        self.assertEqual(self.apartment_names(), ["Sea"])
        self.assertEqual(self.bridge.close(), 0)

    def test_a_file_of_commas_is_refused_in_little_memory(self):
        # The bridge's address space, ample for a restore here, and the commas of bookings.csv:
        # an empty string kept for each field would need more than that space.
        address_space, commas = 64 << 20, 4 << 20
        self.save_apartment("Sea")
        self.export_to(self.path("backup.zip"))
        with zipfile.ZipFile(self.path("backup.zip")) as zipped:
            zipped.extractall(self.path("extracted"))
        self.assertEqual(self.bridge.close(), 0)
        with open(self.path("extracted", "bookings.csv"), "rb") as f:
            header = f.readline()
        cases = [(header + b"," * commas + b"\n", "CSV record on line 2 has %d fields; the header has 21." % (commas + 1)),
                 (b"," * commas, "Invalid columns in bookings.csv")]
        for number, (bookings, message) in enumerate(cases):
            folder = self.path("commas-%d" % number)
            shutil.copytree(self.path("extracted"), folder)
            with open(os.path.join(folder, "bookings.csv"), "wb") as f:
                f.write(bookings)
            with open(os.path.join(folder, "manifest.json")) as f:
                manifest = json.load(f)
            manifest["sha256"]["bookings.csv"] = hashlib.sha256(bookings).hexdigest()
            with open(os.path.join(folder, "manifest.json"), "w") as f:
                json.dump(manifest, f)
            cases[number] = (folder, message)

        self.bridge = Bridge(self.home.name, address_space)
        before = sorted(os.listdir(self.data_folder))
        for folder, message in cases:
            # The check before the question refuses the folder: no question is asked.
            reply = self.bridge.call("backup_restore", dialogs=[folder])
            self.assertEqual(reply.get("error"), message, reply)
            self.assertEqual([d["kind"] for d in reply["shown"]], ["folder"])
            self.assertEqual(sorted(os.listdir(self.data_folder)), before)
        # The same space serves the restore of the valid folder.
        self.assertTrue(self.bridge.call("backup_restore", dialogs=[self.path("extracted"), True])["ok"])
        self.assertEqual(self.apartment_names(), ["Sea"])
        self.assertEqual(self.bridge.close(), 0)

    def test_the_window_is_served_while_the_question_is_open(self):
        self.save_apartment("Sea")
        self.export_to(self.path("backup.zip"))
        with zipfile.ZipFile(self.path("backup.zip")) as zipped:
            zipped.extractall(self.path("extracted"))
        self.bridge.send({"dialogs": [self.path("extracted"), {"hold": True}]})
        self.assertEqual(self.bridge.receive(), {"ok": True})
        self.bridge.send({"cmd": "backup_restore", "args": {}, "id": "restore"})
        # A synchronous command that needs the lock is answered while the question is open.
        self.bridge.send({"cmd": "load_data", "id": "load"})
        loaded = self.bridge.receive()
        self.assertEqual(loaded["id"], "load")
        self.assertTrue(loaded["ok"], loaded)
        self.bridge.send({"dialogs": [False]})
        replies = [self.bridge.receive(), self.bridge.receive()]
        restore = next(r for r in replies if r.get("id") == "restore")
        self.assertEqual(restore["value"], None)
        self.assertEqual(self.bridge.close(), 0)

    def test_automatic_backups_and_their_folder(self):
        os.makedirs(self.path("auto"))
        first = self.bridge.call("backup_auto_save", {"folder": self.path("auto")})["value"]
        second = self.bridge.call("backup_auto_save", {"folder": self.path("auto")})["value"]
        self.assertNotEqual(first, second)
        for written in (first, second):
            self.assertEqual(os.path.dirname(written), self.path("auto"))
            self.assertRegex(os.path.basename(written), AUTO_NAME)
        self.assertEqual(read_bytes(first), read_bytes(second))
        self.assertEqual(len(os.listdir(self.path("auto"))), 2)
        self.assertEqual(self.bridge.call("backup_auto_save", {"folder": self.path("missing")}),
                         {"ok": False, "error": "The automatic backup folder is unavailable."})
        self.assertEqual(self.bridge.call("backup_auto_save", {"folder": 5})["ok"], False)

        reply = self.bridge.call("backup_select_auto_folder", dialogs=[self.path("auto")])
        self.assertEqual(reply["value"], self.path("auto"))
        self.assertEqual(self.bridge.call("backup_select_auto_folder", dialogs=[None])["value"], None)
        self.assertEqual(self.bridge.close(), 0)

    def test_a_killed_writer_never_leaves_a_partial_automatic_backup(self):
        # Notes of a few megabytes that barely compress make every archive take a while to write.
        self.save_apartment("Sea")
        booking = {"apartmentId": 1, "guest": "Ana", "email": "", "phone": "", "country": "", "source": "Direct",
                   "arrival": "2025-07-01", "departure": "2025-07-03", "adults": 1, "children": 0,
                   "totalCents": 0, "depositCents": 0, "depositPaid": False, "balancePaid": False,
                   "currency": "EUR", "notes": "", "cancelled": False}
        self.assertTrue(self.bridge.call("save_booking", {"booking": booking})["ok"])
        self.assertEqual(self.bridge.close(), 0)
        connection = sqlite3.connect(os.path.join(self.data_folder, "keyfold.sqlite"))
        connection.execute("UPDATE bookings SET notes=hex(randomblob(1500000))")
        connection.commit()
        connection.close()

        folder = self.path("auto")
        os.makedirs(folder)
        # How long a start and one backup take on this machine, so that the kills fall among
        # the writes whatever its speed.
        started = time.monotonic()
        bridge = Bridge(self.home.name)
        self.assertTrue(bridge.call("backup_auto_save", {"folder": folder})["ok"])
        one_backup = time.monotonic() - started
        self.assertEqual(bridge.close(), 0)
        chance = random.Random(11)
        for _ in range(30):
            bridge = Bridge(self.home.name)
            for _ in range(3):
                bridge.send({"cmd": "backup_auto_save", "args": {"folder": folder}})
            time.sleep(chance.uniform(0.0, 3 * one_backup))
            bridge.process.kill()
            bridge.process.wait(timeout=60)
            bridge.process.stdin.close()
            bridge.process.stdout.close()
            bridge.process.stderr.close()

        names = os.listdir(folder)
        finished = [name for name in names if AUTO_NAME.fullmatch(name)]
        self.assertGreater(len(finished), 1)
        # What a kill leaves is a hidden temporary file, never a name of a finished backup.
        self.assertEqual([name for name in names if name not in finished and not name.startswith(".")], [])
        for name in finished:
            self.assertEqual(unzip_test(os.path.join(folder, name))[0], 0, name)


if __name__ == "__main__":
    unittest.main(verbosity=2)
