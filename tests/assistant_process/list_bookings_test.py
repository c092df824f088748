"""list_bookings: the filters, Unicode lower-casing of guest names and byte order of texts."""

import unittest

import support
from support import STANDARD_SEED

# (id, apartment, guest, arrival, departure, cancelled); load order is by arrival, then id.
RESERVATIONS = [
    (1, 1, "Ana Horvat", "2024-12-30", "2025-01-02", 0),
    (2, 2, "ΟΔΥΣΣΕΥΣ Papadopoulos", "2025-03-01", "2025-03-04", 0),
    (3, 1, "Željko Čabrić", "2025-07-01", "2025-07-04", 0),
    (4, 3, "Đurđa Šimić", "2025-07-01", "2025-07-03", 1),
    (5, 1, "MARKO horvat", "2025-08-10", "2025-08-12", 0),
    (6, 2, "Zoë İnce", "2026-01-05", "2026-01-06", 1),
]


def seed_sql():
    rows = ",".join(
        "({},{},'{}','','','','Direct','{}','{}',1,0,10000,3000,0,0,'EUR','',{},NULL)".format(
            i, apartment, guest, arrival, departure, cancelled)
        for i, apartment, guest, arrival, departure, cancelled in RESERVATIONS)
    return ("INSERT INTO bookings(id,apartment_id,guest,email,phone,country,source,arrival,departure,"
            "adults,children,total_cents,deposit_cents,deposit_paid,balance_paid,currency,notes,cancelled,"
            "pricing_snapshot) VALUES " + rows + ";")


# Ten thousand reservations, arriving in the opposite order of their ids, two nights each and
# none overlapping, with texts to escape, letters outside ASCII, saved quotes and manual prices,
# live and cancelled ones: an answer of megabytes.
LARGE_COUNT = 10000
LARGE_SEED = """
INSERT INTO bookings(apartment_id,guest,email,phone,country,source,arrival,departure,adults,children,
                     total_cents,deposit_cents,deposit_paid,balance_paid,currency,notes,cancelled,pricing_snapshot)
  WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < {last}),
  stay(i, apartment, arrival) AS (SELECT i, i % 3 + 1, date('2020-01-01', '+' || (({last} - i) / 3 * 3) || ' days') FROM n)
  SELECT apartment, 'Gäst "' || i || '" \\ Σ😀' || char(9) || char(1), 'guest' || i || '@example.com', '+385 ' || i,
         'HR', 'Direct', arrival, date(arrival, '+2 days'), 1, 0, 24000, 7200, i % 2, i % 3 = 0, 'EUR',
         'Line one' || char(10) || 'two' || char(127), i % 7 = 0,
         CASE WHEN i % 5 = 0 THEN NULL ELSE '{{"arrival":"' || arrival || '","totalCents":24000}}' END
  FROM stay;
""".format(last=LARGE_COUNT - 1)


