"""The operation ledger: each request-identified change runs once, replays byte for byte, refuses
another request under a recorded requestId, records nothing when it fails; operation_status."""

import json
import subprocess
import time
import unittest

import support
from support import STANDARD_SEED

REUSED = "requestId already used for another request"
BAD_LENGTH = "requestId must have 8–100 characters"
STALE = "Data changed or expected record missing. Read it again before retrying."


class OperationLedgerTest(support.RefusalChecks, unittest.TestCase):
    def setUp(self):
        self.db = support.AssistantDatabase()
        self.addCleanup(self.db.cleanup)
        self.db.sql(STANDARD_SEED)
        created = self.db.data({"action": "create_booking", "booking": {
            "requestId": "create-0001", "apartmentId": 1, "guest": "Ana Horvat", "email": "ana@example.com",
            "arrival": "2025-07-01", "departure": "2025-07-04"}})
        self.booking = created["booking"]

    def current(self):
        return self.db.data({"action": "get_booking", "id": self.booking["id"]})

    def update(self, request_id, changes, expected=None):
        return {"action": "update_reservation", "requestId": request_id, "id": self.booking["id"],
                "expected": expected if expected is not None else self.current(), "changes": changes}

    def ledger(self):
        return self.db.rows("SELECT request_id,fingerprint,response FROM assistant_operations")

    def test_a_change_and_its_byte_identical_replays(self):
        request = self.update("change-0001", {"notes": "Late arrival", "adults": 3})
        code, first, err = self.db.send(request)
        self.assertEqual((code, err), (0, b""), first)
        answer = support.answer_of(first)["data"]
        self.assertEqual(answer["booking"]["notes"], "Late arrival")
        self.assertEqual(answer["warnings"], [])
        after_change = self.db.file_bytes()
        updated_at = self.db.rows("SELECT updated_at FROM bookings")

        # The recorded answer is the answer's data, compact with keys in byte order.
        [(request_id, fingerprint, response)] = self.ledger()
        self.assertEqual(request_id, "change-0001")
        self.assertRegex(fingerprint, "^[0-9a-f]{64}$")
        self.assertEqual(first, b'{"data":' + response.encode() + b',"ok":true}\n')

        reordered = dict(reversed(list(request.items())))
        spaced = (" \n" + json.dumps(reordered, ensure_ascii=False, indent="\t", separators=(" ,", " :  "))
                  + "\r\n").encode()
        time.sleep(1.1)  # a second write would show in updated_at
        for stdin in [support.request_bytes(request), spaced]:
            with self.subTest(stdin=stdin[:60]):
                code, out, err = self.db.send_bytes(stdin)
                self.assertEqual((code, out, err), (0, first, b""))
        self.assertEqual(self.db.file_bytes(), after_change)
        self.assertEqual(self.db.rows("SELECT updated_at FROM bookings"), updated_at)

        # The data changed meanwhile: the replay still answers the first answer, and changes nothing.
        self.db.data(self.update("change-0002", {"notes": "Early arrival"}))
        changed = self.db.file_bytes()
        self.assertEqual(self.db.send(request)[1], first)
        self.assertEqual(self.db.file_bytes(), changed)
        self.assertEqual(self.current()["notes"], "Early arrival")

    def test_another_request_under_a_recorded_id_is_refused(self):
        expected = self.current()
        request = self.update("change-0001", {"adults": 2}, expected)
        self.db.data(request)
        others = [
            dict(request, changes={"adults": 3}),
            dict(request, changes={"adults": 2.0}),
            dict(request, action="cancel_reservation"),
            dict(request, extra=None),
        ]
        for other in others:
            with self.subTest(other=other["action"] + str(other["changes"]) + str("extra" in other)):
                self.refused(other, REUSED)
        self.assertEqual(len(self.ledger()), 1)

    def test_a_failed_change_records_nothing(self):
        stale = dict(self.current(), notes="changed meanwhile")
        self.refused(self.update("change-0001", {"notes": "x"}, stale), STALE)
        # Bad counts fail inside the store, after its savepoint opened: still nothing stays.
        self.refused(self.update("change-0001", {"adults": 9}), "This apartment allows up to 4 adults and 2 children.")
        self.assertEqual(self.ledger(), [])
        self.assertEqual(self.db.data({"action": "operation_status", "requestId": "change-0001"}),
                         {"completed": False})
        # The same requestId then runs, with corrected content.
        self.assertEqual(self.db.data(self.update("change-0001", {"notes": "x"}))["booking"]["notes"], "x")
        self.assertEqual(len(self.ledger()), 1)

    def test_request_id_length_counts_bytes(self):
        cases = [
            ("r" * 7, BAD_LENGTH),
            ("r" * 8, None),
            ("s" * 100, None),
            ("r" * 101, BAD_LENGTH),
            ("ž" * 8, None),            # 16 bytes
            ("€" * 30, None),           # 90 bytes
            ("€" * 34, BAD_LENGTH),     # 102 bytes in 34 characters
            ("😀" * 26, BAD_LENGTH),    # 104 bytes
            ("ab" * 4, None),
            ("AB" * 4, None),           # another id than "abababab"
            (12345678, "Missing requestId"),
            (None, "Missing requestId"),
        ]
        for request_id, message in cases:
            with self.subTest(request_id=request_id):
                # The id is checked first: a stale expected does not decide here.
                request = self.update(request_id, {}, None if message is None else {})
                if message is None:
                    self.assertEqual(self.db.data(request)["booking"]["id"], self.booking["id"])
                else:
                    self.assertEqual(self.db.error(request), message)
        without = self.update("x", {})
        del without["requestId"]
        self.assertEqual(self.db.error(without), "Missing requestId")
        self.assertEqual(len(self.ledger()), 6)

    def test_operation_status(self):
        self.db.data(self.update("change-0001", {"notes": "x"}))
        self.db.error(self.update("failed-0001", {"notes": "y"}, {}))
        cases = [
            ("change-0001", True),
            ("never-used-01", False),
            ("create-0001", False),   # recorded by create_booking only
            ("failed-0001", False),
            ("CHANGE-0001", False),
            ("abc", False),
            ("", False),
        ]
        for request_id, completed in cases:
            with self.subTest(request_id=request_id):
                self.assertEqual(self.db.data({"action": "operation_status", "requestId": request_id}),
                                 {"completed": completed})
        for request_id in [5, None]:
            self.assertEqual(self.db.error({"action": "operation_status", "requestId": request_id}),
                             "Missing requestId")
        self.assertEqual(self.db.error({"action": "operation_status"}), "Missing requestId")

    def test_four_processes_sending_one_change_run_it_once(self):
        stdin = support.request_bytes(dict(self.update("together-01", {"notes": "once"}),
                                           action="cancel_reservation"))
        processes = [subprocess.Popen([support.BINARY, "--assistant"], stdin=subprocess.PIPE,
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=self.db.env())
                     for _ in range(4)]
        outputs = [process.communicate(stdin, timeout=60) for process in processes]
        codes = [process.returncode for process in processes]
        self.assertEqual(codes, [0, 0, 0, 0], outputs)
        self.assertEqual(len({out for out, _ in outputs}), 1, outputs)
        self.assertEqual([err for _, err in outputs], [b""] * 4)
        self.assertEqual(len(self.ledger()), 1)
        self.assertTrue(support.answer_of(outputs[0][0])["data"]["booking"]["cancelled"])


if __name__ == "__main__":
    unittest.main()
