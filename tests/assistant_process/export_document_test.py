"""export_document: a stored PDF written once to a given path or into KeyfoldData/<year>/ on the
Desktop, named from the stored snapshot, never replacing a file that holds other bytes."""

import hashlib
import json
import os
import unittest

import support
from support import STANDARD_SEED

EXISTS = "File already exists with different contents. Choose another filename."
PDF = b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<<>>\nendobj\n%%EOF\n"
OTHER_PDF = b"%PDF-1.7\nanother rendering\n%%EOF\n"


def snapshot_of(guest="Room 4 & co.", arrival="2026-08-03", issue_date="2026-05-20",
                email="room4@example.com", **booking_extra):
    booking = {"id": 1, "guest": guest, "arrival": arrival, "email": email}
    booking.update(booking_extra)
    return {"booking": booking, "apartment": "Sea View", "issueDate": issue_date,
            "template": {"Owner name": "Marta"}, "details": {}}


def token_of(snapshot_text, pdf):
    """The document token computed independently: the snapshot text as a JSON string and the PDF
    as a list of decimal byte values, or null."""
    second = "null" if pdf is None else "[" + ",".join(str(b) for b in pdf) + "]"
    text = "[" + json.dumps(snapshot_text, ensure_ascii=False) + "," + second + "]"
    return hashlib.sha256(text.encode("utf-8")).hexdigest()


