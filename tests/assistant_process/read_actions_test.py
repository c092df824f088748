"""The read actions of the --assistant mode: describe, listing, quoting, reading a reservation."""

import os
import shutil
import unittest

import support
from support import STANDARD_SEED, compact, run

UNSUPPORTED = "Unsupported action. Run describe for available actions."

ACTIONS = ["describe", "list_apartments", "list_pricing", "quote", "create_booking", "get_booking",
           "operation_status", "list_bookings", "update_reservation", "cancel_reservation",
           "reactivate_reservation", "set_payment_status", "save_apartment", "save_pricing_period",
           "delete_pricing_period", "set_advance_percentage", "prepare_document",
           "complete_document", "export_document", "export_backup", "inspect_backup",
           "restore_backup"]


def describe_answer(bundled):
    return {
        "actions": ACTIONS,
        "appVersion": "0.2.3",
        "bundledPdfRuntime": bundled,
        "createRequired": ["requestId", "apartmentId", "guest", "email", "arrival", "departure"],
        "dates": "YYYY-MM-DD; departure excludes checkout night",
        "documentCommand": "--assistant-document",
        "guestDefaults": "Omitted counts use apartment defaults",
        "money": "integer EUR cents; requested deposit is unpaid",
        "optional": ["adults", "children"],
        "protocolVersion": 2,
        "schemaVersion": 5,
    }


class DescribeTest(unittest.TestCase):
    def setUp(self):
        self.db = support.AssistantDatabase()
        self.addCleanup(self.db.cleanup)

    def describe_line(self, binary):
        code, out, err = run(binary, ["--assistant"], stdin=b'{"action":"describe","extra":1}',
                             env=self.db.env())
        self.assertEqual((code, err), (0, b""))
        return out

    def test_describe_follows_the_runtime_beside_the_executable(self):
        folder = self.db.ws.path("app")
        os.makedirs(folder)
        program = support.copy_program(folder)
        self.assertEqual(self.describe_line(support.BINARY),
                         ('{"data":' + compact(describe_answer(False)) + ',"ok":true}\n').encode())
        support.install_fake_runtime(folder)
        self.assertEqual(self.describe_line(program),
                         ('{"data":' + compact(describe_answer(True)) + ',"ok":true}\n').encode())
        os.remove(os.path.join(folder, "pdf", "document.mjs"))
        self.assertEqual(self.describe_line(program),
                         ('{"data":' + compact(describe_answer(False)) + ',"ok":true}\n').encode())
        shutil.rmtree(os.path.join(folder, "pdf"))
        support.install_fake_runtime(folder, program=False)
        os.remove(os.path.join(folder, "keyfold-pdf-node"))
        self.assertEqual(self.describe_line(program),
                         ('{"data":' + compact(describe_answer(False)) + ',"ok":true}\n').encode())

    def test_action_names(self):
        cases = [
            ({"action": "Describe"}, UNSUPPORTED),
            ({"action": "describe "}, UNSUPPORTED),
            ({"action": " describe"}, UNSUPPORTED),
            ({"action": "list_apartment"}, UNSUPPORTED),
            ({"action": ""}, UNSUPPORTED),
            ({"action": "x" * 10000}, UNSUPPORTED),
            ({"action": "List_bookings"}, UNSUPPORTED),
            ({"action": "list-bookings"}, UNSUPPORTED),
            ({"action": "x" * 20}, UNSUPPORTED),
            # Listed by describe, but without a body in this program: answered as unknown.
            ({"action": "prepare_document", "requestId": "request-0001"}, UNSUPPORTED),
            ({"action": "complete_document", "requestId": "request-0001"}, UNSUPPORTED),
            ({"action": True}, "Missing action"),
            ({"action": 5}, "Missing action"),
            ({"action": None}, "Missing action"),
            ({"action": ["describe"]}, "Missing action"),
            ({"Action": "describe"}, "Missing action"),
        ]
        for request, message in cases:
            with self.subTest(request=str(request)[:40]):
                self.assertEqual(self.db.error(request), message)


