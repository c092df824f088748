"""create_booking: one reservation per requestId, replays, conflicts and concurrency."""

import json
import sqlite3
import subprocess
import threading
import time
import unittest

import support
from support import STANDARD_SEED

INVALID_EMAIL = "Invalid guest email."
BAD_REQUEST_ID = "Provide a stable requestId (8–100 characters); reuse it for retries."
CONFLICT = "requestId was already used with different details."


def create(**fields):
    booking = {"requestId": "request-0001", "apartmentId": 1, "guest": "Ana Horvat",
               "email": "ana@example.com", "arrival": "2025-07-01", "departure": "2025-07-04"}
    booking.update(fields)
    return {"action": "create_booking", "booking": booking}


class CreateBookingTest(unittest.TestCase):
    def setUp(self):
        self.db = support.AssistantDatabase()
        self.addCleanup(self.db.cleanup)
        self.db.sql(STANDARD_SEED)

    def counts(self):
        return (self.db.rows("SELECT count(*) FROM bookings")[0][0],
                self.db.rows("SELECT count(*) FROM assistant_requests")[0][0])

    def test_first_answer_and_the_stored_reservation(self):
        data = self.db.data(create(guest="  Ana Horvat \u00a0", arrival="2025-07-01", departure="2025-07-03"))
        self.assertEqual((data["created"], data["replayed"]), (True, False))
        booking = data["booking"]
        snapshot = ('{"advancePercentBps":3000,"depositCents":6000,"apartmentId":1,'
                    '"arrival":"2025-07-01","departure":"2025-07-03","totalCents":20000,'
                    '"nights":[{"date":"2025-07-01","period":"Year","cents":10000},'
                    '{"date":"2025-07-02","period":"Year","cents":10000}]}')
        self.assertEqual(booking, {
            "id": booking["id"], "apartmentId": 1, "guest": "Ana Horvat", "email": "ana@example.com",
            "phone": "", "country": "", "source": "Direct", "arrival": "2025-07-01",
            "departure": "2025-07-03", "adults": 2, "children": 0, "totalCents": 20000,
            "depositCents": 6000, "depositPaid": False, "balancePaid": False, "currency": "EUR",
            "notes": "", "cancelled": False, "pricingSnapshot": snapshot})
        self.assertIsInstance(booking["id"], int)
        fingerprint = ('{"requestId":"request-0001","apartmentId":1,"guest":"  Ana Horvat \u00a0",'
                       '"email":"ana@example.com","arrival":"2025-07-01","departure":"2025-07-03",'
                       '"adults":null,"children":null}')
        self.assertEqual(self.db.rows("SELECT request_id,fingerprint,booking_id FROM assistant_requests"),
                         [("request-0001", fingerprint, booking["id"])])

    def test_replays_and_conflicts(self):
        request = create()
        code, first, err = self.db.send(request)
        self.assertEqual((code, err), (0, b""))
        first_answer = json.loads(first)
        replay = dict(first_answer["data"], created=False, replayed=True)
        replay_line = ('{"data":' + support.compact(replay) + ',"ok":true}\n').encode()

        # The very same bytes again, and the same details in another order and spacing.
        self.assertEqual(self.db.send(request)[1], replay_line)
        reordered = (b'{ "booking" : {"departure":"2025-07-04", "arrival":"2025-07-01",\n'
                     b'"email":"ana@example.com","guest":"Ana Horvat","apartmentId":1,'
                     b'"requestId":"request-0001", "adults": null}, "action":"create_booking",'
                     b' "other": [1]}')
        self.assertEqual(self.db.send_bytes(reordered)[1], replay_line)
        array_form = {"action": "create_booking", "booking": [
            "request-0001", 1, "Ana Horvat", "ana@example.com", "2025-07-01", "2025-07-04"]}
        self.assertEqual(self.db.send(array_form)[1], replay_line)

        for changed in [dict(departure="2025-07-05"), dict(guest="Ana Horvat "), dict(adults=2),
                        dict(children=0), dict(email="ana@example.org"), dict(apartmentId=2)]:
            with self.subTest(changed=changed):
                self.assertEqual(self.db.error(create(**changed)), CONFLICT)
        self.assertEqual(self.counts(), (1, 1))

    def test_keys_that_create_does_not_define_are_refused_first_and_on_retry(self):
        message = self.db.error(create(phone="123"))
        self.assertIn("phone", message)
        self.assertEqual(self.counts(), (0, 0))
        self.db.data(create())
        self.assertEqual(self.db.error(create(phone="123")), message)

    def test_booking_that_is_not_a_create(self):
        for request in [{"action": "create_booking"}, {"action": "create_booking", "booking": "text"},
                        {"action": "create_booking", "booking": None},
                        {"action": "create_booking", "booking": {"requestId": "request-0001"}},
                        {"action": "create_booking", "booking": ["request-0001", 1]},
                        create(apartmentId=1.0), create(adults="2")]:
            with self.subTest(request=request):
                message = self.db.error(request)
                self.assertNotIn(message, (BAD_REQUEST_ID, INVALID_EMAIL, CONFLICT))
        self.assertEqual(self.counts(), (0, 0))

    def test_request_id_length_counts_bytes(self):
        cases = [("a" * 7, False), ("a" * 8, True), ("b" * 100, True), ("c" * 101, False),
                 ("\u20ac" * 40, False), ("\u00e9" * 30 + "\u20ac" * 30, False),
                 ("\u20ac" * 30, True), ("        ", True), ("", False)]
        for day, (request_id, accepted) in enumerate(cases, start=1):
            with self.subTest(request_id=request_id):
                request = create(requestId=request_id, arrival=f"2025-03-{day:02d}",
                                 departure=f"2025-03-{day + 1:02d}")
                if accepted:
                    self.assertTrue(self.db.data(request)["created"])
                else:
                    self.assertEqual(self.db.error(request), BAD_REQUEST_ID)

    def test_email_rule(self):
        local = "a" * (254 - len("@example.com"))
        cases = [("", True), ("@", True), (local + "@example.com", True),
                 ("a" + local + "@example.com", False), (" ana@example.com", False),
                 ("ana@example.com ", False), ("ana\t@example.com", False),
                 ("ana\u00a0@example.com", False), ("ana\u2028@example.com", False),
                 ("ana\u3000@example.com", False), ("ana.example.com", False),
                 ("ana\u200b@example.com", True)]
        for day, (email, accepted) in enumerate(cases, start=1):
            with self.subTest(email=email):
                request = create(requestId=f"email-case-{day:03d}", email=email,
                                 arrival=f"2025-05-{day:02d}", departure=f"2025-05-{day + 1:02d}")
                if accepted:
                    self.assertTrue(self.db.data(request)["created"])
                else:
                    self.assertEqual(self.db.error(request), INVALID_EMAIL)
        # The checks come before the lookup of a recorded identifier.
        self.assertEqual(self.db.error(create(requestId="email-case-001", email="a b@c")), INVALID_EMAIL)

    def test_failed_request_records_nothing(self):
        first = self.db.data(create(requestId="first-stay-1"))["booking"]
        overlapping = create(requestId="second-stay", guest="Ivo", arrival="2025-07-03",
                             departure="2025-07-06")
        self.assertEqual(self.db.error(overlapping), "These dates overlap the reservation for Ana Horvat.")
        self.assertEqual(self.counts(), (1, 1))
        self.db.sql(f"UPDATE bookings SET cancelled=1 WHERE id={first['id']}")
        self.assertTrue(self.db.data(overlapping)["created"])
        # A replay shows the reservation as it is now.
        replay = self.db.data(create(requestId="first-stay-1"))
        self.assertEqual((replay["replayed"], replay["booking"]["cancelled"]), (True, True))

    def test_pricing_failures_leave_no_rows(self):
        cases = [(create(apartmentId=3), "No apartment rate for Year (2025-07-01)."),
                 (create(apartmentId=99), "No apartment rate for Year (2025-07-01)."),
                 (create(arrival="2025-07-04", departure="2025-07-01"), None)]
        for request, message in cases:
            with self.subTest(request=request["booking"]):
                got = self.db.error(request)
                if message is not None:
                    self.assertEqual(got, message)
        self.db.sql("DELETE FROM apartment_rates; DELETE FROM pricing_periods;")
        self.assertEqual(self.db.error(create()),
                         "No pricing period for 2025-07-01. Enter a manual total or define rates.")
        self.assertEqual(self.counts(), (0, 0))

    def test_guest_counts_from_the_apartment_defaults(self):
        self.db.sql("""
            INSERT INTO apartments(id,name,adults,children,color,archived) VALUES (4,'Loft',5,3,'sage',0);
            INSERT INTO apartment_defaults(apartment_id,adults,children) VALUES (4,3,1);
            INSERT INTO apartment_rates(apartment_id,period_id,cents) VALUES (4,1,5000);
        """)
        cases = [(dict(apartmentId=1), (2, 0)), (dict(apartmentId=2), (1, 0)),
                 (dict(apartmentId=4), (3, 1)), (dict(apartmentId=4, children=2), (3, 2)),
                 (dict(apartmentId=4, adults=5), (5, 1)), (dict(apartmentId=1, adults=None), (2, 0))]
        for month, (fields, expected) in enumerate(cases, start=1):
            with self.subTest(fields=fields):
                booking = self.db.data(create(requestId=f"defaults-{month:02d}",
                                              arrival=f"2026-{month:02d}-01",
                                              departure=f"2026-{month:02d}-03", **fields))["booking"]
                self.assertEqual((booking["adults"], booking["children"]), expected)
        self.assertEqual(self.db.error(create(requestId="too-many-1", apartmentId=2, adults=2)),
                         "This apartment allows up to 1 adults and 0 children.")

    def test_eight_processes_sending_the_same_request(self):
        body = support.request_bytes(create(requestId="concurrent-0001"))
        processes = [subprocess.Popen([support.BINARY, "--assistant"], stdin=subprocess.PIPE,
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                      env=self.db.env()) for _ in range(8)]
        # Release them together: each has started and waits for its input.
        outputs = []
        for proc in processes:
            proc.stdin.write(body)
        for proc in processes:
            proc.stdin.close()
        for proc in processes:
            out, err = proc.stdout.read(), proc.stderr.read()
            proc.stdout.close()
            proc.stderr.close()
            outputs.append((proc.wait(timeout=60), out, err))
        answers = [support.answer_of(out) for _, out, _ in outputs]
        self.assertEqual([code for code, _, _ in outputs], [0] * 8)
        self.assertEqual([err for _, _, err in outputs], [b""] * 8)
        self.assertEqual(sorted(a["data"]["created"] for a in answers), [False] * 7 + [True])
        self.assertEqual(sorted(a["data"]["replayed"] for a in answers), [False] + [True] * 7)
        self.assertEqual(len({a["data"]["booking"]["id"] for a in answers}), 1)
        self.assertEqual(self.counts(), (1, 1))

    def test_busy_text_when_another_connection_holds_the_write_lock(self):
        holder = sqlite3.connect(self.db.path, isolation_level=None, check_same_thread=False)
        holder.execute("BEGIN IMMEDIATE")
        released = threading.Event()

        def release_later():
            time.sleep(8)
            holder.execute("ROLLBACK")
            holder.close()
            released.set()

        threading.Thread(target=release_later, daemon=True).start()
        started = time.monotonic()
        message = self.db.error(create())
        waited = time.monotonic() - started
        self.assertEqual(message, "database is locked")
        self.assertGreaterEqual(waited, 4.5)
        self.assertFalse(released.is_set())
        released.wait(20)
        self.assertEqual(self.counts(), (0, 0))
        self.assertTrue(self.db.data(create())["created"])


if __name__ == "__main__":
    unittest.main()
