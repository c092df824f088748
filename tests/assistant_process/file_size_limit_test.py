"""A file-size limit (ulimit -f) ends no mode by signal: the write fails with its own text, the
file it was writing is removed, a file it would have replaced stays as it was, and the caller
gets its one answer."""

import json
import os
import resource
import subprocess
import unittest

import support

LIMIT = 1024  # bytes; every archive is larger
TOO_LARGE = os.strerror(27)  # EFBIG


def limit_file_size():
    resource.setrlimit(resource.RLIMIT_FSIZE, (LIMIT, LIMIT))


class FileSizeLimitTest(unittest.TestCase):
    def setUp(self):
        self.db = support.AssistantDatabase()
        self.addCleanup(self.db.cleanup)
        self.db.sql(support.STANDARD_SEED)
        self.out = self.db.ws.path("out")
        os.makedirs(self.out)

    def run_limited(self, args, stdin):
        # Python's subprocess gives the child SIGXFSZ's default action (termination) back.
        return subprocess.run(args, input=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              env=self.db.env(), preexec_fn=limit_file_size, timeout=60)

    def test_the_assistant_answers_its_error_line_and_leaves_no_file(self):
        target = os.path.join(self.out, "backup.zip")
        done = self.run_limited([self.db.binary, "--assistant"],
                                support.request_bytes({"action": "export_backup", "path": target}))
        self.assertEqual((done.returncode, done.stdout, done.stderr), (1, support.error_line(TOO_LARGE), b""))
        self.assertEqual(os.listdir(self.out), [])

    def test_the_window_answers_the_command_and_goes_on(self):
        target = os.path.join(self.out, "Keyfold-backup.zip")
        pdf = os.path.join(self.out, "voucher.pdf")
        lines = [{"dialogs": [target]}, {"cmd": "backup_export", "args": {}},
                 {"cmd": "backup_auto_save", "args": {"folder": self.out}},
                 {"dialogs": [pdf]},
                 {"cmd": "export_pdf", "args": {"bytes": list(b"%PDF-1.7\n" + bytes(2 * LIMIT)), "filename": "v.pdf"}},
                 {"cmd": "pricing_load", "args": {}}]
        env = support.headless_environment(HOME=self.db.ws.home,
                                           XDG_DATA_HOME=os.path.join(self.db.ws.home, ".local", "share"))
        stdin = "".join(json.dumps(l) + "\n" for l in lines).encode()
        # First to a free name, then over last week's files: neither is cut short or lost.
        for existing in [None, {target: b"last week's backup", pdf: b"%PDF last week's voucher"}]:
            with self.subTest(existing=existing is not None):
                for path, content in (existing or {}).items():
                    with open(path, "wb") as f:
                        f.write(content)
                done = subprocess.run([support.BRIDGE_BINARY], input=stdin, stdout=subprocess.PIPE,
                                      stderr=subprocess.PIPE, env=env, preexec_fn=limit_file_size, timeout=60)
                self.assertEqual(done.returncode, 0, done.stderr)
                replies = [json.loads(line) for line in done.stdout.decode().splitlines()]
                self.assertEqual([r["ok"] for r in replies], [True, False, False, True, False, True])
                self.assertEqual([r.get("error") for r in replies[1:3] + replies[4:5]], [TOO_LARGE] * 3)
                self.assertEqual({name: support.read_bytes(os.path.join(self.out, name)) for name in os.listdir(self.out)},
                                 {os.path.basename(path): content for path, content in (existing or {}).items()})


class UnwrittenAnswerTest(unittest.TestCase):
    """An answer line that standard output does not take whole ends the mode with exit code 1:
    the caller read a cut or empty line, which is no success."""

    def setUp(self):
        self.db = support.AssistantDatabase()
        self.addCleanup(self.db.cleanup)
        self.db.sql(support.STANDARD_SEED)

    def run_into(self, output, request, args=("--assistant",), preexec_fn=None):
        with open(output, "wb") as out:
            return subprocess.run([self.db.binary, *args], input=support.request_bytes(request), stdout=out,
                                  stderr=subprocess.PIPE, env=self.db.env(), preexec_fn=preexec_fn,
                                  timeout=60)

    def test_a_full_output_or_a_cut_line_gives_exit_code_1(self):
        cut = self.db.ws.path("cut.json")

        def cut_after_512_bytes():  # the describe line is longer
            resource.setrlimit(resource.RLIMIT_FSIZE, (512, 512))

        cases = [
            ("/dev/full", {"action": "list_apartments"}, None),
            ("/dev/full", {"action": "no_such_action"}, None),
            ("/dev/full", {"action": "list_bookings", "includeCancelled": True}, None),
            (cut, {"action": "describe"}, cut_after_512_bytes),
        ]
        for output, request, limit in cases:
            with self.subTest(output=output, request=request):
                done = self.run_into(output, request, preexec_fn=limit)
                self.assertEqual((done.returncode, done.stderr), (1, b""))
        self.assertEqual(os.path.getsize(cut), 512)

    def test_a_committed_change_stays_and_its_retry_answers_it(self):
        create = {"action": "create_booking",
                  "booking": {"requestId": "request-0001", "apartmentId": 1, "guest": "Ana Horvat",
                              "email": "ana@example.com", "arrival": "2025-07-01", "departure": "2025-07-04"}}
        done = self.run_into("/dev/full", create)
        self.assertEqual((done.returncode, done.stderr), (1, b""))
        self.assertEqual(self.db.rows("SELECT guest FROM bookings"), [("Ana Horvat",)])
        code, answer = self.db.answer(create)
        self.assertEqual((code, answer["ok"]), (0, True))
        self.assertEqual(self.db.rows("SELECT count(*) FROM bookings"), [(1,)])

    def test_the_document_mode_fails_with_exit_code_1_on_a_full_output(self):
        done = self.run_into("/dev/full", {}, args=("--assistant-document", "extra"))
        self.assertEqual((done.returncode, done.stderr), (1, b""))


if __name__ == "__main__":
    unittest.main()
