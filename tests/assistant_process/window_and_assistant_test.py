"""The window's dispatcher (keyfold-bridge) and the assistant change the same database file."""

import os
import select
import sqlite3
import time
import unittest

import support
from support import STANDARD_SEED

STALE = "Data changed or expected record missing. Read it again before retrying."
# x86-64 system call numbers of nanosleep and clock_nanosleep: SQLite's busy handler sleeps
# between its tries for a lock.
SLEEPS = {"35", "230"}


def wait_until_sleeping(pid, seconds=30):
    """Waits until a thread of the process sleeps in a system call, as a connection waiting on
    its busy timeout does (the programs sleep nowhere else while they save)."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        for thread in os.listdir(f"/proc/{pid}/task"):
            try:
                with open(f"/proc/{pid}/task/{thread}/syscall") as f:
                    if f.read().split(" ", 1)[0] in SLEEPS:
                        return
            except OSError:
                pass  # the thread has ended
        time.sleep(0.005)
    raise AssertionError(f"process {pid} never waited for the write lock")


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

    def test_both_change_their_reservation_at_once_and_a_stale_read_is_refused(self):
        window_id, assistant_id = self.ids
        read_before_window_save = self.get(window_id)
        window = self.db.window()
        self.addCleanup(lambda: window.process.poll() is None and window.process.kill())
        loaded = window.call("load_data")
        self.assertTrue(loaded["ok"], loaded)
        window_booking = next(b for b in loaded["value"]["bookings"] if b["id"] == window_id)
        update = {"action": "update_reservation", "requestId": "assistant-0001", "id": assistant_id,
                  "expected": self.get(assistant_id), "changes": {"notes": "from the assistant"}}

        # A third connection holds the write lock while the window's save and the assistant's
        # process start; once both are waiting on their busy timeout it lets go, and the two saves
        # run at once, each taking the write lock before it writes.
        holder = sqlite3.connect(self.db.path, isolation_level=None)
        holder.execute("BEGIN IMMEDIATE")
        window.send({"cmd": "save_booking", "args": {"booking": dict(window_booking, notes="from the window")}})
        assistant = self.db.start(update)
        self.addCleanup(lambda: assistant.poll() is None and assistant.kill())
        wait_until_sleeping(window.process.pid)
        wait_until_sleeping(assistant.pid)
        self.assertIsNone(assistant.poll())
        self.assertEqual(select.select([window.process.stdout], [], [], 0)[0], [])  # no answer yet
        holder.execute("ROLLBACK")
        holder.close()

        out, err = assistant.communicate(timeout=60)
        self.assertEqual((assistant.returncode, err), (0, b""), out)
        self.assertEqual(support.answer_of(out)["data"]["booking"]["notes"], "from the assistant")
        saved = window.receive()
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
