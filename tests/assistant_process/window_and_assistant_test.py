"""The window's dispatcher (keyfold-bridge) and the assistant change the same database file."""

import unittest

import support
from support import STANDARD_SEED

STALE = "Data changed or expected record missing. Read it again before retrying."


class WindowAndAssistantTest(support.RefusalChecks, unittest.TestCase):
    def setUp(self):
        self.db = support.AssistantDatabase()
        self.addCleanup(self.db.cleanup)
        self.db.sql(STANDARD_SEED)
        self.ids = []
        for n, (arrival, departure) in enumerate([("2025-07-01", "2025-07-04"), ("2025-08-01", "2025-08-04")]):
            self.ids.append(self.db.data({"action": "create_booking", "booking": {
                "requestId": f"create-{n:04d}", "apartmentId": 1, "guest": f"Guest {n}", "email": "",
                "arrival": arrival, "departure": departure}})["booking"]["id"])

    def get(self, booking_id):
        return self.db.data({"action": "get_booking", "id": booking_id})

    def test_both_change_their_reservation_and_a_stale_read_is_refused(self):
        window_id, assistant_id = self.ids
        read_before_window_save = self.get(window_id)
        window = self.db.window()
        self.addCleanup(lambda: window.process.poll() is None and window.process.kill())
        loaded = window.call("load_data")
        self.assertTrue(loaded["ok"], loaded)
        window_booking = next(b for b in loaded["value"]["bookings"] if b["id"] == window_id)

        # The assistant's change runs as a process of its own between the window's load and save,
        # while the window keeps its connection open.
        update = {"action": "update_reservation", "requestId": "assistant-0001", "id": assistant_id,
                  "expected": self.get(assistant_id), "changes": {"notes": "from the assistant"}}
        self.assertEqual(self.db.data(update)["booking"]["notes"], "from the assistant")
        saved = window.call("save_booking", {"booking": dict(window_booking, notes="from the window")})
        self.assertTrue(saved["ok"], saved)
        self.assertEqual(self.get(window_id)["notes"], "from the window")
        self.assertEqual(self.get(assistant_id)["notes"], "from the assistant")

        # The window sees the assistant's change on its next load.
        reloaded = window.call("load_data")
        self.assertEqual(next(b for b in reloaded["value"]["bookings"] if b["id"] == assistant_id)["notes"],
                         "from the assistant")
        self.assertEqual(window.close()[0], 0)

        stale = {"action": "cancel_reservation", "requestId": "assistant-0002", "id": window_id,
                 "expected": read_before_window_save}
        self.refused(stale, STALE)
        self.assertFalse(self.get(window_id)["cancelled"])


if __name__ == "__main__":
    unittest.main()
