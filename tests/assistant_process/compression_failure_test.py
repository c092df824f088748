"""A compression step that throws (as one that runs out of memory on its thread does) ends the
archive it belongs to with one answer, on every road that builds an archive: the assistant's
export and restore, and the window's export, automatic backup and restore. Nothing is written
under a final name, the data stays as it was, and the window goes on to its next command.

The failure is made by a library preloaded in front of zlib that throws from one chosen call,
so no memory limit is involved and every run fails at the same step."""

import os
import re
import unittest
import zipfile

import support
from support import STANDARD_SEED

OUT_OF_MEMORY = "Keyfold ran out of memory before finishing the request."
STOPPED = "The request stopped unexpectedly."
AUTO_NAME = re.compile(r"Keyfold-auto-[0-9]{19}\.zip")
THROWING_DEFLATE = os.environ.get("KEYFOLD_THROWING_DEFLATE", "")

# Enough reservations that bookings.csv spans several blocks, compressed on several threads at once.
SEED = STANDARD_SEED + """
WITH RECURSIVE n(value) AS (SELECT 0 UNION ALL SELECT value+1 FROM n WHERE value<9999)
INSERT INTO bookings(apartment_id,guest,arrival,departure,adults,children,total_cents,deposit_cents,notes)
  SELECT 1+value%2,'Guest '||value,date('2020-01-01','+'||(value/2*3)||' days'),
         date('2020-01-01','+'||(value/2*3+2)||' days'),1,0,10000,0,printf('%.1000c','n')
  FROM n;
"""


def outcome(reply):
    """A window reply without the dialogs it showed."""
    return {key: value for key, value in reply.items() if key != "shown"}


def throwing(kind, call):
    """The environment that makes the `call`-th compression step of a process throw `kind`."""
    return {"LD_PRELOAD": THROWING_DEFLATE, "KEYFOLD_TEST_DEFLATE_THROWS": "%s@%d" % (kind, call)}


class CompressionFailureTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.db = support.AssistantDatabase()
        cls.db.sql(SEED)
        # Which step fails: the first table's only block; the first block of bookings.csv (the sixth
        # table), with the blocks after it on their way; its fifth, with blocks before and after it
        # in flight.
        cls.steps = [1, 6, 10]

    @classmethod
    def tearDownClass(cls):
        cls.db.cleanup()

    def setUp(self):
        self.out = self.db.ws.path("out-" + self.id().rsplit(".", 1)[1])
        os.makedirs(self.out)
        self.before = self.db.file_bytes()

    def assert_nothing_changed(self):
        self.assertEqual(self.db.file_bytes(), self.before)
        self.assertEqual(sorted(os.listdir(self.db.folder)), ["keyfold.sqlite"])

    def test_the_preloaded_failure_reaches_the_bookings_blocks(self):
        # bookings.csv, compressed after five small tables, takes more steps than the last one chosen.
        path = os.path.join(self.out, "whole.zip")
        self.db.data({"action": "export_backup", "path": path})
        with zipfile.ZipFile(path) as archive:
            self.assertGreater(archive.getinfo("bookings.csv").file_size, 6 << 20)
            self.assertIsNone(archive.testzip())

    def test_the_assistant_answers_its_error_line_and_writes_nothing(self):
        folder = self.db.ws.path("extracted")
        if not os.path.isdir(folder):
            exported = os.path.join(self.out, "source.zip")
            self.db.data({"action": "export_backup", "path": exported})
            with zipfile.ZipFile(exported) as archive:
                archive.extractall(folder)
            os.remove(exported)
        digests = self.db.data({"action": "inspect_backup", "folder": folder})
        restore = {"action": "restore_backup", "confirmReplaceAll": True, "folder": folder,
                   "currentDataHash": digests["currentDataHash"], "manifestHash": digests["manifestHash"],
                   "safetyPath": os.path.join(self.out, "safety.zip")}
        for kind, message in [("bad_alloc", OUT_OF_MEMORY), ("error", STOPPED)]:
            for step in self.steps:
                for request in [{"action": "export_backup", "path": os.path.join(self.out, "backup.zip")}, restore]:
                    with self.subTest(kind=kind, step=step, action=request["action"]):
                        code, out, err = self.db.send(request, **throwing(kind, step))
                        self.assertEqual((code, out, err), (1, support.error_line(message), b""))
                        self.assertEqual(os.listdir(self.out), [])
                        self.assert_nothing_changed()

    def test_the_window_answers_the_failure_and_goes_on(self):
        folder = self.db.ws.path("window-extracted")
        chosen = os.path.join(self.out, "Keyfold-backup.zip")
        for step in self.steps:
            with self.subTest(step=step):
                window = self.db.window(**throwing("bad_alloc", step))
                self.addCleanup(lambda: window.process.poll() is None and window.process.kill())
                window.send({"dialogs": [chosen]})
                self.assertEqual(window.receive(), {"ok": True})
                self.assertEqual(outcome(window.call("backup_export")), {"ok": False, "error": OUT_OF_MEMORY})
                self.assertEqual(os.listdir(self.out), [])
                # The next command runs as usual: this export compresses past the failed step.
                window.send({"dialogs": [chosen]})
                self.assertEqual(window.receive(), {"ok": True})
                self.assertEqual(outcome(window.call("backup_export")), {"ok": True, "value": chosen})
                with zipfile.ZipFile(chosen) as archive:
                    self.assertIsNone(archive.testzip())
                    if not os.path.isdir(folder):
                        archive.extractall(folder)
                os.remove(chosen)
                self.assertEqual(window.close()[0], 0)

        # Each in a window of its own, so that its archive is the first the window builds.
        for step in self.steps:
            for command, dialogs, args in [("backup_auto_save", None, {"folder": self.out}),
                                           ("backup_restore", [folder, True], {})]:
                with self.subTest(step=step, command=command):
                    window = self.db.window(**throwing("bad_alloc", step))
                    self.addCleanup(lambda: window.process.poll() is None and window.process.kill())
                    if dialogs:
                        window.send({"dialogs": dialogs})
                        self.assertEqual(window.receive(), {"ok": True})
                    self.assertEqual(outcome(window.call(command, args)), {"ok": False, "error": OUT_OF_MEMORY})
                    self.assertEqual(os.listdir(self.out), [])
                    self.assert_nothing_changed()
                    saved = window.call("backup_auto_save", {"folder": self.out})
                    self.assertTrue(saved["ok"], saved)
                    self.assertRegex(os.path.basename(saved["value"]), AUTO_NAME)
                    os.remove(saved["value"])
                    self.assertEqual(window.close()[0], 0)
        self.assert_nothing_changed()


if __name__ == "__main__":
    unittest.main()
