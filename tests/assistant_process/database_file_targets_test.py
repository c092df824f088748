"""No file that Keyfold creates or replaces on a caller's path lands on the database file or one
of its SQLite companions, whichever road and spelling leads there: refused with one message
before anything is written, and the live data stays as it was."""

import json
import os
import unittest
import zipfile

import support
from support import STANDARD_SEED

REFUSED = "This file belongs to Keyfold's database. Choose another filename."
SYMLINK_REFUSED = "Refusing a symlink output file"
PDF = b"%PDF-1.7\n1 0 obj\n<<>>\nendobj\n%%EOF\n"


class DatabaseFileTargetsTest(unittest.TestCase):
    def setUp(self):
        self.db = support.AssistantDatabase()
        self.addCleanup(self.db.cleanup)
        self.db.sql(STANDARD_SEED)
        self.booking = self.db.data({"action": "create_booking", "booking": {
            "requestId": "create-0001", "apartmentId": 1, "guest": "Ana Horvat", "email": "ana@example.com",
            "arrival": "2030-01-01", "departure": "2030-01-04"}})["booking"]
        self.window = self.db.window()
        self.addCleanup(lambda: self.window.process.poll() is None and self.window.close())

        ws = self.db.ws
        os.symlink(self.db.folder, ws.path("data-link"))
        os.makedirs(ws.path("links"))
        os.symlink(self.db.path + "-journal", ws.path("links", "to-journal"))  # dangles
        self.spellings = [
            self.db.path,
            self.db.path + "-journal",
            self.db.path + "-wal",
            self.db.path + "-shm",
            os.path.join(ws.path("links"), "..", os.path.relpath(self.db.path, ws.path())),
            os.path.join(ws.path("data-link"), "keyfold.sqlite-journal"),
            ws.path("links", "to-journal"),
        ]

    def assert_untouched(self, before):
        self.assertEqual(self.db.file_bytes(), before)
        self.assertEqual(os.listdir(self.db.folder), ["keyfold.sqlite"])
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
        # The live database is still one: the window reads it as before.
        self.assertEqual(len(self.window.call("load_data")["value"]["bookings"]), 1)


if __name__ == "__main__":
    unittest.main()
