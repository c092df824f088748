"""Vouchers and invoices through the operation ledger: prepare_document and complete_document."""

import base64
import itertools
import json
import re
import unittest

import support
from support import STANDARD_SEED, compact, document_token as token_of

STALE = "Data changed or expected record missing. Read it again before retrying."
INVALID_PDF = "Invalid PDF or PDF too large"
PDF_LIMIT = 10_000_000

SETTINGS = {
    "additionalLanguage": "hr",
    "Owner name": "Ana Kovač",
    "Property address": "Obala 1, Split",
    "IBAN": "HR12 3456",
    "English note": "Quote \" backslash \\ tab\t slash / line\nend \x01",
    "signature": "data:image/png;base64,iVBORw0KGgo=",
}


def b64(data):
    return base64.b64encode(data).decode("ascii")


def pdf_of(size, fill=b"x"):
    return (b"%PDF-" + fill * size)[:size]


class DocumentsFixture(support.RefusalChecks, unittest.TestCase):
    """A reservation of three nights with a deposit of 9000 cents and filled document settings."""

    def setUp(self):
        self.db = support.AssistantDatabase()
        self.addCleanup(self.db.cleanup)
        self.db.sql(STANDARD_SEED)
        self.request_ids = (f"request-{n:04d}" for n in itertools.count(1))
        # Three nights at 10000 cents with the advance of 30 %: a deposit of 9000.
        self.booking_id = self.db.data({"action": "create_booking", "booking": {
            "requestId": "create-0001", "apartmentId": 1, "guest": "Ivo Ivić", "email": "ivo@example.com",
            "arrival": "2026-07-01", "departure": "2026-07-04"}})["booking"]["id"]
        self.set_settings(SETTINGS)

    def set_settings(self, value):
        text = value if isinstance(value, str) else json.dumps(value, ensure_ascii=False)
        self.db.sql("INSERT INTO document_settings(id,value) VALUES(1,?) "
                    "ON CONFLICT(id) DO UPDATE SET value=excluded.value", (text,))

    def send(self, action, **keys):
        return dict(action=action, requestId=next(self.request_ids), **keys)

    def booking(self, booking_id=None):
        return self.db.data({"action": "get_booking", "id": booking_id or self.booking_id})

    def prepare(self, kind, **keys):
        keys.setdefault("expected", self.booking())
        keys.setdefault("issueDate", "2026-05-20")
        if kind == "voucher":
            keys.setdefault("details", {"advanceDueDate": "2026-06-01", "guestAddress": "Ilica 5"})
        return self.send("prepare_document", id=self.booking_id, kind=kind, **keys)

    def complete(self, view, pdf, **keys):
        keys.setdefault("token", view["token"])
        return self.send("complete_document", id=view["id"], pdfBase64=b64(pdf), **keys)

    def stored(self, document_id):
        return self.db.rows("SELECT snapshot,bytes FROM issued_documents WHERE id=?", (document_id,))[0]