class ReadActionsTest(unittest.TestCase):
    def setUp(self):
        self.db = support.AssistantDatabase()
        self.addCleanup(self.db.cleanup)

    def test_new_database(self):
        self.assertEqual(self.db.data({"action": "list_apartments"}), [])
        self.assertEqual(self.db.data({"action": "list_pricing"}),
                         {"advance_percent_bps": 3000, "periods": [], "rates": []})

    def test_list_apartments(self):
        self.db.sql("""
            INSERT INTO apartments(id,name,adults,children,color,archived) VALUES
              (1,'beach',4,2,'blue',0),(2,'Attic',1,0,'sage',0),(3,'Cellar',3,1,'lavender',1),
              (4,'annex',6,3,'terracotta',1);
            INSERT INTO apartment_defaults(apartment_id,adults,children) VALUES (1,3,1);
        """)
        code, out, err = self.db.send({"action": "list_apartments", "ignored": [1, 2]})
        self.assertEqual((code, err), (0, b""))
        expected = [
            {"adults": 1, "archived": False, "children": 0, "color": "sage", "defaultAdults": 1,
             "defaultChildren": 0, "id": 2, "name": "Attic"},
            {"adults": 4, "archived": False, "children": 2, "color": "blue", "defaultAdults": 3,
             "defaultChildren": 1, "id": 1, "name": "beach"},
            {"adults": 6, "archived": True, "children": 3, "color": "terracotta", "defaultAdults": 2,
             "defaultChildren": 0, "id": 4, "name": "annex"},
            {"adults": 3, "archived": True, "children": 1, "color": "lavender", "defaultAdults": 2,
             "defaultChildren": 0, "id": 3, "name": "Cellar"},
        ]
        self.assertEqual(out, ('{"data":' + compact(expected) + ',"ok":true}\n').encode())

    def test_list_pricing(self):
        self.db.sql(STANDARD_SEED + """
            UPDATE pricing_settings SET advance_percent_bps=2500 WHERE id=1;
            INSERT INTO pricing_periods(id,name,start_day,end_day) VALUES (2,'Advent','12-01','12-24');
        """)
        data = self.db.data({"action": "list_pricing"})
        self.assertEqual(data["advance_percent_bps"], 2500)
        self.assertEqual(data["periods"], [
            {"endDay": "12-31", "id": 1, "name": "Year", "startDay": "01-01"},
            {"endDay": "12-24", "id": 2, "name": "Advent", "startDay": "12-01"},
        ])
        self.assertEqual(sorted(data["rates"], key=lambda r: r["apartmentId"]), [
            {"apartmentId": 1, "cents": 10000, "periodId": 1},
            {"apartmentId": 2, "cents": 8000, "periodId": 1},
        ])

    def test_quote(self):
        self.db.sql(STANDARD_SEED)
        before = self.db.file_bytes()
        code, out, err = self.db.send({"action": "quote", "apartmentId": 1, "arrival": "2025-07-01",
                                       "departure": "2025-07-03"})
        self.assertEqual((code, err), (0, b""))
        expected = {"advancePercentBps": 3000, "apartmentId": 1, "arrival": "2025-07-01",
                    "departure": "2025-07-03", "depositCents": 6000,
                    "nights": [{"cents": 10000, "date": "2025-07-01", "period": "Year"},
                               {"cents": 10000, "date": "2025-07-02", "period": "Year"}],
                    "totalCents": 20000}
        self.assertEqual(out, ('{"data":' + compact(expected) + ',"ok":true}\n').encode())
        # A quote stores nothing.
        self.assertEqual(self.db.file_bytes(), before)

    def test_quote_errors(self):
        self.db.sql(STANDARD_SEED)
        stay = {"arrival": "2025-07-01", "departure": "2025-07-03"}
        cases = [
            ({"apartmentId": 3.0, **stay}, "Missing apartmentId"),
            ({"apartmentId": "3", **stay}, "Missing apartmentId"),
            ({"apartmentId": 9223372036854775808, **stay}, "Missing apartmentId"),
            ({"apartmentId": None, **stay}, "Missing apartmentId"),
            (stay, "Missing apartmentId"),
            ({"apartmentId": 1}, "Missing arrival"),
            ({"apartmentId": 1, "arrival": 20250701, "departure": "2025-07-03"}, "Missing arrival"),
            ({"apartmentId": 1, "arrival": "2025-07-01"}, "Missing departure"),
            ({"apartmentId": 3, **stay}, "No apartment rate for Year (2025-07-01)."),
            ({"apartmentId": 1, "arrival": "2025-01-01", "departure": "2035-01-10"},
             "Choose a stay of 1–3660 nights."),
        ]
        for fields, message in cases:
            with self.subTest(fields=fields):
                self.assertEqual(self.db.error({"action": "quote", **fields}), message)
        # Without a period for the first night.
        self.db.sql("DELETE FROM apartment_rates; DELETE FROM pricing_periods;")
        self.assertEqual(self.db.error({"action": "quote", "apartmentId": 1, **stay}),
                         "No pricing period for 2025-07-01. Enter a manual total or define rates.")

    def test_get_booking(self):
        self.db.sql(STANDARD_SEED)
        created = self.db.data({"action": "create_booking", "booking": {
            "requestId": "get-booking-1", "apartmentId": 1, "guest": "Ana", "email": "ana@example.com",
            "arrival": "2025-07-01", "departure": "2025-07-03"}})["booking"]
        booking_id = created["id"]
        self.assertEqual(len(created), 19)
        self.assertEqual(self.db.data({"action": "get_booking", "id": booking_id}), created)
        self.db.sql("UPDATE bookings SET cancelled=1")
        cancelled = self.db.data({"action": "get_booking", "id": booking_id})
        self.assertIs(cancelled["cancelled"], True)
        for request, message in [({"id": str(booking_id)}, "Missing booking id"),
                                 ({"id": float(booking_id)}, "Missing booking id"),
                                 ({}, "Missing booking id"),
                                 ({"id": booking_id + 100}, "Reservation not found"),
                                 ({"id": -1}, "Reservation not found")]:
            with self.subTest(request=request):
                self.assertEqual(self.db.error({"action": "get_booking", **request}), message)


if __name__ == "__main__":
    unittest.main()
