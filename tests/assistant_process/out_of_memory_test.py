"""Both command-line modes when memory runs out under an address-space limit: one error line,
exit code 1, nothing on standard error, and nothing changed."""

import json
import os
import resource
import subprocess
import unittest
import zipfile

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

    def test_window_command_that_runs_out_is_answered_once_and_the_next_runs(self):
        db = support.AssistantDatabase()
        self.addCleanup(db.cleanup)
        db.sql(STANDARD_SEED + """
WITH RECURSIVE n(value) AS (SELECT 0 UNION ALL SELECT value+1 FROM n WHERE value<8999)
INSERT INTO bookings(apartment_id,guest,arrival,departure,adults,children,total_cents,deposit_cents)
  SELECT 1+value%2,'Guest '||value,date('2020-01-01','+'||(value/2*3)||' days'),
         date('2020-01-01','+'||(value/2*3+2)||' days'),1,0,10000,0
  FROM n;
""")
        archive = db.ws.path("backup.zip")
        db.data({"action": "export_backup", "path": archive})
        folder = db.ws.path("extracted")
        with zipfile.ZipFile(archive) as zipped:
            zipped.extractall(folder)
        env = support.headless_environment(HOME=db.ws.home,
                                           XDG_DATA_HOME=os.path.join(db.ws.home, ".local", "share"))

        def lines(*requests):
            return "".join(json.dumps(r) + "\n" for r in requests).encode()

        restore = lines({"dialogs": [folder, True]}, {"cmd": "backup_restore", "args": {}},
                        {"cmd": "pricing_load", "args": {}})

        def replies(space, stdin):
            done = run_limited(support.BRIDGE_BINARY, [], stdin, env, space)
            if done is None or done[0] != 0:
                return None
            return [json.loads(line) for line in done[1].decode().splitlines()]

        def answers_pricing(space):
            answered = replies(space, lines({"cmd": "pricing_load", "args": {}}))
            return answered is not None and answered[0]["ok"]

        # From the least memory in which the bridge answers at all, the restore runs out at every
        # step: before its thread starts, while it validates, while it builds the safety archive.
        # Wherever that is, it gets its one reply, and the bridge goes on to the next command and
        # ends normally. (Nearer to the memory a restore needs, running out gets slow, not
        # different: SQLite's own failures are answered as its texts.)
        started = smallest_address_space(answers_pricing)
        for space in range(started, started + (12 << 20), 2 * STEP):
            with self.subTest(address_space=space):
                code, out, err = run_limited(support.BRIDGE_BINARY, [], restore, env, space)
                self.assertEqual((code, err), (0, b""))
                answered = [json.loads(line) for line in out.decode().splitlines()]
                self.assertEqual(len(answered), 3, answered)
                if not answered[1]["ok"]:
                    self.assertNotIn("std::", answered[1]["error"])
                self.assertIn("ok", answered[2])


if __name__ == "__main__":
    unittest.main()