class IssuedDocumentsTest(DocumentsFixture):
    def test_new_documents_store_the_canonical_snapshot(self):
        booking = self.booking()
        cases = [
            # kind, details as sent (absent when missing), details stored
            ("invoice", None, {}),
            ("voucher", {"guestAddress": "Ilica 5", "advanceDueDate": "2026-06-01", "extra": [1, 2.5, None]}, None),
        ]
        for kind, details, stored_details in cases:
            with self.subTest(kind=kind):
                keys = {"expected": booking, "issueDate": "2026-05-20"}
                if details is not None:
                    keys["details"] = details
                view = self.db.data(self.send("prepare_document", id=self.booking_id, kind=kind, **keys))
                snapshot = {"apartment": "Sea View", "booking": booking,
                            "details": details if stored_details is None else stored_details,
                            "issueDate": "2026-05-20", "template": SETTINGS}
                text = self.stored(view["id"])[0]
                # Keys in byte order at every depth, no white space, non-ASCII as itself.
                self.assertEqual(text, compact(snapshot))
                self.assertTrue(text.startswith('{"apartment":"Sea View","booking":{"adults":2,"apartmentId":1,'))
                self.assertTrue(text.endswith('"template":' + compact(SETTINGS) + "}"))
                self.assertEqual(view, {"hasPdf": False, "id": view["id"], "kind": kind, "snapshot": snapshot,
                                        "token": token_of(text, None)})
                self.assertIsNone(self.stored(view["id"])[1])
        self.assertEqual(self.db.rows("SELECT id,booking_id,kind FROM issued_documents ORDER BY id"),
                         [(1, self.booking_id, "invoice"), (2, self.booking_id, "voucher")])

    def test_details_are_stored_as_sent(self):
        # An invoice needs no due date, so any JSON value goes through unexamined.
        for details in [None, [], "text", 5, 2.0, {"advanceDueDate": 7}]:
            with self.subTest(details=details):
                self.db.sql("DELETE FROM issued_documents")
                view = self.db.data(self.prepare("invoice", details=details))
                self.assertEqual(view["snapshot"]["details"], details)
                self.assertIn('"details":' + json.dumps(details, separators=(",", ":")) + ",",
                              self.stored(view["id"])[0])

    def test_existing_documents_are_answered_as_stored(self):
        invoice = self.db.data(self.prepare("invoice"))
        voucher = self.db.data(self.prepare("voucher"))
        pdf = pdf_of(300)
        invoice = self.db.data(self.complete(invoice, pdf))
        self.assertEqual(invoice["token"], token_of(self.stored(invoice["id"])[0], pdf))

        # Cancelled reservation, settings gone: both are still answered, unexamined, unchanged.
        self.db.sql(f"UPDATE bookings SET cancelled=1 WHERE id={self.booking_id}")
        self.db.sql("DELETE FROM document_settings")
        bare = {"id": self.booking_id}
        for view, request in [
            (invoice, dict(bare, kind="invoice")),
            (invoice, dict(bare, kind="invoice", regenerate=True, issueDate="bad")),
            (voucher, dict(bare, kind="voucher", expected=None)),
            (voucher, dict(bare, kind="voucher", regenerate="true", issueDate="2026-6-1")),
            (voucher, dict(bare, kind="voucher", regenerate=1)),
        ]:
            with self.subTest(request=request):
                before = self.db.file_bytes()
                self.assertEqual(self.db.data(self.send("prepare_document", **request)), view)
                self.assertEqual(self.db.rows("SELECT count(*) FROM issued_documents"), [(2,)])
                self.assertEqual(self.db.rows("SELECT count(*) FROM voucher_revisions"), [(0,)])
                # The ledger records the answer; the documents stay as they were.
                self.assertNotEqual(self.db.file_bytes(), before)
        # A regeneration is a new issue: refused for a cancelled reservation.
        self.refused(self.prepare("voucher", regenerate=True), "Cannot issue new documents for a cancelled reservation")

    def test_prepare_refusals_in_order(self):
        booking = self.booking()
        other = self.db.data({"action": "create_booking", "booking": {
            "requestId": "create-0002", "apartmentId": 1, "guest": "Other", "email": "",
            "arrival": "2026-08-01", "departure": "2026-08-02"}})["booking"]
        self.db.sql(f"UPDATE bookings SET cancelled=1 WHERE id={other['id']}")
        stale = dict(booking, notes="read before a change")
        cases = [
            ({"kind": "invoice"}, "Missing id"),
            ({"id": str(self.booking_id), "kind": "invoice"}, "Missing id"),
            ({"id": self.booking_id}, "Missing kind"),
            ({"id": self.booking_id, "kind": None}, "Missing kind"),
            ({"id": self.booking_id, "kind": "Invoice"}, "Invalid document kind"),
            ({"id": self.booking_id, "kind": "receipt", "expected": booking}, "Invalid document kind"),
            ({"id": 999, "kind": "invoice", "expected": booking}, "Reservation not found"),
            ({"id": self.booking_id, "kind": "invoice", "issueDate": "2026-05-20"}, STALE),
            ({"id": self.booking_id, "kind": "invoice", "expected": stale}, STALE),
            ({"id": other["id"], "kind": "invoice", "expected": dict(other, cancelled=True)},
             "Cannot issue new documents for a cancelled reservation"),
            ({"id": self.booking_id, "kind": "invoice", "expected": booking}, "Missing issueDate"),
            ({"id": self.booking_id, "kind": "invoice", "expected": booking, "issueDate": 20260520},
             "Missing issueDate"),
            ({"id": self.booking_id, "kind": "invoice", "expected": booking, "issueDate": "2026-5-20"},
             "Use YYYY-MM-DD"),
            ({"id": self.booking_id, "kind": "voucher", "expected": booking, "issueDate": "2026-05-20"},
             "Missing advanceDueDate"),
            ({"id": self.booking_id, "kind": "voucher", "expected": booking, "issueDate": "2026-05-20",
              "details": ["2026-06-01"]}, "Missing advanceDueDate"),
            ({"id": self.booking_id, "kind": "voucher", "expected": booking, "issueDate": "2026-05-20",
              "details": {"advanceDueDate": "2026-06-1"}}, "Use YYYY-MM-DD"),
        ]
        for keys, message in cases:
            with self.subTest(keys=keys, message=message):
                self.refused(self.send("prepare_document", **keys), message)
        # A date the parser refuses answers the parser's own text.
        for date in ["2026-02-30", ""]:
            before = self.db.file_bytes()
            message = self.db.error(self.prepare("invoice", issueDate=date))
            self.assertNotIn(message, ["Use YYYY-MM-DD", "Missing issueDate"])
            self.assertEqual(self.db.file_bytes(), before)

        settings_cases = [
            (None, "Complete Document settings in Keyfold first"),
            ({}, "Complete Owner name in Document settings"),
            ([], "Complete Owner name in Document settings"),
            (dict(SETTINGS, **{"Owner name": " \u00a0\u2003 "}), "Complete Owner name in Document settings"),
            (dict(SETTINGS, **{"Owner name": 5}), "Complete Owner name in Document settings"),
            ({"Owner name": "Ana", "Property address": "\t"}, "Complete Property address in Document settings"),
            ({"Owner name": "Ana"}, "Complete Property address in Document settings"),
        ]
        for settings, message in settings_cases:
            with self.subTest(settings=settings):
                if settings is None:
                    self.db.sql("DELETE FROM document_settings")
                else:
                    self.set_settings(settings)
                self.refused(self.prepare("invoice"), message)
        self.set_settings("{not json")
        before = self.db.file_bytes()
        self.assertIn("line 1", self.db.error(self.prepare("invoice")))
        self.assertEqual(self.db.file_bytes(), before)

    def test_deposit_decides_whether_a_voucher_needs_a_due_date(self):
        self.db.sql(f"UPDATE bookings SET deposit_cents=0 WHERE id={self.booking_id}")
        view = self.db.data(self.prepare("voucher", details=None))
        self.assertIsNone(view["snapshot"]["details"])
        self.db.sql("DELETE FROM issued_documents")
        self.db.sql(f"UPDATE bookings SET deposit_cents=5000 WHERE id={self.booking_id}")
        self.refused(self.prepare("voucher", details={}), "Missing advanceDueDate")
        self.assertEqual(self.db.data(self.prepare("invoice", details={}))["kind"], "invoice")

    def test_complete_checks_token_then_base64_then_pdf(self):
        view = self.db.data(self.prepare("voucher"))
        good = b64(pdf_of(20))
        cases = [
            # The token comes first, whatever the PDF.
            ({"token": "0" * 64, "pdfBase64": "not base64"}, STALE),
            ({"pdfBase64": "not base64"}, STALE),
            ({"token": None, "pdfBase64": good}, STALE),
            ({"token": view["token"].upper(), "pdfBase64": good}, STALE),
            ({"token": view["token"]}, "Missing pdfBase64"),
            ({"token": view["token"], "pdfBase64": [1]}, "Missing pdfBase64"),
            # Strict Base64.
            ({"token": view["token"], "pdfBase64": good[:8] + "\n" + good[8:]},
             "Invalid Base64: the length 29 is not a multiple of 4."),
            ({"token": view["token"], "pdfBase64": good[:8] + "\r\n" + good[10:]},
             "Invalid Base64 character at position 9; expected A-Z, a-z, 0-9, + or /."),
            ({"token": view["token"], "pdfBase64": "JVBERi1="},
             "Invalid Base64 ending at position 7: the unused bits are not zero."),
            ({"token": view["token"], "pdfBase64": "JVBERi0tJQ"}, "Invalid Base64: the length 10 is not a multiple of 4."),
            ({"token": view["token"], "pdfBase64": "JVBE=i0t"},
             "Invalid Base64 padding at position 5; \"=\" may only end the text."),
            ({"token": view["token"], "pdfBase64": "JVBE Ri0t"[:8]},
             "Invalid Base64 character at position 5; expected A-Z, a-z, 0-9, + or /."),
            ({"token": view["token"], "pdfBase64": "JVBERi0t-_=="},
             "Invalid Base64 character at position 9; expected A-Z, a-z, 0-9, + or /."),
            # The PDF rule: "%PDF-", at most 10,000,000 bytes.
            ({"token": view["token"], "pdfBase64": ""}, INVALID_PDF),
            ({"token": view["token"], "pdfBase64": b64(b"%PDF")}, INVALID_PDF),
            ({"token": view["token"], "pdfBase64": b64(b"%PDF1.7 rest")}, INVALID_PDF),
            ({"token": view["token"], "pdfBase64": b64(b" %PDF-1.7")}, INVALID_PDF),
        ]
        for keys, message in cases:
            with self.subTest(keys={k: str(v)[:30] for k, v in keys.items()}):
                self.refused(self.send("complete_document", id=view["id"], **keys), message)
        # A document that does not exist: the query's own text, before the token is looked at.
        self.refused(self.send("complete_document", id=99, token=view["token"], pdfBase64=good),
                     "Query returned no rows")
        self.refused(self.send("complete_document", token=view["token"], pdfBase64=good), "Missing id")

        # The smallest PDF is taken; a first completion archives nothing.
        completed = self.db.data(self.complete(view, b"%PDF-"))
        self.assertTrue(completed["hasPdf"])
        self.assertEqual(self.stored(view["id"]), (self.stored(view["id"])[0], b"%PDF-"))
        self.assertEqual(completed["token"], token_of(self.stored(view["id"])[0], b"%PDF-"))
        self.assertEqual(self.db.rows("SELECT count(*) FROM voucher_revisions"), [(0,)])

    def test_invoice_is_immutable_and_its_completion_replays(self):
        view = self.db.data(self.prepare("invoice"))
        first = self.complete(view, pdf_of(64))
        code, out, _ = self.db.send(first)
        self.assertEqual(code, 0)
        completed = support.answer_of(out)["data"]
        self.assertNotEqual(completed["token"], view["token"])
        self.assertEqual(completed["snapshot"], view["snapshot"])

        self.refused(self.complete(completed, pdf_of(64)), "Issued invoice is immutable")
        self.refused(self.complete(completed, pdf_of(64), renderSnapshot=completed["snapshot"]),
                     "Issued invoice is immutable")
        # The old token no longer proves anything.
        self.refused(self.complete(view, pdf_of(70)), STALE)
        # The first request sent again: the same answer line, byte for byte, and nothing written.
        before = self.db.file_bytes()
        self.assertEqual(self.db.send(first), (0, out, b""))
        self.assertEqual(self.db.file_bytes(), before)
        self.assertEqual(self.db.rows("SELECT count(*) FROM voucher_revisions"), [(0,)])

    def test_replaced_voucher_is_archived(self):
        view = self.db.data(self.prepare("voucher"))
        first_pdf, second_pdf = pdf_of(100, b"a"), pdf_of(120, b"b")
        first = self.db.data(self.complete(view, first_pdf))
        self.assertEqual(self.db.rows("SELECT count(*) FROM voucher_revisions"), [(0,)])
        first_text = self.stored(view["id"])[0]
        second = self.db.data(self.complete(first, second_pdf))
        self.assertEqual(self.stored(view["id"])[1], second_pdf)
        self.assertNotEqual(second["token"], first["token"])
        rows = self.db.rows("SELECT id,document_id,snapshot,bytes,archived_at FROM voucher_revisions")
        self.assertEqual(len(rows), 1)
        self.assertEqual(rows[0][:4], (1, view["id"], first_text, first_pdf))
        self.assertRegex(rows[0][4], r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$")
        # A token is good for one completion only.
        self.refused(self.complete(first, pdf_of(130)), STALE)

    def test_regeneration(self):
        view = self.db.data(self.prepare("voucher", issueDate="2026-05-20"))
        original_pdf = pdf_of(50, b"o")
        view = self.db.data(self.complete(view, original_pdf))
        changed = self.db.data(self.send("update_reservation", id=self.booking_id, expected=self.booking(),
                                         changes={"notes": "late arrival"}))["booking"]
        self.set_settings(dict(SETTINGS, IBAN="HR99"))
        before = self.db.rows("SELECT * FROM issued_documents")

        regenerated = self.db.data(self.prepare("voucher", regenerate=True, issueDate="2026-06-01"))
        render = regenerated.pop("renderSnapshot")
        self.assertEqual(regenerated, view)
        self.assertEqual(render, {"apartment": "Sea View", "booking": changed,
                                  "details": {"advanceDueDate": "2026-06-01", "guestAddress": "Ilica 5"},
                                  "issueDate": "2026-05-20", "template": dict(SETTINGS, IBAN="HR99")})
        self.assertEqual(self.db.rows("SELECT * FROM issued_documents"), before)
        # The request's own issue date is still checked, and its snapshot is a new issue's.
        self.refused(self.prepare("voucher", regenerate=True, issueDate="2026-6-1"), "Use YYYY-MM-DD")
        self.refused(self.prepare("voucher", regenerate=True, expected=None), STALE)

        refusals = [
            (dict(render, issueDate="2026-06-01"), "Preserve original issue date"),
            ({k: v for k, v in render.items() if k != "issueDate"}, "Preserve original issue date"),
            (dict(render, booking=view["snapshot"]["booking"]), STALE),
            ({k: v for k, v in render.items() if k != "booking"}, STALE),
            (None, STALE),
        ]
        for snapshot, message in refusals:
            with self.subTest(message=message, snapshot=str(snapshot)[:40]):
                self.refused(self.complete(view, pdf_of(60), renderSnapshot=snapshot), message)

        render["details"]["note"] = "kept as sent"
        completed = self.db.data(self.complete(view, pdf_of(60, b"n"), renderSnapshot=render))
        self.assertEqual(completed["snapshot"], render)
        self.assertEqual(self.stored(view["id"]), (compact(render), pdf_of(60, b"n")))
        self.assertEqual(self.db.rows("SELECT snapshot,bytes FROM voucher_revisions"),
                         [(compact(view["snapshot"]), original_pdf)])

    def test_regeneration_refusals_of_stored_documents(self):
        invoice = self.db.data(self.prepare("invoice"))
        self.refused(self.complete(invoice, pdf_of(10), renderSnapshot=invoice["snapshot"]),
                     "Only vouchers may be regenerated")
        # A stored snapshot without an integer reservation id cannot be checked against one.
        voucher = self.db.data(self.prepare("voucher"))
        for booking in [None, {"id": "1"}, {"id": 1.0}, {}]:
            with self.subTest(booking=booking):
                snapshot = dict(voucher["snapshot"], booking=booking)
                self.db.sql("UPDATE issued_documents SET snapshot=? WHERE id=?", (compact(snapshot), voucher["id"]))
                view = self.db.data(self.prepare("voucher"))
                self.refused(self.complete(view, pdf_of(10), renderSnapshot=view["snapshot"]), "Invalid snapshot")

    def test_regenerate_without_a_voucher_creates_one(self):
        view = self.db.data(self.prepare("voucher", regenerate=True))
        self.assertNotIn("renderSnapshot", view)
        self.assertEqual(view["kind"], "voucher")
        self.assertFalse(view["hasPdf"])

    def test_answers_a_level_deeper_than_a_request_replay(self):
        # The reader takes 128 levels: `details` of 127 fills a request, and a snapshot holding it
        # fills a stored text; the view that answers either holds the snapshot one level deeper.
        details = []
        for _ in range(126):
            details = [details]
        booking = self.booking()
        window = self.db.window()
        self.addCleanup(window.close)
        stored = window.call("document_prepare", {"bookingId": self.booking_id, "kind": "voucher", "snapshot": compact(
            {"booking": booking, "details": details, "issueDate": "2026-05-20"})})
        self.assertTrue(stored["ok"], stored)
        roads = [
            ("deep request", self.prepare("invoice", details=details)),
            ("snapshot stored by the window", self.prepare("voucher")),
        ]
        for road, request in roads:
            with self.subTest(road=road):
                code, first, err = self.db.send(request)
                self.assertEqual((code, err), (0, b""), first)
                view = support.answer_of(first)["data"]
                self.assertEqual(view["snapshot"]["details"], details)
                completion = self.complete(view, pdf_of(40))
                code, completed, _ = self.db.send(completion)
                self.assertEqual(code, 0, completed)
                # Each retry gets the recorded answer, byte for byte, and writes nothing.
                before = self.db.file_bytes()
                self.assertEqual(self.db.send(request), (0, first, b""))
                self.assertEqual(self.db.send(completion), (0, completed, b""))
                self.assertEqual(self.db.file_bytes(), before)


if __name__ == "__main__":
    unittest.main()