class ListBookingsTest(unittest.TestCase):
    def setUp(self):
        self.db = support.AssistantDatabase()
        self.addCleanup(self.db.cleanup)
        self.db.sql(STANDARD_SEED)

    def listed_ids(self, **filters):
        return [booking["id"] for booking in self.db.data(dict(action="list_bookings", **filters))]

    def test_an_empty_database_lists_nothing(self):
        self.assertEqual(self.db.data({"action": "list_bookings"}), [])
        self.assertEqual(self.db.data({"action": "list_bookings", "includeCancelled": True}), [])

    def test_filter_table(self):
        self.db.sql(seed_sql())
        cases = [
            ({}, [1, 2, 3, 5]),
            # Only the JSON value true includes cancelled reservations.
            ({"includeCancelled": True}, [1, 2, 3, 4, 5, 6]),
            ({"includeCancelled": False}, [1, 2, 3, 5]),
            ({"includeCancelled": "true"}, [1, 2, 3, 5]),
            ({"includeCancelled": 1}, [1, 2, 3, 5]),
            ({"includeCancelled": None}, [1, 2, 3, 5]),
            # apartmentId counts only as an integer in the signed 64-bit range.
            ({"apartmentId": 1}, [1, 3, 5]),
            ({"apartmentId": 3, "includeCancelled": True}, [4]),
            ({"apartmentId": 1.0}, [1, 2, 3, 5]),
            ({"apartmentId": "1"}, [1, 2, 3, 5]),
            ({"apartmentId": None}, [1, 2, 3, 5]),
            ({"apartmentId": 9223372036854775808}, [1, 2, 3, 5]),
            ({"apartmentId": -1}, []),
            # The guest filter: full Unicode lower-casing of both texts, then a byte search.
            ({"guest": "HORVAT"}, [1, 5]),
            ({"guest": "orva"}, [1, 5]),
            ({"guest": ""}, [1, 2, 3, 5]),
            ({"guest": "žELJKO"}, [3]),
            ({"guest": "ČABRIĆ"}, [3]),
            ({"guest": "đurđa", "includeCancelled": True}, [4]),
            ({"guest": "ŠIMIĆ", "includeCancelled": True}, [4]),
            # The final sigma: ΟΔΥΣΣΕΥΣ lower-cases to οδυσσευς.
            ({"guest": "οδυσσευς"}, [2]),
            ({"guest": "ΟΔΥΣΣΕΥΣ"}, [2]),
            ({"guest": "οδυσσευσ"}, []),
            ({"guest": "i\u0307nce", "includeCancelled": True}, [6]),
            ({"guest": "ince", "includeCancelled": True}, []),
            ({"guest": 5}, [1, 2, 3, 5]),
            ({"guest": None}, [1, 2, 3, 5]),
            # Arrival bounds compare texts byte by byte: from is inclusive, before exclusive.
            ({"arrivalFrom": "2025-07-01"}, [3, 5]),
            ({"arrivalBefore": "2025-07-01"}, [1, 2]),
            ({"arrivalFrom": "2025-07-01", "arrivalBefore": "2025-07-01"}, []),
            ({"arrivalFrom": "2025"}, [2, 3, 5]),
            ({"arrivalBefore": "2025"}, [1]),
            ({"arrivalFrom": "2025-07-01 "}, [5]),
            ({"arrivalBefore": "Z"}, [1, 2, 3, 5]),
            ({"arrivalFrom": 2025, "arrivalBefore": ["2025"]}, [1, 2, 3, 5]),
            # All filters at once.
            ({"includeCancelled": True, "apartmentId": 1, "guest": "HORVAT", "arrivalFrom": "2025",
              "arrivalBefore": "2026"}, [5]),
            ({"includeCancelled": True, "apartmentId": 2, "guest": "zoë", "arrivalFrom": "2026-01-05",
              "arrivalBefore": "2026-01-06"}, [6]),
        ]
        for filters, ids in cases:
            with self.subTest(filters=filters):
                self.assertEqual(self.listed_ids(**filters), ids)

    def test_each_reservation_is_the_booking_record(self):
        self.db.sql(seed_sql())
        code, out, err = self.db.send({"action": "list_bookings", "apartmentId": 2, "includeCancelled": True})
        self.assertEqual((code, err), (0, b""))
        listed = support.answer_of(out)["data"]
        self.assertEqual(listed, [self.db.data({"action": "get_booking", "id": 2}),
                                 self.db.data({"action": "get_booking", "id": 6})])
        self.assertTrue(out.startswith(b'{"data":[{"adults":1,"apartmentId":2,"arrival":"2025-03-01",'
                                       b'"balancePaid":false,"cancelled":false,'), out)

    def test_a_listing_of_megabytes_is_one_exact_line(self):
        self.db.sql(LARGE_SEED)
        code, out, err = self.db.send({"action": "list_bookings", "includeCancelled": True})
        self.assertEqual((code, err), (0, b""))
        self.assertGreater(len(out), 4 * 1024 * 1024)
        listed = support.answer_of(out)["data"]
        by_arrival = [row[0] for row in self.db.rows("SELECT id FROM bookings ORDER BY arrival, id")]
        self.assertEqual([booking["id"] for booking in listed], by_arrival)
        # Byte for byte the compact form with keys in byte order, escapes included (assertTrue:
        # a mismatch of megabytes is not worth printing).
        self.assertTrue(out == (support.compact({"data": listed, "ok": True}) + "\n").encode("utf-8"))
        for index in (0, LARGE_COUNT // 2, LARGE_COUNT - 1):
            self.assertEqual(listed[index], self.db.data({"action": "get_booking", "id": listed[index]["id"]}))

    def test_a_bad_row_deep_in_a_long_listing_answers_the_error_line_alone(self):
        self.db.sql(LARGE_SEED)
        # Reservation 2 arrives among the last: thousands are written before it is read.
        self.db.sql("UPDATE bookings SET notes=CAST(x'6e6f74ff' AS TEXT) WHERE id=2")
        code, out, err = self.db.send({"action": "list_bookings"})
        self.assertEqual((code, err), (1, b""))
        # The loading message, as reading that one reservation gives it, and nothing else.
        self.assertEqual(out, self.db.send({"action": "get_booking", "id": 2})[1])
        self.assertEqual(support.answer_of(out)["ok"], False)


if __name__ == "__main__":
    unittest.main()
