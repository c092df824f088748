"""A file-size limit (ulimit -f) ends no mode by signal: the write fails with its own text, the
file it was writing is removed, and the caller gets its one answer."""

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
        lines = [{"dialogs": [target]}, {"cmd": "backup_export", "args": {}},
                 {"cmd": "backup_auto_save", "args": {"folder": self.out}},
                 {"cmd": "pricing_load", "args": {}}]
        env = support.headless_environment(HOME=self.db.ws.home,
                                           XDG_DATA_HOME=os.path.join(self.db.ws.home, ".local", "share"))
        done = subprocess.run([support.BRIDGE_BINARY], input="".join(json.dumps(l) + "\n" for l in lines).encode(),
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env, preexec_fn=limit_file_size,
                              timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        replies = [json.loads(line) for line in done.stdout.decode().splitlines()]
        self.assertEqual([r["ok"] for r in replies], [True, False, False, True])
        self.assertEqual([r.get("error") for r in replies[1:3]], [TOO_LARGE, TOO_LARGE])
        self.assertEqual(os.listdir(self.out), [])


if __name__ == "__main__":
    unittest.main()