class ExportDocumentTest(unittest.TestCase):
    def setUp(self):
        self.db = support.AssistantDatabase()
        self.addCleanup(self.db.cleanup)
        self.db.sql(STANDARD_SEED)
        self.home = self.db.ws.home
        self.desktop = os.path.join(self.home, "Desktop")
        self.window = self.db.window()
        self.addCleanup(self.close_window)
        self.bookings = 0

    def close_window(self):
        if self.window.process.poll() is None:
            self.window.close()

    def new_booking(self):
        """A reservation of its own, so that each document has its own reservation and kind."""
        day = 1 + self.bookings
        self.bookings += 1
        created = self.db.data({"action": "create_booking", "booking": {
            "requestId": f"create-{day:04d}", "apartmentId": 1, "guest": "Stored Guest",
            "email": "now@example.com", "arrival": f"2030-01-{day:02d}", "departure": f"2030-01-{day + 1:02d}"}})
        return created["booking"]["id"]

    def window_call(self, cmd, args):
        reply = self.window.call(cmd, args)
        self.assertTrue(reply["ok"], reply)
        return reply["value"]

    def issue(self, kind, snapshot, pdf=PDF, booking_id=None):
        """Issues a document the way the window does: prepare, then complete when a PDF is given.
        Answers (document id, the stored snapshot text)."""
        text = json.dumps(snapshot, ensure_ascii=False)
        prepared = json.loads(self.window_call("document_prepare", {
            "bookingId": booking_id or self.new_booking(), "kind": kind, "snapshot": text}))
        if pdf is not None:
            self.window_call("document_complete", {"id": prepared["id"], "bytes": list(pdf)})
        return prepared["id"], text

    def export(self, document_id, **keys):
        return self.db.data(dict({"action": "export_document", "id": document_id}, **keys))

    def export_error(self, document_id, **keys):
        return self.db.error(dict({"action": "export_document", "id": document_id}, **keys))

    def view(self, document_id, kind, text, pdf):
        return {"hasPdf": pdf is not None, "id": document_id, "kind": kind, "snapshot": json.loads(text),
                "token": token_of(text, pdf)}

    def test_desktop_export_names_and_never_replaces(self):
        voucher_snapshot = snapshot_of()
        voucher, voucher_text = self.issue("voucher", voucher_snapshot)
        invoice, invoice_text = self.issue("invoice", snapshot_of())
        year_folder = os.path.join(self.desktop, "KeyfoldData", "2026")
        voucher_file = os.path.join(year_folder, "Room-4---co-voucher-2026.pdf")
        invoice_file = os.path.join(year_folder, f"Room-4---co-invoice-2026-{invoice}-2026.pdf")

        code, first, err = self.db.send({"action": "export_document", "id": voucher})
        self.assertEqual((code, err), (0, b""))
        expected = {"document": self.view(voucher, "voucher", voucher_text, PDF), "email": "room4@example.com",
                    "path": voucher_file, "sha256": hashlib.sha256(PDF).hexdigest()}
        self.assertEqual(first, ('{"data":' + support.compact(expected) + ',"ok":true}\n').encode())
        self.assertEqual(support.read_bytes(voucher_file), PDF)
        self.assertEqual(self.export(invoice)["path"], invoice_file)
        self.assertEqual(support.read_bytes(invoice_file), PDF)
        self.assertEqual(sorted(os.listdir(year_folder)), sorted([os.path.basename(voucher_file),
                                                                  os.path.basename(invoice_file)]))

        # The same PDF again: the same answer, the file untouched.
        written = os.stat(voucher_file)
        self.assertEqual(self.db.send({"action": "export_document", "id": voucher}), (0, first, b""))
        self.assertEqual(os.stat(voucher_file).st_mtime_ns, written.st_mtime_ns)

        # A regenerated voucher with other bytes meets its earlier file and is refused until the
        # caller names a path.
        self.window_call("voucher_complete", {"id": voucher, "snapshot": voucher_text, "bytes": list(OTHER_PDF)})
        self.assertEqual(self.export_error(voucher), EXISTS)
        self.assertEqual(support.read_bytes(voucher_file), PDF)
        elsewhere = self.db.ws.path("voucher-again.pdf")
        self.assertEqual(self.export(voucher, path=elsewhere)["sha256"], hashlib.sha256(OTHER_PDF).hexdigest())
        self.assertEqual(support.read_bytes(elsewhere), OTHER_PDF)
        self.assertEqual(sorted(os.listdir(year_folder)), sorted([os.path.basename(voucher_file),
                                                                  os.path.basename(invoice_file)]))

        # Another guest of the same name in the same year: the same name, refused unless identical.
        twin, _ = self.issue("voucher", snapshot_of(arrival="2026-12-30"), pdf=PDF)
        self.assertEqual(self.export(twin)["path"], voucher_file)
        twin_other, _ = self.issue("voucher", snapshot_of(arrival="2026-01-02"), pdf=OTHER_PDF)
        self.assertEqual(self.export_error(twin_other), EXISTS)
        self.assertEqual(support.read_bytes(voucher_file), PDF)

    def test_desktop_folder_from_user_dirs(self):
        config = os.path.join(self.home, ".config")
        os.makedirs(config)
        with open(os.path.join(config, "user-dirs.dirs"), "w") as f:
            f.write('# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR="$HOME/Schreibtisch"\n')
        document, _ = self.issue("voucher", snapshot_of(guest="Éva Groß", arrival="2027-01-05"))
        path = os.path.join(self.home, "Schreibtisch", "KeyfoldData", "2027", "Éva-Groß-voucher-2027.pdf")
        self.assertEqual(self.export(document)["path"], path)
        self.assertEqual(support.read_bytes(path), PDF)
        self.assertFalse(os.path.exists(self.desktop))

    def test_no_desktop_folder(self):
        document, _ = self.issue("voucher", snapshot_of())
        env = support.base_environment(XDG_DATA_HOME=os.path.join(self.home, ".local", "share"))
        code, out, err = support.run(support.BINARY, ["--assistant"], env=env,
                                     stdin=support.request_bytes({"action": "export_document", "id": document}))
        self.assertEqual((code, out, err), (1, support.error_line("Desktop folder unavailable"), b""))

    def test_given_path(self):
        document, text = self.issue("invoice", snapshot_of())
        target = self.db.ws.path("out", "Rechnung 12.pdf")
        os.makedirs(os.path.dirname(target))
        answer = self.export(document, path=target)
        self.assertEqual(answer, {"document": self.view(document, "invoice", text, PDF),
                                  "email": "room4@example.com", "path": target,
                                  "sha256": hashlib.sha256(PDF).hexdigest()})
        self.assertEqual(support.read_bytes(target), PDF)
        self.assertEqual(os.listdir(os.path.dirname(target)), ["Rechnung 12.pdf"])
        self.assertEqual(self.export(document, path=target), answer)
        # The path is taken as sent, also with "." and ".." inside it.
        dotted = self.db.ws.path("out", ".", "..", "out", "Rechnung 12.pdf")
        self.assertEqual(self.export(document, path=dotted)["path"], dotted)

        other, _ = self.issue("voucher", snapshot_of(), pdf=OTHER_PDF)
        self.assertEqual(self.export_error(other, path=target), EXISTS)
        self.assertEqual(support.read_bytes(target), PDF)
        # Nothing goes to the Desktop when a path is given.
        self.assertFalse(os.path.exists(self.desktop))

    def test_documents_without_a_pdf(self):
        document, _ = self.issue("invoice", snapshot_of(), pdf=None)
        target = self.db.ws.path("none.pdf")
        self.assertEqual(self.export_error(document, path=target), "Document has no PDF")
        self.assertFalse(os.path.lexists(target))
        self.assertFalse(os.path.exists(self.desktop))
        self.assertEqual(self.export_error(document), "Document has no PDF. Complete generation first.")
        # The folders made before the PDF was looked for stay, empty.
        self.assertEqual(os.listdir(os.path.join(self.desktop, "KeyfoldData", "2026")), [])

    def test_path_problems(self):
        document, _ = self.issue("voucher", snapshot_of())
        folder = self.db.ws.path("paths")
        os.makedirs(folder)
        outside = self.db.ws.path("target.pdf")
        with open(outside, "wb") as f:
            f.write(b"keep me")
        os.symlink(outside, os.path.join(folder, "link.pdf"))
        os.symlink(self.db.ws.path("nowhere.pdf"), os.path.join(folder, "dangling.pdf"))
        os.makedirs(os.path.join(folder, "a-folder.pdf"))
        cases = [
            (None, "Missing path"),
            (5, "Missing path"),
            (["/tmp/x.pdf"], "Missing path"),
            ("", "Use an absolute path"),
            ("relative/voucher.pdf", "Use an absolute path"),
            ("voucher.pdf", "Use an absolute path"),
            ("~/voucher.pdf", "Use an absolute path"),
            (os.path.join(folder, "missing", "voucher.pdf"), "No such file or directory"),
            (os.path.join(folder, "link.pdf"), "Refusing a symlink output file"),
            (os.path.join(folder, "dangling.pdf"), "Refusing a symlink output file"),
            (os.path.join(folder, "a-folder.pdf"), "Is a directory"),
            # A NUL would end the path early for the system: the file "cut" must not appear.
            (os.path.join(folder, "cut\u0000.pdf"), "Invalid argument"),
        ]
        for path, message in cases:
            with self.subTest(path=path):
                self.assertEqual(self.export_error(document, path=path), message)
        self.assertEqual(sorted(os.listdir(folder)), ["a-folder.pdf", "dangling.pdf", "link.pdf"])
        self.assertEqual(support.read_bytes(outside), b"keep me")
        self.assertFalse(os.path.lexists(self.db.ws.path("nowhere.pdf")))
        self.assertFalse(os.path.exists(self.desktop))

    def test_a_link_as_the_desktop_file_is_refused(self):
        document, _ = self.issue("voucher", snapshot_of())
        year_folder = os.path.join(self.desktop, "KeyfoldData", "2026")
        os.makedirs(year_folder)
        outside = self.db.ws.path("planted.pdf")
        for target in [outside, self.db.ws.path("nowhere.pdf")]:
            with self.subTest(target=target):
                link = os.path.join(year_folder, "Room-4---co-voucher-2026.pdf")
                if os.path.lexists(link):
                    os.remove(link)
                os.symlink(target, link)
                self.assertEqual(self.export_error(document), "Refusing a symlink output file")
        self.assertFalse(os.path.lexists(outside))
        self.assertFalse(os.path.lexists(self.db.ws.path("nowhere.pdf")))

    def test_year_folder_escape_and_a_linked_export_folder(self):
        document, _ = self.issue("voucher", snapshot_of())
        export_folder = os.path.join(self.desktop, "KeyfoldData")
        os.makedirs(export_folder)
        escape = self.db.ws.path("escape")
        os.makedirs(escape)
        os.symlink(escape, os.path.join(export_folder, "2026"))
        self.assertEqual(self.export_error(document), "Year folder escapes KeyfoldData")
        self.assertEqual(os.listdir(escape), [])

        # A sibling whose name merely begins like the export folder is outside it too.
        sibling = os.path.join(self.desktop, "KeyfoldData2")
        os.makedirs(sibling)
        os.remove(os.path.join(export_folder, "2026"))
        os.symlink(sibling, os.path.join(export_folder, "2026"))
        self.assertEqual(self.export_error(document), "Year folder escapes KeyfoldData")
        self.assertEqual(os.listdir(sibling), [])

        # A year folder linked to another folder inside KeyfoldData stays inside.
        inner = os.path.join(export_folder, "archive", "2026")
        os.makedirs(inner)
        os.remove(os.path.join(export_folder, "2026"))
        os.symlink(inner, os.path.join(export_folder, "2026"))
        self.assertEqual(self.export(document)["path"], os.path.join(inner, "Room-4---co-voucher-2026.pdf"))

        # KeyfoldData itself may be a link: the answer's path lies in its target.
        elsewhere = self.db.ws.path("synced", "Keyfold")
        os.makedirs(elsewhere)
        os.remove(os.path.join(export_folder, "2026"))
        os.rename(export_folder, self.db.ws.path("old-export"))
        os.symlink(elsewhere, export_folder)
        answer = self.export(document)
        self.assertEqual(answer["path"], os.path.join(elsewhere, "2026", "Room-4---co-voucher-2026.pdf"))
        self.assertEqual(support.read_bytes(answer["path"]), PDF)

    def test_arrival_and_year_checks(self):
        target = self.db.ws.path("checked.pdf")
        cases = [
            ("202", "Invalid arrival"),
            ("", "Invalid arrival"),
            ("26-08-03", "Invalid year"),
            ("1２3-08-03", "Invalid year"),    # a full-width digit is no ASCII digit
            ("２０２６-08-03", "Invalid arrival"),  # its 4th byte ends inside the second digit
            ("abcd", "Invalid year"),
            ("202\u00e9", "Invalid arrival"),     # its 4th and 5th bytes are one character
            ("20\u00e9-08-03", "Invalid year"),   # its 3rd and 4th bytes are one character
            (None, "Missing arrival"),
            (20260803, "Missing arrival"),
        ]
        for arrival, message in cases:
            with self.subTest(arrival=arrival):
                document, _ = self.issue("voucher", snapshot_of(arrival=arrival))
                self.assertEqual(self.export_error(document), message)
                self.assertEqual(self.export_error(document, path=target), message)
        no_booking = snapshot_of()
        del no_booking["booking"]
        document, _ = self.issue("voucher", no_booking)
        self.assertEqual(self.export_error(document), "Missing arrival")
        self.assertFalse(os.path.exists(self.desktop))
        self.assertFalse(os.path.lexists(target))

        # A year of four digits and nothing else is enough: only the first four bytes count.
        document, _ = self.issue("voucher", snapshot_of(arrival="2026"))
        self.assertTrue(self.export(document)["path"].endswith("/KeyfoldData/2026/Room-4---co-voucher-2026.pdf"))

    def test_guest_kind_and_issue_date_of_a_desktop_export(self):
        invoices = [
            ({"guest": "-- !? --"}, "Guest-invoice-2026-{}-2026.pdf"),
            ({"guest": "A" * 150}, "A" * 100 + "-invoice-2026-{}-2026.pdf"),
            ({"guest": "Anna - Marie"}, "Anna---Marie-invoice-2026-{}-2026.pdf"),
            ({"issue_date": "2025"}, "Room-4---co-invoice-2026-{}-2025.pdf"),
            # The issue year is taken as it is, without a test of its own.
            ({"issue_date": "next year"}, "Room-4---co-invoice-2026-{}-next.pdf"),
        ]
        for fields, name in invoices:
            with self.subTest(fields=fields):
                document, _ = self.issue("invoice", snapshot_of(**fields))
                answer = self.export(document)
                self.assertEqual(os.path.basename(answer["path"]), name.format(document))
                self.assertEqual(support.read_bytes(answer["path"]), PDF)
        # A voucher's name carries no issue date, yet the issue date must still be readable.
        refused = [
            ({"issue_date": "202"}, "Invalid issue date"),
            ({"issue_date": "202\u00e9"}, "Invalid issue date"),
            ({"issue_date": None}, "Missing issueDate"),
            ({"guest": None}, "Missing guest"),
            ({"guest": 7}, "Missing guest"),
        ]
        target = self.db.ws.path("given.pdf")
        for fields, message in refused:
            with self.subTest(fields=fields):
                document, _ = self.issue("voucher", snapshot_of(**fields))
                self.assertEqual(self.export_error(document), message)
                # With a path, neither the guest nor the issue date is needed.
                if os.path.exists(target):
                    os.remove(target)
                self.export(document, path=target)

    def test_email_comes_from_the_stored_snapshot(self):
        booking_id = self.new_booking()
        document, _ = self.issue("voucher", snapshot_of(email="then@example.com"), booking_id=booking_id)
        self.assertEqual(self.db.data({"action": "get_booking", "id": booking_id})["email"], "now@example.com")
        self.assertEqual(self.export(document)["email"], "then@example.com")
        cases = [({"email": None}, None), ({"email": 5}, 5), ({"email": {"a": [1]}}, {"a": [1]})]
        for fields, email in cases:
            with self.subTest(fields=fields):
                document, _ = self.issue("voucher", snapshot_of(**fields))
                self.assertEqual(self.export(document, path=self.db.ws.path(f"email-{document}.pdf"))["email"], email)
        absent = snapshot_of()
        del absent["booking"]["email"]
        document, _ = self.issue("voucher", absent)
        self.assertIsNone(self.export(document)["email"])

    def test_id_and_unknown_documents(self):
        cases = [
            ({}, "Missing id"),
            ({"id": "1"}, "Missing id"),
            ({"id": 1.0}, "Missing id"),
            ({"id": None}, "Missing id"),
            ({"id": 424242}, "Query returned no rows"),
        ]
        for keys, message in cases:
            with self.subTest(keys=keys):
                self.assertEqual(self.db.error(dict({"action": "export_document"}, **keys)), message)
        self.assertFalse(os.path.exists(self.desktop))

    def test_nothing_in_the_database_changes(self):
        document, _ = self.issue("voucher", snapshot_of())
        before = self.db.file_bytes()
        self.export(document)
        self.export(document, requestId="ignored-0001")
        self.assertEqual(self.db.file_bytes(), before)
        self.assertEqual(self.db.rows("SELECT count(*) FROM assistant_operations"), [(0,)])


if __name__ == "__main__":
    unittest.main()
