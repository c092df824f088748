"""Both command-line modes when memory runs out under an address-space limit: one error line,
exit code 1, nothing on standard error, and nothing changed."""

import json
import os
import resource
import subprocess
import unittest

import support
from support import DOCUMENT_LIMIT, STANDARD_SEED, error_line

OUT_OF_MEMORY = error_line("Keyfold ran out of memory before finishing the request.")
STEP = 256 * 1024


def run_limited(program, args, stdin, env, address_space):
    """(exit code, stdout, stderr) of the program run under RLIMIT_AS; None when it cannot start."""
    def limit():
        resource.setrlimit(resource.RLIMIT_AS, (address_space, address_space))
    try:
        completed = subprocess.run([program] + list(args), input=stdin, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, env=env, preexec_fn=limit, timeout=120)
    except OSError:
        return None
    return completed.returncode, completed.stdout, completed.stderr


def smallest_address_space(succeeds):
    """The smallest limit, to STEP bytes, under which `succeeds(limit)` holds: the memory that a
    process of this build needs for a request, measured rather than guessed."""
    low, high = 0, 4096 * STEP  # 1 GiB
    assert succeeds(high)
    while high - low > STEP:
        middle = (low + high) // 2 // STEP * STEP
        if succeeds(middle):
            high = middle
        else:
            low = middle
    return high


class OutOfMemoryTest(unittest.TestCase):
    def test_assistant_action_that_runs_out_answers_one_error_line(self):
        db = support.AssistantDatabase()
        self.addCleanup(db.cleanup)
        db.sql(STANDARD_SEED)
        booking = db.data({"action": "create_booking", "booking": {
            "requestId": "create-0001", "apartmentId": 1, "guest": "Ivo Ivić", "email": "ivo@example.com",
            "arrival": "2026-07-01", "departure": "2026-07-04"}})["booking"]
        db.sql("INSERT INTO document_settings(id,value) VALUES(1,?)",
               (json.dumps({"Owner name": "Ana", "Property address": "Obala 1"}),))

        def prepare(booking_id):
            # Details of 12 MiB, which the snapshot copies and writes out more than once.
            return support.request_bytes({
                "action": "prepare_document", "requestId": "prepare-0001", "id": booking_id, "kind": "invoice",
                "expected": booking, "issueDate": "2026-05-20", "details": "d" * (12 * 1024 * 1024)})

        # The same request for a reservation that does not exist stops before the snapshot is made:
        # the limit it needs is what reading and parsing the request takes.
        missing = prepare(booking["id"] + 1)
        limit = smallest_address_space(lambda space: run_limited(
            db.binary, ["--assistant"], missing, db.env(), space) == (1, error_line("Reservation not found"), b""))

        before = db.file_bytes()
        self.assertEqual(run_limited(db.binary, ["--assistant"], prepare(booking["id"]), db.env(), limit),
                         (1, OUT_OF_MEMORY, b""))
        self.assertEqual(db.file_bytes(), before)
        self.assertEqual(db.data({"action": "operation_status", "requestId": "prepare-0001"}), {"completed": False})

    def test_document_mode_that_runs_out_answers_one_error_line(self):
        ws = support.Workspace()
        self.addCleanup(ws.cleanup)
        folder = ws.path("app")
        os.makedirs(folder)
        program = support.copy_program(folder)
        support.install_fake_runtime(folder)
        log = ws.path("log")
        os.makedirs(log)
        env = support.base_environment(KEYFOLD_FAKE_LOG=log)

        # One byte too many is refused as soon as it is read; a request of the limit is parsed too.
        too_large = b'{"pad":"' + b"x" * (DOCUMENT_LIMIT - 9) + b'"}'
        limit = smallest_address_space(lambda space: run_limited(
            program, ["--assistant-document"], too_large, env, space) == (1, error_line("Request too large"), b""))

        request = too_large[:8] + too_large[9:]
        self.assertEqual(len(request), DOCUMENT_LIMIT)
        self.assertEqual(run_limited(program, ["--assistant-document"], request, env, limit), (1, OUT_OF_MEMORY, b""))
        self.assertEqual(os.listdir(log), [])


if __name__ == "__main__":
    unittest.main()
