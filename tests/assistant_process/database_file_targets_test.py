"""No file that Keyfold creates or replaces on a caller's path lands on the database file or one
of its SQLite companions, whichever road and spelling leads there: refused with one message
before anything is written, and the live data stays as it was."""

import json
import os
import shlex
import subprocess
import unittest
import zipfile

import support
from support import STANDARD_SEED

REFUSED = "This file belongs to Keyfold's database. Choose another filename."
SYMLINK_REFUSED = "Refusing a symlink output file"
PDF = b"%PDF-1.7\n1 0 obj\n<<>>\nendobj\n%%EOF\n"


def mount_again_command(folder, mount_point):
    """The command that runs a program (its words follow) in a mount namespace of its own, in which
    `folder` is mounted a second time at `mount_point`; None where the system allows no such
    namespace. A user namespace joins in where the process may not mount."""
    for namespaces in (["--mount"], ["--mount", "--map-root-user"]):
        command = ["unshare", *namespaces, "--", "sh", "-c", 'mount --bind "$1" "$2" && shift 2 && exec "$@"', "sh",
                   folder, mount_point]
        if subprocess.run(command + ["true"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0:
            return command
    return None


def wrapped_program(program, prefix, script):
    """A script at `script` that runs `program` with its arguments behind the words of `prefix`."""
    with open(script, "w") as f:
        f.write("#!/bin/sh\nexec %s %s \"$@\"\n" % (" ".join(map(shlex.quote, prefix)), shlex.quote(program)))
    os.chmod(script, 0o755)
    return script


class DatabaseFileTargetsTest(unittest.TestCase):
    def setUp(self):
        self.db = support.AssistantDatabase()
        self.addCleanup(self.db.cleanup)
        self.db.sql(STANDARD_SEED)
        self.booking = self.db.data({"action": "create_booking", "booking": {
            "requestId": "create-0001", "apartmentId": 1, "guest": "Ana Horvat", "email": "ana@example.com",
            "arrival": "2030-01-01", "departure": "2030-01-04"}})["booking"]

        ws = self.db.ws
        sub = os.path.join(self.db.folder, "sub")
        os.makedirs(sub)
        os.symlink(self.db.folder, ws.path("data-link"))
        os.makedirs(ws.path("links"))
        os.symlink(self.db.path + "-journal", ws.path("links", "to-journal"))  # dangles
        os.symlink(sub, ws.path("links", "to-sub"))
        # The programs start in a subfolder of the data folder.
        self.addCleanup(os.chdir, os.getcwd())
        os.chdir(sub)
        self.spellings = [
            self.db.path,
            self.db.path + "-journal",
            self.db.path + "-wal",
            self.db.path + "-shm",
            os.path.join(ws.path("links"), "..", os.path.relpath(self.db.path, ws.path())),
            os.path.join(ws.path("data-link"), "keyfold.sqlite-journal"),
            ws.path("links", "to-journal"),
            # The kernel follows a link before "..": these lead into the data folder.
            os.path.join(ws.path("links", "to-sub"), "..", "keyfold.sqlite-journal"),
            "/proc/self/cwd/../keyfold.sqlite-journal",
        ]
        # A second mount of the data folder, where the system allows one: the programs then run where
        # it is seen.
        bound = ws.path("bound")
        os.makedirs(bound)
        prefix = mount_again_command(self.db.folder, bound)
        bridge = support.BRIDGE_BINARY
        if prefix is not None:
            self.db.binary = wrapped_program(self.db.binary, prefix, ws.path("keyfold-bound"))
            bridge = wrapped_program(bridge, prefix, ws.path("keyfold-bridge-bound"))
            self.spellings.append(os.path.join(bound, "keyfold.sqlite-journal"))
        self.neighbours = [os.path.join(ws.path("links", "to-sub"), "..", "keyfold-copy.zip")]
        if prefix is not None:
            self.neighbours.append(os.path.join(bound, "keyfold-copy.zip"))
        self.window = self.db.window(executable=bridge)
        self.addCleanup(lambda: self.window.process.poll() is None and self.window.close())

    def assert_untouched(self, before):
        self.assertEqual(self.db.file_bytes(), before)
        self.assertEqual(sorted(os.listdir(self.db.folder)), ["keyfold.sqlite", "sub"])
        self.assertEqual(os.listdir(os.path.join(self.db.folder, "sub")), [])
        self.assertEqual([b["id"] for b in self.db.data({"action": "list_bookings"})], [self.booking["id"]])

    def test_the_assistant_refuses_every_road(self):
        prepared = json.loads(self.window.call("document_prepare", {
            "bookingId": self.booking["id"], "kind": "voucher", "snapshot": json.dumps({
                "booking": {"id": self.booking["id"], "guest": "Ana Horvat", "arrival": "2030-01-01"},
                "apartment": "Sea View", "issueDate": "2029-12-01", "template": {}, "details": {}})})["value"])
        self.assertTrue(self.window.call("document_complete", {"id": prepared["id"], "bytes": list(PDF)})["ok"])

        out = self.db.ws.path("out")
        os.makedirs(out)
        archive = os.path.join(out, "backup.zip")
        self.db.data({"action": "export_backup", "path": archive})
        folder = self.db.ws.path("backup")
        with zipfile.ZipFile(archive) as zipped:
            zipped.extractall(folder)
        digests = self.db.data({"action": "inspect_backup", "folder": folder})

        before = self.db.file_bytes()
        for path in self.spellings:
            with self.subTest(path=path):
                self.assertEqual(self.db.error({"action": "export_backup", "path": path}), REFUSED)
                self.assertEqual(self.db.error({
                    "action": "restore_backup", "confirmReplaceAll": True, "folder": folder,
                    "currentDataHash": digests["currentDataHash"], "manifestHash": digests["manifestHash"],
                    "safetyPath": path}), REFUSED)
                # A final link is refused as such, before it is followed.
                self.assertIn(self.db.error({"action": "export_document", "id": prepared["id"], "path": path}),
                              (REFUSED, SYMLINK_REFUSED))
                self.assert_untouched(before)
        self.assertEqual(os.listdir(out), ["backup.zip"])
        # A neighbour of the database, reached the same ways, is written as any file.
        for path in self.neighbours:
            for request in [{"action": "export_backup", "path": path},
                            {"action": "export_document", "id": prepared["id"], "path": path}]:
                with self.subTest(path=path, action=request["action"]):
                    self.db.data(request)
                    self.assertTrue(os.path.isfile(os.path.join(self.db.folder, "keyfold-copy.zip")))
                    os.remove(os.path.join(self.db.folder, "keyfold-copy.zip"))
                    self.assert_untouched(before)

    def test_the_windows_save_dialogs_refuse_every_road(self):
        before = self.db.file_bytes()
        for path in self.spellings:
            with self.subTest(path=path):
                for command, args in [("backup_export", {}),
                                      ("export_pdf", {"bytes": list(PDF), "filename": "voucher.pdf"})]:
                    self.window.send({"dialogs": [path]})
                    self.assertEqual(self.window.receive(), {"ok": True})
                    reply = self.window.call(command, args)
                    self.assertEqual((reply["ok"], reply["error"]), (False, REFUSED), command)
                self.assert_untouched(before)
        for path in self.neighbours:
            for command, args in [("backup_export", {}),
                                  ("export_pdf", {"bytes": list(PDF), "filename": "voucher.pdf"})]:
                with self.subTest(path=path, command=command):
                    self.window.send({"dialogs": [path]})
                    self.assertEqual(self.window.receive(), {"ok": True})
                    self.assertTrue(self.window.call(command, args)["ok"])
                    os.remove(os.path.join(self.db.folder, "keyfold-copy.zip"))
                    self.assert_untouched(before)
        # The live database is still one: the window reads it as before.
        self.assertEqual(len(self.window.call("load_data")["value"]["bookings"]), 1)


if __name__ == "__main__":
    unittest.main()
